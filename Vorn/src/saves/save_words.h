#pragma once
// Reading one line of a save file word by word, each value checked: whole numbers
// in a range, finite decimals within the world's reach, 0/1 flags. The first bad
// word makes the whole line bad.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vorn {

class SaveWords {
public:
    explicit SaveWords(std::string_view line);

    bool number(std::int32_t& value, std::int32_t low, std::int32_t high);
    bool decimal(float& value);
    bool flag(bool& value);
    bool vec3(glm::vec3& value);
    // w x y z; a zero or far from unit rotation is refused.
    bool quat(glm::quat& value);
    // The word as it is (no spaces in it).
    bool word(std::string& value);
    // The rest of the line from the next word on, spaces kept.
    bool rest(std::string& value);
    // Whether every word was read.
    bool done() const { return m_next == m_words.size(); }

private:
    std::string_view m_line;
    std::vector<std::string_view> m_words;
    std::size_t m_next = 0;
};

// Decimals written so that reading them gives the same float back.
std::string decimal_text(float value);
std::string vec3_text(const glm::vec3& value);
std::string quat_text(const glm::quat& value);

}  // namespace vorn
