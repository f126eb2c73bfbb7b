/*
 * Tests for audio_player_system. Each test builds entities carrying an AudioPlayerComponent
 * through the fixture's request helper, runs the system over the registry for one or more frames,
 * and reads back the channels the AudioManager has started. The fixture loads one short silent MP3
 * as an audio resource and hands its handle to every request. Channel state is read through the
 * started helper or by walking channels() directly. The global volume mix is saved and restored
 * around the one test that changes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "kel/ecs/systems.h"
#include "kel/ecs/components.h"
#include "kel/sound/audio_manager.h"
#include "kel/sound/volume_mix.h"
#include "kel/resources/resource_manager.h"
#include "support/log_capture.h"
#include "support/mp3_fixture.h"
#include "support/silent_audio.h"
#include "support/test_paths.h"

namespace {

using kel::AudioMode;
using kel::AudioPlayerComponent;
namespace audio = kel::audio;

class AudioPlayerSystemTest : public ::testing::Test {
protected:
    // The audio manager is given the resource manager, and the resource manager is then told about
    // the audio manager, so the two are wired both ways before any test loads a sound.
    AudioPlayerSystemTest() : m_audio(&m_resources) { m_resources.set_audio_manager(&m_audio); }

    void SetUp() override {
        m_dir = kel::test::make_temp_dir("audio_player");
        // The clip is short enough that advancing the clock by one second in
        // OneShotCanBeRequestedAgain outlasts it.
        kel::test::write_silent_mp3(m_dir / "beep.mp3", 10);  // 0.24 s
        m_sound = m_resources.load((m_dir / "beep.mp3").string(), kel::ResourceType::Audio);
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // with an invalid handle.
        ASSERT_TRUE(m_sound.is_valid());
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Creates a fresh entity whose component asks for playback at volume 0.5, with play set and
    // playing clear, at the given position (the origin by default), using the fixture's sound.
    // Tests keep the returned reference to read the flags the system rewrites.
    AudioPlayerComponent& request(AudioMode mode, glm::vec3 position = glm::vec3(0.0f)) {
        const entt::entity entity = m_registry.create();
        return m_registry.emplace<AudioPlayerComponent>(entity, 0.5f, true, false, position, m_sound, mode);
    }
    // The only started channel's mode and position.
    void started(audio::Mode* mode, glm::vec3* position) const {
        // This is an ASSERT inside a void helper, so a wrong channel count returns from this
        // helper only, and the caller's later checks still run against the outputs' initial
        // values.
        ASSERT_EQ(m_audio.channels().size(), 1u);
        const audio::Channel& channel = m_audio.channels().begin()->second;
        channel.get_mode(mode);
        channel.get_3d_attributes(position, nullptr);
    }

    // Declared first, so it is constructed before the resource and audio managers and destroyed
    // after them. Its advance call lets a test move time past the end of the clip.
    kel::test::SilentAudio m_clock;
    kel::ResourceManager m_resources;
    kel::AudioManager m_audio;
    entt::registry m_registry;
    std::filesystem::path m_dir;
    kel::ResourceHandle m_sound;
};

// Each row gives, for one mode, the expected sound mode flags, whether the channel gets the
// component's position, and the play and playing flags after one frame. Only FlatLooping keeps
// play set, and both looping modes set playing.
TEST_F(AudioPlayerSystemTest, ModeTableSetsTheSoundModeAndTheFlags) {
    struct Case { AudioMode mode; audio::Mode sound_mode; bool placed; bool play_after; bool playing_after; };
    const Case cases[] = {
        {AudioMode::FlatOnce, audio::MODE_2D | audio::MODE_LOOP_OFF, false, false, false},
        {AudioMode::PositionalOnce, audio::MODE_3D | audio::MODE_LOOP_OFF, true, false, false},
        {AudioMode::FlatLooping, audio::MODE_2D | audio::MODE_LOOP_NORMAL, false, true, true},
        {AudioMode::PositionalLooping, audio::MODE_3D | audio::MODE_LOOP_NORMAL, true, false, true},
    };
    const glm::vec3 where(5.0f, 6.0f, 7.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Each row starts from an empty registry and a freshly loaded sound. The update after the
        // unload lets the audio manager drop the stopped channels, so started() sees exactly one.
        m_registry.clear();
        m_resources.unload_resource(m_sound);  // stops the previous case's channels
        m_audio.update();
        m_sound = m_resources.load((m_dir / "beep.mp3").string(), kel::ResourceType::Audio);

        AudioPlayerComponent& player = request(c.mode, where);
        kel::audio_player_system(m_registry, m_audio);
        audio::Mode mode = 0;
        // Set to -1 on every axis, so a position the channel never wrote would fail the check
        // below.
        glm::vec3 position(-1.0f);
        started(&mode, &position);
        EXPECT_EQ(mode, c.sound_mode);
        // Flat modes are expected at the origin even though the request carried (5, 6, 7).
        EXPECT_EQ(position, c.placed ? where : glm::vec3(0.0f));
        EXPECT_EQ(player.play, c.play_after);
        EXPECT_EQ(player.playing, c.playing_after);

        // Served once: later frames start nothing more.
        kel::audio_player_system(m_registry, m_audio);
        kel::audio_player_system(m_registry, m_audio);
        EXPECT_EQ(m_audio.channels().size(), 1u);
    }
}

// The update after the clock passes the clip's end removes the finished one-shot. Setting play
// again then starts a second channel, whose id is 1, so ids are not reused from the first start.
TEST_F(AudioPlayerSystemTest, OneShotCanBeRequestedAgain) {
    AudioPlayerComponent& player = request(AudioMode::FlatOnce);
    kel::audio_player_system(m_registry, m_audio);
    m_clock.advance(1.0);
    m_audio.update();
    ASSERT_TRUE(m_audio.channels().empty());

    player.play = true;
    kel::audio_player_system(m_registry, m_audio);
    EXPECT_EQ(m_audio.channels().size(), 1u);
    EXPECT_EQ(m_audio.channels().begin()->first, 1) << "the second start";
    EXPECT_FALSE(player.play);
}

// Modes 4 and -1 fall outside the four known modes. Each logs one error per component per frame,
// so three frames give 6. Play stays set, which is why the request is retried every frame.
TEST_F(AudioPlayerSystemTest, UnknownModeLogsEveryFrameAndPlaysNothing) {
    AudioPlayerComponent& player = request(static_cast<AudioMode>(4));
    AudioPlayerComponent& negative = request(static_cast<AudioMode>(-1));
    kel::test::LogCapture log;
    for (int frame = 0; frame < 3; ++frame) kel::audio_player_system(m_registry, m_audio);
    EXPECT_EQ(log.count(kel::LOG_ERROR, "Audio Player Component attempted to play an unknown setting"), 6);
    EXPECT_TRUE(m_audio.channels().empty());
    EXPECT_TRUE(player.play);
    EXPECT_FALSE(player.playing);
    EXPECT_TRUE(negative.play);

    // A request without a loaded sound is logged and cleared like any one-shot.
    AudioPlayerComponent& silent = request(AudioMode::FlatOnce);
    // An empty handle gives this one-shot nothing to play, yet it is still served once: play is
    // cleared, while the two corrected requests each start a channel.
    silent.sound = kel::ResourceHandle{};
    player.mode = AudioMode::FlatOnce;
    negative.mode = AudioMode::FlatOnce;
    log.clear();
    kel::audio_player_system(m_registry, m_audio);
    EXPECT_FALSE(silent.play);
    EXPECT_EQ(m_audio.channels().size(), 2u);
    EXPECT_EQ(log.count(kel::LOG_ERROR, "not loaded"), 1);
}


// The player's volume levels: flat looping sounds are the music bus, the rest the
// effects; a change of the levels reaches the channels already playing.
TEST_F(AudioPlayerSystemTest, VolumeMixScalesEachBusAndReachesPlayingChannels) {
    // volume_mix() is global state, so it is saved here and put back at the end for later tests.
    const kel::VolumeMix saved = kel::volume_mix();
    kel::volume_mix() = {0.5f, 0.8f, 0.2f};
    request(AudioMode::FlatLooping);
    request(AudioMode::PositionalOnce);
    kel::audio_player_system(m_registry, m_audio);
    ASSERT_EQ(m_audio.channels().size(), 2u);
    // Collects (looping, volume) pairs and sorts them, so the effects channel (false) comes first
    // whatever the channel order.
    const auto volumes = [this] {
        std::vector<std::pair<bool, float>> found;  // (music, volume)
        for (const auto& [id, channel] : m_audio.channels()) {
            audio::Mode mode = 0;
            float volume = 0.0f;
            channel.get_mode(&mode);
            channel.get_volume(&volume);
            found.emplace_back((mode & audio::MODE_LOOP_NORMAL) != 0, volume);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    // Requested at 0.5: effects 0.5 * 0.5 * 0.2, music 0.5 * 0.5 * 0.8.
    EXPECT_EQ(volumes(), (std::vector<std::pair<bool, float>>{{false, 0.05f}, {true, 0.2f}}));

    // With mix {1, 0, 1}, effects become 0.5 × 1 × 1 = 0.5 and music 0.5 × 1 × 0 = 0, which shows
    // the second field scales music and the third scales effects. apply_volume_mix rewrites the
    // volumes of channels already playing.
    kel::volume_mix() = {1.0f, 0.0f, 1.0f};
    kel::apply_volume_mix(m_audio);
    EXPECT_EQ(volumes(), (std::vector<std::pair<bool, float>>{{false, 0.5f}, {true, 0.0f}}));
    kel::volume_mix() = saved;
}

}  // namespace
