#pragma once
// Small seed files built in memory, each covering paths the committed assets do not
// (brush models, several light styles, palettes after textures, skins, animations).
#include <filesystem>
#include <string>

#include "kel/formats/bsp_layout.h"
#include "targets.h"

namespace fuzz {

// Two models, lightmaps with two styles, a missing texture; in either file layout.
Bytes small_bsp_fixture(kel::bsp::Layout layout = kel::bsp::Layout::V29);
Bytes small_wad_fixture();   // textures before and after a palette, an empty texture
Bytes small_obj_fixture();   // two objects, quads, corners without normals or uvs
Bytes small_gltf_fixture();  // skinned mesh, two animations, embedded and buffer-view images
Bytes small_png_fixture(int width, int height, int components);
// Uncompressed formats the image decoder also reads: mutated, they stay decodable far more
// often than compressed PNG data, so more inputs reach our own code.
Bytes small_bmp_fixture(int width, int height, int components);
Bytes small_tga_fixture(int width, int height, int components);
Bytes small_pnm_fixture(int width, int height);
Bytes small_entity_fixture();  // brush-model entities, duplicate keys, vectors

// Texture names used by the map compiler's fixtures, with all four mip levels, as
// the compiler requires.
void write_map_fixture_wad(const std::filesystem::path& path);

}  // namespace fuzz
