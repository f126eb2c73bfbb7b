/*
 * Drives a real Engine in a window against a temporary folder. The folder holds a WAD, two
 * one-face maps, and small shell scripts named qbsp and light that log their calls. The engine
 * starts from a generated Game.ini and gets plain functions as its game and menu hooks. Those
 * functions write into the fixture's Record through g_record, which SetUp points at it. Tests call
 * tick_engine, run or process_pending_map directly. They then read back the recorded hook calls,
 * the frame observer's step names, the captured log and the loaded map's worldspawn message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kel/ecs/components.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"
#include "support/bsp_writer.h"
#include "support/fake_input.h"
#include "support/gl_test_window.h"
#include "support/log_capture.h"
#include "support/mp3_fixture.h"
#include "support/silent_audio.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// What the level functions and menu callbacks of these tests record.
struct Record {
    // One entry per game_tick call, holding the dt it was given; its size also counts the game
    // ticks so far.
    std::vector<float> dts;
    // Hook names in call order; show_map_problem entries carry a "problem: " prefix followed by
    // the message.
    std::vector<std::string> calls;
    // Fake clock in nanoseconds, returned by the engine's m_clock when a test replaces it;
    // game_tick advances it.
    std::int64_t now = 0;
    std::vector<std::int64_t> frame_costs;  // nanoseconds each game tick takes
    // game_tick asks the engine to close once this many ticks are recorded, which makes run()
    // return.
    int frames_to_run = 0;
};
// Set by SetUp and cleared by TearDown, because the hooks are free functions with no other way to
// reach the fixture's Record.
Record* g_record = nullptr;

void begin_play(kel::Engine&) { g_record->calls.push_back("begin_play"); }
void game_tick(kel::Engine& engine, float dt) {
    Record& r = *g_record;
    const std::size_t frame = r.dts.size();
    r.dts.push_back(dt);
    // The index is read before the push, so frame 0 uses frame_costs[0]. Adding the cost to now
    // makes the next frame's clock read see this frame take that long, e.g. 500'000'000 ns for a
    // 0.5 s frame.
    if (frame < r.frame_costs.size()) r.now += r.frame_costs[frame];
    if (static_cast<int>(r.dts.size()) >= r.frames_to_run) engine.m_should_close = true;
}
// Marks every UI entity with DeathComponent rather than destroying it, so removal is left to the
// engine's death system.
void clear_ui(kel::Engine& engine) {
    g_record->calls.push_back("clear_ui");
    for (auto [e, ui] : engine.m_world.m_registry.view<kel::UIComponent>().each()) {
        (void)ui;
        engine.m_world.m_registry.emplace_or_replace<kel::DeathComponent>(e);
    }
}
void create_pause_menu(kel::World& world) {
    g_record->calls.push_back("create_pause_menu");
    // The PauseMenu tag on this entity is present when the Escape test's second press resumes
    // play.
    world.create_entity("pause").add_component<kel::UIComponent>().add_component<kel::PauseMenu>();
}
void create_in_game_menu(kel::World& world) {
    g_record->calls.push_back("create_in_game_menu");
    // The same UIComponent plus InGameMenu pair the Escape test adds by hand to represent play.
    world.create_entity("hud").add_component<kel::UIComponent>().add_component<kel::InGameMenu>();
}
void refresh_hud(entt::registry&) { g_record->calls.push_back("refresh_hud"); }
void show_map_problem(kel::Engine&, const std::string& message) { g_record->calls.push_back("problem: " + message); }

// Returns the whole file as one string, or an empty string when the file cannot be opened.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown still runs after a skip; its checks allow an empty m_dir and a null m_engine.
        if (!kel::test::has_display()) GTEST_SKIP() << "no display: engine tests need a window";
        g_record = &m_record;
        m_dir = kel::test::make_temp_dir("engine");
        // The engine's shaders and fixed assets are found below Kelvar/, as below a game's folder.
        m_cwd = std::make_unique<kel::test::ScopedWorkingDirectory>(kel::test::source_dir() / "Kelvar");
        // Each map written below names test.wad in its worldspawn "wad" key.
        kel::test::WadWriter wad;
        wad.add_texture("wall", 2, 2, {1, 2, 3, 4});
        wad.write(m_dir / "test.wad");
        write_map("a.bsp", "a");
        write_map("b.bsp", "b");
        write_fake_tools();
        // The engine is created after the files exist and is pointed at the tools folder, so every
        // compile in these tests runs the scripts from write_fake_tools.
        m_engine = std::make_unique<kel::Engine>();
        m_engine->m_map_tools_dir = (m_dir / "tools").string();
    }
    void TearDown() override {
        // The engine is destroyed first, while the working directory is still Kelvar/ and the
        // temporary files still exist.
        m_engine.reset();
        m_cwd.reset();
        g_record = nullptr;
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    // A one-face map whose worldspawn carries a "message" naming it.
    void write_map(const std::string& file, const std::string& message) {
        kel::test::BspWriter w;
        // The worldspawn carries the wad key and the "message" that loaded_map_message reads back.
        w.entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"test.wad\"\n\"message\" \"" + message + "\"\n}\n";
        const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
        w.add_face({{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}, info, 2, -1);
        w.add_model(0, 1, {0, 0, 0}, {64, 64, 0});
        w.write(m_dir / file);
    }
    // qbsp copies <source>.fixture to its output; light does nothing. Both log their calls.
    void write_fake_tools() {
        fs::create_directories(m_dir / "tools");
        const std::string calls = (m_dir / "calls.txt").string();
        const std::pair<const char*, const char*> tools[] = {
            {"qbsp", "cp \"${2}.fixture\" \"$3\"\n"}, {"light", ""}};
        for (const auto& [name, body] : tools) {
            const fs::path path = m_dir / "tools" / name;
            // Every script first appends its name and arguments to calls.txt, so a missing
            // calls.txt proves that no tool ran.
            std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> \"" << calls << "\"\n" << body;
            ::chmod(path.c_str(), 0755);
        }
    }
    std::string path(const std::string& file) const { return (m_dir / file).string(); }
    // Writes a 320x180 Game.ini whose [Game] section gets map_line (e.g. "map = <dir>/a.bsp"),
    // then starts the engine and installs the hooks afterwards. The ASSERT only aborts this
    // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void start(const std::string& map_line = "") {
        std::ofstream(m_dir / "Game.ini") << "[Window]\nwidth = 320\nheight = 180\n[Game]\n" << map_line << "\n";
        m_engine->start(path("Game.ini"));
        ASSERT_TRUE(m_engine->m_engine_has_started);
        m_engine->set_game_functions(begin_play, game_tick);
        m_engine->m_clear_ui = clear_ui;
        m_engine->m_create_pause_menu = create_pause_menu;
        m_engine->m_create_in_game_menu = create_in_game_menu;
        m_engine->m_refresh_hud = refresh_hud;
    }
    std::string loaded_map_message() {
        const auto& records = m_engine->m_world.m_map.m_entity_records;
        // The first entity record is the worldspawn from write_map. The result is therefore "a",
        // "b" or a rewritten name, or empty when no map is loaded.
        return records.empty() ? "" : records.front().get_property("message");
    }

    // Declared first, so it is destroyed last, after the engine.
    kel::test::SilentAudio m_audio;
    Record m_record;
    fs::path m_dir;
    std::unique_ptr<kel::test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<kel::Engine> m_engine;
};

TEST_F(EngineTest, StartRefusesAMissingConfigurationAndASecondStart) {
    kel::test::LogCapture capture;
    m_engine->start(path("missing.ini"));
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "Error loading ini file"), 1);
    EXPECT_FALSE(m_engine->m_engine_has_started);
    m_engine->run();  // returns at once
    EXPECT_TRUE(m_record.dts.empty());

    ASSERT_NO_FATAL_FAILURE(start());
    // A second start after a successful one is refused and logs exactly one error.
    m_engine->start(path("Game.ini"));
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "Engine already started"), 1);
}

TEST_F(EngineTest, StartUpLogsItsStepsInOrder) {
    kel::test::LogCapture capture;
    ASSERT_NO_FATAL_FAILURE(start());
    std::vector<std::string> steps;
    for (const auto& line : capture.lines()) {
        // Only progress lines, those containing "..." or "complete", are kept, so other info lines
        // between steps do not break the order check.
        if (line.level == kel::LOG_INFO && (line.text.find("...") != std::string::npos || line.text.find("complete") != std::string::npos)) {
            steps.push_back(line.text);
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Starting engine...", "Starting memory...", "Loading ini file...",
                                               "Starting renderer...", "Starting input...", "Starting debug menu...",
                                               "Setting audio system...", "Loading startup map...",
                                               "Loading billboard mesh...", "Loading collision renderer...",
                                               "Loading ui numbers...", "Loading ui font...",
                                               "Engine startup complete!"}));
    EXPECT_TRUE(kel::m_billboard_mesh.is_valid());
}

TEST_F(EngineTest, FrameTimeStartsSmallAndIsClampedToATenth) {
    ASSERT_NO_FATAL_FAILURE(start());
    m_engine->m_clock = [] { return g_record->now; };
    // After frame 0 the fake clock has moved 0.5 s, so frame 1 measures 0.5 s and is clamped to
    // 0.1. After frame 1 it has moved 30 ms, so frame 2 measures 0.03. Frame 0 has no earlier
    // frame and gets 0.0001.
    m_record.frame_costs = {500'000'000, 30'000'000, 0};
    // The third tick sets m_should_close, ending run().
    m_record.frames_to_run = 3;
    m_engine->run();
    ASSERT_EQ(m_record.dts.size(), 3u);
    EXPECT_FLOAT_EQ(m_record.dts[0], 0.0001f);
    EXPECT_FLOAT_EQ(m_record.dts[1], 0.1f) << "a 0.5 s frame is clamped";
    EXPECT_FLOAT_EQ(m_record.dts[2], 0.03f);
}

TEST_F(EngineTest, FrameRunsItsStepsInOrderAndPauseSkipsOnlyTheGameStep) {
    ASSERT_NO_FATAL_FAILURE(start(("map = " + path("a.bsp"))));
    // Loads a.bsp from the ini's map line before any frame runs.
    m_engine->process_pending_map();
    std::vector<std::string> steps;
    // Each frame step reports its name here, and the lists below fix their order.
    m_engine->m_frame_observer = [&](const char* step) { steps.push_back(step); };

    m_engine->tick_engine(0.016f);
    const std::vector<std::string> running{
        "begin_frame", "debug_menu_begin", "input", "pause_toggle", "update_ui", "audio_player_system",
        "character_controller_system", "velocity_system", "world_tick", "lifetime_system", "death_system",
        "audio_update", "render_game", "renderer_tick", "debug_menu_tick", "debug_menu_end", "end_frame"};
    EXPECT_EQ(steps, running);

    // Paused: nothing moves, lifetimes stand still, marked entities still go.
    entt::registry& registry = m_engine->m_world.m_registry;
    // create_entity gives the mover a TransformComponent at the origin. It is checked after the
    // paused frame together with its one-second lifetime; both would change if the velocity and
    // lifetime systems ran.
    const entt::entity mover = m_engine->m_world.create_entity("mover")
                                   .add_component<kel::VelocityComponent>(glm::vec3(0, 0, -100))
                                   .add_component<kel::LifetimeComponent>(kel::LifetimeComponent{1.0f});
    const entt::entity doomed = m_engine->m_world.create_entity("doomed");
    registry.emplace<kel::DeathComponent>(doomed);
    m_engine->m_game_paused = true;
    steps.clear();
    const std::size_t ticks = m_record.dts.size();
    m_engine->tick_engine(0.016f);
    // Paused frames drop the five play steps from audio_player_system to lifetime_system but keep
    // death_system, so the marked entity is still destroyed.
    EXPECT_EQ(steps, (std::vector<std::string>{"begin_frame", "debug_menu_begin", "input", "pause_toggle",
                                               "update_ui", "death_system", "audio_update", "render_game",
                                               "renderer_tick", "debug_menu_tick", "debug_menu_end", "end_frame"}));
    EXPECT_EQ(m_record.dts.size(), ticks) << "no game tick while paused";
    EXPECT_FALSE(registry.valid(doomed));
    EXPECT_EQ(registry.get<kel::TransformComponent>(mover).position, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(registry.get<kel::LifetimeComponent>(mover).time_left, 1.0f);
}

// A positional sound beside the camera is heard at full volume from that side,
// wherever the camera stands; without the listener it would be heard from the origin.
TEST_F(EngineTest, ListenerFollowsTheCurrentCamera) {
    ASSERT_NO_FATAL_FAILURE(start(("map = " + path("a.bsp"))));
    m_engine->process_pending_map();
    kel::test::write_silent_mp3(m_dir / "shot.mp3", 10);
    const kel::ResourceHandle shot = m_engine->m_resource_manager.load(path("shot.mp3"), kel::ResourceType::Audio);
    ASSERT_TRUE(shot.is_valid());
    kel::AudioManager& audio = m_engine->m_audio_manager;
    audio.set_sound_mode(shot, true, true);

    entt::registry& registry = m_engine->m_world.m_registry;
    const entt::entity camera = m_engine->m_world.get_camera();
    ASSERT_TRUE(registry.valid(camera));
    // turn is a rotation about +z; the sound is placed 100 units along left from the eye.
    struct Case { glm::vec3 eye; float turn; glm::vec3 left; };
    const Case cases[] = {
        {{3000, 0, 0}, 0.0f, {-1, 0, 0}},             // facing +y: left is -x
        {{-500, 2500, 100}, 3.14159265f, {1, 0, 0}},  // facing -y: left is +x
    };
    for (const Case& c : cases) {
        kel::TransformComponent& eye = registry.get<kel::TransformComponent>(camera);
        eye.position = c.eye;
        eye.rotation = glm::angleAxis(c.turn, glm::vec3(0.0f, 0.0f, 1.0f));
        // A frame runs after moving the camera and before play_sound, so the sound is judged
        // against the new pose. The far eye positions keep the sound well away from the origin.
        m_engine->tick_engine(0.016f);
        const std::int32_t id = audio.play_sound(shot, 1.0f, c.eye + 100.0f * c.left);
        float gain = 0.0f;
        float pan = 0.0f;
        ASSERT_EQ(audio.channels().at(id).get_audibility(&gain, &pan), kel::audio::Result::Ok);
        EXPECT_FLOAT_EQ(gain, 1.0f) << "within the reference distance";
        EXPECT_NEAR(pan, -1.0f, 1e-4f) << "on the camera's left";
    }
}

TEST_F(EngineTest, EscapePausesInPlayResumesFromThePauseMenuAndIsIgnoredOnMenus) {
    kel::test::FakeInput input;
    ASSERT_NO_FATAL_FAILURE(start());
    // Presses on one tick and releases on the next, so each call is one fresh press and the key
    // starts up for the following call.
    auto press_escape = [&] {
        input.set_key(kel::Key::Escape, true);
        m_engine->tick_engine(0.016f);
        input.set_key(kel::Key::Escape, false);
        m_engine->tick_engine(0.016f);
    };

    // A main menu: paused, no pause menu, no in-game menu.
    m_engine->m_game_paused = true;
    // Paused with no PauseMenu entity, as on a main menu, so Escape calls no hook.
    press_escape();
    EXPECT_TRUE(m_record.calls.empty());

    m_engine->m_game_paused = false;
    // With an InGameMenu entity and play running, Escape pauses: it clears the UI, builds the
    // pause menu and switches the cursor to normal.
    m_engine->m_world.create_entity("hud").add_component<kel::UIComponent>().add_component<kel::InGameMenu>();
    press_escape();
    EXPECT_EQ(m_record.calls, (std::vector<std::string>{"clear_ui", "create_pause_menu"}));
    EXPECT_TRUE(m_engine->m_game_paused);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_NORMAL);

    m_record.calls.clear();
    // The pause menu from create_pause_menu now exists, so Escape resumes: the UI is cleared, the
    // in-game menu rebuilt, the HUD refreshed and the cursor disabled again.
    press_escape();
    EXPECT_EQ(m_record.calls, (std::vector<std::string>{"clear_ui", "create_in_game_menu", "refresh_hud"}));
    EXPECT_FALSE(m_engine->m_game_paused);
    EXPECT_EQ(kel::Input::get_cursor_mode(), kel::CURSOR_DISABLED);
}

// A sub-screen (no pause menu, no play) marks its Back button; Escape presses it,
// once per press, and leaves a button being destroyed alone.
TEST_F(EngineTest, EscapeOnASubScreenPressesItsEscapeButton) {
    kel::test::FakeInput input;
    ASSERT_NO_FATAL_FAILURE(start());
    m_engine->m_game_paused = true;
    int backs = 0;
    int others = 0;
    auto add_button = [&](int& count) {
        kel::Entity button = m_engine->m_world.create_entity("button");
        button.add_component<kel::UIComponent>().add_component<kel::ClickableComponent>(
            kel::ClickableComponent{{}, {}, {}, [&count](kel::Engine&) { ++count; }, 0, false, false});
        return button;
    };
    // Two clickable buttons, of which only the second gets EscapeButton, so others must stay 0.
    add_button(others);
    kel::Entity back = add_button(backs);
    back.add_component<kel::EscapeButton>();

    input.set_key(kel::Key::Escape, true);
    m_engine->tick_engine(0.016f);
    m_engine->tick_engine(0.016f);  // still held: no second press
    input.set_key(kel::Key::Escape, false);
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(others, 0);
    EXPECT_TRUE(m_record.calls.empty()) << "no pause or resume";

    // Escape was released before this press, so it is a new press; only the DeathComponent can
    // stop it from reaching the button.
    back.add_component<kel::DeathComponent>();
    input.set_key(kel::Key::Escape, true);
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(backs, 1) << "a button being destroyed is no longer pressed";
}

TEST_F(EngineTest, MapRequestsCollapseAndLoadBetweenFrames) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::vector<std::string> events;
    m_engine->m_frame_observer = [&](const char* step) { events.emplace_back(step); };
    kel::test::LogCapture capture;

    // Two requests in one frame: the last wins, and a compiled map is not compiled.
    fs::copy_file(m_dir / "a.bsp", m_dir / "a.map.fixture");
    m_engine->request_map_change(path("a.map"));
    m_engine->request_map_change(path("b.bsp"));
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(loaded_map_message(), "b");
    EXPECT_FALSE(fs::exists(m_dir / "calls.txt"));

    // A source is compiled, then its compiled file loaded, after the frame was presented.
    events.clear();
    m_engine->request_map_change(path("a.map"));
    // Records the loaded map's message right after end_frame, to show the switch happens after the
    // frame is presented.
    m_engine->m_frame_observer = [&](const char* step) {
        events.emplace_back(step);
        if (std::string(step) == "end_frame") events.push_back(loaded_map_message());
    };
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(events.back(), "b") << "still the old map when the frame ends";
    EXPECT_EQ(loaded_map_message(), "a");
    // After a compile the pending path becomes the compiled a.bsp, so later empty requests reload
    // it without the tools.
    EXPECT_EQ(m_engine->m_pending_map_path, path("a.bsp"));
    EXPECT_EQ(read_text(m_dir / "calls.txt"),
              "qbsp -noverbose " + path("a.map") + " " + path("a.bsp") + "\nlight " + path("a.bsp") + "\n");

    // An empty request reloads the current map without compiling.
    fs::remove(m_dir / "calls.txt");
    // a.bsp is rewritten as "a2", so seeing "a2" after the empty request proves the file was read
    // from disk again.
    write_map("a.bsp", "a2");
    m_engine->request_map_change("");
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(loaded_map_message(), "a2");
    EXPECT_FALSE(fs::exists(m_dir / "calls.txt"));

    // R: the source is recompiled now and the map reloaded at the end of the frame.
    write_map("a.map.fixture", "a3");
    m_engine->recompile_current_map();
    EXPECT_EQ(read_text(m_dir / "calls.txt"),
              "qbsp -noverbose " + path("a.map") + " " + path("a.bsp") + "\nlight " + path("a.bsp") + "\n");
    EXPECT_EQ(loaded_map_message(), "a2");
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(loaded_map_message(), "a3");
}

// An installed game's own folder is never written: its sources are not compiled, at the
// switch or on R; their compiled files are loaded (and reloaded) as they are.
TEST_F(EngineTest, MapsInTheReadOnlyFolderAreLoadedWithoutCompiling) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The trailing slash is accepted; path_lies_in compares whole components.
    m_engine->m_read_only_folder = m_dir.string() + "/";
    // The fixture holds "b", so seeing "a" proves the existing a.bsp was loaded rather than
    // recompiled.
    fs::copy_file(m_dir / "b.bsp", m_dir / "a.map.fixture");

    m_engine->request_map_change(path("a.map"));
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(loaded_map_message(), "a");
    EXPECT_EQ(m_engine->m_pending_map_path, path("a.bsp"));

    write_map("a.bsp", "a2");
    m_engine->recompile_current_map();
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(loaded_map_message(), "a2") << "R reloads the compiled file";
    EXPECT_FALSE(fs::exists(m_dir / "calls.txt")) << "no tool ran";

    // Outside that folder the source is compiled as usual.
    m_engine->m_read_only_folder = (m_dir / "tools").string();
    m_engine->recompile_current_map();
    m_engine->tick_engine(0.016f);
    EXPECT_EQ(loaded_map_message(), "b");
}

// A start-up map that cannot be compiled or loaded: the game's begin-play (its
// main menu) runs over an empty scene with the default camera, and R recompiles
// the map once it has been mended.
TEST_F(EngineTest, AFailedStartUpMapShowsTheMenuAndRBringsTheMendedMapIn) {
    kel::test::FakeInput input;
    // No c.map.fixture exists, so qbsp's cp fails and no c.bsp is made.
    ASSERT_NO_FATAL_FAILURE(start("map = " + path("c.map")));  // qbsp fails: no c.map.fixture
    kel::test::LogCapture capture;
    m_engine->process_pending_map();
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "loading map " + path("c.bsp") + " failed"), 1);
    // begin_play runs once even though the map failed to load.
    EXPECT_EQ(m_record.calls, std::vector<std::string>{"begin_play"});
    EXPECT_FALSE(m_engine->m_world.has_map());
    const entt::entity camera = m_engine->m_world.get_camera();
    ASSERT_NE(camera, entt::null);
    EXPECT_EQ(m_engine->m_world.m_registry.get<kel::NameComponent>(camera).name, "kel_default_camera");
    m_engine->tick_engine(0.016f);  // frames run and draw the empty scene

    // The source is mended: the fixture now copies a.bsp, so compiling c.map yields message "a".
    fs::copy_file(m_dir / "a.bsp", m_dir / "c.map.fixture");
    input.set_key(kel::Key::R, true);
    // R held for this one tick recompiles and reloads within the tick, and begin_play runs again
    // for the new map.
    m_engine->tick_engine(0.016f);
    input.set_key(kel::Key::R, false);
    EXPECT_TRUE(m_engine->m_world.has_map());
    EXPECT_EQ(loaded_map_message(), "a");
    EXPECT_EQ(m_record.calls, (std::vector<std::string>{"begin_play", "begin_play"}));
}

TEST_F(EngineTest, BadMapPathsAreReportedAndChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(start("map = " + path("a.bsp")));
    m_engine->process_pending_map();
    ASSERT_EQ(loaded_map_message(), "a");
    kel::test::LogCapture capture;

    struct Case { const char* request; const char* message; };
    // Neither path ends in "map" or "bsp"; "aMAP" fails because the suffix check is
    // case-sensitive.
    const Case cases[] = {
        {"abc", "pending map path [abc] does not make sense"},
        {"assets/maps/aMAP", "trying to load an invalid map path: [assets/maps/aMAP]"},
    };
    for (const Case& c : cases) {
        m_engine->request_map_change(c.request);
        m_engine->process_pending_map();
        EXPECT_EQ(capture.count(kel::LOG_WARNING, c.message), 1) << c.request;
        // Each bad request leaves a.bsp loaded.
        EXPECT_EQ(loaded_map_message(), "a");
    }

    // A compile that fails still loads what the last good compile left.
    m_engine->request_map_change(path("a.map"));  // no fixture: the fake qbsp fails
    m_engine->process_pending_map();
    EXPECT_EQ(capture.count(kel::LOG_WARNING, "Something went wrong compiling the map"), 1);
    // a.bsp from SetUp is still on disk, so after qbsp fails it is loaded and the map stays "a".
    EXPECT_EQ(loaded_map_message(), "a");
}

// A requested map that will not compile or load is reported to the game once the
// switch has settled; the running map stays and empty requests reload it.
TEST_F(EngineTest, AMapThatFailsIsReportedAndReloadsMeanTheRunningMap) {
    ASSERT_NO_FATAL_FAILURE(start("map = " + path("a.bsp")));
    m_engine->process_pending_map();
    ASSERT_EQ(loaded_map_message(), "a");
    m_engine->m_show_map_problem = show_map_problem;

    struct Case {
        const char* request;
        const char* problem;  // the start of the report
        bool map_started;     // begin-play ran for a map that loaded
    };
    const Case cases[] = {
        {"c.bsp", "Could not load ", false},       // no such file
        {"d.map", "Could not compile ", false},    // fails, and nothing compiled is left
        {"a.map", "Could not compile ", true},     // fails, and the earlier a.bsp loads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        m_record.calls.clear();
        m_engine->request_map_change(path(c.request));
        m_engine->process_pending_map();
        // Only the report when no map started, or begin_play then the report when one did; the
        // report always comes last.
        ASSERT_EQ(m_record.calls.size(), c.map_started ? 2u : 1u);
        if (c.map_started) {
            EXPECT_EQ(m_record.calls.front(), "begin_play");
        }
        const std::string expected = std::string("problem: ") + c.problem + path(c.request);
        // rfind(expected, 0) == 0 checks that expected is a prefix, since more text may follow it.
        EXPECT_EQ(m_record.calls.back().rfind(expected, 0), 0u) << m_record.calls.back();
        EXPECT_EQ(loaded_map_message(), "a");
        // A failed switch leaves the pending path on the running map, so the empty request below
        // reloads a.bsp.
        EXPECT_EQ(m_engine->m_pending_map_path, path("a.bsp"));

        // Restart and the main menu reload the map that runs.
        m_engine->request_map_change("");
        m_engine->process_pending_map();
        EXPECT_EQ(loaded_map_message(), "a");
    }
}

}  // namespace
