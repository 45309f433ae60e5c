// copy.h -- copies of large blocks that stay fast at every distance between them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/simd.h"

namespace quorvel {

// Copies n bytes from src to dst; the blocks must not overlap. Equal to memcpy, except
// for blocks of 4 KiB or more whose target begins a few bytes past a whole number of
// pages beyond the source. Two equal-sized heap blocks allocated one after the other lie
// just so. There a forward copy reads each piece of the source right where the processor's
// store check (which compares only the low 12 address bits) sees the stores it has just
// made to the target, and waits for them: the string copies of common C libraries then
// run ten times slower or more. Those blocks are copied from the end backwards, which
// reads ahead of the stores instead of behind them. On Windows, from AVX2 on, the other
// blocks of 64 bytes or more go through the plug-in's own loop of aligned 32-byte stores
// rather than msvcrt's memcpy, which moves them at little more than half its speed.
void copy_bytes(void* dst, const void* src, std::size_t n) noexcept;

// Copies n bytes from src to dst, which must not overlap: the copy for rows of a few
// hundred bytes to a few KiB, many of them in one call. A C library's memcpy spends more
// on each such call than on moving the row (msvcrt's three times the bytes' own time), so
// from SSE2 on rows move through a loop of 16- or 32-byte moves with the stores aligned
// on the target (common/row_moves.h); the plain level calls memcpy.
using RowCopy = void (*)(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept;

// The copies of one level (common/copy.cpp holds every level's table). copy_bytes()
// takes its table for each call; loops over rows take theirs once per operation.
struct CopyKernels {
    RowCopy row;        // rows, as above
    RowCopy forward;    // a large block from the start: memcpy, or on Windows from AVX2 on the own loop
    RowCopy backward;   // a large block from the end, where a forward copy stalls
};
const CopyKernels& copy_kernels(Simd level) noexcept;

}  // namespace quorvel
