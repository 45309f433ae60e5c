// sample_copy_kernels.h -- the sample loops of each level, which sample_copy.cpp gathers
// into the tables of sample_kernels(); nothing else includes this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blit/sample_copy.h"

namespace quorvel::blit::sampling {

// The plain loops (sample_copy.cpp).
void row_plain(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
               std::int64_t end) noexcept;
void row_apart_plain(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
                     std::int64_t end, std::size_t room) noexcept;
void plane_plain(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                 std::int64_t end) noexcept;
void plane_apart_plain(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                       std::int64_t end, std::size_t room) noexcept;
void plane_apart_keyed_plain(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                             std::int64_t end, std::size_t room, std::uint8_t key) noexcept;

#if defined(__SSE2__)
// SSE2 and SSSE3 (sample_copy_sse2.cpp).
void row_sse2(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
              std::int64_t end) noexcept;
void row_apart_sse2(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
                    std::int64_t end, std::size_t room) noexcept;
void plane_sse2(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                std::int64_t end) noexcept;
void plane_apart_sse2(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                      std::int64_t end, std::size_t room) noexcept;
void plane_apart_keyed_sse2(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                            std::int64_t end, std::size_t room, std::uint8_t key) noexcept;
bool plan_row_ssse3(RowPlan& plan, const RowWalk& walk, std::int64_t first, std::int64_t end) noexcept;
[[gnu::target("ssse3")]] void planned_row_ssse3(const RowPlan& plan, const std::uint8_t* from,
                                                std::uint8_t* to) noexcept;
[[gnu::target("ssse3")]] void row_apart_ssse3(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to,
                                              std::int64_t first, std::int64_t end, std::size_t room) noexcept;
// The shuffled groups of 16 of row_apart_ssse3 from sample n on, for a step in
// [1, kShuffleMostStep]; returns the first sample not copied.
[[gnu::target("ssse3")]] std::int64_t row_groups_ssse3(const std::uint8_t* base, const RowWalk& walk,
                                                       std::uint8_t* to, std::int64_t n, std::int64_t end,
                                                       std::size_t room) noexcept;

// AVX2 (sample_copy_avx2.cpp).
[[gnu::target("avx2")]] void row_apart_avx2(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to,
                                            std::int64_t first, std::int64_t end, std::size_t room) noexcept;
[[gnu::target("avx2")]] void planned_row_avx2(const RowPlan& plan, const std::uint8_t* from,
                                              std::uint8_t* to) noexcept;
[[gnu::target("avx2")]] void plane_avx2(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to,
                                        std::int64_t first, std::int64_t end) noexcept;
[[gnu::target("avx2")]] void plane_apart_avx2(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to,
                                              std::int64_t first, std::int64_t end, std::size_t room) noexcept;
[[gnu::target("avx2")]] void plane_apart_keyed_avx2(const std::uint8_t* base, const PlaneWalk& walk,
                                                    std::uint8_t* to, std::int64_t first, std::int64_t end,
                                                    std::size_t room, std::uint8_t key) noexcept;
#endif

// The largest step the shuffled row loops take: 16 samples then span at most 64 bytes.
inline constexpr std::uint32_t kShuffleMostStep = 1024;

// The 16-byte pieces (1 to 4) that 16 samples of a row walk with a step in
// [1, kShuffleMostStep] may span: from a position with fraction up to 255, the samples
// cover (255 + 15 × step) / 256 + 1 columns.
inline std::size_t row_pieces(std::uint32_t step) noexcept
{
    return ((255 + 15 * step) / 256 + 1 + 15) / 16;
}

}  // namespace quorvel::blit::sampling
