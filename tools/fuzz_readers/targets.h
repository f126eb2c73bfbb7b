#pragma once
// The readers under test. Each target brings its seeds and runs one input through
// the reader, then through what the engine or tool does next with the result.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

struct Context {
    std::filesystem::path source_dir;    // repository root
    std::filesystem::path real_data_dir;  // shared real maps and archives; empty when absent
    std::filesystem::path scratch_dir;   // working directory of the run (mutants, archives)
};

struct Seed {
    std::string name;
    Bytes bytes;
};

struct Target {
    const char* name;
    std::vector<Seed> (*seeds)(const Context& context);
    // True when the reader accepted the input, false when it refused it cleanly.
    bool (*run)(const Bytes& input, const Context& context);
};

const std::vector<Target>& engine_targets();
const std::vector<Target>& tool_targets();
const std::vector<Target>& game_targets();

// Shared helpers.
Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
// Files with the extension below the folder (recursively), in name order; none when absent.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder, const std::string& ext);
void add_file_seeds(std::vector<Seed>& seeds, const std::vector<std::filesystem::path>& paths);

}  // namespace fuzz
