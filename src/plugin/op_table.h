// op_table.h -- the operation list as data: name, entry point and slot kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "quorvel.h"

namespace quorvel::plugin {

enum class SlotKind : std::uint8_t { Int, Screen, Text, Var, HostInfo, Unused };

using OperationFn = std::int32_t(QV_CALL*)(QvSlot, QvSlot, QvSlot, QvSlot);

// An operation's name and the kind of each slot, as data that needs none of the plug-in's
// code: hosts and the DLL test use it beside a loaded plug-in.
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

// An operation of the linked library: its spec's fields and its entry point.
struct OperationInfo {
    const char* name;
    OperationFn entry;
    SlotKind slots[4];
};

// Every operation of the list, in list order.
std::span<const OperationInfo> operations() noexcept;

// Returns the operation of that exact (case-sensitive) name, or nullptr.
const OperationInfo* find_operation(std::string_view name) noexcept;

std::string_view slot_kind_name(SlotKind kind) noexcept;

}  // namespace quorvel::plugin
