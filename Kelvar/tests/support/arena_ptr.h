#pragma once
// Owning pointer for objects made with arena_new, so tests give arena memory back.
#include <memory>

#include "kel/platform/arena.h"

namespace kel::test {

struct ArenaDeleter {
    template <class T>
    void operator()(T* object) const {
        arena_delete_polymorphic(object);
    }
};

template <class T>
using ArenaPtr = std::unique_ptr<T, ArenaDeleter>;

// Takes ownership of a loader's result as the derived class it is known to be.
template <class T, class Base>
ArenaPtr<T> adopt_as(Base* object) {
    return ArenaPtr<T>(static_cast<T*>(object));
}

}  // namespace kel::test
