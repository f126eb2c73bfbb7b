/*
 * Turns an OpenGL debug-callback message into a multi-line log text, or into nothing when the
 * message is to be dropped. The three name functions map GL enum values to readable labels.
 * format_gl_debug_message prints each label beside its raw number.
 */
#include "kel/graphics/gl_debug_message.h"

#include <epoxy/gl.h>

namespace kel {

const char* gl_debug_source_name(unsigned source) {
    switch (source) {
        case GL_DEBUG_SOURCE_API: return "API";
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Window System";
        case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
        case GL_DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
        case GL_DEBUG_SOURCE_APPLICATION: return "Application";
        case GL_DEBUG_SOURCE_OTHER: return "Other";
        // Values outside this list read as Unknown rather than failing.
        default: return "Unknown";
    }
}

const char* gl_debug_type_name(unsigned type) {
    switch (type) {
        case GL_DEBUG_TYPE_ERROR: return "Error";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "Deprecated Behavior";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "Undefined Behavior";
        case GL_DEBUG_TYPE_PORTABILITY: return "Portability";
        case GL_DEBUG_TYPE_PERFORMANCE: return "Performance";
        case GL_DEBUG_TYPE_OTHER: return "Other";
        default: return "Unknown";
    }
}

const char* gl_debug_severity_name(unsigned severity) {
    switch (severity) {
        case GL_DEBUG_SEVERITY_HIGH: return "High";
        case GL_DEBUG_SEVERITY_MEDIUM: return "Medium";
        case GL_DEBUG_SEVERITY_LOW: return "Low";
        default: return "Unknown";
    }
}

std::optional<std::string> format_gl_debug_message(unsigned source, unsigned type, unsigned id,
                                                   unsigned severity, std::string_view text) {
    // A buffer-placement hint some drivers send for every buffer.
    if (id == 131218) return std::nullopt;
    // Only high, medium and low severities pass. Notification severity and any unknown value
    // return nullopt, so the caller logs nothing.
    if (severity != GL_DEBUG_SEVERITY_HIGH && severity != GL_DEBUG_SEVERITY_MEDIUM &&
        severity != GL_DEBUG_SEVERITY_LOW) {
        return std::nullopt;
    }
    // Each field shows the raw number before its label, so an unknown value still shows what the
    // driver sent. The message text comes last, with no trailing newline.
    std::string out = "GL Debug Callback:\n";
    out += "  source: " + std::to_string(source) + " " + gl_debug_source_name(source) + "\n";
    out += "  type: " + std::to_string(type) + " " + gl_debug_type_name(type) + "\n";
    out += "  id: " + std::to_string(id) + "\n";
    out += "  severity: " + std::to_string(severity) + " " + gl_debug_severity_name(severity) + "\n";
    out += "  message: ";
    out += text;
    return out;
}

}  // namespace kel
