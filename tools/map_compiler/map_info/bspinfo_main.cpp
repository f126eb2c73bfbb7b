// bspinfo: loads a compiled map the way a map load does (lumps, texture archive,
// lightmap images, brush-model meshes, entity text) and prints what it found.
// Exit status: 0 the engine loads the map, 1 it does not, 2 bad arguments.
#include <cstring>
#include <iostream>
#include <string>

#include "kel/core/log.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/map.h"
#include "map_summary.h"
#include "summary_printer.h"

namespace {

void print_usage(std::ostream& out) {
    out << "usage: bspinfo <compiled.bsp>\n"
           "Loads the map through the engine's readers and prints its lumps, textures, lightmap\n"
           "images, brush models and entities. The engine's messages go to stderr.\n"
           "Exit status: 0 the engine loads the map, 1 it does not, 2 bad arguments.\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        print_usage(std::cout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0') {
        print_usage(std::cerr);
        return 2;
    }
    const std::string path = argv[1];

    kel::ResourceManager manager;
    const kel::ResourceHandle handle = manager.load(path, kel::ResourceType::Bsp);
    if (!handle.is_valid()) {
        kel::log_format(kel::LOG_ERROR, "loading map %s failed", path.c_str());
        return 1;
    }
    const kel::BspResource& map = *manager.get<kel::BspResource>(handle);
    kel::Map entities;
    if (!entities.parse_entities(path, map)) {
        kel::log_format(kel::LOG_ERROR, "loading map %s failed: its entity text cannot be read", path.c_str());
        return 1;
    }
    bspinfo::print_summary(std::cout, bspinfo::summarise_map(manager, handle, entities.m_entity_records));
    return 0;
}
