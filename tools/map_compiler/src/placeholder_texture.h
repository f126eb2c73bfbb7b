#pragma once
// Stand-in for a texture found in no archive: the map still compiles, and its faces show the
// engine's missing-texture look (the engine finds the name in no archive either).
#include <string>

#include "wad_archive.h"

namespace mapc {

// Side of the stand-in, in texels: its faces keep a texture scale of one texel per unit.
constexpr std::uint32_t kPlaceholderSize = 16;

// A complete mip texture of that name (a checkerboard with all four levels), so any reader of
// the compiled map finds pixels where the header says.
MipTextureData placeholder_texture(const std::string& name);

}  // namespace mapc
