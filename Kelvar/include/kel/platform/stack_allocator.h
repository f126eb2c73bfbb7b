#pragma once
// A first-fit block allocator with boundary tags inside one buffer taken from the
// C heap once. Block layout and padding rules are documented in stack_allocator.cpp.
#include <cstddef>
#include <cstdint>

namespace kel {

class StackAllocator {
public:
    explicit StackAllocator(std::uint64_t size);
    ~StackAllocator();
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    // Returns the payload of a new block, or null (with an error logged) when no
    // free block is large enough. Alignment is in bytes.
    void* allocate(std::int32_t size, std::int32_t alignment);
    void* allocate(std::int32_t size) { return allocate(size, 8); }
    // Gives a block back, merging it with free neighbours. Null does nothing.
    void release(void* payload);

    std::uint8_t* buffer() const { return m_buffer; }
    std::uint64_t size() const { return m_size; }
    // Sum of the sizes of all free blocks, and the size of the largest one (walks the arena).
    std::uint64_t free_bytes() const;
    std::uint64_t largest_free_block() const;
    // Offset just past the last allocated block: how far into the buffer memory has been
    // handed out, which bounds the pages the arena keeps resident (walks the arena).
    std::uint64_t used_extent() const;

private:
    std::uint8_t* m_buffer = nullptr;
    std::uint64_t m_size = 0;
    // A block start at or before the first free block; allocation searches from here.
    std::uint64_t m_search_start = 0;
};

// Process-wide pair of arenas, created on first use and never destroyed.
class MemoryManager {
public:
    static constexpr std::uint64_t kMainArenaSize = 0x40000000;   // 1 GiB
    static constexpr std::uint64_t kSecondArenaSize = 0x8000000;  // 128 MiB

    static MemoryManager& get();

    StackAllocator& main_arena() { return m_main; }
    StackAllocator& second_arena() { return m_second; }

private:
    MemoryManager();
    StackAllocator m_main;
    StackAllocator m_second;
};

}  // namespace kel
