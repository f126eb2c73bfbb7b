#pragma once
// Requirements guard against programming errors only: a failed one logs the
// condition's text and aborts. Runtime problems (bad files, missing assets) are
// logged and handled instead, never required away.

namespace kel {
[[noreturn]] void requirement_failed(const char* condition, const char* file, int line);
}

#define KEL_REQUIRE(condition)                                             \
    do {                                                                   \
        if (!(condition)) {                                                \
            ::kel::requirement_failed(#condition, __FILE__, __LINE__);     \
        }                                                                  \
    } while (false)
