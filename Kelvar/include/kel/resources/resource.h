#pragma once
// Resource handles and the base class of every loaded asset.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kel {

enum class ResourceType : std::uint32_t {
    None = 0,
    Texture = 1,
    Mesh = 2,
    Animation = 4,
    Shader = 5,
    Bsp = 6,
    Wad = 7,
    Gltf = 8,
    Audio = 9,
};

// 8-byte value: low 32 bits of XXH64 (seed 0) of the path, and the type.
struct ResourceHandle {
    std::uint32_t id = 0;
    std::uint32_t type = 0;

    // id in the low 32 bits, type in the high 32 bits.
    constexpr std::uint64_t value() const { return std::uint64_t(id) | (std::uint64_t(type) << 32); }
    static constexpr ResourceHandle from_value(std::uint64_t v) {
        return ResourceHandle{std::uint32_t(v & 0xffffffffu), std::uint32_t(v >> 32)};
    }
    constexpr bool is_valid() const { return id != 0 || type != 0; }
    constexpr bool is_null() const { return !is_valid(); }
    constexpr ResourceType resource_type() const { return static_cast<ResourceType>(type); }

    friend constexpr bool operator==(ResourceHandle a, ResourceHandle b) {
        return a.id == b.id && a.type == b.type;
    }
};

static_assert(sizeof(ResourceHandle) == 8);

// Handle of a path and type: XXH64 of the path bytes with seed 0, low 32 bits.
ResourceHandle make_resource_handle(std::string_view path, ResourceType type);

// Base of every resource class. Each derived class declares
// `static constexpr ResourceType kType` so the manager can check get<T>().
class Resource {
public:
    virtual ~Resource() = default;
    ResourceHandle handle;
};

template <class T>
constexpr ResourceType type_t() {
    return T::kType;
}

}  // namespace kel

template <>
struct std::hash<kel::ResourceHandle> {
    std::size_t operator()(kel::ResourceHandle h) const noexcept { return h.id; }
};
