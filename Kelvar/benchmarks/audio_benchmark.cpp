// Sound decoding and the audio manager's per-frame cost, on the silent device.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "kel/audio/audio.h"
#include "kel/sound/audio_manager.h"
#include "kel/resources/resource_manager.h"

namespace {

// MPEG-1 Layer III frames at 48 kHz whose zero side information decodes to silence.
std::filesystem::path write_mp3(const std::string& name, int frames) {
    // Each frame is the same 384-byte buffer, holding the four header bytes set below followed by
    // zeros; the file is that buffer written frames times back to back, replacing any earlier file
    // of the same name.
    const auto path = std::filesystem::temp_directory_path() / name;
    std::vector<char> frame(384, 0);
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x94);
    frame[3] = char(0xC0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < frames; ++i) out.write(frame.data(), std::streamsize(frame.size()));
    return path;
}

// This is the time the audio library sees through the clock installed below; only BM_AudioFrame
// advances it, by 1/60 per iteration, and nothing resets it.
double g_now = 0.0;

void silent_with_manual_clock() {
    kel::audio::Options options;
    options.silent = true;
    options.clock = [] { return g_now; };
    kel::audio::set_options(options);
}

// A 10-second mono file (417 frames of 1152 samples).
void BM_DecodeTenSecondMp3(benchmark::State& state) {
    silent_with_manual_clock();
    const auto path = write_mp3("kelvar_bench_10s.mp3", 417);
    kel::audio::System* system = nullptr;
    kel::audio::system_create(&system);
    system->init(32, kel::audio::INIT_NORMAL, nullptr);
    for (auto _ : state) {
        kel::audio::Sound* sound = nullptr;
        // Each iteration decodes the whole file anew and releases it, so memory stays flat; on
        // failure the loop must break once SkipWithError is called.
        if (system->create_sound(path.c_str(), kel::audio::MODE_DEFAULT, &sound) != kel::audio::Result::Ok) {
            state.SkipWithError("decode failed");
            break;
        }
        sound->release();
    }
    system->release();
    std::filesystem::remove(path);
    // Default-constructed options are installed so that later benchmarks don't inherit the silent
    // device or the manual clock.
    kel::audio::set_options({});
}
BENCHMARK(BM_DecodeTenSecondMp3)->Unit(benchmark::kMillisecond);

// One 60 Hz frame: start N short sounds (0.24 s each), then the manager's update.
void BM_AudioFrame(benchmark::State& state) {
    silent_with_manual_clock();
    const auto path = write_mp3("kelvar_bench_short.mp3", 10);
    {
        kel::ResourceManager resources;
        kel::AudioManager manager(&resources);
        resources.set_audio_manager(&manager);
        const kel::ResourceHandle sound = resources.load(path.string(), kel::ResourceType::Audio);
        const int starts = int(state.range(0));
        for (auto _ : state) {
            for (int i = 0; i < starts; ++i) manager.play_sound(sound, 1.0f, {});
            g_now += 1.0 / 60.0;
            manager.update();
        }
        // This counter is the number of channels the manager still holds after the final update,
        // with sounds having been started every frame.
        state.counters["channels"] = double(manager.channels().size());
        resources.unload_resource(sound);
    }
    std::filesystem::remove(path);
    kel::audio::set_options({});
}
BENCHMARK(BM_AudioFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
