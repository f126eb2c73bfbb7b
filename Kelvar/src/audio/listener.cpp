// The listener that positional sounds are heard from, and how loud and from
// which side a channel reaches it.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "audio/audio_core.h"

namespace kel::audio {

namespace detail {

void Core::apply_listener() const {
    // In silent mode nothing is sent. open_device applies the stored listener when the device
    // opens.
    if (!context) return;
    make_current();
    alListener3f(AL_POSITION, listener_position.x, listener_position.y, listener_position.z);
    const ALfloat orientation[6] = {listener_forward.x, listener_forward.y, listener_forward.z,
                                    listener_up.x,      listener_up.y,      listener_up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

// OpenAL's inverse distance clamped model (no maximum distance).
float Core::distance_gain(const ChannelSlot& slot) const {
    // Distances inside the reference distance are clamped up to it, so their gain is 1. For
    // example, reference 1, rolloff 1 and distance 4 give 1 / (1 + 3) = 0.25.
    const float distance = std::max(glm::length(slot.position - listener_position), reference_distance);
    return reference_distance / (reference_distance + rolloff * (distance - reference_distance));
}

}  // namespace detail

Result System::set_3d_listener_attributes(const glm::vec3* position, const glm::vec3* forward, const glm::vec3* up) {
    if (!m_core->initialized) return Result::Uninitialized;
    // A null pointer leaves that part of the listener unchanged.
    if (position) m_core->listener_position = *position;
    if (forward) m_core->listener_forward = *forward;
    if (up) m_core->listener_up = *up;
    m_core->apply_listener();
    return Result::Ok;
}

Result System::set_3d_distances(float reference_distance, float rolloff) {
    // The negated comparisons also reject NaN. A rolloff of 0 means no fading with distance.
    if (!(reference_distance > 0.0f) || !(rolloff >= 0.0f) || std::isinf(reference_distance) || std::isinf(rolloff)) {
        return Result::InvalidParam;
    }
    m_core->reference_distance = reference_distance;
    m_core->rolloff = rolloff;
    // Silent systems only store the values. open_device uses the stored values for the sources it
    // creates.
    if (!m_core->context) return Result::Ok;
    m_core->make_current();
    for (const detail::ChannelSlot& slot : m_core->slots) {
        alSourcef(slot.source, AL_REFERENCE_DISTANCE, reference_distance);
        alSourcef(slot.source, AL_ROLLOFF_FACTOR, rolloff);
    }
    return Result::Ok;
}

}  // namespace kel::audio
