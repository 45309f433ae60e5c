// op_table.cpp -- the operation list as data, built from operations.h.
#include "plugin/op_table.h"

#include <iterator>

namespace quorvel::plugin {
namespace {

using namespace slot_kinds;

#define QV_OPERATION(name, k1, k2, k3, k4) {#name, &::name, {k1, k2, k3, k4}},
const OperationInfo kOperations[] = {
#include "plugin/operations.h"
};
#undef QV_OPERATION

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

std::string_view slot_kind_name(SlotKind kind) noexcept
{
    switch (kind) {
    case SlotKind::Int: return "int";
    case SlotKind::Screen: return "screen";
    case SlotKind::Text: return "text";
    case SlotKind::Var: return "var";
    case SlotKind::HostInfo: return "host info";
    case SlotKind::Unused: return "unused";
    }
    return "unused";
}

}  // namespace quorvel::plugin
