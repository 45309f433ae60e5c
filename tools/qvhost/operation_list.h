// operation_list.h -- the plug-in's operations as the host knows them: each name with the
// kind of its four argument slots, from the one operation list of the plug-in. Both
// builds use it; neither links the plug-in's code for it.
#pragma once

#include <span>
#include <string_view>

#include "plugin/op_table.h"

namespace quorvel::qvhost {

struct OperationSpec {
    const char* name;
    plugin::SlotKind slots[4];
};

std::span<const OperationSpec> operation_specs() noexcept;

// The operation of that exact name, or nullptr.
const OperationSpec* find_operation_spec(std::string_view name) noexcept;

}  // namespace quorvel::qvhost
