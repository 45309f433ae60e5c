// copy.h -- copies of large blocks that stay fast at every distance between them.
#pragma once

#include <cstddef>

namespace quorvel {

// Copies n bytes from src to dst; the blocks must not overlap. Equal to memcpy, except
// for blocks of 4 KiB or more whose target begins a few bytes past a whole number of
// pages beyond the source. Two equal-sized heap blocks allocated one after the other lie
// just so. There a forward copy reads each piece of the source right where the processor's
// store check (which compares only the low 12 address bits) sees the stores it has just
// made to the target, and waits for them: the string copies of common C libraries then
// run ten times slower or more. Those blocks are copied from the end backwards, which
// reads ahead of the stores instead of behind them.
void copy_bytes(void* dst, const void* src, std::size_t n) noexcept;

}  // namespace quorvel
