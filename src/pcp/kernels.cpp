// kernels.cpp -- the PCP codec's kernel tables: one per level that levels.h has building
// blocks for, plain and SSE2 (SSSE3 and AVX2 take the SSE2 table).
#include "pcp/codec_detail.h"
#include "pcp/levels.h"

namespace quorvel::pcp::detail {
namespace {

template <class Level>
constexpr PcpKernels table_of() noexcept
{
    return {encode_items<Level>, count_runs<Level>, transpose_block<Level>};
}

constexpr PcpKernels kPlain = table_of<PlainLevel>();
#if defined(__SSE2__)
constexpr PcpKernels kSse2 = table_of<Sse2Level>();
constexpr const PcpKernels* kSse2Table = &kSse2;
#else
constexpr const PcpKernels* kSse2Table = nullptr;
#endif

}  // namespace

const PcpKernels& pcp_kernels(Simd level) noexcept
{
    return kernels_for(level, KernelTables<PcpKernels>{&kPlain, kSse2Table});
}

}  // namespace quorvel::pcp::detail
