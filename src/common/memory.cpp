// memory.cpp -- the plug-in's allocator.
#include "common/memory.h"

#include <cstdlib>

namespace quorvel::mem {
namespace {

// Forwards to malloc, realloc and free, with allocating and resizing first passing one shared
// check that can force a failure.
int g_fail_countdown = 0;
std::size_t g_limit = 0;

bool injected_failure(std::size_t bytes) noexcept
{
    if (g_limit != 0 && bytes > g_limit)
        return true;
    if (g_fail_countdown <= 0)
        return false;
    // From 2, one request passes (2 to 1), the next fails (1 to 0), and later ones pass.
    return --g_fail_countdown == 0;
}

}  // namespace

void* allocate(std::size_t bytes) noexcept
{
    if (bytes == 0 || injected_failure(bytes))
        return nullptr;
    return std::malloc(bytes);
}

void* resize(void* block, std::size_t bytes) noexcept
{
    // Returns before realloc, which may free the block at size 0, so the caller still owns it.
    if (bytes == 0 || injected_failure(bytes))
        return nullptr;
    return std::realloc(block, bytes);
}

void release(void* block) noexcept { std::free(block); }

void fail_allocation_after(int countdown) noexcept { g_fail_countdown = countdown; }

void limit_allocations(std::size_t max_bytes) noexcept { g_limit = max_bytes; }

}  // namespace quorvel::mem
