#pragma once
// The readers under test. Each target brings its seeds and runs one input through
// the reader, then through what the engine or tool does next with the result.
#include <filesystem>
#include <string>
#include <vector>

#include "mutate.h"

namespace fuzz {

struct Context {
    std::filesystem::path source_dir;    // repository root
    std::filesystem::path real_data_dir;  // shared real maps and archives; empty when absent
    std::filesystem::path scratch_dir;   // working directory of the run (mutants, archives)
};

struct Seed {
    std::string name;
    Bytes bytes;
    std::vector<Field> fields;  // positions worth damaging on purpose (binary formats)
};

struct Target {
    const char* name;
    bool text;  // text mutations instead of binary ones
    std::vector<Seed> (*seeds)(const Context& context);
    // True when the reader accepted the input, false when it refused it cleanly.
    bool (*run)(const Bytes& input, const Context& context);
    // Format-aware mutation instead of the text or binary one; may be null.
    Bytes (*mutate)(const Bytes& seed, Rng& rng) = nullptr;
};

const std::vector<Target>& engine_targets();
const std::vector<Target>& tool_targets();

// Shared helpers.
Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
// Files with the extension below the folder (recursively), in name order; none when absent.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder, const std::string& ext);
void add_file_seeds(std::vector<Seed>& seeds, const std::vector<std::filesystem::path>& paths);

// Fields of the version-29 header and of the records of every lump.
std::vector<Field> bsp_fields(const Bytes& file);
// Fields of a WAD2 header, its directory and its texture headers.
std::vector<Field> wad_fields(const Bytes& file);

}  // namespace fuzz
