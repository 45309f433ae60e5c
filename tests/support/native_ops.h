// native_ops.h -- resolves operations by name in the linked library, for call scripts.
#pragma once

#include <optional>
#include <string>

#include "common/simd.h"
#include "plugin/op_table.h"
#include "support/call_script.h"

namespace quorvel::test {

inline plugin::OperationFn native_op(const std::string& name)
{
    const plugin::OperationInfo* op = plugin::find_operation(name);
    return op != nullptr ? op->entry : nullptr;
}

// Puts every subsystem back into its state at load (tests run in one process): its
// globals, the kept stream block, the allocator's fault hooks and the cap on vector
// instructions, which returns to the environment's unless a test holds one.
void reset_all_state();

// The cap a test holds for its whole run (ScopedSimdCap, support/simd_levels.h), which
// reset_all_state() keeps; empty when none is held.
std::optional<Simd>& held_simd_cap() noexcept;

}  // namespace quorvel::test
