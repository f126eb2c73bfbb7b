/*
 * Handles a Sound's mode, length and format queries and its teardown. Release stops every active
 * core slot that plays this sound and deletes its OpenAL buffers with the core's context current.
 * It then drops the sound from the core's list and destroys the object.
 */
#include "audio/audio_core.h"

namespace kel::audio {

Result Sound::get_mode(Mode* mode) const {
    if (!mode) return Result::InvalidParam;
    *mode = m_mode;
    return Result::Ok;
}

Result Sound::set_mode(Mode mode) {
    // Dimension and loop bits are separate groups. Setting both bits of one group is rejected, and
    // a group the call leaves zero keeps its old bits. For example, MODE_3D|MODE_LOOP_NORMAL
    // followed by set_mode(MODE_2D) gives MODE_2D|MODE_LOOP_NORMAL.
    const Mode dimension = mode & (MODE_2D | MODE_3D);
    const Mode loop = mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL);
    if (dimension == (MODE_2D | MODE_3D) || loop == (MODE_LOOP_OFF | MODE_LOOP_NORMAL)) return Result::InvalidParam;
    Mode updated = (m_mode & ~(dimension ? (MODE_2D | MODE_3D) : 0) & ~(loop ? (MODE_LOOP_OFF | MODE_LOOP_NORMAL) : 0));
    m_mode = updated | mode;
    return Result::Ok;
}

// Frames times 1000 over the rate, truncated: 44100 frames at 22050 Hz give 2000 ms. A zero rate
// gives 0.
Result Sound::get_length_ms(std::uint32_t* milliseconds) const {
    if (!milliseconds) return Result::InvalidParam;
    *milliseconds = m_sample_rate ? std::uint32_t(m_frames * 1000 / std::uint64_t(m_sample_rate)) : 0;
    return Result::Ok;
}

Result Sound::get_format(int* sample_rate, int* channels) const {
    if (sample_rate) *sample_rate = m_sample_rate;
    if (channels) *channels = m_channels;
    return Result::Ok;
}

void Sound::delete_buffers() {
    if (!m_buffer && !m_mono_buffer) return;
    // The buffer names belong to the core's context, so that context is made current before they
    // are deleted.
    m_core->make_current();
    if (m_buffer) alDeleteBuffers(1, &m_buffer);
    if (m_mono_buffer) alDeleteBuffers(1, &m_mono_buffer);
    m_buffer = 0;
    m_mono_buffer = 0;
}

Result Sound::release() {
    // Slots still playing this sound are stopped first, so none is left holding a sound about to
    // be deleted.
    for (detail::ChannelSlot& slot : m_core->slots) {
        if (slot.active && slot.sound == this) m_core->stop_slot(slot);
    }
    delete_buffers();
    std::erase(m_core->sounds, this);
    // After this the caller's pointer dangles and must not be used again.
    delete this;
    return Result::Ok;
}

}  // namespace kel::audio
