/*
 * Writes and reads the campaign progress text. The text is a header line with the format number, a
 * "map" line, a "kit carried" or "kit none" line followed by the kit's lines when carried, and an
 * "end" line. After the header, the reader accepts these lines in any order. It takes each key
 * once, allows kit lines only after "kit carried" and refuses anything after "end". The kit lines
 * it collects are handed whole to read_kit_lines.
 */
#include "saves/progress_record.h"

#include <sstream>

#include "saves/kit_record.h"

namespace vorn {
namespace {

// Always followed by the format number, written in decimal.
constexpr std::string_view kHeader = "vorn campaign ";

bool is_kit_key(const std::string& key) { return key == "armor" || key == "gun" || key == "current_gun"; }

// A line without its end, also when an editor ended it with CR LF.
bool next_line(std::istream& lines, std::string& line) {
    if (!std::getline(lines, line)) return false;
    // A lone trailing CR is removed so a file saved with CR LF endings reads the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

std::string progress_text(const CampaignProgress& progress) {
    std::string text = std::string(kHeader) + std::to_string(kProgressFormat) + "\n";
    text += "map " + progress.map + "\n";
    if (progress.kit) {
        text += "kit carried\n" + kit_lines(*progress.kit);
    } else {
        text += "kit none\n";
    }
    return text + "end\n";
}

std::optional<CampaignProgress> read_progress_text(std::string_view text, std::string& error) {
    std::istringstream lines{std::string(text)};
    std::string line;
    // rfind at position 0 only tests whether the line starts with the header.
    if (!next_line(lines, line) || line.rfind(kHeader, 0) != 0) {
        error = "it is not a campaign progress file";
        return std::nullopt;
    }
    const std::string format = line.substr(kHeader.size());
    // The rest of the line must equal the number's decimal text exactly, so a trailing space or a
    // leading zero is refused.
    if (format != std::to_string(kProgressFormat)) {
        error = "it was written in format " + format + " by another version of the game (this one reads format " +
                std::to_string(kProgressFormat) + ")";
        return std::nullopt;
    }

    CampaignProgress progress;
    bool has_map = false;
    std::optional<bool> carries_kit;
    std::string kit_text;
    bool ended = false;
    while (next_line(lines, line)) {
        if (ended) {
            error = "it goes on after its end";
            return std::nullopt;
        }
        // The line splits at its first space only, so a map path may itself contain spaces.
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        // Each branch takes its key once. A second map or kit line falls through to the
        // damaged-line refusal, as does a blank line.
        if (key == "map" && !has_map && !value.empty()) {
            progress.map = value;
            has_map = true;
        } else if (key == "kit" && !carries_kit && (value == "carried" || value == "none")) {
            carries_kit = value == "carried";
        } else if (is_kit_key(key) && carries_kit.value_or(false)) {
            kit_text += line + "\n";
        } else if (line == "end") {
            ended = true;
        } else {
            error = "damaged line '" + line + "'";
            return std::nullopt;
        }
    }
    // A file missing "end", a map or a kit line is treated as truncated.
    if (!ended || !has_map || !carries_kit) {
        error = "it is cut short";
        return std::nullopt;
    }
    if (*carries_kit) {
        // The kit's own checks decide here and set error when they refuse it.
        progress.kit = read_kit_lines(kit_text, error);
        if (!progress.kit) return std::nullopt;
    }
    return progress;
}

}  // namespace vorn
