#pragma once
// Compiling and linking GLSL stage texts into one GL program. Needs a current
// GL context.
#include <cstdint>
#include <string>

namespace kel {

struct ShaderStageTexts {
    std::string vertex;
    std::string fragment;
    std::string geometry;         // empty: no geometry stage
    std::string tess_evaluation;  // empty: no tessellation stage
};

struct CompiledProgram {
    std::uint32_t program = 0;
    bool has_tessellation = false;
};

// Compiler and linker messages are logged as errors; a program that failed to
// compile or link is still returned.
CompiledProgram compile_program(const ShaderStageTexts& stages);

}  // namespace kel
