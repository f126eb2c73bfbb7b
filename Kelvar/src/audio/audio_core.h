#pragma once
// State shared by a system, its sounds and its channel handles. It outlives the
// system while sounds or handles still refer to it, so releasing things in any
// order is safe.
#include <cstdint>
#include <functional>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "kel/audio/audio.h"

namespace kel::audio::detail {

struct ChannelSlot {
    std::uint32_t generation = 0;
    bool active = false;          // started and not yet seen finished
    Sound* sound = nullptr;
    Mode mode = 0;
    bool paused = false;
    float volume = 1.0f;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    double length_seconds = 0.0;
    double played_seconds = 0.0;  // silent time-keeping: time played before the last resume
    double resumed_at = 0.0;
    std::uint64_t start_order = 0;
    ALuint source = 0;            // 0 when silent
};

struct Core {
    ~Core();

    bool initialized = false;
    bool released = false;
    bool silent = true;
    std::function<double()> clock;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ChannelSlot> slots;
    std::vector<Sound*> sounds;  // not yet released, to free their buffers with the device
    std::uint64_t next_start_order = 0;

    // Where positional sounds are heard from, and how they fade with distance.
    glm::vec3 listener_position{0.0f};
    glm::vec3 listener_forward{0.0f, 0.0f, -1.0f};
    glm::vec3 listener_up{0.0f, 1.0f, 0.0f};
    float reference_distance = 1.0f;
    float rolloff = 1.0f;

    double now() const;
    void make_current() const;
    // Opens the default device with one source per channel; false when there is none.
    bool open_device(int max_channels);
    // Frees sources, the sounds' buffers, the context and the device.
    void close_device();

    // Marks the slot inactive when its sound has ended.
    void refresh(ChannelSlot& slot);
    void stop_slot(ChannelSlot& slot);
    // Slot of a handle, or null when the handle is stale.
    ChannelSlot* live_slot(int index, std::uint32_t generation);
    // A free slot, else the oldest one-shot (stopped and taken over), else null.
    ChannelSlot* acquire_slot();

    void apply_volume(const ChannelSlot& slot) const;
    void apply_position(const ChannelSlot& slot) const;
    void apply_listener() const;
    // Distance attenuation of a positional slot; the device's own model computes the same.
    float distance_gain(const ChannelSlot& slot) const;
    void set_paused(ChannelSlot& slot, bool paused);
    double position_seconds(const ChannelSlot& slot) const;
};

}  // namespace kel::audio::detail
