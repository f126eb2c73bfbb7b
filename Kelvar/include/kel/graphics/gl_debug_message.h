#pragma once
// Text of a driver debug message, or nothing when the message is not reported
// (id 131218, notifications and unknown severities).
#include <optional>
#include <string>
#include <string_view>

namespace kel {

const char* gl_debug_source_name(unsigned source);
const char* gl_debug_type_name(unsigned type);
const char* gl_debug_severity_name(unsigned severity);

std::optional<std::string> format_gl_debug_message(unsigned source, unsigned type, unsigned id,
                                                   unsigned severity, std::string_view text);

}  // namespace kel
