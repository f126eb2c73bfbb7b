#pragma once
// Sparse set of entities: a paged sparse array maps an entity's index to its
// position in a packed array. Removal swaps the last packed entity into the hole.
// Iteration runs from the last packed entity to the first, as EnTT's does, which is
// what makes removing the current (or an already visited) entity safe in a loop.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "kel/core/require.h"
#include "kel/ecs/entt/entity.h"

namespace entt {

class basic_sparse_set;
class registry;

namespace internal {

// Walks a sparse set backwards by offset (the current entity is at offset - 1), so
// the packed array may grow or shrink underneath without invalidating the walk: a
// step never goes past the current end.
class sparse_set_iterator {
public:
    using value_type = entity;
    using difference_type = std::ptrdiff_t;
    using pointer = const entity*;
    using reference = const entity&;
    using iterator_category = std::bidirectional_iterator_tag;

    sparse_set_iterator() noexcept = default;
    sparse_set_iterator(const basic_sparse_set* set, std::size_t offset) noexcept
        : m_set(set), m_offset(offset) {}

    sparse_set_iterator& operator++() noexcept;
    sparse_set_iterator operator++(int) noexcept {
        sparse_set_iterator copy = *this;
        ++*this;
        return copy;
    }
    sparse_set_iterator& operator--() noexcept {
        ++m_offset;
        return *this;
    }
    sparse_set_iterator operator--(int) noexcept {
        sparse_set_iterator copy = *this;
        --*this;
        return copy;
    }

    reference operator*() const noexcept;
    pointer operator->() const noexcept { return &**this; }

    // Position of the current entity in the packed array.
    std::size_t index() const noexcept { return m_offset - 1; }

    bool operator==(const sparse_set_iterator& other) const noexcept { return m_offset == other.m_offset; }

private:
    const basic_sparse_set* m_set = nullptr;
    std::size_t m_offset = 0;
};

}  // namespace internal

class basic_sparse_set {
public:
    using entity_type = entity;
    using size_type = std::size_t;
    using iterator = internal::sparse_set_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;

    basic_sparse_set() = default;
    basic_sparse_set(const basic_sparse_set&) = delete;
    basic_sparse_set& operator=(const basic_sparse_set&) = delete;
    virtual ~basic_sparse_set() = default;

    size_type size() const noexcept { return m_packed.size(); }
    bool empty() const noexcept { return m_packed.empty(); }
    const entity* data() const noexcept { return m_packed.data(); }
    entity operator[](size_type position) const noexcept { return m_packed[position]; }

    bool contains(entity value) const noexcept {
        const std::uint32_t position = sparse_position(value);
        return position != npos && m_packed[position] == value;
    }

    // Position of the entity in the packed array; it must be contained.
    size_type index(entity value) const {
        KEL_REQUIRE(contains(value));
        return sparse_position(value);
    }

    // From the last packed entity to the first.
    iterator begin() const noexcept { return iterator{this, m_packed.size()}; }
    iterator end() const noexcept { return iterator{this, 0}; }
    // From the first packed entity to the last.
    reverse_iterator rbegin() const noexcept { return reverse_iterator{end()}; }
    reverse_iterator rend() const noexcept { return reverse_iterator{begin()}; }

    iterator find(entity value) const noexcept {
        return contains(value) ? iterator{this, sparse_position(value) + size_type{1}} : end();
    }

    // Removes the entity if present; whatever the set holds for it is destroyed
    // (storages publish their destruction signal first).
    bool remove(entity value) {
        if (!contains(value)) {
            return false;
        }
        pop(value);
        // False when a destruction listener keeps the entity (a nested removal of
        // the entity whose signal is being published).
        return !contains(value);
    }

    template <typename It>
    size_type remove(It first, It last) {
        size_type count = 0;
        for (; first != last; ++first) {
            count += remove(*first) ? 1u : 0u;
        }
        return count;
    }

    // Removes an entity that must be present.
    void erase(entity value) {
        KEL_REQUIRE(contains(value));
        pop(value);
    }

    // The registry whose reference signals pass on (pools that publish signals).
    virtual void bind(registry&) noexcept {}

    // Removes every entity one at a time from the last packed to the first.
    void clear() {
        while (!m_packed.empty()) {
            const entity last = m_packed.back();
            pop(last);
            if (contains(last)) {
                return;  // cleared from inside its own destruction signal: the outer pop finishes
            }
        }
    }

protected:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    virtual void pop(entity value) { swap_and_pop(value); }

    // Appends the entity to the packed array; returns its position.
    size_type push(entity value) {
        const size_type position = m_packed.size();
        sparse_slot(value) = static_cast<std::uint32_t>(position);
        m_packed.push_back(value);
        return position;
    }

    void swap_and_pop(entity value) {
        std::uint32_t& slot = sparse_slot(value);
        const std::uint32_t position = slot;
        const entity last = m_packed.back();
        m_packed[position] = last;
        sparse_slot(last) = position;
        slot = npos;
        m_packed.pop_back();
    }

    // Packed position of the entity, or npos; no version check.
    std::uint32_t sparse_position(entity value) const noexcept {
        const size_type index = entt_traits::to_entity(value);
        const size_type page = index / page_size;
        if (page >= m_sparse.size() || !m_sparse[page]) {
            return npos;
        }
        return m_sparse[page][index % page_size];
    }

private:
    static constexpr size_type page_size = 4096;

    std::uint32_t& sparse_slot(entity value) {
        const size_type index = entt_traits::to_entity(value);
        const size_type page = index / page_size;
        if (page >= m_sparse.size()) {
            m_sparse.resize(page + 1);
        }
        if (!m_sparse[page]) {
            m_sparse[page] = std::make_unique<std::uint32_t[]>(page_size);
            std::fill_n(m_sparse[page].get(), page_size, npos);
        }
        return m_sparse[page][index % page_size];
    }

    std::vector<std::unique_ptr<std::uint32_t[]>> m_sparse;
    std::vector<entity> m_packed;
};

using sparse_set = basic_sparse_set;

namespace internal {

inline sparse_set_iterator& sparse_set_iterator::operator++() noexcept {
    m_offset = std::min(m_offset - 1, m_set->size());
    return *this;
}

inline sparse_set_iterator::reference sparse_set_iterator::operator*() const noexcept {
    return m_set->data()[m_offset - 1];
}

}  // namespace internal

}  // namespace entt
