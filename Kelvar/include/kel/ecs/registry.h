#pragma once
// The engine's entity registry: a small subset of EnTT with EnTT's names and
// observable orders, so engine and game code read like EnTT code.
//
// - Identifiers: 20-bit index + 12-bit version. A destroyed identifier is recycled
//   (the most recently destroyed first) with a bumped version, so stale handles are
//   not valid.
// - Pools: one sparse set per component type, swap-and-pop removal, components in
//   fixed pages (references survive other insertions of the same type).
// - Signals: on_construct fires after the component is in place; on_destroy fires
//   while it is still in its pool. Listeners run in connection order.
// - destroy: removes the entity's components pool by pool, newest pool first.
// - clear: empties every pool (newest first), one entity at a time from the last
//   packed to the first, firing destruction signals, then releases every entity.
// - Views walk their smallest pool from the last packed entity to the first.
#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kel/core/require.h"
#include "kel/ecs/entt/entity.h"
#include "kel/ecs/entt/signal.h"
#include "kel/ecs/entt/sparse_set.h"
#include "kel/ecs/entt/storage.h"
#include "kel/ecs/entt/view.h"

namespace entt {

namespace internal {

inline std::size_t next_type_index() noexcept {
    static std::size_t counter = 0;
    return counter++;
}

}  // namespace internal

// Dense process-wide index of a type, assigned on first use.
template <typename Type>
struct type_index {
    static std::size_t value() noexcept {
        static const std::size_t index = internal::next_type_index();
        return index;
    }
};

class registry {
    using signal_type = sigh<void(registry&, entity)>;

public:
    using entity_type = entity;
    using version_type = entt_traits::version_type;
    using size_type = std::size_t;

    registry() = default;
    registry(const registry&) = delete;
    registry& operator=(const registry&) = delete;
    registry(registry&& other) noexcept
        : m_entities(std::move(other.m_entities)),
          m_free(std::move(other.m_free)),
          m_pools(std::move(other.m_pools)),
          m_pool_order(std::move(other.m_pool_order)) {
        rebind_pools();
    }
    registry& operator=(registry&& other) noexcept {
        if (this != &other) {
            m_entities = std::move(other.m_entities);
            m_free = std::move(other.m_free);
            m_pools = std::move(other.m_pools);
            m_pool_order = std::move(other.m_pool_order);
            rebind_pools();
        }
        return *this;
    }
    // Like EnTT, tearing the registry down fires no signals.
    ~registry() = default;

    // --- entities -------------------------------------------------------------

    entity create() {
        if (!m_free.empty()) {
            const entt_traits::entity_type index = m_free.back();
            m_free.pop_back();
            const entity recycled = entt_traits::construct(index, entt_traits::to_version(m_entities[index]));
            m_entities[index] = recycled;
            return recycled;
        }
        KEL_REQUIRE(m_entities.size() < entt_traits::entity_mask && "No entities available");
        const entity fresh = entt_traits::construct(static_cast<entt_traits::entity_type>(m_entities.size()), 0);
        m_entities.push_back(fresh);
        return fresh;
    }

    bool valid(entity value) const noexcept {
        const size_type index = entt_traits::to_entity(value);
        return index < m_entities.size() && m_entities[index] == value;
    }

    // Version the index will carry next (for a live entity, its current version).
    version_type current(entity value) const noexcept {
        const size_type index = entt_traits::to_entity(value);
        return index < m_entities.size() ? entt_traits::to_version(m_entities[index]) : version_type{0};
    }

    // Number of live entities.
    size_type alive() const noexcept { return m_entities.size() - m_free.size(); }

    // Removes every component of the entity (destruction signals fire) and recycles
    // its identifier. Returns the version the identifier will come back with.
    version_type destroy(entity value) {
        KEL_REQUIRE(valid(value));
        // A listener destroying the entity that is being destroyed changes nothing.
        for (const destroying* node = m_destroying; node != nullptr; node = node->next) {
            if (node->value == value) {
                return current(value);
            }
        }
        const destroying node{value, m_destroying};
        m_destroying = &node;
        // Repeat while a listener gave the entity new components in the meantime.
        bool removed = true;
        while (removed) {
            removed = false;
            for (size_type i = m_pool_order.size(); i > 0; --i) {
                removed = m_pool_order[i - 1]->remove(value) || removed;
            }
        }
        m_destroying = node.next;
        if (valid(value)) {  // a listener may have cleared the registry
            release(entt_traits::to_entity(value));
        }
        return current(value);
    }

    template <typename It>
    void destroy(It first, It last) {
        for (; first != last; ++first) {
            destroy(*first);
        }
    }

    // Destroys every entity; destruction signals fire for every component.
    void clear() {
        bool any = true;
        while (any) {
            any = false;
            for (size_type i = m_pool_order.size(); i > 0; --i) {
                basic_sparse_set& pool = *m_pool_order[i - 1];
                if (!pool.empty()) {
                    any = true;
                    pool.clear();
                }
            }
        }
        // Highest index first, so the next creations start again at index 0.
        for (size_type index = m_entities.size(); index > 0; --index) {
            if (entt_traits::to_entity(m_entities[index - 1]) == index - 1) {
                release(static_cast<entt_traits::entity_type>(index - 1));
            }
        }
    }

    // Removes every component of the given types (signals fire); entities stay.
    template <typename... Type>
    void clear() requires(sizeof...(Type) > 0) {
        (assure<Type>().clear(), ...);
    }

    // --- components -----------------------------------------------------------

    template <typename Type, typename... Args>
    decltype(auto) emplace(entity value, Args&&... args) {
        KEL_REQUIRE(valid(value));
        return assure<Type>().emplace(value, std::forward<Args>(args)...);
    }

    // Replaces an existing component (update signal) or adds one (construction signal).
    template <typename Type, typename... Args>
    decltype(auto) emplace_or_replace(entity value, Args&&... args) {
        KEL_REQUIRE(valid(value));
        basic_storage<Type>& pool = assure<Type>();
        if (pool.contains(value)) {
            if constexpr (is_empty_component_v<Type>) {
                return pool.patch(value);
            } else {
                return pool.patch(value, [&](Type& component) {
                    component = internal::make_component<Type>(std::forward<Args>(args)...);
                });
            }
        }
        return pool.emplace(value, std::forward<Args>(args)...);
    }

    template <typename Type, typename... Args>
    decltype(auto) replace(entity value, Args&&... args) {
        return assure<Type>().patch(value, [&](Type& component) {
            component = internal::make_component<Type>(std::forward<Args>(args)...);
        });
    }

    template <typename Type, typename... Func>
    decltype(auto) patch(entity value, Func&&... func) {
        return assure<Type>().patch(value, std::forward<Func>(func)...);
    }

    template <typename Type, typename... Args>
    decltype(auto) get_or_emplace(entity value, Args&&... args) {
        basic_storage<Type>& pool = assure<Type>();
        if (pool.contains(value)) {
            return pool.get(value);
        }
        KEL_REQUIRE(valid(value));
        return pool.emplace(value, std::forward<Args>(args)...);
    }

    // Removes the components the entity has; returns how many were removed.
    template <typename... Type>
    size_type remove(entity value) {
        return (size_type{0} + ... + (find_pool<Type>() != nullptr && find_pool<Type>()->remove(value) ? 1u : 0u));
    }

    // Removes components that must be present.
    template <typename... Type>
    void erase(entity value) {
        (assure<Type>().erase(value), ...);
    }

    template <typename... Type>
    bool all_of(entity value) const {
        return (has<Type>(value) && ...);
    }

    template <typename... Type>
    bool any_of(entity value) const {
        return (has<Type>(value) || ...);
    }

    // A reference for one type, a tuple of references for several. The entity must
    // have them.
    template <typename... Type>
    decltype(auto) get(entity value) {
        if constexpr (sizeof...(Type) == 1) {
            return get_one<Type...>(value);
        } else {
            return std::forward_as_tuple(get_one<Type>(value)...);
        }
    }
    template <typename... Type>
    decltype(auto) get(entity value) const {
        if constexpr (sizeof...(Type) == 1) {
            return get_one<Type...>(value);
        } else {
            return std::forward_as_tuple(get_one<Type>(value)...);
        }
    }

    // A pointer for one type, a tuple of pointers for several; null where absent.
    template <typename... Type>
    auto try_get(entity value) {
        if constexpr (sizeof...(Type) == 1) {
            return try_get_one<Type...>(value);
        } else {
            return std::make_tuple(try_get_one<Type>(value)...);
        }
    }
    template <typename... Type>
    auto try_get(entity value) const {
        if constexpr (sizeof...(Type) == 1) {
            return try_get_one<Type...>(value);
        } else {
            return std::make_tuple(try_get_one<Type>(value)...);
        }
    }

    // --- views, pools and signals ----------------------------------------------

    template <typename Type, typename... Other, typename... Exclude>
    ::entt::view<get_t<Type, Other...>, exclude_t<Exclude...>> view(exclude_t<Exclude...> = exclude_t<Exclude...>{}) {
        return {assure<std::remove_const_t<Type>>(), assure<std::remove_const_t<Other>>()...,
                assure<Exclude>()...};
    }

    // The pool of a type. Iterate it as a `const entt::sparse_set&` for entities
    // (last packed first), or through `each()` for (entity, component) pairs.
    template <typename Type>
    basic_storage<Type>& storage() {
        return assure<Type>();
    }
    template <typename Type>
    const basic_storage<Type>* storage() const {
        return find_pool<Type>();
    }

    template <typename Type>
    sink<signal_type> on_construct() {
        return assure<Type>().on_construct();
    }
    template <typename Type>
    sink<signal_type> on_update() {
        return assure<Type>().on_update();
    }
    template <typename Type>
    sink<signal_type> on_destroy() {
        return assure<Type>().on_destroy();
    }

private:
    template <typename Type>
    basic_storage<Type>& assure() {
        static_assert(std::is_same_v<Type, std::remove_cvref_t<Type>>, "pools hold unqualified types");
        const size_type id = type_index<Type>::value();
        if (id >= m_pools.size()) {
            m_pools.resize(id + 1);
        }
        std::unique_ptr<basic_sparse_set>& slot = m_pools[id];
        if (!slot) {
            auto pool = std::make_unique<basic_storage<Type>>();
            pool->bind(*this);
            m_pool_order.push_back(pool.get());
            slot = std::move(pool);
        }
        return static_cast<basic_storage<Type>&>(*slot);
    }

    template <typename Type>
    basic_storage<std::remove_const_t<Type>>* find_pool() const {
        using value_type = std::remove_const_t<Type>;
        const size_type id = type_index<value_type>::value();
        return id < m_pools.size() ? static_cast<basic_storage<value_type>*>(m_pools[id].get()) : nullptr;
    }

    template <typename Type>
    bool has(entity value) const {
        const auto* pool = find_pool<Type>();
        return pool != nullptr && pool->contains(value);
    }

    template <typename Type>
    decltype(auto) get_one(entity value) {
        auto* pool = find_pool<Type>();
        KEL_REQUIRE(pool != nullptr && pool->contains(value));
        if constexpr (std::is_const_v<Type>) {
            return std::as_const(*pool).get(value);
        } else {
            return pool->get(value);
        }
    }
    template <typename Type>
    decltype(auto) get_one(entity value) const {
        const auto* pool = find_pool<Type>();
        KEL_REQUIRE(pool != nullptr && pool->contains(value));
        return pool->get(value);
    }

    template <typename Type>
    auto* try_get_one(entity value) {
        static_assert(!std::is_empty_v<std::remove_const_t<Type>>, "tag components hold no data");
        auto* pool = find_pool<Type>();
        using pointer = std::conditional_t<std::is_const_v<Type>, const std::remove_const_t<Type>*,
                                           std::remove_const_t<Type>*>;
        return (pool != nullptr && pool->contains(value)) ? pointer{&pool->get(value)} : pointer{nullptr};
    }
    template <typename Type>
    auto* try_get_one(entity value) const {
        static_assert(!std::is_empty_v<std::remove_const_t<Type>>, "tag components hold no data");
        const auto* pool = find_pool<Type>();
        using pointer = const std::remove_const_t<Type>*;
        return (pool != nullptr && pool->contains(value)) ? pointer{&pool->get(value)} : pointer{nullptr};
    }

    void release(entt_traits::entity_type index) {
        // A released slot keeps the next version with a null index, so no live
        // identifier compares equal to it.
        const entity next = entt_traits::next(m_entities[index]);
        m_entities[index] = entt_traits::construct(entt_traits::entity_mask, entt_traits::to_version(next));
        m_free.push_back(index);
    }

    void rebind_pools() {
        for (basic_sparse_set* pool : m_pool_order) {
            pool->bind(*this);
        }
    }

    // Entities inside destroy, innermost first (nodes live on destroy's stack).
    struct destroying {
        entity value;
        const destroying* next;
    };

    std::vector<entity> m_entities;
    std::vector<entt_traits::entity_type> m_free;
    const destroying* m_destroying = nullptr;
    std::vector<std::unique_ptr<basic_sparse_set>> m_pools;  // by type_index
    std::vector<basic_sparse_set*> m_pool_order;            // in creation order
};

}  // namespace entt
