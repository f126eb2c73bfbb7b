#pragma once
#include <cstdint>

#include "kel/resources/resource.h"

namespace kel {

// A linked GL program made from the stage files beside a base path. A program
// that failed to compile or link is still kept (its logs were reported).
class ShaderResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Shader;

    std::uint32_t program = 0;
    // True when the program has a tessellation stage: its geometry is then drawn
    // as patches of three vertices, otherwise as plain triangles.
    bool has_tessellation = false;
};

}  // namespace kel
