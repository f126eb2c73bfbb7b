#pragma once
// Points XDG_DATA_HOME at a fresh scratch folder while the object lives, so that the
// game's saves in a test never reach the player's own, nor another test's.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_paths.h"

namespace vorn::test {

class ScratchDataHome {
public:
    ScratchDataHome() : m_folder(kel::test::make_temp_dir("data_home")) {
        if (const char* data_home = std::getenv("XDG_DATA_HOME")) m_saved = data_home;
        ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
    }
    ~ScratchDataHome() {
        if (m_saved) {
            ::setenv("XDG_DATA_HOME", m_saved->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    ScratchDataHome(const ScratchDataHome&) = delete;
    ScratchDataHome& operator=(const ScratchDataHome&) = delete;

private:
    std::filesystem::path m_folder;
    std::optional<std::string> m_saved;
};

}  // namespace vorn::test
