// memory.h -- the plug-in's allocator: the standard one, with a request for 0 bytes failing.
//
// glibc and msvcrt both hand out a pointer for malloc(0); the plug-in treats such a
// request as a failure everywhere, so the size is tested first. Tests can make the
// n-th allocation from now fail, to reach the out-of-memory paths.
#pragma once

#include <cstddef>

namespace quorvel::mem {

void* allocate(std::size_t bytes) noexcept;                // nullptr for 0 bytes or no memory
void* resize(void* block, std::size_t bytes) noexcept;     // nullptr for 0 bytes or no memory; block kept
void release(void* block) noexcept;                        // nullptr is fine

// Test hook: the allocation (or resize) numbered `countdown` from now fails (1 = the next
// one); 0 turns it off. Counts every allocate() and resize() call.
void fail_allocation_after(int countdown) noexcept;

// Test hook: every allocation (or resize) of more than `max_bytes` fails; 0 turns it off.
void limit_allocations(std::size_t max_bytes) noexcept;

}  // namespace quorvel::mem
