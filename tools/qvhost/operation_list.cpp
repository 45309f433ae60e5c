// operation_list.cpp -- the operation names and slot kinds, made from the plug-in's list.
#include "operation_list.h"

namespace quorvel::qvhost {
namespace {

// Builds a constant table by including the plug-in's operation list under a local macro, then
// serves it whole or by name. These constants let the list's bare slot kinds resolve here.
[[maybe_unused]] constexpr plugin::SlotKind INT = plugin::SlotKind::Int;
[[maybe_unused]] constexpr plugin::SlotKind SCREEN = plugin::SlotKind::Screen;
[[maybe_unused]] constexpr plugin::SlotKind TEXT = plugin::SlotKind::Text;
[[maybe_unused]] constexpr plugin::SlotKind VAR = plugin::SlotKind::Var;
[[maybe_unused]] constexpr plugin::SlotKind UNUSED = plugin::SlotKind::Unused;

// #name turns the operation's identifier into the string that lookups compare against.
#define QV_OPERATION(name, k1, k2, k3, k4) {#name, {k1, k2, k3, k4}},
constexpr OperationSpec kSpecs[] = {
#include "plugin/operations.h"
};
#undef QV_OPERATION

}  // namespace

std::span<const OperationSpec> operation_specs() noexcept { return kSpecs; }

const OperationSpec* find_operation_spec(std::string_view name) noexcept
{
    // Compares text exactly, case included; the returned pointer stays valid because the table is
    // static.
    for (const OperationSpec& op : kSpecs)
        if (name == op.name)
            return &op;
    return nullptr;
}

}  // namespace quorvel::qvhost
