// native_ops.h -- resolves operations by name in the linked library, for call scripts.
#pragma once

#include <string>

#include "plugin/op_table.h"
#include "support/call_script.h"

namespace quorvel::test {

inline plugin::OperationFn native_op(const std::string& name)
{
    const plugin::OperationInfo* op = plugin::find_operation(name);
    return op != nullptr ? op->entry : nullptr;
}

// Puts every subsystem back into its state at load (tests run in one process).
void reset_all_state();

}  // namespace quorvel::test
