// dll_cases.h -- every shared case table, gathered for the DLL test under Wine.
#pragma once

#include <iterator>
#include <vector>

#include "cases/bank_cases.h"
#include "cases/blit_cases.h"
#include "cases/call_case.h"
#include "cases/shape_cases.h"
#include "cases/pattern_cases.h"
#include "cases/pcp_cases.h"

namespace quorvel::test {

// Joins ten shared case tables into one vector, in the order they are added, and pairs every case
// with the name of its table. The name travels with a copy of the case, so a loop over the mixed
// list can still tell where an entry came from.
struct DllCase {
    const char* table;
    CallCase c;
};

inline std::vector<DllCase> all_dll_cases()
{
    std::vector<DllCase> out;
    // Generic in the table type, so tables of different lengths can share it. Only the name's
    // pointer is kept, so pass string literals.
    const auto add = [&out](const char* table, const auto& cases) {
        for (const CallCase& c : cases)
            out.push_back({table, c});
    };
    add("rectangle", kRectangleCopyCases);
    add("bank_slots", kBankSlotCases);
    add("bank_compress", kBankCompressCases);
    add("zoom", kZoomCopyCases);
    add("poly", kPolyCopyCases);
    add("rotate", kRotateCases);
    add("mesh", kMeshCases);
    add("mosaic", kMosaicCases);
    add("wrap", kWrapCopyCases);
    add("row_filter", kRowFilterCases);
    return out;
}

}  // namespace quorvel::test
