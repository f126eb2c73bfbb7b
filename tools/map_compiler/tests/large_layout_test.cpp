// qbsp and light write version 29 while a map fits its classic limits and the large layout (BSP2)
// once it does not, say which and why, and the engine loads what they wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/bsp_writer.h"
#include "support/log_capture.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

namespace fs = std::filesystem;

// A sealed room (walls 16 thick) with a player start, the worldspawn keys given and `extra`
// entities after it.
std::string room_source(double width, const std::string& world_keys, const std::string& extra) {
    // The interior spans 0..width on x and y and 0..h on z, and the six 16-thick slabs enclose it.
    // For example, width 256 gives a 256 x 256 x 128 space whose outer bounds run from -16 to 272.
    const double h = 128;
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"fixture.wad\"\n" + world_keys;
    // The floor and ceiling slabs reach out to -16 and width + 16, so they overlap the walls at
    // every edge and corner.
    text += test::box_brush(-16, -16, -16, width + 16, width + 16, 0);
    text += test::box_brush(-16, -16, h, width + 16, width + 16, h + 16);
    text += test::box_brush(-16, -16, 0, 0, width + 16, h);
    text += test::box_brush(width, -16, 0, width + 16, width + 16, h);
    text += test::box_brush(0, -16, 0, width, 0, h);
    text += test::box_brush(0, width, 0, width, width + 16, h);
    // The start at 64 64 24 lies inside the room for both widths used here, 256 and 12288.
    text += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"64 64 24\"\n}\n" + extra;
    return text;
}

// Returns the first four bytes of the file as a four-byte string, zero bytes included. A file
// shorter than four bytes leaves the zero-initialised remainder in place.
std::string magic_of(const fs::path& path) {
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, 4);
    return std::string(magic, 4);
}

// Loads the compiled map in the engine, as the game does (its palette below the working directory).
void expect_engine_loads(const fs::path& bsp, kel::bsp::Layout layout, std::uint64_t lighting_bytes) {
    // From here on, the relative palette path and the bare map file name both resolve inside the
    // map's own directory.
    kel::test::ScopedWorkingDirectory cwd(bsp.parent_path());
    fs::create_directories("assets/maps");
    kel::test::WadWriter start;
    // The palette is 768 bytes, 256 RGB triples, all set to grey 128.
    start.add_palette("palette", std::vector<std::uint8_t>(768, 128));
    start.write("assets/maps/start.wad");
    kel::test::LogCapture log;
    kel::ResourceManager manager;
    const kel::ResourceHandle h = manager.load(bsp.filename().string(), kel::ResourceType::Bsp);
    // On failure, the message gives how many errors the engine logged.
    ASSERT_TRUE(h.is_valid()) << "engine errors: " << log.count(kel::LOG_ERROR, "");
    const kel::BspResource& map = *manager.get<kel::BspResource>(h);
    EXPECT_EQ(map.m_layout, layout);
    EXPECT_EQ(map.m_num_light_maps, lighting_bytes);
    // This fails only when lighting was expected and the engine built no lightmaps.
    EXPECT_FALSE(map.m_lightmaps.empty() && lighting_bytes > 0);
}

// One qbsp scenario: a label, the map text, the expected end of qbsp's layout line, the four magic
// bytes and the layout that read_bsp and the engine must report.
struct CompileCase {
    const char* what;
    std::string source;
    const char* qbsp_line;  // qbsp's layout line, after "<bsp> written as "
    const char* magic;
    kel::bsp::Layout layout;
};

TEST(LargeLayout, QbspWritesVersion29UntilAClassicLimitIsPassed) {
    std::string many_entities;
    // Each marker entity adds about 70 bytes of text, so 1600 of them add over 110,000 bytes, well
    // past the limit named in the second case.
    for (int i = 0; i < 1600; ++i)
        many_entities += "{\n\"classname\" \"info_null\"\n\"targetname\" \"marker" + std::to_string(i) +
                         "\"\n\"origin\" \"32 32 32\"\n}\n";
    const CompileCase cases[] = {
        {"a small room", room_source(256, "", ""), "version 29: the map fits the version-29 limits", "\x1d\0\0\0",
         kel::bsp::Layout::V29},
        {"entity text past 72,000 bytes", room_source(256, "", many_entities),
         "BSP2: too many entity text bytes", "BSP2", kel::bsp::Layout::Bsp2},
    };
    for (const CompileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works in a fresh directory, so one case's outputs cannot satisfy the next
        // case's checks.
        const fs::path dir = kel::test::make_temp_dir("mapc_layout");
        test::write_wad(dir / "fixture.wad", test::fixture_textures());
        std::ofstream(dir / "room.map") << c.source;
        const fs::path bsp = dir / "room.bsp";
        std::string output;
        ASSERT_EQ(test::run_tool({MAPC_QBSP_PATH, (dir / "room.map").string(), bsp.string()}, output), 0) << output;
        // The match includes the bsp path, so the layout line must name this output file.
        EXPECT_NE(output.find(bsp.string() + " written as " + c.qbsp_line), std::string::npos) << output;
        EXPECT_EQ(magic_of(bsp), std::string(c.magic, 4));

        BspData data;
        std::string error;
        ASSERT_TRUE(read_bsp(bsp.string(), data, error)) << error;
        EXPECT_EQ(data.layout, c.layout);
        // qbsp writes no lighting, so the engine must find zero lighting bytes.
        expect_engine_loads(bsp, c.layout, 0);
        // This run overwrites `output`, so the check below sees only bspinfo's text.
        ASSERT_EQ(test::run_tool({MAPC_BSPINFO_PATH, bsp.string()}, output), 0) << output;
        EXPECT_NE(output.find(std::string("layout: ") + kel::bsp::layout_name(c.layout) + "\n"), std::string::npos)
            << output;
        fs::remove_all(dir);
    }
}

TEST(LargeLayout, LightWritesLightingPastOneMebibyteAsBsp2) {
    // A 12,288-unit square room lit only by its minimum light: floor and ceiling alone store
    // about 1.3 million samples.
    const fs::path dir = kel::test::make_temp_dir("mapc_layout_light");
    test::write_wad(dir / "fixture.wad", test::fixture_textures());
    // Worldspawn "light" 100 lights every face with the minimum alone.
    std::ofstream(dir / "hall.map") << room_source(12288, "\"light\" \"100\"\n", "");
    const fs::path bsp = dir / "hall.bsp";
    std::string output;
    ASSERT_EQ(test::run_tool({MAPC_QBSP_PATH, (dir / "hall.map").string(), bsp.string()}, output), 0) << output;
    // qbsp's geometry and entities still fit the classic limits. Only the lighting that light adds
    // forces BSP2.
    EXPECT_NE(output.find("written as version 29"), std::string::npos) << output;
    ASSERT_EQ(test::run_tool({MAPC_LIGHT_PATH, "-threads", "2", bsp.string()}, output), 0) << output;
    EXPECT_NE(output.find(bsp.string() + " written as BSP2: too many lighting bytes"), std::string::npos) << output;
    EXPECT_EQ(magic_of(bsp), "BSP2");

    BspData data;
    std::string error;
    ASSERT_TRUE(read_bsp(bsp.string(), data, error)) << error;
    EXPECT_GT(data.lighting.size(), kel::bsp::MAX_MAP_LIGHTING);
    // The engine must load exactly as many lighting bytes as read_bsp found.
    expect_engine_loads(bsp, kel::bsp::Layout::Bsp2, data.lighting.size());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mapc
