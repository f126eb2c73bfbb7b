#pragma once
// Entity identifiers of the engine's EnTT-compatible registry: a 32-bit value of a
// 20-bit index and a 12-bit version, with the all-ones value as null.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace entt {

enum class entity : std::uint32_t {};

using id_type = std::uint32_t;

struct entt_traits {
    using value_type = entity;
    using entity_type = std::uint32_t;
    using version_type = std::uint16_t;

    static constexpr entity_type entity_mask = 0xFFFFFu;
    static constexpr entity_type version_mask = 0xFFFu;
    static constexpr std::size_t entity_shift = 20u;

    static constexpr entity_type to_integral(entity value) noexcept {
        return static_cast<entity_type>(value);
    }
    static constexpr entity_type to_entity(entity value) noexcept {
        return to_integral(value) & entity_mask;
    }
    static constexpr version_type to_version(entity value) noexcept {
        return static_cast<version_type>(to_integral(value) >> entity_shift);
    }
    static constexpr entity construct(entity_type index, entity_type version) noexcept {
        return entity{(index & entity_mask) | ((version & version_mask) << entity_shift)};
    }
    // The same index with the following version. The all-ones version is skipped,
    // so a recycled identifier never looks like null.
    static constexpr entity next(entity value) noexcept {
        const entity_type version = to_version(value) + 1u;
        return construct(to_entity(value), version + (version == version_mask));
    }
};

constexpr entt_traits::entity_type to_integral(entity value) noexcept {
    return entt_traits::to_integral(value);
}
constexpr entt_traits::entity_type to_entity(entity value) noexcept {
    return entt_traits::to_entity(value);
}
constexpr entt_traits::version_type to_version(entity value) noexcept {
    return entt_traits::to_version(value);
}

// The null entity. Comparisons look at the index part only, as a null index
// combined with any version is still null.
struct null_t {
    constexpr operator entity() const noexcept {
        return entt_traits::construct(entt_traits::entity_mask, entt_traits::version_mask);
    }
    constexpr bool operator==(null_t) const noexcept { return true; }
    constexpr bool operator==(entity value) const noexcept {
        return entt_traits::to_entity(value) == entt_traits::entity_mask;
    }
};

inline constexpr null_t null{};

}  // namespace entt
