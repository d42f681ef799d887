# SPDX-License-Identifier: MIT
# Purpose: the Debian package enlazio (CPack DEB): what it installs besides the programs, and its control data.
#
# Included from the top-level CMakeLists.txt. Only a Linux build of both programs makes the package.
if(WIN32 OR NOT BUILD_GUI OR NOT BUILD_CLI)
  return()
endif()

find_program(ENLAZIO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ENLAZIO_GZIP gzip REQUIRED)

set(ENLAZIO_APP_ID es.enlazio.Enlazio)
set(_pkg_src ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(_pkg_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_pkg_out})

# Files that carry the version.
configure_file(${_pkg_src}/${ENLAZIO_APP_ID}.metainfo.xml ${_pkg_out}/${ENLAZIO_APP_ID}.metainfo.xml @ONLY)
configure_file(${_pkg_src}/changelog ${_pkg_out}/changelog @ONLY)
foreach(_page enlazio enlazio-cli)
  configure_file(${_pkg_src}/${_page}.1 ${_pkg_out}/${_page}.1 @ONLY)
endforeach()

# Compressed as Debian wants them (gzip -9n: no name, no time stamp), and the PNG icons drawn from the SVG.
set(_generated)
foreach(_file enlazio.1 enlazio-cli.1 changelog)
  add_custom_command(OUTPUT ${_pkg_out}/${_file}.gz
    COMMAND ${ENLAZIO_GZIP} -9nc ${_pkg_out}/${_file} > ${_pkg_out}/${_file}.gz
    DEPENDS ${_pkg_out}/${_file} VERBATIM)
  list(APPEND _generated ${_pkg_out}/${_file}.gz)
endforeach()
set(ENLAZIO_ICON_SIZES 16 24 32 48 64 128 256)
foreach(_size ${ENLAZIO_ICON_SIZES})
  add_custom_command(OUTPUT ${_pkg_out}/enlazio-${_size}.png
    COMMAND ${ENLAZIO_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_pkg_out}/enlazio-${_size}.png ${_pkg_src}/enlazio.svg
    DEPENDS ${_pkg_src}/enlazio.svg VERBATIM)
  list(APPEND _generated ${_pkg_out}/enlazio-${_size}.png)
  install(FILES ${_pkg_out}/enlazio-${_size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME enlazio.png)
endforeach()
add_custom_target(enlazio_packaging_files ALL DEPENDS ${_generated})

install(FILES ${_pkg_src}/enlazio.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkg_src}/${ENLAZIO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg_out}/${ENLAZIO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg_out}/enlazio.1.gz ${_pkg_out}/enlazio-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg_src}/enlazio-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME enlazio-cli)
install(FILES ${_pkg_src}/copyright ${_pkg_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/enlazio)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/samples/ies_fuente_nueva.xml ${CMAKE_CURRENT_SOURCE_DIR}/samples/SOLUC.DBF
  DESTINATION ${CMAKE_INSTALL_DATADIR}/enlazio/ejemplos)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME enlazio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Equipo de Enlazio")
set(CPACK_PACKAGE_CONTACT "Equipo de Enlazio <enlazio@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lleva los datos del centro entre Delphos y Aularis")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://enlazio.example.org/")
# The extended description; CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Enlazio convierte el documento de servicio de Delphos (XML) en las seis tablas
dBase que lee el programa de horarios Aularis, y el horario que Aularis deja
en SOLUC en un documento de resultado para Delphos.

Trae la ventana enlazio, que Aularis también puede abrir dentro de la suya, y
la orden enlazio-cli para guiones y servidores.")
include(CPack)
