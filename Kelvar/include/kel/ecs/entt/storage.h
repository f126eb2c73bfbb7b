#pragma once
// Component pool: a sparse set whose packed entities line up with a packed array of
// components. Components live in fixed pages, so a reference stays valid while
// other components of the same type are added; removal moves the last component
// into the hole. Empty (tag) types store no components at all.
//
// Construction, update and destruction signals take (registry&, entity). The
// destruction signal fires while the component is still in the pool.
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kel/core/require.h"
#include "kel/ecs/entt/entity.h"
#include "kel/ecs/entt/signal.h"
#include "kel/ecs/entt/sparse_set.h"

namespace entt {

class registry;

namespace internal {
template <typename, typename>
class view_core;
}  // namespace internal

template <typename Type>
inline constexpr bool is_empty_component_v = std::is_empty_v<Type>;

namespace internal {

// Adapts an iterator whose dereference yields a value (a tuple) to a range.
template <typename It>
class iterable_adaptor {
public:
    iterable_adaptor(It first, It last) : m_first(first), m_last(last) {}
    It begin() const { return m_first; }
    It end() const { return m_last; }

private:
    It m_first;
    It m_last;
};

template <typename Type, typename... Args>
void construct_component(Type* where, Args&&... args) {
    if constexpr (std::is_aggregate_v<Type> && (sizeof...(Args) != 0 || !std::is_default_constructible_v<Type>)) {
        ::new (static_cast<void*>(where)) Type{std::forward<Args>(args)...};
    } else {
        ::new (static_cast<void*>(where)) Type(std::forward<Args>(args)...);
    }
}

template <typename Type, typename... Args>
Type make_component(Args&&... args) {
    if constexpr (std::is_aggregate_v<Type> && (sizeof...(Args) != 0 || !std::is_default_constructible_v<Type>)) {
        return Type{std::forward<Args>(args)...};
    } else {
        return Type(std::forward<Args>(args)...);
    }
}

}  // namespace internal

template <typename Type>
class basic_storage final : public basic_sparse_set {
    static_assert(std::is_same_v<Type, std::remove_cvref_t<Type>>, "pools hold unqualified types");
    static_assert(std::is_move_constructible_v<Type> && std::is_move_assignable_v<Type>,
                  "components must be movable");

    using signal_type = sigh<void(registry&, entity)>;
    static constexpr bool is_tag = is_empty_component_v<Type>;

public:
    using value_type = Type;
    static constexpr size_type page_size = 1024;

    // Walks the components in iteration order (last packed first).
    template <bool Const>
    class component_iterator {
        using storage_pointer = std::conditional_t<Const, const basic_storage*, basic_storage*>;

    public:
        using value_type = Type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const Type&, Type&>;
        using pointer = std::conditional_t<Const, const Type*, Type*>;
        using iterator_category = std::forward_iterator_tag;

        component_iterator() = default;
        component_iterator(storage_pointer storage, size_type offset) : m_storage(storage), m_offset(offset) {}

        component_iterator& operator++() {
            m_offset = std::min(m_offset - 1, m_storage->size());
            return *this;
        }
        component_iterator operator++(int) {
            component_iterator copy = *this;
            ++*this;
            return copy;
        }
        reference operator*() const { return m_storage->element_at(m_offset - 1); }
        pointer operator->() const { return &**this; }
        bool operator==(const component_iterator& other) const { return m_offset == other.m_offset; }

    private:
        storage_pointer m_storage = nullptr;
        size_type m_offset = 0;
    };

    // Yields (entity, component&) tuples, or (entity) for tag types, last packed first.
    template <bool Const>
    class each_iterator {
        using storage_pointer = std::conditional_t<Const, const basic_storage*, basic_storage*>;

    public:
        each_iterator() = default;
        each_iterator(storage_pointer storage, iterator it) : m_storage(storage), m_it(it) {}

        each_iterator& operator++() {
            ++m_it;
            return *this;
        }
        auto operator*() const {
            const entity value = *m_it;
            if constexpr (is_tag) {
                return std::make_tuple(value);
            } else {
                return std::tuple<entity, std::conditional_t<Const, const Type&, Type&>>{
                    value, m_storage->element_at(m_it.index())};
            }
        }
        bool operator==(const each_iterator& other) const { return m_it == other.m_it; }

    private:
        storage_pointer m_storage = nullptr;
        iterator m_it;
    };

    basic_storage() = default;
    ~basic_storage() override { release_pages(); }

    // Entity iteration lives in the sparse-set base; the storage's own begin/end walk
    // components, as EnTT's do.
    component_iterator<false> begin() requires(!is_tag) { return {this, size()}; }
    component_iterator<false> end() requires(!is_tag) { return {this, 0}; }
    component_iterator<true> begin() const requires(!is_tag) { return {this, size()}; }
    component_iterator<true> end() const requires(!is_tag) { return {this, 0}; }

    auto each() {
        return internal::iterable_adaptor<each_iterator<false>>{{this, basic_sparse_set::begin()},
                                                                {this, basic_sparse_set::end()}};
    }
    auto each() const {
        return internal::iterable_adaptor<each_iterator<true>>{{this, basic_sparse_set::begin()},
                                                               {this, basic_sparse_set::end()}};
    }

    // Adds a component; the entity must not have one. Aggregates are built with
    // braces when arguments are given, as EnTT does.
    template <typename... Args>
    decltype(auto) emplace(entity value, Args&&... args) {
        KEL_REQUIRE(!contains(value));
        if constexpr (is_tag) {
            ((void)args, ...);
            push(value);
            publish(m_construction, value);
        } else {
            const size_type position = size();
            internal::construct_component(slot_for(position), std::forward<Args>(args)...);
            push(value);
            publish(m_construction, value);
            return get(value);
        }
    }

    // Runs the functions on the component and then publishes the update signal.
    template <typename... Func>
    decltype(auto) patch(entity value, Func&&... func) {
        KEL_REQUIRE(contains(value));
        if constexpr (is_tag) {
            (std::forward<Func>(func)(), ...);
            publish(m_update, value);
        } else {
            Type& component = element_at(index(value));
            (std::forward<Func>(func)(component), ...);
            publish(m_update, value);
            return get(value);
        }
    }

    decltype(auto) get(entity value) {
        KEL_REQUIRE(contains(value));
        if constexpr (!is_tag) {
            return static_cast<Type&>(element_at(index(value)));
        }
    }
    decltype(auto) get(entity value) const {
        KEL_REQUIRE(contains(value));
        if constexpr (!is_tag) {
            return static_cast<const Type&>(element_at(index(value)));
        }
    }

    sink<signal_type> on_construct() noexcept { return sink<signal_type>{m_construction}; }
    sink<signal_type> on_update() noexcept { return sink<signal_type>{m_update}; }
    sink<signal_type> on_destroy() noexcept { return sink<signal_type>{m_destruction}; }

    // The registry whose reference the signals pass on.
    void bind(registry& owner) noexcept override { m_owner = &owner; }

protected:
    void pop(entity value) override {
        // Removing an entity again from inside its own destruction signal is left to
        // the outer removal, instead of publishing the signal forever.
        for (const dying* node = m_dying; node != nullptr; node = node->next) {
            if (node->value == value) {
                return;
            }
        }
        if (m_owner != nullptr && !m_destruction.empty()) {
            const dying node{value, m_dying};
            m_dying = &node;
            m_destruction.publish(*m_owner, value);
            m_dying = node.next;
        }
        // A listener may already have taken the entity out again.
        if (!contains(value)) {
            return;
        }
        if constexpr (!is_tag) {
            const size_type position = index(value);
            const size_type last = size() - 1;
            if (position != last) {
                element_at(position) = std::move(element_at(last));
            }
            std::destroy_at(&element_at(last));
        }
        swap_and_pop(value);
    }

private:
    template <bool>
    friend class component_iterator;
    template <typename, typename>
    friend class internal::view_core;

    // For views, which have already checked that the entity is here.
    Type& unchecked_get(entity value) { return element_at(sparse_position(value)); }
    template <bool>
    friend class each_iterator;

    void publish(const signal_type& signal, entity value) {
        if (m_owner != nullptr && !signal.empty()) {
            signal.publish(*m_owner, value);
        }
    }

    Type& element_at(size_type position) { return m_pages[position / page_size][position % page_size]; }
    const Type& element_at(size_type position) const { return m_pages[position / page_size][position % page_size]; }

    Type* slot_for(size_type position) {
        const size_type page = position / page_size;
        while (m_pages.size() <= page) {
            m_pages.push_back(std::allocator<Type>{}.allocate(page_size));
        }
        return m_pages[page] + position % page_size;
    }

    void release_pages() {
        if constexpr (!is_tag) {
            for (size_type position = 0; position < size(); ++position) {
                std::destroy_at(&element_at(position));
            }
            for (Type* page : m_pages) {
                std::allocator<Type>{}.deallocate(page, page_size);
            }
        }
    }

    // Entities whose destruction signal is being published, innermost first.
    struct dying {
        entity value;
        const dying* next;
    };

    std::vector<Type*> m_pages;
    const dying* m_dying = nullptr;
    registry* m_owner = nullptr;
    signal_type m_construction;
    signal_type m_update;
    signal_type m_destruction;
};

template <typename Type>
using storage = basic_storage<Type>;

}  // namespace entt
