# SPDX-License-Identifier: MIT
# Purpose: CMake toolchain for 64-bit Windows with Debian's MinGW-w64 (POSIX threads); programs run under Wine.
#
# cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DENLAZIO_WINDOWS_DEPS=$PWD/build-windows/deps/prefix
# (scripts/build-windows.sh builds that prefix and configures exactly so.)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ENLAZIO_MINGW_TRIPLET x86_64-w64-mingw32)
set(ENLAZIO_MINGW_SYSROOT /usr/${ENLAZIO_MINGW_TRIPLET})

# The -posix variants: std::thread, std::mutex and friends exist only there.
set(CMAKE_C_COMPILER ${ENLAZIO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ENLAZIO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ENLAZIO_MINGW_TRIPLET}-windres)

# libgcc, libstdc++ and winpthread linked in, so that a program imports only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The cross-built libraries (libxml2, GoogleTest); the environment variable serves try_compile and reruns.
if(NOT DEFINED ENLAZIO_WINDOWS_DEPS AND DEFINED ENV{ENLAZIO_WINDOWS_DEPS})
  set(ENLAZIO_WINDOWS_DEPS "$ENV{ENLAZIO_WINDOWS_DEPS}")
endif()
set(ENLAZIO_WINDOWS_DEPS "${ENLAZIO_WINDOWS_DEPS}" CACHE PATH "Install prefix of the cross-built dependencies")
set(ENV{ENLAZIO_WINDOWS_DEPS} "${ENLAZIO_WINDOWS_DEPS}")

# Libraries, headers and packages only from the MinGW sysroot and the deps prefix, never the host's;
# programs (python3, the build tools) from the host.
set(CMAKE_FIND_ROOT_PATH ${ENLAZIO_MINGW_SYSROOT} ${ENLAZIO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The packages' own CMake files first: libxml2's carries LIBXML_STATIC for its static library.
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)

# pkg-config sees the cross-built .pc files only, never the host's.
find_program(PKG_CONFIG_EXECUTABLE NAMES ${ENLAZIO_MINGW_TRIPLET}-pkg-config pkg-config)
if(ENLAZIO_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${ENLAZIO_WINDOWS_DEPS}/lib/pkgconfig:${ENLAZIO_MINGW_SYSROOT}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "${ENLAZIO_MINGW_SYSROOT}/lib/pkgconfig")
endif()

# add_test, gtest_discover_tests and try_run start the .exe files under Wine.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _enlazio_source_root)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_enlazio_source_root}/scripts/wine-run.sh")
