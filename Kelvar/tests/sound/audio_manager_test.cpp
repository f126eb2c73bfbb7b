/*
 * Tests the audio manager together with the resource manager. Sounds are loaded as Audio resources
 * and played on numbered channels; update() forgets channels that have ended; volume and position
 * setters act on live channels; and positional sounds are heard relative to the listener. The
 * fixture connects the two managers to each other, writes a silent MP3 into a temporary directory
 * for each test, and uses SilentAudio as a clock that the tests move forward by hand so that
 * playback ends on cue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <glm/gtc/quaternion.hpp>

#include "kel/sound/audio_manager.h"
#include "kel/resources/audio_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/log_capture.h"
#include "support/mp3_fixture.h"
#include "support/silent_audio.h"
#include "support/test_paths.h"

namespace {

using kel::AudioManager;
using kel::ResourceHandle;
using kel::ResourceType;
namespace audio = kel::audio;

class AudioManagerTest : public ::testing::Test {
protected:
    // The resource manager needs the audio manager pointer before it can load Audio resources.
    // Without it, a load stops the program with "Audio system has not been set."
    AudioManagerTest() : m_audio(&m_resources) { m_resources.set_audio_manager(&m_audio); }

    void SetUp() override {
        m_dir = kel::test::make_temp_dir("audio_manager");
        // The clip's length is what the update test times against: still playing after 0.2 s, over
        // by 0.25 s.
        kel::test::write_silent_mp3(m_dir / "shot.mp3", 10);  // 0.24 s
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    ResourceHandle load(const std::string& name) {
        return m_resources.load((m_dir / name).string(), ResourceType::Audio);
    }
    // The channel behind an id, or a null handle when the manager forgot it.
    audio::Channel channel(std::int32_t id) const {
        // Returns a copy of the manager's channel entry, or a default Channel when the id is no
        // longer in the map.
        auto it = m_audio.channels().find(id);
        return it == m_audio.channels().end() ? audio::Channel() : it->second;
    }

    // Declared before the managers, so it is built before them and destroyed after them.
    kel::test::SilentAudio m_clock;  // before the manager: its system reads the clock
    kel::ResourceManager m_resources;
    AudioManager m_audio;
    std::filesystem::path m_dir;
};

TEST_F(AudioManagerTest, ChannelIdsCountEveryAttemptAndAreNeverReused) {
    const ResourceHandle shot = load("shot.mp3");
    ASSERT_TRUE(shot.is_valid());
    kel::test::LogCapture log;
    // Each play_sound call uses up the next id, including calls that fail. The null handle returns
    // -1 but still uses id 2, so the next sound gets 3.
    EXPECT_EQ(m_audio.play_sound(shot, 1.0f, {}), 0);
    EXPECT_EQ(m_audio.play_sound(shot, 1.0f, {}), 1);
    EXPECT_EQ(m_audio.play_sound(ResourceHandle{}, 1.0f, {}), -1) << "a sound that failed to load";
    EXPECT_EQ(m_audio.play_sound(shot, 1.0f, {}), 3);

    // Every channel busy with a loop: the start fails, its id is used up all the same.
    m_audio.set_sound_mode(shot, false, true);
    // These kMaxChannels loops take ids 4 to 3 + kMaxChannels and all start without error. The
    // next start has no free channel: it logs, returns -1 and still uses up id 4 + kMaxChannels.
    for (int i = 0; i < AudioManager::kMaxChannels; ++i) m_audio.play_sound(shot, 1.0f, {});
    EXPECT_EQ(log.count(kel::LOG_ERROR, "Error creating sound channel"), 0);
    EXPECT_EQ(m_audio.play_sound(shot, 1.0f, {}), -1);
    EXPECT_EQ(log.count(kel::LOG_ERROR, "Error creating sound channel"), 1);

    // Unloading the sound frees the channels; ids go on from where they were.
    m_resources.unload_resource(shot);
    // The unload alone leaves the entries in the map; the following update() clears them.
    m_audio.update();
    EXPECT_TRUE(m_audio.channels().empty());
    const ResourceHandle again = load("shot.mp3");
    // The numbering carries on past the failed start: the next id is 4 + kMaxChannels + 1.
    EXPECT_EQ(m_audio.play_sound(again, 1.0f, {}), 4 + AudioManager::kMaxChannels + 1);
}

TEST_F(AudioManagerTest, ModeDecidesPositionAndLoopingAndVolumeIsApplied) {
    const ResourceHandle shot = load("shot.mp3");
    const glm::vec3 where(10.0f, -20.0f, 30.0f);

    m_audio.set_sound_mode(shot, false, false);
    const std::int32_t flat = m_audio.play_sound(shot, 0.25f, where);
    m_audio.set_sound_mode(shot, true, true);
    const std::int32_t positional = m_audio.play_sound(shot, 0.5f, where);

    // Seeded with values that no getter would return, so a getter that wrote nothing would be
    // noticed.
    glm::vec3 position(-1.0f);
    audio::Mode mode = 0;
    float volume = 0.0f;
    channel(flat).get_3d_attributes(&position, nullptr);
    channel(flat).get_mode(&mode);
    channel(flat).get_volume(&volume);
    // In 2D mode the channel stays at the origin even though a position was passed in.
    EXPECT_EQ(position, glm::vec3(0.0f)) << "a flat sound ignores the position";
    EXPECT_EQ(mode, audio::MODE_2D | audio::MODE_LOOP_OFF);
    EXPECT_EQ(volume, 0.25f);

    channel(positional).get_3d_attributes(&position, nullptr);
    channel(positional).get_mode(&mode);
    channel(positional).get_volume(&volume);
    EXPECT_EQ(position, where);
    EXPECT_EQ(mode, audio::MODE_3D | audio::MODE_LOOP_NORMAL);
    EXPECT_EQ(volume, 0.5f);
    bool paused = true;
    channel(positional).get_paused(&paused);
    // Channels start playing, not paused.
    EXPECT_FALSE(paused);

    m_audio.set_channel_position(positional, glm::vec3(1.0f, 2.0f, 3.0f));
    m_audio.set_channel_volume(positional, 0.75f);
    channel(positional).get_3d_attributes(&position, nullptr);
    channel(positional).get_volume(&volume);
    EXPECT_EQ(position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(volume, 0.75f);
}

TEST_F(AudioManagerTest, UpdateForgetsOneShotsAfterTheyEndAndKeepsLoops) {
    const ResourceHandle shot = load("shot.mp3");
    m_audio.set_sound_mode(shot, false, false);
    const std::int32_t once = m_audio.play_sound(shot, 1.0f, {});
    m_audio.set_sound_mode(shot, false, true);
    const std::int32_t loop = m_audio.play_sound(shot, 1.0f, {});

    // At 0.2 s the 0.24 s one-shot is still playing. Moving the clock past its end does not remove
    // the entry; the next update() does.
    m_clock.advance(0.2);
    m_audio.update();
    EXPECT_EQ(m_audio.channels().count(once), 1u);
    m_clock.advance(0.05);
    EXPECT_EQ(m_audio.channels().count(once), 1u) << "kept until the next update";
    m_audio.update();
    EXPECT_EQ(m_audio.channels().count(once), 0u);
    // Ten more simulated seconds of updates leave the looping channel in place.
    for (int frame = 0; frame < 100; ++frame) {
        m_clock.advance(0.1);
        m_audio.update();
    }
    EXPECT_EQ(m_audio.channels().count(loop), 1u);

    // Setters on a forgotten id warn and change nothing.
    kel::test::LogCapture log;
    m_audio.set_channel_volume(once, 0.1f);
    m_audio.set_channel_position(once, glm::vec3(1.0f));
    // 12345 was never issued. The loop keeps its volume of 1.0, so setters given unknown ids
    // changed nothing else.
    m_audio.set_channel_volume(12345, 0.1f);
    EXPECT_EQ(log.count(kel::LOG_WARNING, "Unable to find channel when trying to set volume"), 2);
    EXPECT_EQ(log.count(kel::LOG_WARNING, "Unable to find channel when trying to set position"), 1);
    float volume = 0.0f;
    channel(loop).get_volume(&volume);
    EXPECT_EQ(volume, 1.0f);
}

TEST_F(AudioManagerTest, SoundLoaderWrapsDecodableFilesAndFailsOthersWithAnError) {
    const ResourceHandle shot = load("shot.mp3");
    ASSERT_TRUE(shot.is_valid());
    EXPECT_EQ(shot.resource_type(), ResourceType::Audio);
    kel::AudioResource* resource = m_resources.get<kel::AudioResource>(shot);
    ASSERT_NE(resource->sound, nullptr);
    // A fresh sound defaults to 2D with looping off. set_mode takes (positional, looping), the
    // same order that set_sound_mode uses.
    EXPECT_EQ(resource->get_mode(), audio::MODE_2D | audio::MODE_LOOP_OFF);
    resource->set_mode(true, true);
    EXPECT_EQ(resource->get_mode(), audio::MODE_3D | audio::MODE_LOOP_NORMAL);

    std::ofstream(m_dir / "broken.mp3") << "ID3 but nothing after it";
    // A file that cannot be decoded and a file that does not exist both log the loader's error and
    // the manager's "Resource not valid!" line.
    for (const char* name : {"broken.mp3", "absent.mp3"}) {
        kel::test::LogCapture log;
        EXPECT_FALSE(load(name).is_valid()) << name;
        EXPECT_EQ(log.count(kel::LOG_ERROR, "Sound loading failed for"), 1) << name;
        EXPECT_TRUE(log.contains("Resource not valid!")) << name;
    }
}

TEST_F(AudioManagerTest, UnloadingASoundStopsItsChannels) {
    const ResourceHandle shot = load("shot.mp3");
    m_audio.set_sound_mode(shot, false, true);
    const std::int32_t id = m_audio.play_sound(shot, 1.0f, {});
    m_resources.unload_resource(shot);
    m_audio.update();
    EXPECT_EQ(m_audio.channels().count(id), 0u);
}

TEST(AudioManagerSetup, ManagerWorksWithoutADevice) {
    // The default settings: no device on a headless machine is not an error.
    audio::set_options({});
    kel::test::LogCapture log;
    kel::ResourceManager resources;
    AudioManager manager(&resources);
    ASSERT_NE(manager.system(), nullptr);
    EXPECT_EQ(log.count(kel::LOG_ERROR, "fmod system"), 0);
}

// The listener stands away from the origin, turned to face +x (camera forward is
// +y, so a quarter turn to the right); the sounds are placed around him.
TEST_F(AudioManagerTest, PositionalSoundsAreHeardFromTheListenerInMapUnits) {
    const ResourceHandle shot = load("shot.mp3");
    ASSERT_TRUE(shot.is_valid());
    m_audio.set_sound_mode(shot, true, true);
    const glm::vec3 listener(2000.0f, -700.0f, 64.0f);
    // A rotation of -π/2 about z turns the listener's forward direction from +y to +x. As a result
    // +x offsets lie ahead, +y to the left (pan -1) and -y to the right (pan 1).
    m_audio.set_listener(listener, glm::angleAxis(-1.57079633f, glm::vec3(0.0f, 0.0f, 1.0f)));

    struct Case { const char* what; glm::vec3 offset; float min_gain, max_gain, pan; };
    const Case cases[] = {
        {"a turret 300 units ahead: clearly audible", {300, 0, 0}, 0.45f, 0.7f, 0.0f},
        {"a turret 1500 units ahead: faint", {1500, 0, 0}, 0.05f, 0.15f, 0.0f},
        {"close by on the left: full volume, left", {0, 100, 0}, 1.0f, 1.0f, -1.0f},
        {"on the right", {0, -400, 0}, 0.3f, 0.45f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t id = m_audio.play_sound(shot, 1.0f, listener + c.offset);
        float gain = -1.0f;
        float pan = -2.0f;
        // get_audibility reports the gain and pan that a channel actually gets at the listener.
        ASSERT_EQ(channel(id).get_audibility(&gain, &pan), audio::Result::Ok);
        EXPECT_GE(gain, c.min_gain);
        EXPECT_LE(gain, c.max_gain);
        EXPECT_NEAR(pan, c.pan, 1e-4f);
    }

    // Flat sounds sit on the listener wherever he stands.
    m_audio.set_sound_mode(shot, false, false);
    float gain = -1.0f;
    float pan = -2.0f;
    ASSERT_EQ(channel(m_audio.play_sound(shot, 0.5f, {})).get_audibility(&gain, &pan), audio::Result::Ok);
    // A flat sound is heard at exactly its own volume and centred, wherever the listener stands.
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_FLOAT_EQ(pan, 0.0f);
}

}  // namespace
