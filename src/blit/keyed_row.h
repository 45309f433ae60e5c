// keyed_row.h -- the inner loop of keyed copies: every byte but the key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/simd.h"

namespace quorvel::blit {

// Copies n bytes from `from` to `to`, leaving `to` as it was wherever `from` holds `key`.
// The two ranges must not overlap. Plain: byte by byte; SSE2: 16 bytes at a time; AVX2: 32.
using KeyedRow = void (*)(const std::uint8_t* from, std::uint8_t* to, std::size_t n, std::uint8_t key) noexcept;

// The keyed row loop of one level (keyed_row.cpp holds every level's table); an
// operation takes its table once.
struct KeyedRowKernels {
    KeyedRow row;
};
const KeyedRowKernels& keyed_row_kernels(Simd level) noexcept;

}  // namespace quorvel::blit
