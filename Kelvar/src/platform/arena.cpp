/*
 * Hands out memory from MemoryManager's main arena and takes it back, logging and returning null
 * for requests too big for its 32-bit sizes.
 */
#include "kel/platform/arena.h"

#include <cstdint>
#include <limits>

#include "kel/core/log.h"
#include "kel/platform/sanitizer.h"
#include "kel/platform/stack_allocator.h"

namespace kel {

void* arena_allocate(std::size_t bytes, std::size_t alignment) {
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // Rejects sizes near the int32 limit before the casts below.
    if (bytes > kMax - 64 || alignment > 4096) {
        log_format(LOG_ERROR, "Failed to allocate memory: %zu bytes is more than one block can hold", bytes);
        return nullptr;
    }
    // Sanitizer builds put a poisoned red zone behind every buffer.
    auto* memory = static_cast<std::uint8_t*>(MemoryManager::get().main_arena().allocate(
        static_cast<std::int32_t>(bytes + kArenaRedZone), static_cast<std::int32_t>(alignment)));
    if (memory) KEL_POISON(memory + bytes, kArenaRedZone);
    return memory;
}

// Takes only pointers that arena_allocate returned.
void arena_release(void* memory) { MemoryManager::get().main_arena().release(memory); }

}  // namespace kel
