#pragma once
// Finds the empty space that entities can reach and turns the rest (the void around a sealed
// map) into solid, so that faces only the void could see are dropped.
#include <vector>

#include "bsp_tree.h"

namespace mapc {

struct FillResult {
    bool leaked = false;   // an entity reaches the space around the map: nothing is filled
    Vec3 leak_entity;      // the entity from which the outside was reached
    std::vector<Vec3> leak_path;  // leaf centres from the entity to the outside
    size_t filled_leaves = 0;
    bool all_in_solid = false;  // every entity lies inside a brush: nothing tells the inside from the void
};

FillResult fill_outside(Tree& tree, const PlaneSet& planes, const std::vector<Vec3>& entity_origins);

// The leaf of the tree that holds a point.
int leaf_at(const Tree& tree, const PlaneSet& planes, Vec3 p);

}  // namespace mapc
