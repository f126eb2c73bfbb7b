/*
 * Builds handles from the low 32 bits of the path's seed-0 XXH64 hash plus the resource type
 * number.
 */
#include <xxhash.h>

#include "kel/resources/resource.h"

namespace kel {

ResourceHandle make_resource_handle(std::string_view path, ResourceType type) {
    const XXH64_hash_t hash = XXH64(path.data(), path.size(), 0);
    return ResourceHandle{static_cast<std::uint32_t>(hash & 0xffffffffu), static_cast<std::uint32_t>(type)};
}

}  // namespace kel
