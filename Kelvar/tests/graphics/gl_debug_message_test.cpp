/*
 * Checks that format_gl_debug_message builds a multi-line report that starts with a fixed header
 * and pairs each enum's number with its readable name, and that it returns no value for messages
 * it filters out. The name lookups fall back to "Unknown".
 */
#include "kel/graphics/gl_debug_message.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(GlDebugMessage, ReportsNamedFieldsOnSeparateLines) {
    const auto text = format_gl_debug_message(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_PERFORMANCE, 7,
                                              GL_DEBUG_SEVERITY_MEDIUM, "slow path");
    ASSERT_TRUE(text.has_value());
    // rfind starting at position 0 can only match at the start, so this checks that the header is
    // a prefix.
    EXPECT_EQ(text->rfind("GL Debug Callback:", 0), 0u);
    // Each field line is the raw enum number, a space, its name, then a newline.
    EXPECT_NE(text->find(std::to_string(GL_DEBUG_SOURCE_SHADER_COMPILER) + " Shader Compiler\n"), std::string::npos);
    EXPECT_NE(text->find(std::to_string(GL_DEBUG_TYPE_PERFORMANCE) + " Performance\n"), std::string::npos);
    // The message id is printed as a bare number.
    EXPECT_NE(text->find("7\n"), std::string::npos);
    EXPECT_NE(text->find(std::to_string(GL_DEBUG_SEVERITY_MEDIUM) + " Medium\n"), std::string::npos);
    EXPECT_NE(text->find("slow path"), std::string::npos);
}

TEST(GlDebugMessage, DropsNotificationsAndTheBufferHint) {
    EXPECT_FALSE(format_gl_debug_message(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 1,
                                         GL_DEBUG_SEVERITY_NOTIFICATION, "x"));
    // This id is filtered even at high severity.
    EXPECT_FALSE(format_gl_debug_message(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 131218,
                                         GL_DEBUG_SEVERITY_HIGH, "x"));
    // An unrecognised severity value also yields no message.
    EXPECT_FALSE(format_gl_debug_message(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1, 12345, "x"));
}

TEST(GlDebugMessage, UnknownValuesAreNamedUnknown) {
    EXPECT_STREQ(gl_debug_source_name(1), "Unknown");
    EXPECT_STREQ(gl_debug_type_name(1), "Unknown");
    // Notification severity gets no name of its own.
    EXPECT_STREQ(gl_debug_severity_name(GL_DEBUG_SEVERITY_NOTIFICATION), "Unknown");
    EXPECT_STREQ(gl_debug_source_name(GL_DEBUG_SOURCE_WINDOW_SYSTEM), "Window System");
    EXPECT_STREQ(gl_debug_type_name(GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR), "Deprecated Behavior");
}

}  // namespace
}  // namespace kel
