#pragma once
// Reads every byte that the engine's consumers (renderer, collision, game) would read
// from a loaded resource and its children, so that a buffer shorter than its
// resource claims shows up under AddressSanitizer, and checks the sizes they rely on.
#include "kel/resources/resource_manager.h"

namespace fuzz {

void consume_resource_tree(const kel::ResourceManager& manager, kel::ResourceHandle handle);

// Stops the run with a message when a loaded resource breaks what its users rely on.
[[noreturn]] void invariant_broken(const char* what);

}  // namespace fuzz
