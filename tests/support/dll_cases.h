// dll_cases.h -- every shared case table, gathered for the DLL test under Wine.
#pragma once

#include <iterator>
#include <vector>

#include "cases/blit_cases.h"
#include "cases/call_case.h"
#include "cases/pcp_cases.h"

namespace quorvel::test {

struct DllCase {
    const char* table;
    CallCase c;
};

inline std::vector<DllCase> all_dll_cases()
{
    std::vector<DllCase> out;
    const auto add = [&out](const char* table, const auto& cases) {
        for (const CallCase& c : cases)
            out.push_back({table, c});
    };
    add("rectangle", kRectangleCopyCases);
    add("row_filter", kRowFilterCases);
    return out;
}

}  // namespace quorvel::test
