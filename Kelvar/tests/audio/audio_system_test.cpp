/*
 * Tests the audio system's decoding, silent playback, mode rules, channel reuse, release order and
 * argument checks, plus an encoder round trip and a device path. The fixture creates a
 * four-channel system with no output device, so silent channels advance only when the test calls
 * m_clock.advance. It also writes a ten-frame silent MP3 into a fresh temp directory, which
 * TearDown removes along with the system.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kel/audio/audio.h"
#include "support/mp3_fixture.h"
#include "support/silent_audio.h"
#include "support/test_paths.h"

namespace {

namespace audio = kel::audio;
using audio::Result;

// Four channels are enough for the channel-reuse test to fill every slot with only a few plays.
class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(audio::system_create(&m_system), Result::Ok);
        ASSERT_EQ(m_system->init(4, audio::INIT_NORMAL, nullptr), Result::Ok);
        // Silence is asserted so that playback time follows m_clock and not a real device.
        ASSERT_TRUE(m_system->is_silent());
        m_dir = kel::test::make_temp_dir("audio_system");
        kel::test::write_silent_mp3(m_dir / "short.mp3", 10);  // 0.24 s
    }
    void TearDown() override {
        if (m_system) m_system->release();
        std::filesystem::remove_all(m_dir);
    }

    audio::Sound* load(const std::string& name) {
        audio::Sound* sound = nullptr;
        // EXPECT rather than ASSERT lets the helper return null on failure; callers that need the
        // sound assert on it themselves.
        EXPECT_EQ(m_system->create_sound((m_dir / name).c_str(), audio::MODE_DEFAULT, &sound), Result::Ok);
        return sound;
    }
    static bool playing(const audio::Channel& channel) {
        bool result = false;
        // The return code is ignored, so a failed query reads as not playing.
        channel.is_playing(&result);
        return result;
    }

    // Advancing this clock by some seconds moves every unpaused silent channel forward by that
    // much.
    kel::test::SilentAudio m_clock;
    audio::System* m_system = nullptr;
    std::filesystem::path m_dir;
};

TEST_F(AudioSystemTest, DecodesMonoAndStereoToTheirLength) {
    struct Case { int frames; bool stereo; int channels; std::uint32_t ms; };
    // These cases imply 24 ms per frame: 2 frames give 48 ms and 25 frames give 600 ms, whether
    // mono or stereo.
    const Case cases[] = {{2, false, 1, 48}, {25, false, 1, 600}, {25, true, 2, 600}};
    for (const Case& c : cases) {
        kel::test::write_silent_mp3(m_dir / "case.mp3", c.frames, c.stereo);
        audio::Sound* sound = load("case.mp3");
        ASSERT_NE(sound, nullptr);
        int rate = 0, channels = 0;
        std::uint32_t ms = 0;
        sound->get_format(&rate, &channels);
        sound->get_length_ms(&ms);
        EXPECT_EQ(rate, kel::test::kMp3SampleRate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(ms, c.ms) << c.frames << " frames";
        audio::Mode mode = 0;
        sound->get_mode(&mode);
        // MODE_DEFAULT reads back as 2D with looping off.
        EXPECT_EQ(mode, audio::MODE_2D | audio::MODE_LOOP_OFF) << "as created";
        sound->release();
    }
}

TEST_F(AudioSystemTest, FilesThatCannotBeDecodedFailTheirCreation) {
    std::ofstream(m_dir / "empty.mp3", std::ios::binary).flush();
    std::ofstream(m_dir / "text.mp3") << "this is not an mp3 file, only a few words of text\n";
    {
        // A header and then nothing: the frame is cut short.
        std::ofstream cut(m_dir / "cut.mp3", std::ios::binary);
        cut.write("\xFF\xFB\x94\xC0\x00\x00", 6);
    }
    struct Case { const char* name; Result expected; };
    const Case cases[] = {
        {"missing.mp3", Result::FileNotFound},
        {"empty.mp3", Result::FileBad},
        {"text.mp3", Result::FileBad},
        {"cut.mp3", Result::FileBad},
    };
    for (const Case& c : cases) {
        // The pointer is preset to a non-null dummy so the check proves that a failed create
        // writes null.
        audio::Sound* sound = reinterpret_cast<audio::Sound*>(1);
        EXPECT_EQ(m_system->create_sound((m_dir / c.name).c_str(), audio::MODE_DEFAULT, &sound), c.expected) << c.name;
        EXPECT_EQ(sound, nullptr) << c.name;
    }
    audio::Sound* sound = nullptr;
    // A directory exists, so it reports FileBad rather than FileNotFound.
    EXPECT_EQ(m_system->create_sound(m_dir.c_str(), audio::MODE_DEFAULT, &sound), Result::FileBad) << "a folder";
}

TEST_F(AudioSystemTest, SilentChannelPlaysForTheSoundsLengthWhileUnpaused) {
    audio::Sound* sound = load("short.mp3");
    audio::Channel channel;
    ASSERT_EQ(m_system->play_sound(sound, true, &channel), Result::Ok);
    // The channel starts paused, so five seconds pass without any progress.
    m_clock.advance(5.0);
    EXPECT_TRUE(playing(channel)) << "paused channels keep their place";

    channel.set_paused(false);
    m_clock.advance(0.2);
    EXPECT_TRUE(playing(channel));
    channel.set_paused(true);
    m_clock.advance(5.0);
    channel.set_paused(false);
    m_clock.advance(0.03);
    EXPECT_TRUE(playing(channel)) << "0.23 s played of 0.24 s";
    // Played time is 0.2 + 0.03 + 0.02 = 0.25 s, which passes the 0.24 s length. The five paused
    // seconds never counted.
    m_clock.advance(0.02);
    EXPECT_FALSE(playing(channel));
    EXPECT_EQ(channel.set_volume(0.5f), Result::InvalidHandle) << "a finished channel takes no changes";

    // The new mode affects only later plays, and the loop must survive an hour of clock time.
    sound->set_mode(audio::MODE_LOOP_NORMAL);
    audio::Channel loop;
    ASSERT_EQ(m_system->play_sound(sound, false, &loop), Result::Ok);
    m_clock.advance(3600.0);
    EXPECT_TRUE(playing(loop));
    // The finished channel was reused for the loop; its old handle stays dead.
    EXPECT_EQ(channel.set_volume(0.5f), Result::InvalidHandle);
    float volume = 0.0f;
    loop.get_volume(&volume);
    // The stale handle's 0.5 never reached the reused channel, so it keeps the default volume.
    EXPECT_EQ(volume, 1.0f);
    sound->release();
}

TEST_F(AudioSystemTest, ModeBitsAreReplacedByKindAndCapturedAtPlay) {
    audio::Sound* sound = load("short.mp3");
    struct Case { audio::Mode set; Result result; audio::Mode after; };
    const Case cases[] = {
        {audio::MODE_3D | audio::MODE_LOOP_NORMAL, Result::Ok, audio::MODE_3D | audio::MODE_LOOP_NORMAL},
        {audio::MODE_LOOP_OFF, Result::Ok, audio::MODE_3D | audio::MODE_LOOP_OFF},
        {audio::MODE_2D, Result::Ok, audio::MODE_2D | audio::MODE_LOOP_OFF},
        {audio::MODE_2D | audio::MODE_3D, Result::InvalidParam, audio::MODE_2D | audio::MODE_LOOP_OFF},
        {audio::MODE_LOOP_OFF | audio::MODE_LOOP_NORMAL, Result::InvalidParam, audio::MODE_2D | audio::MODE_LOOP_OFF},
    };
    for (const Case& c : cases) {
        // Setting one kind of bit (2D/3D or loop) replaces only that kind. Two bits of the same
        // kind are refused with InvalidParam and leave the mode unchanged, as the last two rows
        // show.
        EXPECT_EQ(sound->set_mode(c.set), c.result) << c.set;
        audio::Mode mode = 0;
        sound->get_mode(&mode);
        EXPECT_EQ(mode, c.after) << c.set;
    }

    audio::Channel channel;
    // The channel takes the sound's mode at play time, so the later set_mode leaves it at 2D with
    // looping off.
    m_system->play_sound(sound, false, &channel);
    sound->set_mode(audio::MODE_3D | audio::MODE_LOOP_NORMAL);
    audio::Mode channel_mode = 0;
    channel.get_mode(&channel_mode);
    EXPECT_EQ(channel_mode, audio::MODE_2D | audio::MODE_LOOP_OFF);
    sound->release();
}

TEST_F(AudioSystemTest, BusyChannelsGiveWayOldestOneShotFirstAndStaleHandlesStayDead) {
    audio::Sound* one_shot = load("short.mp3");
    audio::Sound* loop = load("short.mp3");
    loop->set_mode(audio::MODE_LOOP_NORMAL);

    audio::Channel channels[4];
    // Channel 0 starts 0.01 s before the rest, which makes it the oldest one-shot. Channels 1 and
    // 3 loop.
    m_system->play_sound(one_shot, false, &channels[0]);
    m_clock.advance(0.01);
    m_system->play_sound(loop, false, &channels[1]);
    m_system->play_sound(one_shot, false, &channels[2]);
    m_system->play_sound(loop, false, &channels[3]);

    // All four busy: the oldest one-shot (0) is taken over, not a loop.
    audio::Channel newest;
    ASSERT_EQ(m_system->play_sound(one_shot, false, &newest), Result::Ok);
    bool state = true;
    // A stale handle reports InvalidHandle and also writes false into the output.
    EXPECT_EQ(channels[0].is_playing(&state), Result::InvalidHandle);
    EXPECT_FALSE(state);
    EXPECT_EQ(channels[0].set_volume(0.1f), Result::InvalidHandle);
    float volume = 0.0f;
    newest.get_volume(&volume);
    EXPECT_EQ(volume, 1.0f) << "the old handle must not reach the new sound";
    EXPECT_TRUE(playing(channels[1]));
    EXPECT_TRUE(playing(channels[3]));

    // Only loops left to take over: no channel.
    audio::Channel more;
    ASSERT_EQ(m_system->play_sound(loop, false, &more), Result::Ok);  // takes over channel 2
    audio::Channel none;
    EXPECT_EQ(m_system->play_sound(loop, false, &none), Result::Ok);  // takes over newest
    // By now all four channels play loops (1, 3 and the two just started), so no one-shot is left
    // to take over. The call fails and leaves the handle null.
    EXPECT_EQ(m_system->play_sound(loop, false, &none), Result::ChannelAlloc);
    EXPECT_TRUE(none.is_null());
    one_shot->release();
    loop->release();
}

TEST_F(AudioSystemTest, ReleasingInAnyOrderIsSafe) {
    audio::Sound* first = load("short.mp3");
    audio::Sound* second = load("short.mp3");
    audio::Channel channel, other;
    m_system->play_sound(first, false, &channel);
    m_system->play_sound(second, false, &other);

    // Releasing a sound stops its channels only.
    first->release();
    // Only the released sound's channel stops; the other sound keeps playing.
    EXPECT_FALSE(playing(channel));
    EXPECT_TRUE(playing(other));

    // The system goes before the sound and the handle that still refer to it.
    m_system->release();
    m_system = nullptr;
    bool state = true;
    // Releasing the system invalidates its channel handles. The sound can still be released
    // afterwards and reports Ok.
    EXPECT_EQ(other.is_playing(&state), Result::InvalidHandle);
    EXPECT_EQ(second->release(), Result::Ok);
}

TEST_F(AudioSystemTest, CallsCheckTheirArguments) {
    audio::System* fresh = nullptr;
    // A version value the library refuses yields Version and leaves the output null.
    EXPECT_EQ(audio::system_create(&fresh, 0x00020100), Result::Version);
    EXPECT_EQ(fresh, nullptr);
    ASSERT_EQ(audio::system_create(&fresh), Result::Ok);
    audio::Sound* sound = nullptr;
    // Before init, creating a sound reports Uninitialized. Zero channels is refused, and a second
    // init reports Initialized.
    EXPECT_EQ(fresh->create_sound((m_dir / "short.mp3").c_str(), 0, &sound), Result::Uninitialized);
    EXPECT_EQ(fresh->init(0, audio::INIT_NORMAL, nullptr), Result::InvalidParam);
    EXPECT_EQ(fresh->init(8, audio::INIT_NORMAL, nullptr), Result::Ok);
    EXPECT_EQ(fresh->init(8, audio::INIT_NORMAL, nullptr), Result::Initialized);
    audio::Channel channel;
    EXPECT_EQ(fresh->play_sound(nullptr, false, &channel), Result::InvalidParam);
    // A sound of another system.
    audio::Sound* foreign = load("short.mp3");
    EXPECT_EQ(fresh->play_sound(foreign, false, &channel), Result::InvalidParam);
    foreign->release();
    fresh->release();
}

// A 16-bit PCM WAV file of a sine tone, as input for the encoder.
void write_tone_wav(const std::filesystem::path& path, int sample_rate, int channels, double seconds) {
    // This writes a 44-byte PCM WAV header: RIFF size 36 + data, fmt size 16, format 1, byte rate
    // rate·channels·2, block align channels·2 and 16 bits. For example, 44100 Hz mono for 0.5 s
    // gives 22050 frames and 44100 data bytes.
    const std::uint32_t frames = std::uint32_t(sample_rate * seconds);
    const std::uint32_t data_bytes = frames * std::uint32_t(channels) * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4); u32(36 + data_bytes); out.write("WAVEfmt ", 8);
    u32(16); u16(1); u16(std::uint16_t(channels)); u32(std::uint32_t(sample_rate));
    u32(std::uint32_t(sample_rate * channels * 2)); u16(std::uint16_t(channels * 2)); u16(16);
    out.write("data", 4); u32(data_bytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // A 440 Hz tone at amplitude 12000, with the same sample written to every channel.
        const auto sample = std::int16_t(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / sample_rate));
        for (int c = 0; c < channels; ++c) u16(std::uint16_t(sample));
    }
}

// Files made by a real encoder (with its gapless header) decode to their true length.
TEST_F(AudioSystemTest, EncodedToneDecodesToItsLength) {
    // The shell's command -v checks that lame is on the PATH, and the test is skipped otherwise.
    if (std::system("command -v lame >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "lame not installed (scripts/install-deps.sh installs it): encoder test skipped";
    }
    struct Case { int rate; int channels; double seconds; };
    const Case cases[] = {{44100, 1, 0.5}, {22050, 2, 1.25}};
    for (const Case& c : cases) {
        write_tone_wav(m_dir / "tone.wav", c.rate, c.channels, c.seconds);
        // Paths are single-quoted for the shell, and the encoding runs at 64 kbps.
        const std::string command = "lame --quiet -b 64 '" + (m_dir / "tone.wav").string() + "' '" +
                                    (m_dir / "tone.mp3").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        audio::Sound* sound = load("tone.mp3");
        ASSERT_NE(sound, nullptr);
        int rate = 0, channels = 0;
        std::uint32_t ms = 0;
        sound->get_format(&rate, &channels);
        sound->get_length_ms(&ms);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(channels, c.channels);
        // A 2 ms tolerance allows for rounding, so the encoder's padding must be trimmed from the
        // reported length.
        EXPECT_NEAR(double(ms), c.seconds * 1000.0, 2.0);
        sound->release();
    }
}

// The device path, on OpenAL Soft's output-less backend (it mixes in real time).
TEST(AudioDevice, PlaysThroughOpenAlWhenADeviceOpens) {
    // Overwrite flag 0 keeps any driver choice already set in the environment.
    setenv("ALSOFT_DRIVERS", "null", 0);
    audio::set_options({});
    audio::System* system = nullptr;
    ASSERT_EQ(audio::system_create(&system), Result::Ok);
    ASSERT_EQ(system->init(8, audio::INIT_NORMAL, nullptr), Result::Ok);
    if (system->is_silent()) {
        system->release();
        GTEST_SKIP() << "OpenAL opened no device (library set up earlier in this process): device path not tested";
    }
    const auto dir = kel::test::make_temp_dir("audio_device");
    kel::test::write_silent_mp3(dir / "tick.mp3", 3, /*stereo=*/true);  // 72 ms

    audio::Sound* sound = nullptr;
    ASSERT_EQ(system->create_sound((dir / "tick.mp3").c_str(), audio::MODE_DEFAULT, &sound), Result::Ok);
    // 3D mode makes set_3d_attributes apply. Playing paused lets position and volume be set before
    // the sound starts.
    sound->set_mode(audio::MODE_3D);
    audio::Channel channel;
    ASSERT_EQ(system->play_sound(sound, true, &channel), Result::Ok);
    const glm::vec3 position(3.0f, 4.0f, 5.0f);
    // Only a position is given; the null second argument leaves velocity unset.
    EXPECT_EQ(channel.set_3d_attributes(&position, nullptr), Result::Ok);
    EXPECT_EQ(channel.set_volume(0.5f), Result::Ok);
    EXPECT_EQ(channel.set_paused(false), Result::Ok);

    bool state = false;
    channel.is_playing(&state);
    EXPECT_TRUE(state);
    // Wait for the device to finish the sound; the limit only guards a hang.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every 10 ms and calls update each time so the system sees the device's progress.
    while (state && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        system->update();
        channel.is_playing(&state);
    }
    EXPECT_FALSE(state) << "a 72 ms one-shot ends";

    audio::Channel loop;
    sound->set_mode(audio::MODE_2D | audio::MODE_LOOP_NORMAL);
    ASSERT_EQ(system->play_sound(sound, false, &loop), Result::Ok);
    // 150 ms is more than twice the 72 ms length, so a one-shot would have ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    loop.is_playing(&state);
    EXPECT_TRUE(state) << "a loop keeps playing past its length";

    // A second sound is kept alive so that releasing it after the system has gone can be checked.
    audio::Sound* kept = nullptr;
    ASSERT_EQ(system->create_sound((dir / "tick.mp3").c_str(), audio::MODE_DEFAULT, &kept), Result::Ok);
    // Releasing the sound stops its looping channel.
    sound->release();
    loop.is_playing(&state);
    EXPECT_FALSE(state);
    // The device closes with the system; a sound released afterwards has nothing left to free.
    system->release();
    EXPECT_EQ(kept->release(), Result::Ok);
    std::filesystem::remove_all(dir);
}

}  // namespace
