// The classic animated light styles and their packing into the frame block.
#include <gtest/gtest.h>

#include "kel/graphics/light_styles.h"

namespace kel {
namespace {

TEST(LightStyles, LettersFollowTheClassicStringsTenPerSecond) {
    struct Case {
        int style;
        double seconds;
        char letter;
    } cases[] = {
        {0, 0.0, 'm'},   {0, 123.45, 'm'},                    // normal light never changes
        {4, 0.0, 'm'},   {4, 0.1, 'a'},   {4, 0.25, 'm'},      // fast strobe "mamama..."
        {4, 1.2, 'm'},   {4, 1.35, 'a'},                       // wraps after its 12 letters
        {9, 0.75, 'a'},  {9, 0.85, 'z'},  {9, 1.65, 'a'},      // slow strobe "aaaaaaaazzzzzzzz"
        {2, 2.5, 'z'},                                         // top of the strong pulse
        {11, 1.75, 'r'},
        {32, 0.1, 'm'},  {12, 5.0, 'm'},  {-1, 0.0, 'm'},      // not animated: normal
    };
    for (const Case& c : cases)
        EXPECT_EQ(light_style_letter(c.style, c.seconds), c.letter - 'a') << c.style << " at " << c.seconds;
}

TEST(LightStyles, PackedLettersDecodeAsTheShaderReadsThem) {
    for (double seconds : {0.0, 0.1, 0.37, 2.5, 1000.05}) {
        const glm::vec3 packed = packed_light_styles(seconds);
        for (int style = 0; style < kAnimatedLightStyles; ++style) {
            const float component = packed[style / 4];
            ASSERT_EQ(component, float(unsigned(component))) << "a whole number";
            const unsigned letter = (unsigned(component) >> (5 * (style % 4))) & 31u;
            EXPECT_EQ(int(letter), light_style_letter(style, seconds)) << style << " at " << seconds;
        }
    }
}

}  // namespace
}  // namespace kel
