// allocation.h -- backend objects made and destroyed through the plug-in's allocator.
#pragma once

#include <new>
#include <utility>

#include "common/memory.h"

namespace quorvel::sound {

// Returns a new T, or null when there is no memory.
template <typename T, typename... Args>
T* make_object(Args&&... args) noexcept
{
    void* p = mem::allocate(sizeof(T));
    if (p == nullptr)
        return nullptr;
    return ::new (p) T(std::forward<Args>(args)...);
}

template <typename T>
void destroy_object(T* object) noexcept
{
    if (object == nullptr)
        return;
    object->~T();
    mem::release(object);
}

}  // namespace quorvel::sound
