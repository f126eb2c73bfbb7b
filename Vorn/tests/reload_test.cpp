// A running level rebuilt from its saved source: compiled by the real map tools in
// the background, swapped in with the player kept where he stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <glm/gtc/quaternion.hpp>

#include "game_fixture.h"
#include "kel/ecs/systems.h"
#include "kel/engine/map_compilation.h"
#include "kel/engine/map_source_watch.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "support/log_capture.h"
#include "support/map_source.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Drives the engine's reload-on-save path end to end with the real map tools. The fixture compiles
// a sealed room, loads it, and replaces the engine's clock with a counter, so that every frame()
// call moves time forward by the watch's settle interval. Tests then rewrite the source or a
// texture archive, step frames until a background compile starts, wait for it, and step once more
// so the engine acts on the result. They check what survives the swap, which notices appear, the
// leak line drawn for an unsealed map, cancellation by a manual recompile, and the on/off setting.
constexpr float kFrameTime = 1.0f / 60.0f;
// A pickup entity written in the map source's brace-and-key form; passed as the second argument of
// sealed_room_source, it tells a rebuilt map from the old one by the pickup count going from 0 to
// 1.
const std::string kPickup = "{\n\"classname\" \"item_pickup\"\n\"origin\" \"400 400 24\"\n\"Type\" \"0\"\n}\n";

class ReloadOnSave : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // All three tools must exist, because every test here runs them; if any is absent the test
        // is skipped instead of failed.
        m_tools = kel::test::source_dir() / "tools" / "map_compiler";
        if (!fs::exists(m_tools / "qbsp") || !fs::exists(m_tools / "light") || !fs::exists(m_tools / "vis")) {
            GTEST_SKIP() << "map tools not built (targets qbsp, vis and light)";
        }
        m_dir = kel::test::make_temp_dir("reload_on_save");
        // The archive is copied beside room.map, since the source names "start.wad" (see the
        // replace in the texture-archive test).
        fs::copy_file("assets/maps/start.wad", m_dir / "start.wad");
        m_source = m_dir / "room.map";
        std::ofstream(m_source) << kel::test::sealed_room_source();
        // This first compile writes room.bsp beside room.map; the engine loads that file, and the
        // last assertion of SetUp checks that the source next to it is being watched.
        ASSERT_TRUE(kel::compile_map(m_source.string(), m_tools.string()));

        engine().m_map_tools_dir = m_tools.string();
        // Time comes only from m_now, so the settle delay is counted in frame() calls, not wall
        // time, and results do not depend on how long a compile takes.
        engine().m_clock = [this] { return m_now; };
        // These hooks give the engine the game's own ways to show problems and to carry the player
        // across a reload.
        engine().m_show_map_problem = show_map_problem;
        engine().m_keep_player_over_reload = keep_player_over_reload;
        engine().m_show_compile_problems = show_compile_problems;
        engine().set_game_functions(level_begin_play, game_tick);
        engine().request_map_change((m_dir / "room.bsp").string());
        engine().process_pending_map();
        ASSERT_TRUE(world().has_map());
        // One frame after loading lets the watch start on the source; the assertion after it fails
        // if it did not.
        frame();
        ASSERT_TRUE(engine().m_source_watch.watching()) << "the source beside the compiled map is not watched";
    }
    void TearDown() override {
        GameFixture::TearDown();
        // m_dir is still empty when SetUp skipped before creating it, so nothing is removed in
        // that case.
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    // The reload's part of a frame, on a clock a frame apart.
    void frame() {
        // Each step is exactly the settle interval, so a save seen in one frame counts as settled
        // by the next; that is why two frames are enough to start a compile.
        m_now += kel::MapSourceWatch::kSettleNanoseconds;
        engine().reload_on_save(kFrameTime);
        // Applies any map change the reload asked for within the same frame, so callers see the
        // new level as soon as frame() returns.
        engine().process_pending_map();
    }

    // trunc rewrites the whole file in place, unlike the archive saves, which replace the file by
    // renaming over it.
    void save(const std::string& text) { std::ofstream(m_source, std::ios::trunc) << text; }

    // The two frames that see the save and, once it has settled, start its compile;
    // then the compile's end and the frame that acts on it.
    void save_and_compile(const std::string& text) {
        save(text);
        frame();
        frame();
        // Blocks until the background compile ends, so the last frame sees a finished result
        // instead of racing it.
        engine().m_background_compile.wait();
        frame();
    }

    entt::entity player() {
        const auto players = registry().view<Player>();
        // Returns entt::null when no entity has Player, so callers can assert before using the
        // result.
        return players.empty() ? entt::null : *players.begin();
    }

    // The player as he stands: somewhere open, turned and looking down, hurt,
    // armoured, with both guns, the second in hand, and both keys, moving.
    void set_up_player() {
        const entt::entity entity = player();
        ASSERT_NE(entity, entt::null);
        Player& state = registry().get<Player>(entity);
        CarriedKit kit;
        kit.gun_count = 2;
        kit.guns[0] = {0, 5};
        kit.guns[1] = {1, 2};
        kit.current_gun = 1;
        kit.armor = 33;
        // The kit goes in through equip; the checks afterwards read armour and guns back from
        // Player itself.
        equip(world(), state, kit);
        state.health = 17;
        state.default_keys = 1;
        state.boss_keys = 1;
        // The body's turn is set on the player entity and the view's turn on the camera entity,
        // because the swap test checks each one separately.
        kel::Entity(&registry(), entity).set_position(kSpot).set_rotation(kBody);
        // A non-zero velocity shows that the swap resets movement to zero while position and
        // facing are kept.
        registry().get<kel::VelocityComponent>(entity).velocity = {120.0f, 0.0f, -40.0f};
        registry().get<kel::TransformComponent>(camera()).rotation = kView;
    }

    // Needs a live player; when player() is entt::null this lookup has no valid entity.
    entt::entity camera() { return registry().get<kel::CharacterController>(player()).camera; }

    std::size_t pickups() { return registry().view<PickUp>().size(); }

    // kSpot lies inside the 0..512 room and away from the start at (64, 64, 32), so a kept spot
    // cannot be mistaken for a respawn; the pillar box (250..350, 150..250, 0..256) encloses it.
    static inline const glm::vec3 kSpot{300.0f, 200.0f, 40.0f};
    // One radian about z; kView adds a -0.4 radian pitch about x to look down. Checks compare
    // |dot| with 1 because q and -q are the same rotation.
    static inline const glm::quat kBody = glm::angleAxis(1.0f, glm::vec3(0.0f, 0.0f, 1.0f));
    static inline const glm::quat kView = glm::angleAxis(1.0f, glm::vec3(0.0f, 0.0f, 1.0f)) *
                                          glm::angleAxis(-0.4f, glm::vec3(1.0f, 0.0f, 0.0f));

    fs::path m_tools, m_dir, m_source;
    std::int64_t m_now = 1'000'000'000;
};

TEST_F(ReloadOnSave, AGoodSaveSwapsTheNewMapInWithThePlayerKept) {
    set_up_player();
    // Zero pickups before and one after show that the new map's entities were spawned.
    EXPECT_EQ(pickups(), 0u);

    save_and_compile(kel::test::sealed_room_source({}, kPickup));

    EXPECT_EQ(pickups(), 1u) << "the level's things come from the new map";
    const entt::entity after = player();
    ASSERT_NE(after, entt::null);
    const auto& body = registry().get<kel::TransformComponent>(after);
    EXPECT_NEAR(glm::distance(body.position, kSpot), 0.0f, 1e-3f);
    EXPECT_NEAR(std::abs(glm::dot(body.rotation, kBody)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(registry().get<kel::TransformComponent>(camera()).rotation, kView)), 1.0f, 1e-5f);
    // Movement is expected to be zeroed, while position and both turns are kept.
    EXPECT_EQ(registry().get<kel::VelocityComponent>(after).velocity, glm::vec3(0.0f));
    const Player& state = registry().get<Player>(after);
    EXPECT_EQ(state.health, 17);
    EXPECT_EQ(state.armor, 33);
    EXPECT_EQ(state.default_keys, 1);
    EXPECT_EQ(state.boss_keys, 1);
    ASSERT_EQ(state.gun_count, 2);
    EXPECT_EQ(state.guns[0].gun_type, 0);
    EXPECT_EQ(state.guns[0].ammo, 5);
    EXPECT_EQ(state.guns[1].gun_type, 1);
    EXPECT_EQ(state.guns[1].ammo, 2);
    EXPECT_EQ(state.current_gun, 1);
    EXPECT_TRUE(alive_named("menu_notice_text").empty()) << "a good save showed a notice";
}

TEST_F(ReloadOnSave, ABrokenSaveShowsTheToolsErrorAndTheLevelRunsOn) {
    set_up_player();
    const entt::entity before = player();
    // The size of the compiled file is recorded to show that a failed compile leaves the old
    // room.bsp untouched.
    const std::uintmax_t compiled_size = fs::file_size(m_dir / "room.bsp");

    // A worldspawn whose only brush holds an incomplete plane line, which the tools reject.
    save_and_compile("{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 )\n}\n}\n");

    EXPECT_EQ(player(), before) << "the running level was replaced";
    EXPECT_EQ(registry().get<Player>(before).health, 17);
    EXPECT_EQ(fs::file_size(m_dir / "room.bsp"), compiled_size);
    const auto notice = alive_named("menu_notice_text");
    ASSERT_FALSE(notice.empty()) << "the error is not on screen";
    // 600 frames at 60 per second are ten seconds of game time; death_system is stepped as well,
    // so anything that expired would be removed, which shows the notice waits for a good compile.
    for (int i = 0; i < 60 * 10; ++i) {
        engine().tick_game(kFrameTime);
        kel::death_system(registry());
    }
    EXPECT_FALSE(alive_named("menu_notice_text").empty()) << "the error faded before a good compile";

    save_and_compile(kel::test::sealed_room_source({}, kPickup));
    EXPECT_EQ(pickups(), 1u);
    EXPECT_TRUE(alive_named("menu_notice_text").empty()) << "the error outlived the good compile";
    EXPECT_EQ(registry().get<Player>(player()).health, 17);
}

TEST_F(ReloadOnSave, ALeakingSaveDrawsItsWayOutUntilTheSourceIsSealedAgain) {
    // The collision drawer writes into the renderer; lines refers to the renderer's vertex buffer,
    // so it reflects every draw_leak_path call.
    engine().m_collision_drawer.m_renderer = &engine().m_renderer;
    const std::vector<kel::LineVertex>& lines = engine().m_renderer.m_line_vertices;

    save_and_compile(kel::test::leaking_room_source());
    engine().draw_leak_path();
    ASSERT_GE(lines.size(), 2u) << "no line shows the leak";
    // Vertices come in pairs, two per segment.
    ASSERT_EQ(lines.size() % 2, 0u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Drawn red: r above one half, g below it.
        EXPECT_GT(lines[i].colour.r, 0.5f);
        EXPECT_LT(lines[i].colour.g, 0.5f);
        // One polyline: each segment starts where the last one ended.
        if (i % 2 == 0 && i > 0) EXPECT_EQ(lines[i].position, lines[i - 1].position) << "segment " << i / 2;
    }
    // The room spans 0..512 in x and y; a vertex beyond x = 512 shows the path leaves by the open
    // side.
    const auto inside = [](const kel::LineVertex& v) {
        return v.position.x > 0.0f && v.position.x < 512.0f && v.position.y > 0.0f && v.position.y < 512.0f;
    };
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), inside)) << "the way does not start in the room";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const kel::LineVertex& v) { return v.position.x > 512.0f; }))
        << "the way does not leave by the open side";

    // The next frame draws it again; a sealed save takes it away.
    engine().m_renderer.m_line_vertices.clear();
    // With the buffer cleared first, this shows the leak is drawn again each frame, not left over
    // from the previous draw.
    engine().draw_leak_path();
    EXPECT_FALSE(lines.empty()) << "the line lasted one frame";
    save_and_compile(kel::test::sealed_room_source());
    engine().m_renderer.m_line_vertices.clear();
    engine().draw_leak_path();
    EXPECT_TRUE(lines.empty()) << "the sealed map still shows a leak";
}

TEST_F(ReloadOnSave, APlayerWhoseSpotIsNowSolidGoesToTheStartWithAMessage) {
    set_up_player();
    // A pillar where he stands.
    save_and_compile(kel::test::sealed_room_source(kel::test::box_brush({250, 150, 0}, {350, 250, 256})));

    // The pillar box (250..350, 150..250, 0..256) contains kSpot (300, 200, 40), so the old spot
    // is solid and the player is expected at the start, (64, 64, 32).
    const entt::entity after = player();
    ASSERT_NE(after, entt::null);
    EXPECT_NEAR(glm::distance(registry().get<kel::TransformComponent>(after).position, glm::vec3(64, 64, 32)), 0.0f,
                1e-3f);
    EXPECT_EQ(registry().get<Player>(after).health, 17) << "what he carries stays even so";
    EXPECT_FALSE(alive_named("menu_notice_text").empty()) << "no message said why he moved";
}

TEST_F(ReloadOnSave, ANewerSaveDuringACompileIsTheOneThatArrives) {
    set_up_player();
    // A pillar where he stands, saved and compiling...
    save(kel::test::sealed_room_source(kel::test::box_brush({250, 150, 0}, {350, 250, 256})));
    // After two frames the pillar's compile is running; the next save must replace it.
    frame();
    frame();
    ASSERT_TRUE(engine().m_background_compile.running());

    // ...then taken out again, with a pickup added.
    save_and_compile(kel::test::sealed_room_source({}, kPickup));
    EXPECT_EQ(pickups(), 1u) << "the older save's map arrived last";
    EXPECT_NEAR(glm::distance(registry().get<kel::TransformComponent>(player()).position, kSpot), 0.0f, 1e-3f)
        << "the older save's map came in between";
    // Once the last save's map is in, no compile is left, so the replaced one neither lingers nor
    // runs again.
    EXPECT_FALSE(engine().m_background_compile.running());
}

TEST_F(ReloadOnSave, RDuringABackgroundCompileCancelsItAndRestartsFromTheStart) {
    set_up_player();
    save(kel::test::sealed_room_source({}, kPickup));
    frame();
    frame();
    ASSERT_TRUE(engine().m_background_compile.running());

    // running() is false right after the call, and the pickup appears on the next
    // process_pending_map; so the recompile is finished on return and only a map change is left
    // pending.
    engine().recompile_current_map();
    EXPECT_FALSE(engine().m_background_compile.running());
    engine().process_pending_map();
    EXPECT_EQ(pickups(), 1u) << "R compiles the source as it is now";
    // The player is at the start, not kSpot, because R reloads without carrying him over.
    EXPECT_NEAR(glm::distance(registry().get<kel::TransformComponent>(player()).position, glm::vec3(64, 64, 32)), 0.0f,
                1e-3f)
        << "R restarts from the start";
    // One more frame must not bring the cancelled compile back.
    frame();
    EXPECT_FALSE(engine().m_background_compile.running()) << "the cancelled compile came back";
}

// The texture archive the source names is saved as editors save: a copy renamed
// over it.
TEST_F(ReloadOnSave, ASaveOfTheNamedTextureArchiveRebuildsTheLevelAndOtherArchivesDoNot) {
    // Copy to .tmp, then rename over the target, so the watch sees a replaced file, not a write in
    // place.
    const auto save_archive = [](const fs::path& archive) {
        fs::copy_file("assets/maps/start.wad", archive.string() + ".tmp", fs::copy_options::overwrite_existing);
        fs::rename(archive.string() + ".tmp", archive);
    };
    set_up_player();

    // unused.wad sits in the watched folder but the source does not name it, so three frames must
    // start no compile.
    save_archive(m_dir / "unused.wad");
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(engine().m_background_compile.running()) << "an archive the map does not name started a compile";

    const entt::entity before = player();
    save_archive(m_dir / "start.wad");
    frame();
    frame();
    ASSERT_TRUE(engine().m_background_compile.running()) << "the archive's save was not seen";
    engine().m_background_compile.wait();
    frame();
    const entt::entity after = player();
    ASSERT_NE(after, entt::null);
    // A new player entity shows a swap took place, although the map source did not change.
    EXPECT_NE(after, before) << "the rebuilt map was not swapped in";
    EXPECT_NEAR(glm::distance(registry().get<kel::TransformComponent>(after).position, kSpot), 0.0f, 1e-3f);

    // A save that names an archive in another folder adds it to the watch.
    fs::create_directory(m_dir / "textures");
    fs::copy_file("assets/maps/start.wad", m_dir / "textures" / "start.wad");
    std::string source = kel::test::sealed_room_source({}, kPickup);
    // 11 is the length of "start.wad" with its quotes: 9 characters plus 2.
    source.replace(source.find("\"start.wad\""), 11, "\"textures/start.wad\"");
    save_and_compile(source);
    ASSERT_EQ(pickups(), 1u);
    save_archive(m_dir / "textures" / "start.wad");
    frame();
    frame();
    EXPECT_TRUE(engine().m_background_compile.running()) << "the newly named archive is not watched";
    // Waits so the compile ends before the test does and TearDown removes m_dir.
    engine().m_background_compile.wait();
}

TEST_F(ReloadOnSave, WithTheSettingOffSavesAreNotWatched) {
    // With the setting off, one frame stops the watch, and saves made afterwards start nothing.
    engine().m_reload_on_save = false;
    frame();
    EXPECT_FALSE(engine().m_source_watch.watching());
    save(kel::test::sealed_room_source({}, kPickup));
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(engine().m_background_compile.running());
    EXPECT_EQ(pickups(), 0u);

    // Turning the setting back on restarts the watch within a single frame.
    engine().m_reload_on_save = true;
    frame();
    EXPECT_TRUE(engine().m_source_watch.watching());
}

}  // namespace
}  // namespace vorn::test
