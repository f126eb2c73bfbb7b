/*
 * Builds a linked GL program from per-stage source texts. compile_program creates the program,
 * add_stage compiles each stage and attaches it, and the program is linked last. Vertex and
 * fragment stages are always compiled; geometry and tessellation-evaluation stages are compiled
 * only when their text is non-empty. After every compile and after the link, any non-empty GL info
 * log is written at error level. The result carries the program handle and whether a tessellation
 * stage went in.
 */
#include "kel/graphics/shader_compiler.h"

#include <vector>

#include "graphics/gl_includes.h"
#include "kel/core/log.h"

namespace kel {
namespace {

// Asks for the log length first so the buffer can be sized; the extra byte keeps the text
// terminated.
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

// Compiles one stage and attaches it; an empty optional stage is left out.
void add_stage(GLuint program, GLenum kind, const std::string& source, bool required) {
    if (!required && source.empty()) return;
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    log_info_log(shader, false);
    glAttachShader(program, shader);
    // An attached stage stays alive with the program until the program is deleted.
    glDeleteShader(shader);
}

}  // namespace

CompiledProgram compile_program(const ShaderStageTexts& stages) {
    CompiledProgram compiled;
    compiled.program = glCreateProgram();
    add_stage(compiled.program, GL_VERTEX_SHADER, stages.vertex, true);
    add_stage(compiled.program, GL_FRAGMENT_SHADER, stages.fragment, true);
    add_stage(compiled.program, GL_GEOMETRY_SHADER, stages.geometry, false);
    add_stage(compiled.program, GL_TESS_EVALUATION_SHADER, stages.tess_evaluation, false);
    compiled.has_tessellation = !stages.tess_evaluation.empty();
    glLinkProgram(compiled.program);
    log_info_log(compiled.program, true);
    return compiled;
}

}  // namespace kel
