#pragma once
// The engine's audio layer: a system that plays decoded sounds on a fixed number
// of channels through OpenAL, MP3 decoding by libmpg123. Without an audio device
// (or when asked to be silent) it plays nothing but keeps time: a channel plays
// for its sound's length, so channel state behaves as it would with sound.
//
// Calls return a Result; objects are created and released through the system.
#include <cstdint>
#include <functional>
#include <memory>

#include <glm/vec3.hpp>

namespace kel::audio {

namespace detail {
struct Core;
}

enum class Result : std::int32_t {
    Ok = 0,
    InvalidParam,
    InvalidHandle,   // a channel that stopped, was stolen, or a released system
    Uninitialized,   // the system was not initialised
    Initialized,     // init called twice
    Version,         // header version mismatch at creation
    FileNotFound,
    FileBad,         // not decodable, no audio, or a format change mid-file
    FileTooLarge,    // decodes to more than the layer keeps in memory
    ChannelAlloc,    // every channel busy with a looping sound
    Output,          // the device refused a buffer or source
};

// Short English description, for log messages.
const char* result_text(Result result);

// Mode bits; values match the ones the game's data were written for.
using Mode = std::uint32_t;
inline constexpr Mode MODE_DEFAULT = 0x00;  // as created: 2D, played once
inline constexpr Mode MODE_LOOP_OFF = 0x01;
inline constexpr Mode MODE_LOOP_NORMAL = 0x02;
inline constexpr Mode MODE_2D = 0x08;
inline constexpr Mode MODE_3D = 0x10;

using InitFlags = std::uint32_t;
inline constexpr InitFlags INIT_NORMAL = 0;

inline constexpr std::uint32_t kHeaderVersion = 0x00020203;

// Decoded audio kept per sound is capped; longer files fail with FileTooLarge.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t(128) << 20;

// Settings read by systems created afterwards.
struct Options {
    bool silent = false;                // never open a device
    std::function<double()> clock;      // seconds; empty: the steady clock
};
void set_options(Options options);
const Options& options();

class System;
class Sound;

Result system_create(System** system, std::uint32_t header_version = kHeaderVersion);

// A playing sound. A small value handle: it goes invalid (InvalidHandle) once its
// channel is reused for another sound, so an old handle never controls a new sound.
class Channel {
public:
    Channel() = default;

    Result set_paused(bool paused);
    Result get_paused(bool* paused) const;
    Result set_volume(float volume);
    Result get_volume(float* volume) const;
    // Position (and velocity, may be null) in world units; used by 3D channels.
    Result set_3d_attributes(const glm::vec3* position, const glm::vec3* velocity);
    Result get_3d_attributes(glm::vec3* position, glm::vec3* velocity) const;
    // What the listener hears: the volume times the distance attenuation, and the
    // direction from -1 (left) to 1 (right). Flat channels: the volume, centred.
    Result get_audibility(float* gain, float* pan) const;
    // The sound's mode when the channel was started.
    Result get_mode(Mode* mode) const;
    // True while started and not yet finished; paused channels are playing.
    Result is_playing(bool* playing) const;
    Result stop();

    bool is_null() const { return !m_core; }

private:
    friend class System;
    Channel(std::shared_ptr<detail::Core> core, int slot, std::uint32_t generation)
        : m_core(std::move(core)), m_slot(slot), m_generation(generation) {}

    std::shared_ptr<detail::Core> m_core;
    int m_slot = -1;
    std::uint32_t m_generation = 0;
};

class Sound {
public:
    Result get_mode(Mode* mode) const;
    // Sets the dimension (2D / 3D) and loop bits present in mode; later plays use it.
    Result set_mode(Mode mode);
    Result get_length_ms(std::uint32_t* milliseconds) const;
    Result get_format(int* sample_rate, int* channels) const;
    // Stops the channels playing it and frees it.
    Result release();

private:
    friend class System;
    friend struct detail::Core;
    Sound() = default;
    ~Sound() = default;
    void delete_buffers();

    std::shared_ptr<detail::Core> m_core;
    Mode m_mode = MODE_2D | MODE_LOOP_OFF;
    std::uint64_t m_frames = 0;
    int m_sample_rate = 0;
    int m_channels = 0;
    unsigned m_buffer = 0;       // device buffer as decoded
    unsigned m_mono_buffer = 0;  // downmix of a stereo sound, for positional play
};

class System {
public:
    // max_channels in 1..4095; driver_data must be null.
    Result init(int max_channels, InitFlags flags, void* driver_data);
    // Forgets finished channels; once per frame.
    Result update();
    // Stops every channel and frees the system. Sounds stay valid until released.
    Result release();

    Result create_sound(const char* path, Mode mode, Sound** sound);
    // Starts the sound on a free channel (or the oldest one-shot when all are busy).
    Result play_sound(Sound* sound, bool paused, Channel* channel);

    // Where positional sounds are heard from: position and the listener's forward
    // and up directions (unit length, at right angles). Null arguments keep theirs.
    Result set_3d_listener_attributes(const glm::vec3* position, const glm::vec3* forward, const glm::vec3* up);
    // Positional sounds play at full volume up to reference_distance and fade as
    // reference / (reference + rolloff * (distance - reference)) beyond it.
    Result set_3d_distances(float reference_distance, float rolloff);

    // True when no device is used (asked for, or none could be opened).
    bool is_silent() const;

private:
    friend Result system_create(System**, std::uint32_t);
    System() = default;
    ~System() = default;

    std::shared_ptr<detail::Core> m_core;
};

}  // namespace kel::audio
