// Shader resources: the stage files "<base>.vert", "<base>.frag" and the optional
// "<base>.geom" and "<base>.tess" (tessellation evaluation), read here and handed
// to the graphics side's program compiler. Needs a current GL context.
#include <fstream>
#include <string>

#include "kel/core/log.h"
#include "kel/platform/arena.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/shader_resource.h"

namespace kel {
namespace {

// Each line followed by a line feed. Missing files read as empty text.
bool read_stage_text(const std::string& path, std::string& text) {
    std::ifstream file(path);
    if (!file.is_open()) return false;
    std::string line;
    while (std::getline(file, line)) {
        text += line;
        text += '\n';
    }
    return true;
}

std::string read_required_stage(const std::string& path) {
    std::string text;
    if (!read_stage_text(path, text)) {
        log(LOG_ERROR, "Could not read file " + path + ". File does not exist.\n");
    }
    return text;
}

std::string read_optional_stage(const std::string& path) {
    std::string text;
    read_stage_text(path, text);
    return text;
}

// Each stage's text with the defines placed right after its first line (the
// #version line, which must stay first).
std::string with_defines(const std::string& text, const std::string& defines) {
    if (defines.empty() || text.empty()) return text;
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos) return text + "\n" + defines;
    return text.substr(0, line_end + 1) + defines + text.substr(line_end + 1);
}

}  // namespace

CompiledProgram compile_shader_program(const std::string& path, const std::string& defines) {
    ShaderStageTexts stages;
    stages.vertex = with_defines(read_required_stage(path + ".vert"), defines);
    stages.fragment = with_defines(read_required_stage(path + ".frag"), defines);
    stages.geometry = with_defines(read_optional_stage(path + ".geom"), defines);
    stages.tess_evaluation = with_defines(read_optional_stage(path + ".tess"), defines);
    return compile_program(stages);
}

Resource* load_shader_resource(const std::string& path) {
    auto* resource = arena_new<ShaderResource>();
    if (!resource) return nullptr;
    const CompiledProgram compiled = compile_shader_program(path, "");
    resource->program = compiled.program;
    resource->has_tessellation = compiled.has_tessellation;
    return resource;
}

}  // namespace kel
