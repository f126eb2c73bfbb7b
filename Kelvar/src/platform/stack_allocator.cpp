// First-fit arena with boundary tags.
//
// The buffer is a sequence of blocks covering it from its first byte. Every block
// starts with a 32-bit header and ends with a 32-bit footer holding the block size
// (a multiple of 4) with flags in bits 0-1; bit 0 set means allocated. An
// allocated block is: header, e bytes of padding, a 32-bit offset word holding
// e + 8 (block start to payload), the payload (size rounded up to 4), footer.
// The block that covers a fresh arena has only its header.
//
// The search starts at the first free block rather than at the buffer's start:
// every block before it is allocated, so the block chosen is the same as a walk
// from the start would choose, without walking the long run of live blocks a
// map load leaves (thousands of lightmap images).
//
// Under AddressSanitizer all memory outside live payloads is poisoned, so running
// past the end of an arena buffer (into the red zone arena_allocate adds, a tag,
// padding or free space) is reported like running past a heap block.
#include "kel/platform/stack_allocator.h"

#include <algorithm>
#include <cstdlib>

#include "kel/core/log.h"
#include "kel/core/require.h"
#include "kel/platform/sanitizer.h"

namespace kel {
namespace {

constexpr std::uint32_t kAllocatedBit = 1u;
constexpr std::uint32_t kFlagMask = 3u;

// Tags stay poisoned; only these two touch them (byte by byte, so that no checked
// memcpy is called).
KEL_NO_SANITIZE_ADDRESS std::uint32_t read_word(const std::uint8_t* at) {
    std::uint32_t value;
    auto* out = reinterpret_cast<std::uint8_t*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i) out[i] = at[i];
    return value;
}

KEL_NO_SANITIZE_ADDRESS void write_word(std::uint8_t* at, std::uint32_t value) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i) at[i] = in[i];
}

std::uint32_t block_size(std::uint32_t tag) { return tag & ~kFlagMask; }
bool is_free(std::uint32_t tag) { return (tag & kFlagMask) == 0; }

std::uint64_t round_up4(std::uint64_t value) { return (value + 3u) & ~std::uint64_t(3u); }

}  // namespace

StackAllocator::StackAllocator(std::uint64_t maxSize) {
    KEL_REQUIRE(maxSize > 0 && "Cannot allocate empty space.");
    // Tags hold sizes in 32 bits.
    KEL_REQUIRE(maxSize <= 0xFFFFFFFCull);
    m_buffer = static_cast<std::uint8_t*>(std::malloc(maxSize));
    KEL_REQUIRE(m_buffer != nullptr);
    m_size = maxSize;
    KEL_POISON(m_buffer, maxSize);
    write_word(m_buffer, static_cast<std::uint32_t>(maxSize) & ~kFlagMask);
}

StackAllocator::~StackAllocator() {
    KEL_UNPOISON(m_buffer, m_size);
    std::free(m_buffer);
}

void* StackAllocator::allocate(std::int32_t size, std::int32_t alignment) {
    if (size < 0) {
        log(LOG_ERROR, "[ERROR] Failed to allocate memory: Insufficient memory!");
        return nullptr;
    }
    const std::uint64_t align = alignment <= 0 ? 4 : round_up4(static_cast<std::uint64_t>(alignment));
    const std::uint64_t payload = round_up4(static_cast<std::uint64_t>(size));
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_buffer);

    std::uint64_t offset = m_search_start;
    bool passed_a_free_block = false;
    while (offset + 4 <= m_size) {
        std::uint8_t* block = m_buffer + offset;
        const std::uint32_t tag = read_word(block);
        const std::uint32_t size_of_block = block_size(tag);
        if (size_of_block == 0) break;  // a damaged tag would otherwise loop forever

        if (is_free(tag)) {
            if (!passed_a_free_block) m_search_start = offset;
            passed_a_free_block = true;
            const std::uintptr_t p = base + offset;
            // Starting from the remainder (not zero) reproduces the arena's
            // padding: one extra alignment unit when the remainder is over half.
            std::uint64_t e = (p + 8) % align;
            while ((p + 8 + e) % align != 0) ++e;
            const std::uint64_t needed = payload + e + 12;
            if (size_of_block >= needed) {
                const auto f = static_cast<std::uint32_t>(needed);
                write_word(block, f | kAllocatedBit);
                write_word(block + e + 4, static_cast<std::uint32_t>(e + 8));
                write_word(block + e + 8 + payload, f | kAllocatedBit);
                if (size_of_block > f) {
                    const std::uint32_t rest = size_of_block - f;
                    write_word(block + f, rest);
                    write_word(block + size_of_block - 4, rest);
                }
                // Taken from the first free block: what follows it is the new start.
                if (offset == m_search_start) m_search_start = offset + f;
                KEL_UNPOISON(block + e + 8, static_cast<std::size_t>(size));
                return block + e + 8;
            }
        }
        offset += size_of_block;
    }
    log(LOG_ERROR, "[ERROR] Failed to allocate memory: Insufficient memory!");
    return nullptr;
}

void StackAllocator::release(void* payload) {
    if (!payload) return;
    auto* bytes = static_cast<std::uint8_t*>(payload);
    KEL_REQUIRE(bytes > m_buffer && bytes < m_buffer + m_size);

    std::uint8_t* start = bytes - read_word(bytes - 4);
    std::uint64_t size = block_size(read_word(start));

    std::uint8_t* next = start + size;
    if (next + 4 <= m_buffer + m_size) {
        const std::uint32_t next_tag = read_word(next);
        if (is_free(next_tag)) size += block_size(next_tag);
    }
    if (start != m_buffer) {
        const std::uint32_t previous_footer = read_word(start - 4);
        if (is_free(previous_footer)) {
            start -= block_size(previous_footer);
            size += block_size(previous_footer);
        }
    }
    KEL_POISON(start, size);
    m_search_start = std::min<std::uint64_t>(m_search_start, static_cast<std::uint64_t>(start - m_buffer));
    write_word(start, static_cast<std::uint32_t>(size));
    write_word(start + size - 4, static_cast<std::uint32_t>(size));
}

std::uint64_t StackAllocator::free_bytes() const {
    std::uint64_t total = 0;
    for (std::uint64_t offset = 0; offset + 4 <= m_size;) {
        const std::uint32_t tag = read_word(m_buffer + offset);
        if (block_size(tag) == 0) break;
        if (is_free(tag)) total += block_size(tag);
        offset += block_size(tag);
    }
    return total;
}

std::uint64_t StackAllocator::largest_free_block() const {
    std::uint64_t largest = 0;
    for (std::uint64_t offset = 0; offset + 4 <= m_size;) {
        const std::uint32_t tag = read_word(m_buffer + offset);
        if (block_size(tag) == 0) break;
        if (is_free(tag) && block_size(tag) > largest) largest = block_size(tag);
        offset += block_size(tag);
    }
    return largest;
}

std::uint64_t StackAllocator::used_extent() const {
    std::uint64_t extent = 0;
    for (std::uint64_t offset = 0; offset + 4 <= m_size;) {
        const std::uint32_t tag = read_word(m_buffer + offset);
        if (block_size(tag) == 0) break;
        offset += block_size(tag);
        if (!is_free(tag)) extent = offset;
    }
    return extent;
}

MemoryManager::MemoryManager() : m_main(kMainArenaSize), m_second(kSecondArenaSize) {}

MemoryManager& MemoryManager::get() {
    // Never destroyed: resources may be released during static destruction.
    static MemoryManager* manager = new MemoryManager();
    return *manager;
}

}  // namespace kel
