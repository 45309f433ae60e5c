// op_table.h -- the operation list as data: name, entry point and slot kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "quorvel.h"

namespace quorvel::plugin {

enum class SlotKind : std::uint8_t { Int, Screen, Text, Var, Unused };

using OperationFn = std::int32_t(QV_CALL*)(QvSlot, QvSlot, QvSlot, QvSlot);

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
