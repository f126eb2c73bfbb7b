#include "generators.h"
namespace art {
void generate_meshes(Output&) {}
bool generate_sounds(Output&) { return true; }
void generate_wad(Output&) {}
void generate_level(Output&) {}
void generate_config(Output&) {}
}
