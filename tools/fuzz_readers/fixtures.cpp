/*
 * Builds the readers' seed files in memory: a two-model map in either layout, a texture archive,
 * OBJ text, a glTF document with its buffer embedded, small PNG, BMP, TGA and PPM images, and
 * entity text. It also writes to disk an archive for the map compiler's fixtures. Maps and
 * archives come from the test writers, whose fields are filled and then serialised by bytes() or
 * write(). Images go through stb_image_write callbacks that append to a byte vector. Pixel data
 * follows fixed patterns, so the seeds are identical on every run.
 */
#include "fixtures.h"

#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "support/bsp_writer.h"
#include "support/gltf_fixture.h"

namespace fuzz {

using kel::test::BspWriter;
using kel::test::WadWriter;
namespace bsp = kel::bsp;

Bytes small_bsp_fixture(bsp::Layout layout) {
    BspWriter w;
    w.layout = layout;
    w.entities =
        "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n}\n"
        "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n\"target\" \"a\"\n}\n"
        "{\n\"classname\" \"light\"\n\"origin\" \"16 -32 8\"\n\"light\" \"300\"\n}\n";
    // Texture slot 0 stays empty, and slot 1 names a texture that no archive here holds.
    w.textures.push_back(std::nullopt);
    w.textures.push_back(BspWriter::texture("no_such_texture", 32, 16));
    const std::int32_t floor = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
    // The second texinfo has half-length axes and other trailing values, so its faces map textures
    // differently from floor.
    const std::int32_t odd = w.add_texinfo({0.5f, 0, 0}, 3, {0, 0.5f, 0}, -5, 2);
    // 64 x 64 units, one unit of texture per unit: a 5 x 5 sample grid, two styles.
    const std::int32_t lit = w.add_face({{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}, floor, 2, 0);
    // Gives the lit face a second light style, 5, after the first.
    w.faces[std::size_t(lit)].styles[1] = 5;
    w.add_face({{0, 0, 128}, {0, 64, 128}, {64, 64, 128}, {64, 0, 128}}, odd, 2, -1);
    w.add_face({{0, 0, 0}, {0, 64, 0}, {0, 64, 64}}, floor, 0, 52);
    w.add_face({{32, 16, 0}, {32, 48, 0}, {32, 48, 80}, {32, 16, 80}}, odd, 0, 64);
    // The lighting bytes follow i * 7, wrapping at 256.
    for (int i = 0; i < 120; ++i) w.lighting.push_back(std::uint8_t(i * 7));
    // The first model's box spans 0..64, 0..64, 0..128, which holds the first three faces.
    w.add_model(0, 3, {0, 0, 0}, {64, 64, 128});
    // The second model's box equals the extents of the fourth face exactly, flat at x = 32.
    w.add_model(3, 1, {32, 16, 0}, {32, 48, 80});
    // One node, with both children negative; the two leaves carry contents -1 and -2.
    bsp::Node node{};
    node.children[0] = -1;
    node.children[1] = -2;
    w.nodes.push_back(node);
    w.leaves.resize(2);
    w.leaves[0].contents = -1;
    w.leaves[1].contents = -2;
    // The mark surfaces list only the first three faces.
    w.mark_surfaces = {0, 1, 2};
    return w.bytes();
}

Bytes small_wad_fixture() {
    WadWriter w;
    // 16 x 8 texels following i * 3, reused for the 8 x 16 texture too.
    std::vector<std::uint8_t> texels(16 * 8);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::uint8_t(i * 3);
    w.add_texture("before", 16, 8, texels);
    w.add_palette("palette", kel::test::ramp_palette());
    w.add_texture("after", 8, 16, texels);
    // A texture of width zero with no texels, then one with only a header.
    w.add_texture("empty", 0, 4, {});
    w.add_texture_header_only("header_only", 4, 4);
    // Uses an entry type other than the ones the texture and palette helpers add.
    w.entries.push_back({0x42, "other_kind", {1, 2, 3, 4}, std::nullopt});
    // Reuses the name "after" with another size, so the archive holds a duplicate name.
    w.add_texture("after", 4, 4, std::vector<std::uint8_t>(16, 9));
    return w.bytes();
}

// Covers a quad, a triangle, corners with normals but no uv, negative indices, and a second
// object.
Bytes small_obj_fixture() {
    const std::string text =
        "# two objects; the loader keeps the first\n"
        "o first\n"
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
        "vn 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
        "f 1 2 3\n"
        "f 1//1 3//1 4//1\n"
        "f -1/-1 -2/-2 -3/-3\n"
        "o second\n"
        "v 5 5 5\nv 6 5 5\nv 6 6 5\n"
        "f 5 6 7\n";
    return Bytes(text.begin(), text.end());
}

Bytes small_gltf_fixture() {
    using nlohmann::json;
    kel::test::GltfFixture f;
    // Three vertices of 8 floats each: position, normal, uv.
    const std::vector<float> interleaved = {0, 0, 0, 0, 0, 1, 0.1f, 0.2f,  //
                                            1, 0, 0, 0, 1, 0, 0.3f, 0.4f,  //
                                            0, 1, 0, 1, 0, 0, 0.5f, 0.6f};
    // The stride is 8 floats x 4 bytes = 32, so the accessors start at byte offsets 0, 12 and 24.
    const int view = f.add_view(interleaved, 32);
    const json attributes = {{"POSITION", f.add_accessor(view, "VEC3", 3, 0)},
                             {"NORMAL", f.add_accessor(view, "VEC3", 3, 12)},
                             {"TEXCOORD_0", f.add_accessor(view, "VEC2", 3, 24)}};
    f.json["meshes"] = json::array({json{{"primitives", json::array({json{{"attributes", attributes}}})}}});
    // The node tree is hip (0) with children knee (1) and prop (3), and foot (2) under knee. Body
    // (4) carries mesh 0 and skin 0.
    f.add_node("hip", {{"children", {1, 3}}});
    f.add_node("knee", {{"children", {2}}, {"translation", {1, 2, 3}}, {"rotation", {0, 0, 0.6, 0.8}}});
    f.add_node("foot", {{"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}});
    f.add_node("prop");
    f.add_node("body", {{"mesh", 0}, {"skin", 0}});
    std::vector<float> binds;
    for (int i = 0; i < 48; ++i) binds.push_back(float(i));
    // The 48 floats are three MAT4 inverse bind matrices, one for each joint 0, 1 and 2.
    f.json["skins"] = json::array({json{{"joints", {0, 1, 2}}, {"inverseBindMatrices", f.add_floats(binds, "MAT4", 16)}}});
    const int times = f.add_floats({0.0f, 0.5f, 1.0f}, "SCALAR", 1);
    const int moves = f.add_floats({1, 2, 3, 4, 5, 6, 7, 8, 9}, "VEC3", 3);
    // The rotation keys are three quaternions, 12 floats, matching the three key times.
    const int turns = f.add_floats({0, 0, 0, 1, 0, 0, 0.6f, 0.8f, 0, 1, 0, 0}, "VEC4", 4);
    auto sampler = [](int input, int output) { return json{{"input", input}, {"output", output}}; };
    auto channel = [](int s, int node, const char* path) {
        return json{{"sampler", s}, {"target", {{"node", node}, {"path", path}}}};
    };
    // "walk" rotates foot with sampler 1, and scales prop and sets weights on body with the VEC3
    // sampler. "run" moves hip.
    f.json["animations"] = json::array(
        {json{{"name", "walk"},
              {"samplers", json::array({sampler(times, moves), sampler(times, turns)})},
              {"channels", json::array({channel(1, 2, "rotation"), channel(0, 3, "scale"), channel(0, 4, "weights")})}},
         json{{"name", "run"},
              {"samplers", json::array({sampler(times, moves)})},
              {"channels", json::array({channel(0, 0, "translation")})}}});
    // Image 0 is added by the fixture helper as a 2 x 1 RGB picture.
    f.add_png_image(2, 1, 3, {10, 20, 30, 40, 50, 60});
    // Image 1 is a 1 x 2 RGBA PNG stored in a buffer view.
    const Bytes png = kel::test::png_bytes(1, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    f.json["images"].push_back({{"bufferView", f.add_view(png.data(), png.size())}, {"mimeType", "image/png"}});
    // Texture 0 uses image 1 and texture 1 uses image 0, so textures and images are indexed out of
    // order.
    f.json["textures"] = json::array({json{{"source", 1}}, json{{"source", 0}}});

    // A copy is serialised, so f.json itself keeps no buffers entry.
    json out = f.json;
    // The whole binary buffer goes into one base64 data URI, and its byteLength is taken from the
    // buffer size.
    out["buffers"] = json::array({{{"byteLength", f.buffer.size()},
                                   {"uri", "data:application/octet-stream;base64," + kel::test::base64(f.buffer)}}});
    const std::string text = out.dump(1);
    return Bytes(text.begin(), text.end());
}

Bytes small_png_fixture(int width, int height, int components) {
    // The pixel bytes follow i * 37, wrapping at 256.
    std::vector<std::uint8_t> pixels(std::size_t(width * height * components));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 37);
    return kel::test::png_bytes(width, height, components, pixels);
}

namespace {

// Gives the same i * 37 pattern for the BMP, TGA and PPM writers.
std::vector<std::uint8_t> pattern(std::size_t bytes) {
    std::vector<std::uint8_t> pixels(bytes);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 37);
    return pixels;
}

// The write callback for stb_image_write: appends size bytes to the Bytes passed as context.
void append_to(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

}  // namespace

Bytes small_bmp_fixture(int width, int height, int components) {
    Bytes out;
    stbi_write_bmp_to_func(append_to, &out, width, height, components,
                           pattern(std::size_t(width * height * components)).data());
    return out;
}

Bytes small_tga_fixture(int width, int height, int components) {
    Bytes out;
    // A stb_image_write global: it turns run-length encoding off for this TGA and any later TGA
    // write in the process.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(append_to, &out, width, height, components,
                           pattern(std::size_t(width * height * components)).data());
    return out;
}

// Builds a binary P6 header with maxval 255, followed by 3 bytes per pixel; 6 x 5 gives 90 pixel
// bytes.
Bytes small_pnm_fixture(int width, int height) {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    const std::vector<std::uint8_t> pixels = pattern(std::size_t(width * height * 3));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Repeats the model, target and classname keys, and uses model *255 and a Distance of the largest
// int32.
Bytes small_entity_fixture() {
    const std::string text =
        "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n\"message\" \"two words\"\n}\n"
        "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n\"model\" \"*2\"\n\"target\" \"a\"\n\"target\" \"b\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"16 -32 8\"\n\"angle\" \"90\"\n}\n"
        "{\n\"classname\" \"item_pickup\"\n\"classname\" \"item_pickup\"\n\"Type\" \"4\"\n\"origin\" \"-1 2 3\"\n}\n"
        "{\n\"classname\" \"set_fog\"\n\"model\" \"*255\"\n\"R\" \"255\"\n\"Distance\" \"2147483647\"\n}\n";
    return Bytes(text.begin(), text.end());
}

// Writes each texture as a mip header followed by four levels.
void write_map_fixture_wad(const std::filesystem::path& path) {
    struct Texture {
        const char* name;
        std::uint32_t width, height;
    };
    const Texture textures[] = {{"wall", 64, 64},   {"floor", 64, 32},   {"ceiling", 32, 32}, {"door", 64, 128},
                                {"clip", 16, 16},   {"trigger", 16, 16}, {"*water", 64, 64},  {"sky1", 32, 32},
                                {"+0button", 16, 16}, {"+1button", 16, 16}};
    WadWriter w;
    for (const Texture& t : textures) {
        bsp::MipTexture header = BspWriter::texture(t.name, t.width, t.height);
        // The level data starts right after the header.
        std::uint32_t next = sizeof header;
        for (int level = 0; level < 4; ++level) {
            header.offsets[level] = next;
            // Each level halves both sides. A 64 x 32 texture takes 2048 + 512 + 128 + 32 = 2720
            // bytes after its header.
            next += (t.width >> level) * (t.height >> level);
        }
        WadWriter::Entry entry{0x44, t.name, {}, std::nullopt};
        entry.data.resize(next);
        std::memcpy(entry.data.data(), &header, sizeof header);
        // The texel bytes are their own offset, wrapping at 256.
        for (std::size_t i = sizeof header; i < entry.data.size(); ++i) entry.data[i] = std::uint8_t(i);
        w.entries.push_back(std::move(entry));
    }
    w.write(path);
}

}  // namespace fuzz
