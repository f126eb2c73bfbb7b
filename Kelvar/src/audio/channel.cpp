/*
 * Implements the calls on channel handles. Each call turns the handle's core, slot index and
 * generation into a slot through active_slot, which also refreshes the slot, so a sound that has
 * finished or been taken over gives InvalidHandle. The call then reads or writes the slot's state
 * and passes changes to OpenAL through the core. A handle with no core, such as a
 * default-constructed one, is always invalid. is_playing differs from the rest: a stale handle is
 * an error, but an ended sound gives Ok with false.
 */
#include <cmath>

#include <glm/geometric.hpp>

#include "audio/audio_core.h"

namespace kel::audio {

namespace {

// The slot of a handle that is still playing its own sound, or null.
detail::ChannelSlot* active_slot(const std::shared_ptr<detail::Core>& core, int index, std::uint32_t generation) {
    // A handle that was never filled in has no core.
    if (!core) return nullptr;
    detail::ChannelSlot* slot = core->live_slot(index, generation);
    if (!slot) return nullptr;
    core->refresh(*slot);
    return slot->active ? slot : nullptr;
}

}  // namespace

Result Channel::set_paused(bool paused) {
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    m_core->set_paused(*slot, paused);
    return Result::Ok;
}

Result Channel::get_paused(bool* paused) const {
    if (!paused) return Result::InvalidParam;
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    *paused = slot->paused;
    return Result::Ok;
}

Result Channel::set_volume(float volume) {
    // NaN is rejected, negative values are clamped to 0, and there is no upper limit.
    if (std::isnan(volume)) return Result::InvalidParam;
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    slot->volume = volume < 0.0f ? 0.0f : volume;
    m_core->apply_volume(*slot);
    return Result::Ok;
}

Result Channel::get_volume(float* volume) const {
    if (!volume) return Result::InvalidParam;
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    *volume = slot->volume;
    return Result::Ok;
}

Result Channel::set_3d_attributes(const glm::vec3* position, const glm::vec3* velocity) {
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    // A null pointer leaves that value as it is. Values are stored for flat slots too, but only
    // positional slots send them to the device.
    if (position) slot->position = *position;
    if (velocity) slot->velocity = *velocity;
    m_core->apply_position(*slot);
    return Result::Ok;
}

Result Channel::get_3d_attributes(glm::vec3* position, glm::vec3* velocity) const {
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    if (position) *position = slot->position;
    if (velocity) *velocity = slot->velocity;
    return Result::Ok;
}

// The gain and pan are computed from stored state, not read back from the device.
Result Channel::get_audibility(float* gain, float* pan) const {
    if (!gain || !pan) return Result::InvalidParam;
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    *gain = slot->volume;
    *pan = 0.0f;
    if (!(slot->mode & MODE_3D)) return Result::Ok;
    *gain *= m_core->distance_gain(*slot);
    const glm::vec3 offset = slot->position - m_core->listener_position;
    // The right vector is forward × up. For example, forward (0,0,-1) and up (0,1,0) give right
    // (1,0,0).
    const glm::vec3 right = glm::cross(m_core->listener_forward, m_core->listener_up);
    const float distance = glm::length(offset);
    const float right_length = glm::length(right);
    // The pan is the cosine between the offset and the right vector. A source at (3,0,0) gives 1,
    // and one straight ahead gives 0. A zero offset or a degenerate orientation leaves the pan at
    // 0.
    if (distance > 0.0f && right_length > 0.0f) *pan = glm::dot(offset, right) / (distance * right_length);
    return Result::Ok;
}

Result Channel::get_mode(Mode* mode) const {
    if (!mode) return Result::InvalidParam;
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    *mode = slot->mode;
    return Result::Ok;
}

Result Channel::is_playing(bool* playing) const {
    if (!playing) return Result::InvalidParam;
    *playing = false;
    if (!m_core) return Result::InvalidHandle;
    detail::ChannelSlot* slot = m_core->live_slot(m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    // Unlike active_slot, an ended slot is not an error here; it gives Ok with false.
    m_core->refresh(*slot);
    *playing = slot->active;
    return Result::Ok;
}

Result Channel::stop() {
    // A sound that has already ended gives InvalidHandle rather than Ok.
    detail::ChannelSlot* slot = active_slot(m_core, m_slot, m_generation);
    if (!slot) return Result::InvalidHandle;
    m_core->stop_slot(*slot);
    return Result::Ok;
}

}  // namespace kel::audio
