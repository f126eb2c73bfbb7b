/*
 * Checks Input's frame model. FakeInput sets the key, cursor, window size, wheel and gamepad state
 * that Input::update reads. Each test sets that state, calls Input::update once per simulated
 * frame, then queries. Key edges rely on a latch that key_pressed and key_released share and that
 * queries set, while gamepad edges compare the current frame with the previous one. Mouse movement
 * is scaled by the window size.
 */
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "kel/platform/input.h"
#include "support/fake_input.h"
#include "support/log_capture.h"

namespace {

using kel::GamepadButton;
using kel::Input;
using kel::Key;
using kel::test::FakeInput;

// glfw_key maps each logical key to its GLFW key code, and Key::Count, which is past the table,
// gives -1.
TEST(Input, TablesMapLogicalIndicesToGlfwCodes) {
    struct KeyCase { Key key; int glfw; };
    const KeyCase keys[] = {
        {Key::A, GLFW_KEY_A},           {Key::Z, GLFW_KEY_Z},
        {Key::Space, GLFW_KEY_SPACE},   {Key::Escape, GLFW_KEY_ESCAPE},
        {Key::Enter, GLFW_KEY_ENTER},   {Key::Tab, GLFW_KEY_TAB},
        {Key::LeftShift, 340},          {Key::LeftAlt, 342},
        {Key::RightShift, 344},         {Key::RightAlt, 346},
        {Key::Num0, GLFW_KEY_0},        {Key::Num9, GLFW_KEY_9},
        {Key::Up, 265},                 {Key::Down, 264},
        {Key::Left, 263},               {Key::Right, 262},
        {Key::F1, 290},                 {Key::F12, 301},
    };
    for (const KeyCase& c : keys) EXPECT_EQ(Input::glfw_key(c.key), c.glfw) << int(c.key);
    EXPECT_EQ(Input::glfw_key(Key::Count), -1);

    struct ButtonCase { GamepadButton button; int raw; };
    // raw_gamepad_button maps logical buttons to GLFW gamepad indices, and Guide has none, so it
    // maps to -1.
    const ButtonCase buttons[] = {
        {GamepadButton::A, 0},         {GamepadButton::Start, 7},
        {GamepadButton::Guide, -1},    {GamepadButton::LeftThumb, 8},
        {GamepadButton::RightThumb, 9}, {GamepadButton::DpadUp, 10},
        {GamepadButton::DpadRight, 11}, {GamepadButton::DpadLeft, 13},
    };
    for (const ButtonCase& c : buttons) EXPECT_EQ(Input::raw_gamepad_button(c.button), c.raw) << int(c.button);
}

TEST(Input, KeyPressedIsSeenOncePerPressAndQueryLatchesIt) {
    FakeInput device;
    device.set_key(Key::Escape, true);
    Input::update();
    EXPECT_TRUE(Input::key_pressed(Key::Escape));
    // The first query latched the press, so the second query in the same frame sees no edge;
    // key_held is unaffected.
    EXPECT_FALSE(Input::key_pressed(Key::Escape)) << "second query in the same frame";
    EXPECT_TRUE(Input::key_held(Key::Escape));
    for (int frame = 0; frame < 3; ++frame) {
        Input::update();
        // A key held over later updates gives no new press edge.
        EXPECT_FALSE(Input::key_pressed(Key::Escape)) << "still held, frame " << frame;
    }
    device.set_key(Key::Escape, false);
    Input::update();
    EXPECT_FALSE(Input::key_pressed(Key::Escape));
    EXPECT_FALSE(Input::key_held(Key::Escape));
    device.set_key(Key::Escape, true);
    Input::update();
    EXPECT_TRUE(Input::key_pressed(Key::Escape)) << "a new press";
}

// key_released fires only if some key query saw the key down and armed the latch; the first block
// never queries while down, so its release is missed.
TEST(Input, KeyReleasedNeedsAQueryThatSawTheKeyDown) {
    FakeInput device;
    // Never queried while down: the release goes unseen.
    device.set_key(Key::Space, true);
    Input::update();
    device.set_key(Key::Space, false);
    Input::update();
    EXPECT_FALSE(Input::key_released(Key::Space));

    // Seen down by key_released itself, then released: true once.
    device.set_key(Key::Space, true);
    Input::update();
    EXPECT_FALSE(Input::key_released(Key::Space));
    device.set_key(Key::Space, false);
    Input::update();
    EXPECT_TRUE(Input::key_released(Key::Space));
    EXPECT_FALSE(Input::key_released(Key::Space));

    // The latch is shared: a key_pressed query arms the release as well, and a
    // key_released query while down swallows the next press edge.
    device.set_key(Key::E, true);
    Input::update();
    // This key_pressed query also arms the release, so key_released becomes true after the key
    // goes up.
    EXPECT_TRUE(Input::key_pressed(Key::E));
    device.set_key(Key::E, false);
    Input::update();
    EXPECT_TRUE(Input::key_released(Key::E));
    device.set_key(Key::E, true);
    Input::update();
    // A key_released query while the key is down consumes the latch, so the key_pressed that
    // follows sees no new edge.
    EXPECT_FALSE(Input::key_released(Key::E));
    EXPECT_FALSE(Input::key_pressed(Key::E));
}

// Each axis of the delta is the pixel movement divided by the window size: 64 / 1280 = 0.05 and
// -36 / 720 = -0.05. It lasts one update, and the next one reads zero.
TEST(Input, MouseMovementIsAFractionOfTheWindowForOneFrame) {
    FakeInput device;
    device.set_window_size(1280, 720);
    device.move_cursor(64.0, -36.0);
    Input::update();
    EXPECT_FLOAT_EQ(Input::mouse_delta().x, 0.05f);
    EXPECT_FLOAT_EQ(Input::mouse_delta().y, -0.05f);
    Input::update();
    EXPECT_EQ(Input::mouse_delta(), glm::vec2(0.0f));

    // Sub-pixel movement is truncated away; the position is read at the call.
    device.set_cursor(100.9, 50.2);
    // mouse_position reads the cursor at the call, with no update needed, and truncates 100.9 to
    // 100 and 50.2 to 50.
    EXPECT_EQ(Input::mouse_position(), glm::ivec2(100, 50));
    Input::update();
    device.move_cursor(0.05, 0.5);
    Input::update();
    // The cursor moves to 100.95 and 50.7, which truncate to the same 100 and 50, so the delta is
    // zero.
    EXPECT_EQ(Input::mouse_delta(), glm::vec2(0.0f));

    // A minimised window reports no size: no movement rather than infinities.
    device.set_window_size(0, 0);
    device.move_cursor(10.0, 10.0);
    Input::update();
    // A zero window size is expected to give a zero delta instead of dividing by zero.
    EXPECT_EQ(Input::mouse_delta(), glm::vec2(0.0f));
}

// A wheel event reaches scroll_delta only at the next update, and only for that one frame.
TEST(Input, WheelNotchShowsInTheNextFrameOnly) {
    FakeInput device;
    device.scroll(0.0, -1.0);
    EXPECT_EQ(Input::scroll_delta(), 0) << "not before the next update";
    Input::update();
    EXPECT_EQ(Input::scroll_delta(), -1);
    Input::update();
    EXPECT_EQ(Input::scroll_delta(), 0);

    // Several events between updates: the last one counts, truncated to notches.
    device.scroll(0.0, 3.0);
    device.scroll(0.0, 1.7);
    Input::update();
    // Only the last event between updates counts, so 3.0 is replaced by 1.7, which truncates to 1.
    EXPECT_EQ(Input::scroll_delta(), 1);
}

// Gamepad edges come from comparing two frames, so, unlike keys, pressed stays true for every
// query in that frame.
TEST(Input, GamepadButtonsCompareWholeFrames) {
    FakeInput device;
    Input::update();
    EXPECT_FALSE(Input::gamepad_button_held(GamepadButton::A)) << "no pad";

    // A button held when the pad appears gives no edge in that first frame.
    device.connect_gamepad();
    device.set_gamepad_button(GamepadButton::A, true);
    // The frame before had no pad, yet a button already down when the pad appears gives held
    // without a press edge.
    Input::update();
    EXPECT_TRUE(Input::gamepad_button_held(GamepadButton::A));
    EXPECT_FALSE(Input::gamepad_button_pressed(GamepadButton::A));

    device.set_gamepad_button(GamepadButton::Start, true);
    Input::update();
    for (int query = 0; query < 2; ++query) {
        EXPECT_TRUE(Input::gamepad_button_pressed(GamepadButton::Start)) << "query " << query;
    }
    Input::update();
    EXPECT_FALSE(Input::gamepad_button_pressed(GamepadButton::Start));
    EXPECT_TRUE(Input::gamepad_button_held(GamepadButton::Start));

    device.set_gamepad_button(GamepadButton::Start, false);
    Input::update();
    EXPECT_TRUE(Input::gamepad_button_released(GamepadButton::Start));
    EXPECT_FALSE(Input::gamepad_button_held(GamepadButton::Start));
    Input::update();
    EXPECT_FALSE(Input::gamepad_button_released(GamepadButton::Start));
    EXPECT_FALSE(Input::gamepad_button_held(GamepadButton::Guide));

    device.disconnect_gamepad();
    Input::update();
    EXPECT_FALSE(Input::gamepad_button_held(GamepadButton::A));
    // After the disconnect there is no held and no released for A, even though A was down the
    // frame before.
    EXPECT_FALSE(Input::gamepad_button_released(GamepadButton::A));
}

// A pad with 4 buttons and 2 axes: buttons past that count read as released and missing axes read
// as zero. Stick 0 uses axes 0 and 1, giving (0, 0.5), and stick 1 and trigger 1 fall on missing
// axes.
TEST(Input, SmallPadReadsMissingButtonsAndAxesAsReleasedAndZero) {
    FakeInput device;
    device.connect_gamepad(/*button_count=*/4, /*axis_count=*/2);
    device.set_gamepad_button(GamepadButton::Y, true);
    device.set_axis(1, 0.5f);
    Input::update();
    Input::update();
    EXPECT_TRUE(Input::gamepad_button_held(GamepadButton::Y));
    EXPECT_FALSE(Input::gamepad_button_held(GamepadButton::DpadLeft));
    EXPECT_EQ(Input::gamepad_stick(0), glm::vec2(0.0f, 0.5f));
    EXPECT_EQ(Input::gamepad_stick(1), glm::vec2(0.0f));
    EXPECT_EQ(Input::gamepad_trigger(1), 0.0f);
}

TEST(Input, SticksHaveADeadZoneAndTriggersAreRaw) {
    FakeInput device;
    EXPECT_EQ(Input::gamepad_stick(0), glm::vec2(0.0f)) << "no pad";
    device.connect_gamepad();
    Input::update();

    struct Case { float raw; float read; };
    // Magnitudes up to 0.16 read as zero and 0.17 passes through unscaled. Axis 0 is stick 0's x
    // and axis 3 is stick 1's y, and both are read live with no update in between.
    const Case cases[] = {{0.15f, 0.0f}, {0.16f, 0.0f}, {-0.16f, 0.0f}, {0.17f, 0.17f}, {-0.9f, -0.9f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        device.set_axis(0, c.raw);
        device.set_axis(3, c.raw);
        EXPECT_EQ(Input::gamepad_stick(0).x, c.read) << c.raw;
        EXPECT_EQ(Input::gamepad_stick(1).y, c.read) << c.raw;
    }
    // Stick index 2 and trigger index 2 are out of range and read as zero.
    EXPECT_EQ(Input::gamepad_stick(2), glm::vec2(0.0f));

    // Axes 4 and 5 are triggers 0 and 1, passed through raw, so even 0.05 survives.
    device.set_axis(4, 0.05f);
    device.set_axis(5, 1.0f);
    EXPECT_EQ(Input::gamepad_trigger(0), 0.05f) << "no dead zone on triggers";
    EXPECT_EQ(Input::gamepad_trigger(1), 1.0f);
    EXPECT_EQ(Input::gamepad_trigger(2), 0.0f);
}

// After each cursor-mode change the next update reports no movement, even though the cursor was
// moved before the change.
TEST(Input, CursorModesApplyToTheWindowWithoutAMovementSpike) {
    FakeInput device;
    device.set_window_size(1000, 1000);
    Input::update();

    // The capture recentres the cursor far away: no jump in the next frame.
    device.set_cursor(500.0, 500.0);
    Input::set_cursor_mode(kel::CURSOR_DISABLED);
    EXPECT_EQ(device.last_glfw_cursor_mode(), GLFW_CURSOR_DISABLED);
    EXPECT_EQ(Input::get_cursor_mode(), kel::CURSOR_DISABLED);
    Input::update();
    EXPECT_EQ(Input::mouse_delta(), glm::vec2(0.0f));

    device.set_cursor(400.0, 500.0);
    Input::set_cursor_mode(kel::CURSOR_NORMAL);
    EXPECT_EQ(device.last_glfw_cursor_mode(), GLFW_CURSOR_NORMAL);
    Input::update();
    EXPECT_EQ(Input::mouse_delta(), glm::vec2(0.0f));

    Input::set_cursor_mode(kel::CURSOR_HIDDEN);
    EXPECT_EQ(device.last_glfw_cursor_mode(), GLFW_CURSOR_HIDDEN);

    // An unknown mode such as 7 is stored and returned by get_cursor_mode but makes no GLFW call,
    // so the call count stays the same.
    const int calls = device.cursor_mode_calls();
    Input::set_cursor_mode(7);
    EXPECT_EQ(Input::get_cursor_mode(), 7);
    EXPECT_EQ(device.cursor_mode_calls(), calls) << "unknown modes leave the window alone";
}

// init(nullptr) logs exactly one error. Afterwards key and mouse queries read false or zero, even
// with a key held on the device.
TEST(Input, InitWithoutAWindowLogsAndQueriesStaySafe) {
    FakeInput device;
    kel::test::LogCapture capture;
    Input::init(nullptr);
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "Failed to set window reference in the input class!"), 1);
    device.set_key(Key::A, true);
    Input::update();
    EXPECT_FALSE(Input::key_pressed(Key::A));
    EXPECT_FALSE(Input::mouse_button_held(0));
    EXPECT_EQ(Input::mouse_position(), glm::ivec2(0, 0));
}

}  // namespace
