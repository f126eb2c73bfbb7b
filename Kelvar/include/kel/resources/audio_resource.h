#pragma once
#include "kel/audio/audio.h"
#include "kel/resources/resource.h"

namespace kel {

// A decoded sound of the audio system. Destroying the resource releases the sound.
class AudioResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Audio;

    explicit AudioResource(audio::Sound* created_sound) : sound(created_sound) {}
    ~AudioResource() override;
    AudioResource(const AudioResource&) = delete;
    AudioResource& operator=(const AudioResource&) = delete;

    audio::Mode get_mode() const;
    // 3D or 2D, looping or played once; applies to later plays.
    void set_mode(bool is_3d, bool loops);

    audio::Sound* sound = nullptr;
};

}  // namespace kel
