#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kel/platform/sanitizer.h"
#include "kel/platform/stack_allocator.h"
#include "support/log_capture.h"

namespace {

using kel::StackAllocator;

std::uint32_t word_at(const StackAllocator& arena, std::uint64_t offset) {
    std::uint32_t value;
    KEL_UNPOISON(arena.buffer() + offset, sizeof value);  // tags are poisoned in sanitizer builds
    std::memcpy(&value, arena.buffer() + offset, sizeof value);
    KEL_POISON(arena.buffer() + offset, sizeof value);
    return value;
}

std::uint64_t offset_of(const StackAllocator& arena, const void* p) {
    return static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(p) - arena.buffer());
}

TEST(StackAllocator, FirstBlockLayoutInAOneGibArena) {
    StackAllocator arena(0x40000000);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(arena.buffer()) % 16, 0u) << "malloc gives 16-byte alignment";

    void* p = arena.allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(offset_of(arena, p), 16u);                  // padding e = 8
    EXPECT_EQ(word_at(arena, 0), 120u | 1u);              // header: size 120, allocated
    EXPECT_EQ(word_at(arena, 12), 16u);                   // offset word: e + 8
    EXPECT_EQ(word_at(arena, 116), 120u | 1u);            // footer
    EXPECT_EQ(word_at(arena, 120), 0x40000000u - 120u);   // the rest is one free block
    EXPECT_EQ(word_at(arena, 0x40000000u - 4), 0x40000000u - 120u);
    EXPECT_EQ(arena.free_bytes(), 0x40000000u - 120u);
}

struct PaddingCase {
    const char* name;
    std::int32_t first_size, first_align;
    std::int32_t size, align;
    std::uint64_t expected_payload_offset;
    std::uint32_t expected_block_size;
};

class StackAllocatorPadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(StackAllocatorPadding, PlacesThePayloadAsTheArenaRuleSays) {
    const PaddingCase& c = GetParam();
    StackAllocator arena(4096);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(arena.buffer()) % 16, 0u);
    void* first = arena.allocate(c.first_size, c.first_align);
    ASSERT_NE(first, nullptr);
    const std::uint64_t second_block = (word_at(arena, 0) & ~3u);

    void* p = arena.allocate(c.size, c.align);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(offset_of(arena, p), c.expected_payload_offset);
    EXPECT_EQ(word_at(arena, second_block), c.expected_block_size | 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackAllocatorPadding,
    ::testing::Values(
        // Block at 16: (16 + 8) mod 8 = 0, no padding; 10 bytes reserve 12.
        PaddingCase{"size_rounded_to_four", 4, 4, 10, 8, 16 + 8, 12 + 12},
        // Block at 20: remainder (28 mod 16 = 12) is over half the alignment, so the
        // padding is 20, one alignment unit more than the least (4).
        PaddingCase{"extra_alignment_unit", 8, 4, 4, 16, 20 + 8 + 20, 4 + 20 + 12},
        // Block at 28: remainder 4 is at most half, least padding 12.
        PaddingCase{"least_padding", 16, 4, 4, 16, 28 + 8 + 12, 4 + 12 + 12},
        // Alignment 6 rounds up to 8; block at 16 needs no padding.
        PaddingCase{"alignment_rounded_to_four", 4, 4, 8, 6, 16 + 8, 8 + 12}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(StackAllocator, ExhaustionLogsOncePerAttemptAndKeepsEarlierBlocks) {
    StackAllocator arena(256);
    auto* kept = static_cast<std::uint8_t*>(arena.allocate(64, 8));
    ASSERT_NE(kept, nullptr);
    std::memset(kept, 0xAB, 64);

    kel::test::LogCapture capture;
    EXPECT_EQ(arena.allocate(1000, 8), nullptr);
    EXPECT_EQ(arena.allocate(190, 8), nullptr);
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "[ERROR] Failed to allocate memory: Insufficient memory!"), 2);

    for (int i = 0; i < 64; ++i) ASSERT_EQ(kept[i], 0xAB);
    EXPECT_NE(arena.allocate(64, 8), nullptr) << "what still fits is still served";
}

TEST(StackAllocator, ReleasingNeighboursInEitherOrderLeavesOneFreeBlock) {
    for (bool first_a : {true, false}) {
        SCOPED_TRACE(first_a ? "release a then b" : "release b then a");
        StackAllocator arena(1024);
        void* a = arena.allocate(100, 8);
        void* b = arena.allocate(100, 8);
        void* guard = arena.allocate(100, 8);  // keeps the tail separate
        ASSERT_TRUE(a && b && guard);
        const std::uint64_t tail = arena.free_bytes();

        arena.release(first_a ? a : b);
        arena.release(first_a ? b : a);
        EXPECT_EQ(word_at(arena, 0), 224u) << "one free block over both: 2 x (100 + 12)";
        EXPECT_EQ(arena.free_bytes(), tail + 224u);
        EXPECT_EQ(arena.largest_free_block(), 224u > tail ? 224u : tail);

        // The merged block serves a request that neither half could.
        void* big = arena.allocate(200, 8);
        EXPECT_EQ(offset_of(arena, big), 8u);
    }
}

// Holes left by releases are found again wherever the last allocation was made:
// each request takes the lowest free block it fits in.
TEST(StackAllocator, EveryRequestTakesTheLowestFreeBlockItFits) {
    StackAllocator arena(4096);
    void* a = arena.allocate(100, 4);
    void* b = arena.allocate(40, 4);
    void* c = arena.allocate(100, 4);
    void* d = arena.allocate(40, 4);
    void* e = arena.allocate(100, 4);
    ASSERT_TRUE(a && b && c && d && e);
    const std::uint64_t tail = offset_of(arena, e) + 100 + 4;
    arena.release(b);
    arena.release(d);

    // Too big for either hole: after the live blocks.
    EXPECT_EQ(offset_of(arena, arena.allocate(200, 4)), tail + 8);
    // Fits the first hole; then the rest of that hole is too small and the second one serves.
    EXPECT_EQ(arena.allocate(20, 4), b);
    EXPECT_EQ(arena.allocate(20, 4), d);
    // A release before every earlier hole is found by the next request.
    arena.release(a);
    EXPECT_EQ(arena.allocate(100, 4), a);
    // The 20 bytes left of the first hole hold exactly an 8-byte request.
    EXPECT_EQ(offset_of(arena, arena.allocate(8, 4)), offset_of(arena, b) + 32);
}

// The used extent ends at the last live block: holes below it and freed blocks
// at the end do not count, and memory reused after a release does not move it.
TEST(StackAllocator, UsedExtentEndsAtTheLastLiveBlock) {
    StackAllocator arena(4096);
    EXPECT_EQ(arena.used_extent(), 0u);
    void* a = arena.allocate(100, 4);
    void* b = arena.allocate(100, 4);
    ASSERT_TRUE(a && b);
    const std::uint64_t after_b = offset_of(arena, b) + 100 + 4;
    EXPECT_EQ(arena.used_extent(), after_b);
    arena.release(a);
    EXPECT_EQ(arena.used_extent(), after_b) << "a hole below the last block";
    EXPECT_EQ(arena.allocate(100, 4), a);
    EXPECT_EQ(arena.used_extent(), after_b) << "the hole reused";
    arena.release(b);
    EXPECT_EQ(arena.used_extent(), offset_of(arena, a) + 100 + 4) << "the last block released";
}

TEST(StackAllocator, ReleasingEverythingRestoresTheWholeArena) {
    StackAllocator arena(4096);
    void* blocks[5];
    for (void*& block : blocks) block = arena.allocate(200, 16);
    for (int i : {3, 0, 4, 1, 2}) arena.release(blocks[i]);
    EXPECT_EQ(arena.largest_free_block(), 4096u);
    arena.release(nullptr);  // harmless
    EXPECT_EQ(arena.free_bytes(), 4096u);
}

TEST(StackAllocatorDeathTest, ZeroSizeIsAProgrammingError) {
    EXPECT_DEATH(StackAllocator arena(0), "maxSize > 0 && \"Cannot allocate empty space.\"");
}

TEST(MemoryManager, HasTheTwoArenasOfFixedSize) {
    kel::MemoryManager& manager = kel::MemoryManager::get();
    EXPECT_EQ(&manager, &kel::MemoryManager::get());
    EXPECT_EQ(manager.main_arena().size(), 0x40000000u);
    EXPECT_EQ(manager.second_arena().size(), 0x8000000u);
}

}  // namespace
