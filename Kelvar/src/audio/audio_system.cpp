/*
 * Implements the system-level audio entry points: stored options, creating a system around a
 * shared core, initialising it with a device or silently, turning MP3 files into sounds and
 * starting plays on channel slots. The system, its sounds and its channels all share one core
 * through shared_ptr, so the core lives on after System::release deletes the system. The expected
 * order is system_create, then init, then create_sound and play_sound, with update called to mark
 * finished slots. The clock option is copied when the system is created, and the silent option is
 * read when it is initialised.
 */
#include <cmath>
#include <utility>

#include "audio/audio_core.h"
#include "audio/mp3_decoder.h"
#include "kel/core/log.h"

namespace kel::audio {

namespace {

// A function-local static is built on first use, so options can be set before any system exists.
Options& stored_options() {
    static Options options;
    return options;
}

// Mono average of a stereo sound, for positional play: the device only places mono sources.
std::vector<std::int16_t> downmix(const std::vector<std::int16_t>& stereo) {
    // An odd trailing sample is dropped. For example, the pair (1000, -200) becomes 400, because
    // integer division truncates toward zero.
    std::vector<std::int16_t> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = std::int16_t((int(stereo[2 * i]) + int(stereo[2 * i + 1])) / 2);
    }
    return mono;
}

bool upload(ALuint* buffer, ALenum format, const std::vector<std::int16_t>& samples, int rate) {
    // The error state is cleared so each check below sees only the call before it. On any failure
    // the buffer id is reset to 0, meaning no buffer.
    alGetError();
    alGenBuffers(1, buffer);
    if (alGetError() != AL_NO_ERROR) {
        *buffer = 0;
        return false;
    }
    // OpenAL takes the size in bytes, not samples.
    alBufferData(*buffer, format, samples.data(), ALsizei(samples.size() * sizeof(std::int16_t)), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, buffer);
        *buffer = 0;
        return false;
    }
    return true;
}

}  // namespace

const char* result_text(Result result) {
    switch (result) {
        case Result::Ok: return "no error";
        case Result::InvalidParam: return "invalid parameter";
        case Result::InvalidHandle: return "invalid or stopped channel";
        case Result::Uninitialized: return "audio system not initialised";
        case Result::Initialized: return "audio system already initialised";
        case Result::Version: return "header version mismatch";
        case Result::FileNotFound: return "file not found";
        case Result::FileBad: return "not a decodable MP3 file";
        case Result::FileTooLarge: return "sound too long to keep in memory";
        case Result::ChannelAlloc: return "no free channel";
        case Result::Output: return "audio device error";
    }
    // Reached only for a value outside the enumerators.
    return "unknown error";
}

void set_options(Options options) { stored_options() = std::move(options); }
const Options& options() { return stored_options(); }

Result system_create(System** system, std::uint32_t header_version) {
    // The out pointer is cleared first, so a caller sees null on every failure after this check.
    if (!system) return Result::InvalidParam;
    *system = nullptr;
    if (header_version != kHeaderVersion) return Result::Version;
    System* created = new System();
    created->m_core = std::make_shared<detail::Core>();
    created->m_core->clock = options().clock;
    *system = created;
    return Result::Ok;
}

Result System::init(int max_channels, InitFlags flags, void* driver_data) {
    detail::Core& core = *m_core;
    if (core.initialized) return Result::Initialized;
    // Only INIT_NORMAL without driver data is accepted, with at most 4095 channels.
    if (max_channels <= 0 || max_channels > 4095 || flags != INIT_NORMAL || driver_data) return Result::InvalidParam;
    // The slots must exist before open_device, which gives each one a source.
    core.slots.assign(std::size_t(max_channels), detail::ChannelSlot{});
    core.silent = options().silent || !core.open_device(max_channels);
    if (core.silent) {
        // A failed open may have shrunk or emptied the slots, so the full count is restored, each
        // with source 0. Silent slots still keep time through the clock.
        core.slots.assign(std::size_t(max_channels), detail::ChannelSlot{});
        if (!options().silent) log(LOG_INFO, "No audio device: sound runs silently");
    }
    core.initialized = true;
    return Result::Ok;
}

Result System::update() {
    if (!m_core->initialized) return Result::Uninitialized;
    for (detail::ChannelSlot& slot : m_core->slots) m_core->refresh(slot);
    return Result::Ok;
}

Result System::release() {
    for (detail::ChannelSlot& slot : m_core->slots) {
        if (slot.active) m_core->stop_slot(slot);
    }
    // Sounds may live on (resources are freed later, or never); the device closes now.
    m_core->close_device();
    // Marking the core released makes every channel handle stale. The System object is deleted on
    // the next line, so it must not be used after this call.
    m_core->released = true;
    delete this;
    return Result::Ok;
}

bool System::is_silent() const { return m_core->silent; }

Result System::create_sound(const char* path, Mode mode, Sound** sound) {
    if (!sound) return Result::InvalidParam;
    *sound = nullptr;
    if (!m_core->initialized) return Result::Uninitialized;

    detail::DecodedAudio decoded;
    // A decoded sound larger than kMaxDecodedBytes is refused with FileTooLarge.
    const Result decoded_result = detail::decode_mp3(path, kMaxDecodedBytes, &decoded);
    if (decoded_result != Result::Ok) return decoded_result;

    Sound* created = new Sound();
    created->m_core = m_core;
    // The sound is recorded before its buffers are made, so close_device can free them even if the
    // device closes first.
    m_core->sounds.push_back(created);
    created->m_frames = decoded.frames();
    created->m_sample_rate = decoded.sample_rate;
    created->m_channels = decoded.channels;
    if (!m_core->silent) {
        m_core->make_current();
        const bool stereo = decoded.channels == 2;
        bool uploaded = upload(&created->m_buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, decoded.samples,
                               decoded.sample_rate);
        // A stereo sound gets a second, mono buffer for positional play; a mono sound has only
        // m_buffer.
        if (uploaded && stereo) {
            uploaded = upload(&created->m_mono_buffer, AL_FORMAT_MONO16, downmix(decoded.samples), decoded.sample_rate);
        }
        if (!uploaded) {
            // The partly built sound is released and the device error is returned.
            created->release();
            return Result::Output;
        }
    }
    // A mode that set_mode rejects also releases the new sound, and its error is returned.
    if (mode != MODE_DEFAULT) {
        const Result mode_result = created->set_mode(mode);
        if (mode_result != Result::Ok) {
            created->release();
            return mode_result;
        }
    }
    *sound = created;
    return Result::Ok;
}

Result System::play_sound(Sound* sound, bool paused, Channel* channel) {
    // The handle is cleared first, so every failure leaves an empty channel.
    if (channel) *channel = Channel();
    if (!sound || !channel) return Result::InvalidParam;
    if (!m_core->initialized) return Result::Uninitialized;
    // A sound made by another system is refused.
    if (sound->m_core != m_core) return Result::InvalidParam;

    detail::ChannelSlot* slot = m_core->acquire_slot();
    if (!slot) return Result::ChannelAlloc;

    detail::ChannelSlot fresh;
    // Raising the generation makes every older handle to this slot stale. For example, generation
    // 3 becomes 4.
    fresh.generation = slot->generation + 1;
    fresh.active = true;
    fresh.sound = sound;
    fresh.mode = sound->m_mode;
    // The slot starts paused so that starting playback below goes through set_paused, which sets
    // resumed_at.
    fresh.paused = true;
    // The sample rate is always positive for a decoded sound. For example, 88200 frames at 44100
    // Hz gives 2.0 s.
    fresh.length_seconds = double(sound->m_frames) / double(sound->m_sample_rate);
    fresh.start_order = m_core->next_start_order++;
    // The slot's source is carried over into the fresh state.
    fresh.source = slot->source;
    *slot = fresh;

    if (slot->source) {
        const bool positional = (slot->mode & MODE_3D) != 0;
        const unsigned buffer = positional && sound->m_mono_buffer ? sound->m_mono_buffer : sound->m_buffer;
        m_core->make_current();
        // The source is stopped before its buffer changes, because OpenAL refuses a new buffer on
        // a playing or paused source.
        alSourceStop(slot->source);
        alSourcei(slot->source, AL_BUFFER, ALint(buffer));
        alSourcei(slot->source, AL_LOOPING, (slot->mode & MODE_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
        // Flat sounds sit on the listener; positional ones are placed in the world.
        alSourcei(slot->source, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
        // Position and velocity start at the origin, so nothing carries over from the previous
        // user of the source.
        alSource3f(slot->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(slot->source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(slot->source, AL_GAIN, slot->volume);
    }
    if (!paused) m_core->set_paused(*slot, false);
    *channel = Channel(m_core, int(slot - m_core->slots.data()), slot->generation);
    return Result::Ok;
}

}  // namespace kel::audio
