// SPDX-License-Identifier: MIT
// Purpose: large memory blocks straight from the system, in huge pages where it offers them.
#pragma once

#include <cstddef>

namespace enlazio::platform {

// Blocks at least this large come from the system rather than the heap.
inline constexpr std::size_t kLargeBlock = 2 * 1024 * 1024;

// A zero-filled block of at least bytes; nullptr when the system has no memory for it.
void* allocateLargeBlock(std::size_t bytes) noexcept;
// Gives back a block from allocateLargeBlock, with the size it was asked for.
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

} // namespace enlazio::platform
