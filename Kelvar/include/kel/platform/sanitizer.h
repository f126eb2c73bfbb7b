#pragma once
// AddressSanitizer annotations for the arenas: memory handed out by them is made
// visible to the sanitizer like heap blocks. Without the sanitizer these do nothing.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KEL_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define KEL_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#define KEL_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address))
#else
#define KEL_NO_SANITIZE_ADDRESS
#define KEL_POISON(at, bytes) ((void)(at), (void)(bytes))
#define KEL_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace kel {

// Bytes behind each arena buffer that must not be touched (sanitizer builds only).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kArenaRedZone = 32;
#else
constexpr std::size_t kArenaRedZone = 0;
#endif

}  // namespace kel
