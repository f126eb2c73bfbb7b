// Engine readers: compiled maps (and what the world does with one), texture archives,
// entity text, OBJ meshes, images, glTF models, sounds and the start-up configuration.
#include <algorithm>
#include <cstring>
#include <memory>

#include <stb_image.h>

#include "consume.h"
#include "kel/audio/audio.h"
#include "fixtures.h"
#include "kel/platform/arena.h"
#include "kel/platform/ini_file.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/wad_resource.h"
#include "kel/world/world.h"
#include "kel/resources/wad_paths.h"
#include "targets.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// ---- compiled maps -------------------------------------------------------------

std::vector<Seed> bsp_seeds(const Context& c) {
    // Seeds are the committed start map, each .bsp found under the real data folder, and one built
    // fixture in each file layout, so both layouts are reached even without real data.
    std::vector<Seed> seeds;
    add_file_seeds(seeds, {c.source_dir / "Vorn/assets/maps/start.bsp"});
    add_file_seeds(seeds, files_with_extension(c.real_data_dir, ".bsp"));
    seeds.push_back({"fixture.bsp", small_bsp_fixture()});
    seeds.push_back({"fixture_bsp2.bsp", small_bsp_fixture(kel::bsp::Layout::Bsp2)});
    return seeds;
}

// Points at the World of the current run_bsp case and is null otherwise; register_probe_spawners
// receives only an Engine reference, so it reaches the world through this pointer.
kel::World* g_world = nullptr;

// What a game spawner does with a record: read its numbers and vectors, load its model.
void probe_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    // Each value is read as an int, a bool and a vector whatever its key, so every conversion a
    // spawner might apply meets every value; the results are thrown away.
    for (const auto& [key, value] : entity.properties) {
        (void)entity.get_property_or(key, 0);
        (void)entity.get_property_or(key, false);
        (void)kel::try_parse_vec3(value);
    }
    // A record naming a model makes the world load it as a mesh, which for brush entities means
    // texts such as "*1" from the entity lump.
    if (entity.has_property("model")) world.load_asset(entity.get_property("model"), kel::ResourceType::Mesh, false);
}

void register_probe_spawners(kel::Engine&) {
    // Every record registers the same probe under its classname, so each record of the map gets a
    // spawner when start_map runs.
    for (const kel::bsp_entity_t& record : g_world->m_map.m_entity_records)
        g_world->m_map.register_spawner(record.classname, probe_spawner);
}

// The input is written to maps/fuzz.bsp in the scratch folder, where the archives the seeds name
// also sit. The handle is built from the same path and type rather than returned by a load, so the
// map the World loaded can be found in the manager afterwards. Returns whether the first load
// succeeded.
bool run_bsp(const Bytes& input, const Context& c) {
    const std::string path = (c.scratch_dir / "maps/fuzz.bsp").string();
    write_file(path, input);
    kel::ResourceManager manager;
    const kel::ResourceHandle handle = kel::make_resource_handle(path, kel::ResourceType::Bsp);
    bool loaded = false;
    {
        // Scoped so the World is destroyed before the manager unloads the map at the end.
        kel::World world(&manager, nullptr);
        g_world = &world;
        loaded = world.load_map(path);
        if (loaded) {
            consume_resource_tree(manager, handle);
            // register_probe_spawners ignores its Engine argument, so an aligned static byte
            // buffer is passed where an engine would go.
            alignas(16) static unsigned char fake_engine[64];
            world.set_begin_play(register_probe_spawners, reinterpret_cast<kel::Engine*>(fake_engine));
            world.start_map();  // collision from the faces, entity text, spawners
            // One tick of 0.016 s. After it, inputs whose size is a multiple of 8 load the map
            // again, and start it only when that second load succeeds.
            world.tick(0.016f);
            // Now and then the level restart: a trial load, the reload, a new start.
            if (input.size() % 8 == 0 && world.load_map(path)) world.start_map();
        }
        // Cleared while the World still exists, so the pointer never outlives it.
        g_world = nullptr;
    }
    // The manager leaves its objects to the arena; a map switch unloads them.
    if (manager.is_loaded(handle)) manager.unload_resource(handle);
    return loaded;
}

// ---- texture archives ----------------------------------------------------------

std::vector<Seed> wad_seeds(const Context& c) {
    std::vector<Seed> seeds;
    add_file_seeds(seeds, {c.source_dir / "Vorn/assets/maps/start.wad"});
    add_file_seeds(seeds, files_with_extension(c.real_data_dir, ".wad"));
    seeds.push_back({"fixture.wad", small_wad_fixture()});
    return seeds;
}

// Accepts only an archive that loads and holds at least one texture. An archive with only a
// palette or other entries counts as refused even though it loaded. An invalid handle returns
// before get is used.
bool run_wad(const Bytes& input, const Context& c) {
    const std::string path = (c.scratch_dir / "maps/fuzz.wad").string();
    write_file(path, input);
    kel::ResourceManager manager;
    const kel::ResourceHandle handle = manager.load(path, kel::ResourceType::Wad);
    if (!handle.is_valid()) return false;
    consume_resource_tree(manager, handle);
    const bool any = !manager.get<kel::WadResource>(handle)->m_wad_textures.empty();
    manager.unload_resource(handle);
    return any;
}

// ---- entity text -----------------------------------------------------------------

Bytes entity_lump(const Bytes& bsp_file) {
    // Reads the first directory entry of the file: offset from bytes 4 to 7 and length from bytes
    // 8 to 11, copied in host byte order. Empty when the file is under 12 bytes, or the entry is
    // negative, zero-length, or runs past the end. The sum is taken in 64 bits so that two large
    // int32 values cannot wrap. For example, offset 100 and length 50 in a 120-byte file gives 150
    // > 120, so the result is empty.
    std::int32_t offset = 0, length = 0;
    if (bsp_file.size() < 12) return {};
    std::memcpy(&offset, bsp_file.data() + 4, 4);
    std::memcpy(&length, bsp_file.data() + 8, 4);
    if (offset < 0 || length <= 0 || std::uint64_t(offset) + std::uint64_t(length) > bsp_file.size()) return {};
    Bytes text(bsp_file.begin() + offset, bsp_file.begin() + offset + length);
    // Drops everything from the first NUL on, leaving the text without a terminator; a lump with
    // no NUL is kept whole.
    text.erase(std::find(text.begin(), text.end(), std::uint8_t(0)), text.end());
    return text;
}

std::vector<Seed> entity_seeds(const Context& c) {
    std::vector<Seed> seeds;
    std::vector<fs::path> maps = {c.source_dir / "Vorn/assets/maps/start.bsp"};
    for (const fs::path& p : files_with_extension(c.real_data_dir, ".bsp")) maps.push_back(p);
    // A map whose first entry is unreadable still gives a seed, an empty one.
    for (const fs::path& p : maps) seeds.push_back({p.filename().string() + " entities", entity_lump(read_file(p))});
    seeds.push_back({"entity fixture", small_entity_fixture()});
    // A valid text that fills the whole buffer, with no NUL inside it.
    std::string full(reinterpret_cast<const char*>(small_entity_fixture().data()), small_entity_fixture().size());
    const std::string head = "{\n\"classname\" \"filler\"\n\"k\" \"", tail = "\"\n}\n";
    // Filler entities are appended until the text reaches exactly MAX_MAP_ENTSTRING bytes.
    while (full.size() < kel::bsp::MAX_MAP_ENTSTRING) {
        // The framing around the value is 28 bytes of head plus 4 of tail, so room is what one
        // last entity's value can take.
        const std::size_t room = kel::bsp::MAX_MAP_ENTSTRING - full.size() - head.size() - tail.size();
        // While more than 3000 bytes of room remain, a 1000-character value is added. After that,
        // the value is exactly room long, so the text ends on the capacity: with 2532 bytes left,
        // room is 2500 and 28 + 2500 + 4 fills it.
        full += head + std::string(room > 3000 ? 1000 : room, 'x') + tail;
    }
    seeds.push_back({"entity text filling the buffer", Bytes(full.begin(), full.end())});
    return seeds;
}

// A map with every model slot in use, boxes from ordinary to absurd.
const kel::BspResource& entity_map() {
    // Built once on first use, from the arena, and kept for every later case.
    static kel::BspResource* map = [] {
        kel::BspResource* m = kel::arena_new<kel::BspResource>();
        const float edges[] = {0.0f, 16.0f, -64.0f, 1e30f, -3.4e38f, 3.4e38f, 1e9f, 0.5f};
        m->m_num_models = kel::bsp::MAX_MAP_MODELS;
        m->m_models.resize(kel::bsp::MAX_MAP_MODELS);
        for (std::size_t i = 0; i < kel::bsp::MAX_MAP_MODELS; ++i)
            for (int a = 0; a < 3; ++a) {
                // mins and maxs pick from the list at different strides, so boxes come out
                // ordinary, huge or inverted. For model 1, axis 0: mins is -edges[1] = -16 and
                // maxs is edges[3] = 1e30. For model 0, axis 2: mins is 64 and maxs is -64.
                m->m_models[i].mins[a] = -edges[(i + std::size_t(a)) % std::size(edges)];
                m->m_models[i].maxs[a] = edges[(i * 3 + std::size_t(a)) % std::size(edges)];
                m->m_models[i].origin[a] = float(i);
            }
        return m;
    }();
    return *map;
}

bool run_entities(const Bytes& input, const Context& c) {
    // Exactly the buffer's capacity, so a read past its end is caught.
    const std::size_t capacity = kel::bsp::MAX_MAP_ENTSTRING;
    // Zero-filled, so a shorter input stays NUL-terminated. An input of capacity bytes or more is
    // cut to capacity and has no terminator, like the filler seed.
    std::unique_ptr<char[]> text(new char[capacity]());
    std::copy_n(input.begin(), std::min(input.size(), capacity), text.get());
    const std::string map_path = (c.scratch_dir / "maps/fuzz.bsp").string();

    std::string wad_value;
    // The archive lookup runs before the parse, and its paths are derived from the scratch map
    // path.
    if (kel::find_wad_value(text.get(), capacity, map_path, wad_value))
        (void)kel::archive_paths_of_map(map_path, wad_value);
    std::vector<kel::bsp_entity_t> records;
    // A text the parser refuses returns false. Each accepted record then has its classname read as
    // a vector, and every value read as an int with default -1 and as a vector.
    if (!kel::parse_entity_text(text.get(), capacity, map_path, entity_map(), records)) return false;
    for (const kel::bsp_entity_t& record : records) {
        (void)kel::parse_vec3(record.classname);
        for (const auto& [key, value] : record.properties) {
            (void)record.get_property_or(key, -1);
            (void)kel::parse_vec3(value);
        }
    }
    return true;
}

// ---- meshes, images, glTF ------------------------------------------------------------

bool load_and_consume(const Bytes& input, const Context& c, const char* name, kel::ResourceType type) {
    // Shared by the OBJ, image and glTF targets. Each case uses a fresh manager, writes the input
    // under the given name, walks the loaded tree, and unloads it. Returns false only when the
    // manager gives no valid handle.
    const std::string path = (c.scratch_dir / name).string();
    write_file(path, input);
    kel::ResourceManager manager;
    const kel::ResourceHandle handle = manager.load(path, type);
    if (!handle.is_valid()) return false;
    consume_resource_tree(manager, handle);
    manager.unload_resource(handle);
    return true;
}

std::vector<Seed> obj_seeds(const Context& c) {
    std::vector<Seed> seeds;
    add_file_seeds(seeds, files_with_extension(c.source_dir / "Vorn/assets/meshes", ".obj"));
    seeds.push_back({"fixture.obj", small_obj_fixture()});
    return seeds;
}

bool run_obj(const Bytes& input, const Context& c) {
    return load_and_consume(input, c, "fuzz.obj", kel::ResourceType::Mesh);
}

std::vector<Seed> image_seeds(const Context& c) {
    // The smallest pictures of the game keep a case fast; fixtures add the other channel counts.
    std::vector<fs::path> pngs = files_with_extension(c.source_dir / "Vorn/assets", ".png");
    // A stable sort by file size, so files of equal size keep their listed order.
    std::stable_sort(pngs.begin(), pngs.end(),
                     [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
    // At most the six smallest pictures are kept.
    pngs.resize(std::min<std::size_t>(pngs.size(), 6));
    std::vector<Seed> seeds;
    add_file_seeds(seeds, pngs);
    // The loop makes PNGs with 1 to 4 channels at 4x3, 5x4, 6x5 and 7x6 pixels.
    for (int components = 1; components <= 4; ++components)
        seeds.push_back({"fixture " + std::to_string(components) + " channels",
                         small_png_fixture(3 + components, 2 + components, components)});
    seeds.push_back({"fixture.bmp", small_bmp_fixture(5, 3, 3)});
    seeds.push_back({"fixture 4 channels.bmp", small_bmp_fixture(3, 2, 4)});
    seeds.push_back({"fixture.tga", small_tga_fixture(7, 2, 4)});
    seeds.push_back({"fixture grey.tga", small_tga_fixture(3, 3, 1)});
    seeds.push_back({"fixture.ppm", small_pnm_fixture(6, 5)});
    return seeds;
}

bool run_image(const Bytes& input, const Context& c) {
    // A few header bytes can declare a picture of a hundred million pixels, which the decoder
    // fills in from nothing for seconds; such inputs teach the fuzzer nothing new, so they are
    // left out to keep the runs on the decoding paths.
    constexpr long long kMaxPixels = 4096LL * 4096LL;
    int width = 0;
    int height = 0;
    int channels = 0;
    // stbi_info_from_memory reads only the header. When it cannot read one, the input still goes
    // to the loader, so broken headers are fuzzed too. The product is taken in long long: 5000 x
    // 4000 = 20,000,000 exceeds 16,777,216 and is skipped.
    if (stbi_info_from_memory(input.data(), int(input.size()), &width, &height, &channels) &&
        static_cast<long long>(width) * height > kMaxPixels)
        return false;
    // The same name serves every format in the seeds, BMP, TGA and PPM included.
    return load_and_consume(input, c, "fuzz.png", kel::ResourceType::Texture);
}

std::vector<Seed> gltf_seeds(const Context&) { return {{"fixture.gltf", small_gltf_fixture()}}; }

bool run_gltf(const Bytes& input, const Context& c) {
    return load_and_consume(input, c, "fuzz.gltf", kel::ResourceType::Gltf);
}

// ---- sounds ----------------------------------------------------------------------------

std::vector<Seed> audio_seeds(const Context& c) {
    // The short effects; the long music file takes seconds to decode.
    std::vector<fs::path> mp3s = files_with_extension(c.source_dir / "Vorn/assets/sounds", ".mp3");
    // Files over 100,000 bytes are dropped.
    std::erase_if(mp3s, [](const fs::path& p) { return fs::file_size(p) > 100000; });
    std::vector<Seed> seeds;
    add_file_seeds(seeds, mp3s);
    return seeds;
}

// Decoding and sound creation as the audio manager does them, on the silent device.
bool run_audio(const Bytes& input, const Context& c) {
    // Created on the first call with silent output and then reused by every case; it is never
    // released.
    static kel::audio::System* system = [] {
        kel::audio::Options options;
        options.silent = true;
        kel::audio::set_options(std::move(options));
        kel::audio::System* created = nullptr;
        kel::audio::system_create(&created);
        // The system is initialised with the values 32 and INIT_NORMAL and no extra data.
        created->init(32, kel::audio::INIT_NORMAL, nullptr);
        return created;
    }();
    const std::string path = (c.scratch_dir / "fuzz.mp3").string();
    write_file(path, input);
    kel::audio::Sound* sound = nullptr;
    // Returns false only when creating the sound fails. An accepted sound is played once, one
    // update is run, and the sound is released.
    if (system->create_sound(path.c_str(), kel::audio::MODE_DEFAULT, &sound) != kel::audio::Result::Ok) return false;
    kel::audio::Channel channel;
    system->play_sound(sound, false, &channel);
    system->update();
    sound->release();
    return true;
}

// ---- the start-up configuration ---------------------------------------------------------

std::vector<Seed> ini_seeds(const Context& c) {
    std::vector<Seed> seeds;
    add_file_seeds(seeds, {c.source_dir / "Vorn/assets/Game.ini"});
    // Holds the smallest 32-bit int, a value too large for 32 bits, an empty value, a section name
    // with spaces and other case, an indented key and a value with a semicolon.
    const std::string edge = "[Window]\nwidth = -2147483648\nheight=99999999999\n[game]\nmap=\n[ GAME ]\n map = a;b\n";
    seeds.push_back({"edge values", Bytes(edge.begin(), edge.end())});
    return seeds;
}

// Parses the text and reads every value as the engine reads numbers.
bool run_ini(const Bytes& input, const Context&) {
    kel::IniStructure ini;
    // The parser's own result is not checked; whatever it left in ini is read.
    kel::parse_ini_text(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), ini);
    std::size_t numbers = 0;
    for (const auto& [section_name, section] : ini)
        for (const auto& [key, value] : section) numbers += kel::parse_ini_int(value).has_value();
    // A case counts as accepted when the parse produced any section.
    return !ini.empty() || numbers > 0;
}

}  // namespace

// Built once on first use; each entry pairs a name with its seed and run functions, and
// find_target searches this list before the tool and game lists.
const std::vector<Target>& engine_targets() {
    static const std::vector<Target> targets = {
        {"bsp", bsp_seeds, run_bsp},
        {"wad", wad_seeds, run_wad},
        {"entities", entity_seeds, run_entities},
        {"obj", obj_seeds, run_obj},
        {"image", image_seeds, run_image},
        {"gltf", gltf_seeds, run_gltf},
        {"audio", audio_seeds, run_audio},
        {"ini", ini_seeds, run_ini},
    };
    return targets;
}

}  // namespace fuzz
