// op_table.cpp -- the linked operation table, built from operations.h.
#include "plugin/op_table.h"

#include <iterator>

namespace quorvel::plugin {
namespace {

using namespace slot_kinds;

// Each list line becomes a row holding the name as text and the address of the global function, so
// a listed operation without a declaration does not compile.
#define QV_OPERATION(name, k1, k2, k3, k4) {#name, &::name, {k1, k2, k3, k4}},
const OperationInfo kOperations[] = {
#include "plugin/operations.h"
};
#undef QV_OPERATION

// Guards against the two tables expanding to different lengths.
static_assert(std::size(kOperations) == std::size(kOperationSpecs));

}  // namespace

std::span<const OperationInfo> operations() noexcept { return kOperations; }

const OperationInfo* find_operation(std::string_view name) noexcept
{
    for (const OperationInfo& op : kOperations)
        if (name == op.name)
            return &op;
    return nullptr;
}

}  // namespace quorvel::plugin
