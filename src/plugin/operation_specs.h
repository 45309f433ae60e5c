// operation_specs.h -- the operation list as data for hosts: each name and slot kinds.
//
// It needs none of the plug-in's code: hosts and the DLL test use it beside a loaded
// plug-in. The linked table of entry points is op_table.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "quorvel.h"

namespace quorvel::plugin {

enum class SlotKind : std::uint8_t { Int, Screen, Text, Var, HostInfo, Unused };

using OperationFn = std::int32_t(QV_CALL*)(QvSlot, QvSlot, QvSlot, QvSlot);

// An operation's name and the kind of each slot.
struct OperationSpec {
    const char* name;
    SlotKind slots[4];
};

namespace slot_kinds {
inline constexpr SlotKind INT = SlotKind::Int;
inline constexpr SlotKind SCREEN = SlotKind::Screen;
inline constexpr SlotKind TEXT = SlotKind::Text;
inline constexpr SlotKind VAR = SlotKind::Var;
inline constexpr SlotKind HOSTINFO = SlotKind::HostInfo;
inline constexpr SlotKind UNUSED = SlotKind::Unused;
}  // namespace slot_kinds

#define QV_OPERATION(name, k1, k2, k3, k4) \
    {#name, {slot_kinds::k1, slot_kinds::k2, slot_kinds::k3, slot_kinds::k4}},
inline constexpr OperationSpec kOperationSpecs[] = {
#include "plugin/operations.h"
};
#undef QV_OPERATION

// The spec of the operation of that exact (case-sensitive) name, or nullptr.
constexpr const OperationSpec* find_operation_spec(std::string_view name) noexcept
{
    for (const OperationSpec& op : kOperationSpecs)
        if (name == op.name)
            return &op;
    return nullptr;
}

constexpr std::string_view slot_kind_name(SlotKind kind) noexcept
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
