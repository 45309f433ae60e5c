// pcp_case_check.h -- the comparisons of a PCP file case, for the native and the DLL test.
#pragma once

#include <gtest/gtest.h>

#include "support/pcp_case_runner.h"

namespace quorvel::test {

inline void expect_pcp_outcome(const PcpFileCase& c, const PcpCaseOutcome& out)
{
    EXPECT_EQ(out.results, out.want_results);
    if (c.want != nullptr) {
        EXPECT_EQ(out.picture, c.want);
    }
    if (c.file != nullptr) {
        EXPECT_EQ(out.file_hex, c.file_hex);
    }
    EXPECT_TRUE(out.guards_intact);
}

}  // namespace quorvel::test
