/*
 * Maps a light style and a time to a brightness letter index by stepping through the style's
 * letter string at ten letters a second. It also packs the current index of every animated style
 * into three floats for the shaders.
 */
#include "kel/graphics/light_styles.h"

#include <cmath>
#include <cstring>

namespace kel {
namespace {

constexpr const char* kStyleLetters[kAnimatedLightStyles] = {
    "m",                                           // 0 normal
    "mmnmmommommnonmmonqnmmo",                     // 1 flicker
    "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba",  // 2 slow strong pulse
    "mmmmmaaaaammmmmaaaaaabcdefgabcdefg",          // 3 candle
    "mamamamamama",                                // 4 fast strobe
    "jklmnopqrstuvwxyzyxwvutsrqponmlkj",           // 5 gentle pulse
    "nmonqnmomnmomomno",                           // 6 flicker
    "mmmaaaabcdefgmmmmaaaammmaamm",                // 7 candle
    "mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa",  // 8 candle
    "aaaaaaaazzzzzzzz",                            // 9 slow strobe
    "mmamammmmammamamaaamammma",                   // 10 fluorescent flicker
    "abcdefghijklmnopqrrqponmlkjihgfedcba",        // 11 slow pulse, no black
};
constexpr double kLettersPerSecond = 10.0;

}  // namespace

int light_style_letter(int style, double seconds) {
    // Style numbers out of range and negative or non-finite times give the normal letter.
    if (style < 0 || style >= kAnimatedLightStyles || !std::isfinite(seconds) || seconds < 0.0)
        return kNormalStyleLetter;
    const char* letters = kStyleLetters[style];
    const auto length = static_cast<long long>(std::strlen(letters));
    // The fmod keeps the value small before the cast to long long. Its period is a multiple of the
    // string length, so the letter chosen does not change.
    const auto frame = static_cast<long long>(std::fmod(seconds * kLettersPerSecond, double(length) * 1e6));
    // 'a' maps to 0 and 'z' to 25. For example, style 4 at 0.15 s gives frame 1, its second
    // letter, so the result is 0.
    return letters[frame % length] - 'a';
}

glm::vec3 packed_light_styles(double seconds) {
    unsigned packed[3] = {0, 0, 0};
    // Each style takes five bits and each float holds four styles, so style 5 goes in packed[1] at
    // bit 5. Values up to 25 fit in five bits, and each float stays below 2^20, which a float
    // holds exactly.
    for (int style = 0; style < kAnimatedLightStyles; ++style)
        packed[style / 4] |= unsigned(light_style_letter(style, seconds)) << (5 * (style % 4));
    return {float(packed[0]), float(packed[1]), float(packed[2])};
}

}  // namespace kel
