// native_cases.cpp -- one case of a shared table against the linked library.
#include "support/native_cases.h"

#include <gtest/gtest.h>

#include "support/call_script.h"
#include "support/native_ops.h"

namespace quorvel::test {

void expect_native_case(const CallCase& c)
{
    reset_all_state();
    CallRunner run(native_op);
    run.make_screens(c.screens);
    const auto results = run.run(c.calls);
    if (c.results != nullptr) {
        EXPECT_EQ(results_text(results), c.results);
    } else {
        for (const std::int32_t result : results)
            EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(case_picture(run, c), c.want);
    EXPECT_TRUE(run.guards_intact());
}

}  // namespace quorvel::test
