/*
 * Wraps a sound created by the audio system in an arena-allocated resource. load_audio_resource
 * gets the system from the manager's audio manager, creates the sound in default mode and gives it
 * to a new AudioResource, which releases it when destroyed. The mode accessors do nothing while
 * the sound is null, and get_mode then reports MODE_DEFAULT.
 */
#include "kel/resources/audio_resource.h"

#include "kel/core/log.h"
#include "kel/core/require.h"
#include "kel/platform/arena.h"
#include "kel/sound/audio_manager.h"
#include "kel/resources/resource_manager.h"

namespace kel {

AudioResource::~AudioResource() {
    if (sound) sound->release();
}

audio::Mode AudioResource::get_mode() const {
    audio::Mode mode = audio::MODE_DEFAULT;
    if (sound) sound->get_mode(&mode);
    return mode;
}

void AudioResource::set_mode(bool is_3d, bool loops) {
    if (!sound) return;
    sound->set_mode((is_3d ? audio::MODE_3D : audio::MODE_2D) |
                    (loops ? audio::MODE_LOOP_NORMAL : audio::MODE_LOOP_OFF));
}

Resource* load_audio_resource(ResourceManager& manager, const std::string& path) {
    AudioManager* audio_manager = manager.audio_manager();
    KEL_REQUIRE(audio_manager != nullptr && "Audio system has not been set.");
    audio::System* system = audio_manager->system();
    if (!system) {
        log_format(LOG_ERROR, "Sound loading failed for %s: no audio system", path.c_str());
        return nullptr;
    }
    audio::Sound* sound = nullptr;
    const audio::Result result = system->create_sound(path.c_str(), audio::MODE_DEFAULT, &sound);
    if (result != audio::Result::Ok) {
        log_format(LOG_ERROR, "Sound loading failed for %s: %s", path.c_str(), audio::result_text(result));
        return nullptr;
    }
    AudioResource* resource = arena_new<AudioResource>(sound);
    // If the arena cannot hold the resource, nothing would own the sound, so it is released here
    // and null is returned as on the other failures.
    if (!resource) sound->release();
    return resource;
}

}  // namespace kel
