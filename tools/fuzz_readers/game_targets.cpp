// Game readers: quick save files and the campaign's progress file. An accepted file must
// write out to a text that reads back accepted and the same, so that a save never turns into
// one the game refuses.
#include <cstdlib>
#include <string>

#include "saves/progress_record.h"
#include "saves/quick_save_file.h"
#include "targets.h"

namespace fuzz {
namespace {

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A save with one of everything, and a few small damages of it.
std::vector<Seed> save_seeds(const Context&) {
    vorn::QuickSave save;
    save.map = "start.bsp";
    save.map_digest = "0123456789abcdef";
    save.level.player.position = {10.5f, -3.25f, 40.0f};
    save.level.player.health = 35;
    save.level.player.kit.gun_count = 1;
    save.level.player.kit.current_gun = 0;
    save.level.player.kit.guns[0] = {1, 7};
    save.level.entry_kit = vorn::CarriedKit{};
    save.level.turrets.push_back({{1.0f, 2.0f, 3.0f}, glm::identity<glm::quat>(), 40, vorn::TurretState::Tracking,
                                  0.1f, 0.2f, {0.0f, 1.0f, 0.0f}});
    save.level.chasers.push_back({{4.0f, 5.0f, 6.0f}, 20, vorn::ChaserState::Attacking, 0.5f, 0.1f, 5, true, false, 4});
    save.level.items.push_back({6, 10, {7.0f, 8.0f, 9.0f}, {{7.0f, 8.0f, 0.0f}, 1.5f}});
    save.level.guns.push_back({0, {1.0f, 1.0f, 1.0f}, glm::identity<glm::quat>(), {{1.0f, 1.0f, 0.0f}, 0.25f}});
    save.level.doors.push_back({{0.0f, 0.0f, 40.0f}, {0.0f, 0.0f, 100.0f}, false, true, false});
    save.level.fog = vorn::SavedFog{{0.5f, 0.5f, 0.5f}, 800.0f};
    save.level.sounds.push_back({"music_player", "assets/sounds/test.mp3", kel::AudioMode::FlatLooping, 0.08f, {}});
    const std::string text = vorn::quick_save_text(save);

    std::vector<Seed> seeds = {{"full.sav", bytes_of(text)}};
    seeds.push_back({"truncated.sav", bytes_of(text.substr(0, text.size() / 2))});
    std::string other_version = text;
    other_version.replace(other_version.find(" 1\n"), 3, " 2\n");
    seeds.push_back({"other_version.sav", bytes_of(other_version)});
    return seeds;
}

bool run_save(const Bytes& input, const Context&) {
    const std::string text(input.begin(), input.end());
    vorn::QuickSaveProblem problem;
    const std::optional<vorn::QuickSave> save = vorn::read_quick_save(text, problem);
    if (!save) return false;
    const std::string written = vorn::quick_save_text(*save);
    vorn::QuickSaveProblem again;
    const std::optional<vorn::QuickSave> reread = vorn::read_quick_save(written, again);
    // Written from an accepted save, the text must read back to the very same text.
    if (!reread || vorn::quick_save_text(*reread) != written) std::abort();
    return true;
}

// Progress with a kit carried, one entered empty-handed, and a cut one.
std::vector<Seed> progress_seeds(const Context&) {
    vorn::CampaignProgress carried{"depot.bsp", vorn::CarriedKit{}};
    carried.kit->armor = 35;
    carried.kit->gun_count = 2;
    carried.kit->guns[0] = {0, 12};
    carried.kit->guns[1] = {1, 3};
    carried.kit->current_gun = 1;
    const std::string text = vorn::progress_text(carried);
    return {{"carried.sav", bytes_of(text)},
            {"empty_handed.sav", bytes_of(vorn::progress_text({"yard.bsp", std::nullopt}))},
            {"cut.sav", bytes_of(text.substr(0, text.size() / 2))}};
}

bool run_progress(const Bytes& input, const Context&) {
    const std::string text(input.begin(), input.end());
    std::string error;
    const std::optional<vorn::CampaignProgress> progress = vorn::read_progress_text(text, error);
    if (!progress) return false;
    const std::string written = vorn::progress_text(*progress);
    const std::optional<vorn::CampaignProgress> reread = vorn::read_progress_text(written, error);
    if (!reread || vorn::progress_text(*reread) != written) std::abort();
    return true;
}

}  // namespace

const std::vector<Target>& game_targets() {
    static const std::vector<Target> targets = {
        {"save", save_seeds, run_save},
        {"progress", progress_seeds, run_progress},
    };
    return targets;
}

}  // namespace fuzz
