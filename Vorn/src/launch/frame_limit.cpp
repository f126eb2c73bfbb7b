/*
 * Reads a frame count from the environment and, when it is a positive whole number, installs an
 * engine frame observer that asks the engine to close once that many end_frame steps have passed.
 */
#include "launch/frame_limit.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "kel/core/log.h"
#include "kel/engine/engine.h"

namespace vorn {

void apply_test_frame_limit(kel::Engine& engine) {
    const char* text = std::getenv("VORN_TEST_QUIT_AFTER_FRAMES");
    if (text == nullptr || *text == '\0') return;
    char* end = nullptr;
    const long limit = std::strtol(text, &end, 10);
    // Trailing text such as "10x", zero or a negative count is refused.
    if (*end != '\0' || limit <= 0) {
        kel::log_format(kel::LOG_ERROR, "VORN_TEST_QUIT_AFTER_FRAMES=\"%s\" is not a positive number; ignored", text);
        return;
    }
    kel::log_format(kel::LOG_INFO, "Quitting after %ld frames (VORN_TEST_QUIT_AFTER_FRAMES)", limit);
    auto frames = std::make_shared<long>(0);
    engine.m_frame_observer = [&engine, frames, limit](const char* step) {
        if (std::strcmp(step, "end_frame") == 0 && ++*frames >= limit) engine.m_should_close = true;
    };
}

}  // namespace vorn
