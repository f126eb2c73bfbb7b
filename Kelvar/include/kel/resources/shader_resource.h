#pragma once
#include <cstdint>
#include <string>

#include "kel/graphics/shader_compiler.h"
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

// Compiles and links the stage files beside a base path as the shader loader
// does, with `defines` (lines such as "#define NAME\n") placed after each
// stage's #version line: one source, several variants. Needs a current GL
// context; errors are logged and the program is kept.
CompiledProgram compile_shader_program(const std::string& base_path, const std::string& defines);

}  // namespace kel
