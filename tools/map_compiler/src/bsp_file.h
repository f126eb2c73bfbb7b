#pragma once
// The lumps of a version-29 compiled map, and reading / writing them.
#include <cstdint>
#include <string>
#include <vector>

#include "kel/resources/bsp_format.h"

namespace mapc {

struct BspData {
    std::string entities;  // without the terminating NUL
    std::vector<kel::bsp::Plane> planes;
    std::vector<std::vector<std::uint8_t>> textures;  // mip texture records; empty = absent (-1)
    std::vector<kel::bsp::Vertex> vertices;
    std::vector<std::uint8_t> visibility;
    std::vector<kel::bsp::Node> nodes;
    std::vector<kel::bsp::TexInfo> texinfo;
    std::vector<kel::bsp::Face> faces;
    std::vector<std::uint8_t> lighting;
    std::vector<kel::bsp::ClipNode> clipnodes;
    std::vector<kel::bsp::Leaf> leaves;
    std::vector<std::uint16_t> marksurfaces;
    std::vector<kel::bsp::Edge> edges;
    std::vector<std::int32_t> surfedges;
    std::vector<kel::bsp::Model> models;
};

// Checks the engine's limits; false with a message naming the first lump over its limit.
bool check_limits(const BspData& bsp, std::string& error);

bool write_bsp(const std::string& path, const BspData& bsp, std::string& error);

// Reads a compiled map, rejecting lumps outside the file or records that do not fit.
bool read_bsp(const std::string& path, BspData& bsp, std::string& error);

// Name of a texture record ("" for an absent one).
std::string texture_name(const std::vector<std::uint8_t>& record);

}  // namespace mapc
