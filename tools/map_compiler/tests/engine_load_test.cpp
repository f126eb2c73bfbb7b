// The engine loads what the map tools write: the compiled fixtures go through the engine's
// map loader and entity reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "kel/platform/arena.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/map.h"
#include "lighting.h"
#include "support/bsp_writer.h"
#include "support/log_capture.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

TEST(EngineLoad, CompiledAndLitFixturesLoadWithTexturesModelsAndEntities) {
    // Each fixture is compiled and then run through the light tool; the light tool must exit with
    // 0, and its output is printed if it does not.
    for (const char* name : {"box_room", "door", "pillar_room"}) {
        SCOPED_TRACE(name);
        std::filesystem::path bsp_path;
        test::compile_fixture(name, &bsp_path);
        std::string output;
        ASSERT_EQ(test::run_tool({MAPC_LIGHT_PATH, bsp_path.string()}, output), 0) << output;
        BspData ours;
        std::string error;
        // The tools' own reader loads the lit file back, so the engine's counts below are compared
        // with what the tools wrote.
        ASSERT_TRUE(read_bsp(bsp_path.string(), ours, error));

        // The engine reads "assets/maps/start.wad" relative to its working directory.
        const std::filesystem::path dir = bsp_path.parent_path();
        // From here to the end of the loop body the working directory is the fixture's directory,
        // so the relative archive path below lands beside the .bsp.
        kel::test::ScopedWorkingDirectory cwd(dir);
        std::filesystem::create_directories("assets/maps");
        kel::test::WadWriter start;
        // The start archive holds only an entry named "palette", filled with the value 128; the
        // load needs the entry to be present, not its colours.
        start.add_palette("palette", std::vector<std::uint8_t>(768, 128));
        start.write("assets/maps/start.wad");

        // The capture starts before the manager exists, so every message the load produces is
        // counted by the check at the end.
        kel::test::LogCapture log;
        kel::ResourceManager manager;
        const kel::ResourceHandle h = manager.load(bsp_path.string(), kel::ResourceType::Bsp);
        ASSERT_TRUE(h.is_valid());
        const kel::BspResource& map = *manager.get<kel::BspResource>(h);
        EXPECT_EQ(map.m_num_faces, ours.faces.size());
        EXPECT_EQ(map.m_num_models, ours.models.size());
        for (std::uint64_t t = 0; t < map.m_num_textures; ++t)
            EXPECT_TRUE(map.m_texture_handles[t].is_valid()) << "texture " << t << " not found in the archive";
        size_t lit = 0;
        // A face counts as lit when its light_offset is not -1, and the engine must keep exactly
        // one lightmap record per lit face.
        for (const auto& f : ours.faces) lit += f.light_offset != -1;
        EXPECT_EQ(map.m_lightmaps.size(), lit);
        // The engine's grid of each face is the one the light tool filled.
        for (const kel::LightmapRecord& rec : map.m_lightmaps) {
            // The grid size is recomputed from the tools' data for the record's face, so both the
            // engine and the light tool must size that face's grid alike.
            const LightmapGrid g = lightmap_grid(ours, static_cast<size_t>(rec.face_index));
            EXPECT_EQ(rec.width, g.size[0]) << "face " << rec.face_index;
            EXPECT_EQ(rec.height, g.size[1]) << "face " << rec.face_index;
            // Only the first texel is compared: the engine's first pixel must equal the byte the
            // light tool stored at the face's light_offset.
            const auto first = ours.lighting[static_cast<size_t>(ours.faces[static_cast<size_t>(rec.face_index)].light_offset)];
            ASSERT_FALSE(rec.pixels.empty());
            EXPECT_EQ(rec.pixels[0], first);
        }

        kel::Map entities;
        // The entity text is read from the same file, with the already loaded map passed in.
        ASSERT_TRUE(entities.parse_entities(bsp_path.string(), map));
        EXPECT_EQ(entities.m_entity_records[0].classname, "worldspawn");
        for (const kel::bsp_entity_t& e : entities.m_entity_records) {
            // Only entities carrying a "model" key are checked, and each of them must also carry
            // "half_extends".
            if (!e.has_property("model")) continue;
            EXPECT_TRUE(e.has_property("half_extends"));
        }
        // The loop starts at 1, skipping model 0, the world; every other model must have a valid
        // mesh handle.
        for (std::uint64_t i = 1; i < map.m_num_models; ++i) EXPECT_TRUE(map.m_model_meshes[i].is_valid());
        // Messages counted at level 2 with an empty filter must be zero, which the failure message
        // reports as an engine error.
        EXPECT_EQ(log.count(2, ""), 0) << "the engine logged an error";
    }
}

}  // namespace
}  // namespace mapc
