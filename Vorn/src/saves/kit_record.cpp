/*
 * Converts a CarriedKit to text lines and back. kit_lines writes armor, one gun line for each of
 * the first gun_count guns (never more than kMaxGuns), then current_gun. read_kit_lines skips keys
 * it does not know, checks each value's range and adds guns in the order it meets them. After the
 * last line it requires a current_gun that names one of those guns.
 */
#include "saves/kit_record.h"

#include <charconv>
#include <sstream>

namespace vorn {
namespace {

constexpr std::int32_t kGunTypes = 2;  // shotgun, sniper
constexpr std::int32_t kMaxValue = 1000000;

// Reads the whole of `word` as a number in [low, high].
bool read_number(std::string_view word, std::int32_t low, std::int32_t high, std::int32_t& value) {
    // from_chars must consume the whole word, so "12x" or an empty word fails. A parsed value
    // outside [low, high] fails too, so "armor -3" is refused.
    const char* end = word.data() + word.size();
    const auto [last, error] = std::from_chars(word.data(), end, value);
    return error == std::errc{} && last == end && value >= low && value <= high;
}

}  // namespace

std::string kit_lines(const CarriedKit& kit) {
    std::ostringstream text;
    text << "armor " << kit.armor << "\n";
    for (std::int32_t i = 0; i < kit.gun_count && i < kMaxGuns; ++i) {
        text << "gun " << kit.guns[static_cast<std::size_t>(i)].gun_type << " "
             << kit.guns[static_cast<std::size_t>(i)].ammo << "\n";
    }
    text << "current_gun " << kit.current_gun << "\n";
    return text.str();
}

std::optional<CarriedKit> read_kit_lines(std::string_view text, std::string& error) {
    CarriedKit kit;
    bool has_current_gun = false;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, first, second, extra;
        // Reading one word past the last expected value catches a line with too many values. For
        // example, "armor 5 6" leaves second non-empty and is refused.
        words >> key >> first >> second >> extra;
        if (key == "armor") {
            // A repeated armor line is accepted and the later value wins; current_gun behaves the
            // same way.
            if (!second.empty() || !read_number(first, 0, kMaxValue, kit.armor)) {
                error = "damaged kit line '" + line + "'";
                return std::nullopt;
            }
        } else if (key == "gun") {
            CarriedKit::Gun gun;
            if (!extra.empty() || !read_number(first, 0, kGunTypes - 1, gun.gun_type) ||
                !read_number(second, 0, kMaxValue, gun.ammo)) {
                error = "damaged kit line '" + line + "'";
                return std::nullopt;
            }
            // Checked before storing, so the fixed array of kMaxGuns entries is never written
            // past.
            if (kit.gun_count == kMaxGuns) {
                error = "more guns than a player holds";
                return std::nullopt;
            }
            kit.guns[static_cast<std::size_t>(kit.gun_count++)] = gun;
        } else if (key == "current_gun") {
            // The range allows -1, which also passes the later check because it is below any
            // gun_count.
            if (!second.empty() || !read_number(first, -1, kMaxGuns - 1, kit.current_gun)) {
                error = "damaged kit line '" + line + "'";
                return std::nullopt;
            }
            has_current_gun = true;
        }
    }
    if (!has_current_gun) {
        error = "the kit names no gun in hand";
        return std::nullopt;
    }
    // For example, with two guns a current_gun of 0 or 1 is kept and 2 is refused here.
    if (kit.current_gun >= kit.gun_count) {
        error = "the gun in hand is not one of the kit's guns";
        return std::nullopt;
    }
    return kit;
}

}  // namespace vorn
