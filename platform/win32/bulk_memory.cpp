// SPDX-License-Identifier: MIT
// Purpose: large memory blocks on Windows: VirtualAlloc (large pages need a privilege users lack).
#include "platform/bulk_memory.h"

#include <windows.h>

namespace enlazio::platform {

void* allocateLargeBlock(std::size_t bytes) noexcept
{
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freeLargeBlock(void* block, std::size_t) noexcept
{
    ::VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace enlazio::platform
