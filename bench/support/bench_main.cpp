// bench_main.cpp -- the benchmarks' main: Google Benchmark's flags, plus --simd=LEVEL.
//
// --simd=plain|sse2|ssse3|avx2 caps the library's vector instructions for the whole run
// (as QUORVEL_SIMD does), so that figures "without AVX2" can be measured on any machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "common/simd.h"

int main(int argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--simd=", 7) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        quorvel::Simd cap = quorvel::Simd::Avx2;
        if (!quorvel::parse_simd(argv[i] + 7, cap)) {
            std::fprintf(stderr, "unknown level %s (plain, sse2, ssse3 or avx2)\n", argv[i] + 7);
            return 2;
        }
        quorvel::set_simd_cap(cap);
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("simd", quorvel::simd_name(quorvel::simd_level()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
