#pragma once
// Makes audio systems created while it lives silent, with a clock the test moves:
// channels then end exactly when the test says their sound's time is over.
#include "kel/audio/audio.h"

namespace kel::test {

class SilentAudio {
public:
    SilentAudio() {
        audio::Options options;
        options.silent = true;
        options.clock = [this] { return m_now; };
        audio::set_options(std::move(options));
    }
    ~SilentAudio() { audio::set_options({}); }
    SilentAudio(const SilentAudio&) = delete;
    SilentAudio& operator=(const SilentAudio&) = delete;

    void advance(double seconds) { m_now += seconds; }
    double now() const { return m_now; }

private:
    double m_now = 1000.0;
};

}  // namespace kel::test
