#pragma once
// Allocation of long-lived engine data (resource objects and their buffers) from
// the main arena of the memory manager. Memory goes back to the arena when the
// owner releases it, so repeated map loads do not exhaust it.
#include <cstddef>
#include <new>
#include <utility>

namespace kel {

// Returns null (the allocator logs the error) when the arena is exhausted or
// the size does not fit the allocator's 32-bit size.
void* arena_allocate(std::size_t bytes, std::size_t alignment = 8);
void arena_release(void* memory);

// Constructs a T in the arena; null when out of memory.
template <class T, class... Args>
T* arena_new(Args&&... args) {
    void* memory = arena_allocate(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
    if (!memory) return nullptr;
    return ::new (memory) T(std::forward<Args>(args)...);
}

// Destroys an object made by arena_new and gives its memory back. Null does nothing.
// For polymorphic objects pass the most-derived pointer or rely on a virtual
// destructor together with arena_delete_polymorphic.
template <class T>
void arena_delete(T* object) {
    if (!object) return;
    object->~T();
    arena_release(object);
}

template <class T>
void arena_delete_polymorphic(T* object) {
    if (!object) return;
    void* start = dynamic_cast<void*>(object);
    object->~T();
    arena_release(start);
}

}  // namespace kel
