#pragma once
// Views over one or more pools, with optional excluded types. A view walks its
// smallest pool (chosen when the view is made) from the last packed entity to the
// first and skips entities missing from the other pools or present in an excluded
// one. Removing the current or an already visited entity during the walk is safe.
//
// `each` callbacks take (entity, components&...) or (components&...); tag types are
// not passed, as in EnTT. Views are a few pointers: making and walking one
// allocates nothing.
#include <algorithm>
#include <cstddef>
#include <tuple>
#include <type_traits>

#include "kel/core/require.h"
#include "kel/ecs/entt/entity.h"
#include "kel/ecs/entt/sparse_set.h"
#include "kel/ecs/entt/storage.h"

namespace entt {

template <typename... Type>
struct get_t {
    explicit constexpr get_t() = default;
};

template <typename... Type>
struct exclude_t {
    explicit constexpr exclude_t() = default;
};

template <typename... Type>
inline constexpr exclude_t<Type...> exclude{};

namespace internal {

template <typename Func, typename Tuple>
struct applicable : std::false_type {};
template <typename Func, typename... Args>
struct applicable<Func, std::tuple<Args...>> : std::is_invocable<Func, Args...> {};

template <typename Func, typename Tuple>
struct applicable_with_entity : std::false_type {};
template <typename Func, typename... Args>
struct applicable_with_entity<Func, std::tuple<Args...>> : std::is_invocable<Func, entity, Args...> {};

// Pools of a view and the per-entity logic; iterators carry a copy, so they stay
// usable after the view object that made them is gone.
template <typename, typename>
class view_core;

template <typename... Get, typename... Exclude>
class view_core<get_t<Get...>, exclude_t<Exclude...>> {
public:
    template <typename Type>
    using storage_for = basic_storage<std::remove_const_t<Type>>;

    // A type requested through get<T> is read-only if it was declared const in the view.
    template <typename Type>
    static constexpr bool read_only =
        std::is_const_v<Type> || (std::is_same_v<const std::remove_const_t<Type>, Get> || ...);

    template <typename Type>
    using reference_to = std::conditional_t<read_only<Type>, const std::remove_const_t<Type>&,
                                            std::remove_const_t<Type>&>;

    static constexpr bool single = sizeof...(Get) == 1 && sizeof...(Exclude) == 0;

    view_core() = default;
    view_core(storage_for<Get>&... pools, storage_for<Exclude>&... excluded)
        : m_pools{&pools...}, m_filter{&excluded...}, m_lead(smallest_pool()) {}

    const basic_sparse_set* lead() const { return m_lead; }

    bool contains(entity value) const {
        return (std::get<storage_for<Get>*>(m_pools)->contains(value) && ...) &&
               (!std::get<storage_for<Exclude>*>(m_filter)->contains(value) && ...);
    }

    // Whether an entity of the leading pool belongs to the view.
    bool accepts(entity value) const {
        if constexpr (single) {
            return true;
        } else {
            return (accepts_in(std::get<storage_for<Get>*>(m_pools), value) && ...) &&
                   (!std::get<storage_for<Exclude>*>(m_filter)->contains(value) && ...);
        }
    }

    template <typename Type>
    reference_to<Type> get_one(entity value) const {
        static_assert(!is_empty_component_v<std::remove_const_t<Type>>, "tag components hold no data");
        static_assert((std::is_same_v<std::remove_const_t<Type>, std::remove_const_t<Get>> || ...),
                      "the view does not iterate this component type");
        return std::get<storage_for<Type>*>(m_pools)->get(value);
    }

    template <typename Type>
    auto component_tuple(entity value) const {
        if constexpr (is_empty_component_v<std::remove_const_t<Type>>) {
            return std::tuple<>{};
        } else {
            return std::tuple<reference_to<Type>>{get_one<Type>(value)};
        }
    }

    // References to the entity's non-tag components, in the view's order.
    auto components(entity value) const { return std::tuple_cat(component_tuple<Get>(value)...); }

    // The same for an entity the view accepted at this position of its leading pool.
    auto components_at(entity value, std::size_t position) const {
        return std::tuple_cat(accepted_tuple<Get>(value, position)...);
    }

private:
    template <typename Type>
    auto accepted_tuple(entity value, std::size_t position) const {
        if constexpr (is_empty_component_v<std::remove_const_t<Type>>) {
            return std::tuple<>{};
        } else {
            auto* pool = std::get<storage_for<Type>*>(m_pools);
            if (static_cast<const basic_sparse_set*>(pool) == m_lead) {
                return std::tuple<reference_to<Type>>{pool->element_at(position)};
            }
            return std::tuple<reference_to<Type>>{pool->unchecked_get(value)};
        }
    }

    const basic_sparse_set* smallest_pool() const {
        const basic_sparse_set* lead = nullptr;
        std::apply(
            [&lead](auto*... pool) {
                ((lead = (lead == nullptr || pool->size() < lead->size()) ? pool : lead), ...);
            },
            m_pools);
        return lead;
    }

    bool accepts_in(const basic_sparse_set* pool, entity value) const {
        return pool == m_lead || pool->contains(value);
    }

    std::tuple<storage_for<Get>*...> m_pools{};
    std::tuple<storage_for<Exclude>*...> m_filter{};
    const basic_sparse_set* m_lead = nullptr;
};

template <typename Core>
class view_iterator {
public:
    using value_type = entity;
    using difference_type = std::ptrdiff_t;
    using pointer = const entity*;
    using reference = entity;
    using iterator_category = std::forward_iterator_tag;

    view_iterator() = default;
    view_iterator(const Core& core, std::size_t offset) : m_core(core), m_offset(offset) { skip(); }

    view_iterator& operator++() {
        step();
        skip();
        return *this;
    }
    view_iterator operator++(int) {
        view_iterator copy = *this;
        ++*this;
        return copy;
    }
    entity operator*() const { return (*m_core.lead())[m_offset - 1]; }
    bool operator==(const view_iterator& other) const { return m_offset == other.m_offset; }

    // Position of the current entity in the leading pool.
    std::size_t index() const { return m_offset - 1; }

    const Core& core() const { return m_core; }

private:
    // Never steps past the end of a pool that shrank during the walk.
    void step() { m_offset = std::min(m_offset - 1, m_core.lead()->size()); }
    void skip() {
        while (m_offset != 0 && !m_core.accepts((*m_core.lead())[m_offset - 1])) {
            step();
        }
    }

    Core m_core;
    std::size_t m_offset = 0;
};

template <typename Core>
class view_each_iterator {
public:
    view_each_iterator() = default;
    explicit view_each_iterator(view_iterator<Core> it) : m_it(it) {}
    view_each_iterator& operator++() {
        ++m_it;
        return *this;
    }
    auto operator*() const {
        const entity value = *m_it;
        return std::tuple_cat(std::make_tuple(value), m_it.core().components_at(value, m_it.index()));
    }
    bool operator==(const view_each_iterator& other) const { return m_it == other.m_it; }

private:
    view_iterator<Core> m_it;
};

}  // namespace internal

template <typename, typename = exclude_t<>>
class view;

template <typename... Get, typename... Exclude>
class view<get_t<Get...>, exclude_t<Exclude...>> {
    static_assert(sizeof...(Get) > 0, "a view needs at least one component type");

    using core_type = internal::view_core<get_t<Get...>, exclude_t<Exclude...>>;

    template <typename Type>
    using storage_for = typename core_type::template storage_for<Type>;

public:
    using entity_type = entity;
    using size_type = std::size_t;
    using iterator = internal::view_iterator<core_type>;

    view() = default;
    view(storage_for<Get>&... pools, storage_for<Exclude>&... excluded) : m_core(pools..., excluded...) {}

    explicit operator bool() const noexcept { return m_core.lead() != nullptr; }

    iterator begin() const { return iterator{m_core, m_core.lead()->size()}; }
    iterator end() const { return iterator{m_core, 0}; }

    // Number of entities of the leading pool: an upper bound of what the view visits.
    size_type size_hint() const { return m_core.lead()->size(); }
    size_type size() const requires core_type::single { return m_core.lead()->size(); }
    bool empty() const requires core_type::single { return m_core.lead()->empty(); }

    bool contains(entity value) const { return m_core.contains(value); }

    // get<T>(e) is a reference; get<T, U...>(e) and get<>(e) are tuples (tags left out).
    template <typename... Type>
    decltype(auto) get(entity value) const {
        if constexpr (sizeof...(Type) == 0) {
            return m_core.components(value);
        } else if constexpr (sizeof...(Type) == 1) {
            return m_core.template get_one<Type...>(value);
        } else {
            return std::tuple_cat(m_core.template component_tuple<Type>(value)...);
        }
    }

    template <typename Func>
    void each(Func func) const {
        using components_type = decltype(m_core.components(entity{}));
        for (iterator it = begin(), last = end(); it != last; ++it) {
            const entity value = *it;
            if constexpr (internal::applicable_with_entity<Func, components_type>::value) {
                std::apply([&](auto&&... component) { func(value, component...); },
                           m_core.components_at(value, it.index()));
            } else if constexpr (internal::applicable<Func, components_type>::value) {
                std::apply(func, m_core.components_at(value, it.index()));
            } else {
                static_assert(internal::applicable<Func, components_type>::value,
                              "each callbacks take (entity, components&...) or (components&...)");
            }
        }
    }

    // Iterable of (entity, components&...) tuples, for structured bindings.
    auto each() const {
        using each_iterator = internal::view_each_iterator<core_type>;
        return internal::iterable_adaptor<each_iterator>{each_iterator{begin()}, each_iterator{end()}};
    }

private:
    core_type m_core;
};

}  // namespace entt
