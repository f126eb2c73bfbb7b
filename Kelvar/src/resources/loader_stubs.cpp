// Loaders of resource kinds that are not implemented yet. Each returns null, so
// the manager takes its failure path. Remove a stub when its loader lands.
#include "kel/resources/resource_manager.h"

namespace kel {

Resource* load_shader_resource(const std::string&) { return nullptr; }

}  // namespace kel
