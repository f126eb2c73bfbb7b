#pragma once
// Where generated files go, and the record of what was written (for the contact sheet).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image.h"

namespace art {

class Output {
public:
    explicit Output(std::filesystem::path assets_root) : m_root(std::move(assets_root)) {}

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path path(const std::string& relative) const;  // creates the parent folder

    // Snaps the picture to the game palette and writes it as PNG.
    void png(const std::string& relative, Image image, bool keep_alpha = false);
    void text(const std::string& relative, const std::string& content);
    void bytes(const std::string& relative, const std::vector<std::uint8_t>& content);

    // Keeps a picture for the contact sheet only (pictures stored inside other files).
    void preview(const std::string& name, const Image& image) { m_pictures.emplace_back(name, image); }

    bool ok() const { return m_ok; }
    void fail(const std::string& what);
    const std::vector<std::pair<std::string, Image>>& pictures() const { return m_pictures; }

private:
    std::filesystem::path m_root;
    bool m_ok = true;
    std::vector<std::pair<std::string, Image>> m_pictures;
};

// All pictures written so far side by side, enlarged, over a checkerboard that shows transparency.
Image contact_sheet(const Output& out, int max_width);

}  // namespace art
