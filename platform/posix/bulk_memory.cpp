// SPDX-License-Identifier: MIT
// Purpose: large memory blocks on POSIX systems: anonymous mappings, with a hint for huge pages on Linux.
#include "platform/bulk_memory.h"

#include <sys/mman.h>

namespace enlazio::platform {
namespace {

std::size_t rounded(std::size_t bytes)
{
    return (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
}

} // namespace

void* allocateLargeBlock(std::size_t bytes) noexcept
{
    void* block = ::mmap(nullptr, rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // A page fault per 2 MB instead of per 4 KB; only a hint, without huge pages it works the same.
    ::madvise(block, rounded(bytes), MADV_HUGEPAGE);
#endif
    return block;
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept
{
    ::munmap(block, rounded(bytes));
}

} // namespace enlazio::platform
