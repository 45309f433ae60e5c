// op_table.h -- the linked operation table: each operation's spec with its entry point.
// Hosts that load the plug-in use operation_specs.h, which carries no entry point.
#pragma once

#include <span>
#include <string_view>

#include "plugin/operation_specs.h"

namespace quorvel::plugin {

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

}  // namespace quorvel::plugin
