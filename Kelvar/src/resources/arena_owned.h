#pragma once
// Ownership of arena objects and buffers while a loader is still building them.
#include <cstdint>
#include <memory>

#include "kel/platform/arena.h"

namespace kel {

struct ArenaObjectDeleter {
    template <class T>
    void operator()(T* object) const {
        arena_delete_polymorphic(object);
    }
};

struct ArenaBufferDeleter {
    void operator()(void* memory) const { arena_release(memory); }
};

template <class T>
using ArenaOwned = std::unique_ptr<T, ArenaObjectDeleter>;

template <class T>
using ArenaBuffer = std::unique_ptr<T[], ArenaBufferDeleter>;

// Arena array of `count` trivially copyable T (16-byte aligned); null when out of memory.
template <class T>
ArenaBuffer<T> arena_array(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return ArenaBuffer<T>();
    return ArenaBuffer<T>(static_cast<T*>(arena_allocate(count * sizeof(T), 16)));
}

}  // namespace kel
