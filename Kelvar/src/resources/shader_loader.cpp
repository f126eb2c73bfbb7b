// GLSL programs from "<base>.vert", "<base>.frag" and the optional "<base>.geom"
// and "<base>.tess" (tessellation evaluation). Needs a current GL context.
#include <epoxy/gl.h>

#include <fstream>
#include <string>
#include <vector>

#include "kel/core/log.h"
#include "kel/engine/arena.h"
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

void log_info_log(GLuint object, bool is_program) {
    GLint length = 0;
    if (is_program) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 0) return;
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    if (is_program) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    log(LOG_ERROR, text.data());
}

void compile_stage(GLuint shader, const std::string& source) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    log_info_log(shader, false);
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
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint geometry = glCreateShader(GL_GEOMETRY_SHADER);
    const GLuint tess_evaluation = glCreateShader(GL_TESS_EVALUATION_SHADER);

    const std::string vertex_text = with_defines(read_required_stage(path + ".vert"), defines);
    const std::string fragment_text = with_defines(read_required_stage(path + ".frag"), defines);
    const std::string geometry_text = with_defines(read_optional_stage(path + ".geom"), defines);
    const std::string tess_text = with_defines(read_optional_stage(path + ".tess"), defines);

    compile_stage(vertex, vertex_text);
    compile_stage(fragment, fragment_text);

    CompiledProgram compiled;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (!geometry_text.empty()) {
        compile_stage(geometry, geometry_text);
        glAttachShader(program, geometry);
    }
    if (!tess_text.empty()) {
        compile_stage(tess_evaluation, tess_text);
        glAttachShader(program, tess_evaluation);
        compiled.has_tessellation = true;
    }

    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    log_info_log(program, true);

    // Attached stages stay alive with the program until it is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glDeleteShader(geometry);
    glDeleteShader(tess_evaluation);

    compiled.program = program;
    return compiled;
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
