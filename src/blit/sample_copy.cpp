// sample_copy.cpp -- the plain sample loops and the tables of every level.
#include "blit/sample_copy.h"

#include "blit/sample_copy_kernels.h"

namespace quorvel::blit {
namespace sampling {
namespace {

template <typename Walk>
void in_order(const std::uint8_t* base, const Walk& shared_walk, std::uint8_t* to, std::int64_t first,
              std::int64_t end) noexcept
{
    // A copy of its own, which the pixel stores cannot be taken to alter.
    const Walk walk = shared_walk;
    for (std::int64_t n = first; n < end; ++n)
        to[n] = base[walk.offset_at(n)];
}

}  // namespace

void row_plain(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
               std::int64_t end) noexcept
{
    in_order(base, walk, to, first, end);
}

void row_apart_plain(const std::uint8_t* base, const RowWalk& walk, std::uint8_t* to, std::int64_t first,
                     std::int64_t end, std::size_t) noexcept
{
    in_order(base, walk, to, first, end);
}

void plane_plain(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                 std::int64_t end) noexcept
{
    in_order(base, walk, to, first, end);
}

void plane_apart_plain(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                       std::int64_t end, std::size_t) noexcept
{
    in_order(base, walk, to, first, end);
}

void plane_apart_keyed_plain(const std::uint8_t* base, const PlaneWalk& walk, std::uint8_t* to, std::int64_t first,
                             std::int64_t end, std::size_t, std::uint8_t key) noexcept
{
    copy_samples_keyed(base, walk, to, first, end, key);
}

}  // namespace sampling

namespace {

using namespace sampling;

constexpr SampleKernels kPlain{row_plain,         row_apart_plain, plane_plain, plane_apart_plain,
                               plane_apart_keyed_plain, nullptr,        nullptr};
#if defined(__SSE2__)
constexpr SampleKernels kSse2{row_sse2,         row_apart_sse2, plane_sse2, plane_apart_sse2,
                              plane_apart_keyed_sse2, nullptr,       nullptr};
constexpr SampleKernels kSsse3{row_sse2,         row_apart_ssse3, plane_sse2,       plane_apart_sse2,
                               plane_apart_keyed_sse2, plan_row_ssse3, planned_row_ssse3};
#if defined(__x86_64__) || defined(_M_X64)
constexpr SampleKernels kAvx2{row_sse2,         row_apart_avx2, plane_avx2,      plane_apart_avx2,
                              plane_apart_keyed_avx2, plan_row_ssse3, planned_row_avx2};
#else
// With eight general registers, the AVX2 rotation loop in order spends more on moving
// offsets out of its vector register than it gains: unkeyed, the SSE2 loop is the faster
// one in the 32-bit build (measured in the DLL); keyed, the AVX2 loop still is.
constexpr SampleKernels kAvx2{row_sse2,         row_apart_avx2, plane_sse2,      plane_apart_sse2,
                              plane_apart_keyed_avx2, plan_row_ssse3, planned_row_avx2};
#endif
#endif

}  // namespace

const SampleKernels& sample_kernels(Simd level) noexcept
{
#if defined(__SSE2__)
    return kernels_for(level, KernelTables<SampleKernels>{&kPlain, &kSse2, &kSsse3, &kAvx2});
#else
    return kernels_for(level, KernelTables<SampleKernels>{&kPlain});
#endif
}

}  // namespace quorvel::blit
