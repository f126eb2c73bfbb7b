/*
 * Implements the shared audio core: opening and closing the OpenAL device, keeping each channel
 * slot's play state and picking slots for new plays. A slot with a source learns that it has ended
 * from the device; a slot without one (silent mode) uses the clock, where played_seconds holds the
 * time played before the last resume and resumed_at marks that resume. Callers must run refresh
 * before trusting a slot's active flag, and acquire_slot does this for every slot it looks at.
 * Each method that touches OpenAL first calls make_current, because another context may be
 * current.
 */
#include "audio/audio_core.h"

#include <chrono>

#include "kel/core/log.h"

namespace kel::audio::detail {

// When System::release has already closed the device, the context is null and close_device returns
// at once.
Core::~Core() { close_device(); }

void Core::close_device() {
    if (!context) return;
    make_current();
    // Sources are stopped, which detaches their buffers, and deleted before any buffer is freed,
    // because OpenAL refuses to delete a buffer that a source still holds.
    for (ChannelSlot& slot : slots) {
        if (slot.active) stop_slot(slot);
        if (slot.source) alDeleteSources(1, &slot.source);
        slot.source = 0;
    }
    // Sounds that are still alive have their buffers freed here while the context is still valid;
    // after this point they only keep their decoded length.
    for (Sound* sound : sounds) sound->delete_buffers();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

double Core::now() const {
    // A clock set through the options replaces the steady clock, so the time-keeping of silent
    // slots follows it.
    if (clock) return clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Core::make_current() const {
    // Switching is skipped when this context is already current. In silent mode there is no
    // context, so nothing happens.
    if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

bool Core::open_device(int max_channels) {
    device = alcOpenDevice(nullptr);
    if (!device) return false;
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        return false;
    }
    // Any stale error is cleared so that the check after each alGenSources reflects only that
    // call.
    alGetError();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    apply_listener();
    for (ChannelSlot& slot : slots) {
        ALuint source = 0;
        alGenSources(1, &source);
        // Once the device runs out of sources, the remaining slots keep source 0.
        if (alGetError() != AL_NO_ERROR) break;
        slot.source = source;
        alSourcef(source, AL_REFERENCE_DISTANCE, reference_distance);
        alSourcef(source, AL_ROLLOFF_FACTOR, rolloff);
    }
    // Channels the device could not give a source to are never used.
    std::size_t usable = 0;
    while (usable < slots.size() && slots[usable].source) ++usable;
    // Slots are kept only up to the first one without a source. For example, 32 requested channels
    // with 16 sources leave 16 slots.
    slots.resize(usable);
    // With no source at all the device is closed again and false is returned, so init falls back
    // to silent mode.
    if (slots.empty()) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        return false;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    log_format(LOG_INFO, "Audio device: %s, %d channels of %d", name ? name : "(unnamed)", int(slots.size()),
               max_channels);
    return true;
}

double Core::position_seconds(const ChannelSlot& slot) const {
    return slot.played_seconds + (slot.paused ? 0.0 : now() - slot.resumed_at);
}

void Core::refresh(ChannelSlot& slot) {
    // Inactive and paused slots are left as they are, so a pause never reads as an end.
    if (!slot.active || slot.paused) return;
    bool ended = false;
    if (slot.source) {
        make_current();
        ALint state = AL_STOPPED;
        alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
        ended = state == AL_STOPPED;
    } else {
        // A silent looping slot never ends. A silent one-shot ends once its clock time reaches the
        // sound's length.
        ended = !(slot.mode & MODE_LOOP_NORMAL) && position_seconds(slot) >= slot.length_seconds;
    }
    if (ended) stop_slot(slot);
}

// The generation is left unchanged, so a handle still finds this slot through live_slot but sees
// it inactive.
void Core::stop_slot(ChannelSlot& slot) {
    if (slot.source) {
        make_current();
        alSourceStop(slot.source);
        alSourcei(slot.source, AL_BUFFER, 0);
    }
    slot.active = false;
    slot.sound = nullptr;
}

ChannelSlot* Core::live_slot(int index, std::uint32_t generation) {
    // After release every handle is stale.
    if (released || index < 0 || index >= int(slots.size())) return nullptr;
    ChannelSlot& slot = slots[index];
    // A handle made before the slot was reused carries an older generation (for example 4 against
    // 5) and gets null.
    return slot.generation == generation ? &slot : nullptr;
}

// Slots are scanned in index order, and the first one that refresh finds free is returned. The
// oldest one-shot is the one with the lowest start_order. When every busy slot loops, the result
// is null.
ChannelSlot* Core::acquire_slot() {
    ChannelSlot* oldest_one_shot = nullptr;
    for (ChannelSlot& slot : slots) {
        refresh(slot);
        if (!slot.active) return &slot;
        if (!(slot.mode & MODE_LOOP_NORMAL) &&
            (!oldest_one_shot || slot.start_order < oldest_one_shot->start_order)) {
            oldest_one_shot = &slot;
        }
    }
    // Every channel busy: a long loop (music, machinery) keeps playing; the oldest
    // short effect gives way.
    if (oldest_one_shot) stop_slot(*oldest_one_shot);
    return oldest_one_shot;
}

void Core::apply_volume(const ChannelSlot& slot) const {
    if (!slot.source) return;
    make_current();
    // A silent slot keeps its volume only in the slot.
    alSourcef(slot.source, AL_GAIN, slot.volume);
}

void Core::apply_position(const ChannelSlot& slot) const {
    // Flat sources stay fixed on the listener, so only positional slots send a position and
    // velocity.
    if (!slot.source || !(slot.mode & MODE_3D)) return;
    make_current();
    alSource3f(slot.source, AL_POSITION, slot.position.x, slot.position.y, slot.position.z);
    alSource3f(slot.source, AL_VELOCITY, slot.velocity.x, slot.velocity.y, slot.velocity.z);
}

void Core::set_paused(ChannelSlot& slot, bool paused) {
    // Returning when nothing changes keeps a repeated pause from adding the same time twice.
    if (slot.paused == paused) return;
    const double t = now();
    if (paused) {
        // For example, a slot resumed at 5.0 and paused at 7.5 adds 2.5 s.
        slot.played_seconds += t - slot.resumed_at;
    } else {
        slot.resumed_at = t;
    }
    slot.paused = paused;
    if (slot.source) {
        make_current();
        if (paused) {
            alSourcePause(slot.source);
        } else {
            alSourcePlay(slot.source);
        }
    }
}

}  // namespace kel::audio::detail
