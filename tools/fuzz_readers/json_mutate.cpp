/*
 * Mutates JSON seeds by structure rather than bytes. A seed goes to mutate_text either when
 * rng.chance(4) says so or when it fails to parse. Otherwise, 1 + rng.below(3) edits are applied,
 * each to a node picked from a fresh walk of the tree, and the result is dumped with an indent of
 * 1.
 */
#include "json_mutate.h"

#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fuzz {
namespace {

using nlohmann::json;

// Pre-order pointers to every node, the root first; they hold only until the tree is changed.
void collect(json& node, std::vector<json*>& out) {
    out.push_back(&node);
    if (node.is_object())
        for (auto& [key, value] : node.items()) collect(value, out);
    else if (node.is_array())
        for (json& value : node) collect(value, out);
}

json edge_number(const json& current, Rng& rng) {
    const long long ints[] = {0, -1, 1, 2, 3, 4, 5, 8, 16, 32, 1000, 65535, 2147483647LL, -2147483648LL,
                              4294967296LL, 9223372036854775807LL};
    // The first three cases step or double the current value, using 1, -1 or 2 when it is not a
    // number. Case 3 picks a listed double.
    switch (rng.below(6)) {
        case 0: return current.is_number() ? json(current.get<double>() + 1) : json(1);
        case 1: return current.is_number() ? json(current.get<double>() - 1) : json(-1);
        case 2: return current.is_number() ? json(current.get<double>() * 2) : json(2);
        case 3: {
            const double doubles[] = {0.5, -0.5, 1e20, -1e20, 1e308, 3.5, 1e-300};
            return json(doubles[rng.below(std::size(doubles))]);
        }
        // The other cases pick a listed integer: 32-bit limits, 2^32 or the largest int64.
        default: return json(ints[rng.below(std::size(ints))]);
    }
}

json other_string(Rng& rng) {
    const char* strings[] = {"", "VEC2", "VEC3", "VEC4", "SCALAR", "MAT4", "MAT2", "translation", "rotation",
                             "scale", "weights", "data:application/octet-stream;base64,AAAA", "missing.bin",
                             "data:image/png;base64,iVBORw0KGgo=", "image/jpeg"};
    return json(strings[rng.below(std::size(strings))]);
}

// The walk is redone on each call, because the previous edit may have invalidated earlier
// pointers.
void mutate_once(json& root, Rng& rng) {
    std::vector<json*> nodes;
    collect(root, nodes);
    json& node = *nodes[rng.below(nodes.size())];
    // Cases 0 to 2 change only numbers and strings and leave objects, arrays, booleans and null
    // untouched.
    switch (rng.below(8)) {
        case 0:
        case 1:
        case 2:  // numbers carry the indices, counts, offsets and strides
            if (node.is_number()) node = edge_number(node, rng);
            else if (node.is_string()) node = other_string(rng);
            break;
        case 3:  // remove a member or an element
            if (node.is_object() && !node.empty()) {
                auto it = node.begin();
                std::advance(it, std::ptrdiff_t(rng.below(node.size())));
                node.erase(it);
            } else if (node.is_array() && !node.empty()) {
                node.erase(node.begin() + std::ptrdiff_t(rng.below(node.size())));
            }
            break;
        case 4:  // repeat an element
            // The repeated element is chosen from inside the same array.
            if (node.is_array() && !node.empty()) node.push_back(node[rng.below(node.size())]);
            break;
        case 5:  // another type in the same place
            // Whatever the node held becomes null, an empty array or the string "text".
            node = rng.chance(2) ? json(nullptr) : rng.chance(2) ? json::array() : json("text");
            break;
        case 6:  // a number where there was something else, or the other way round
            // A number becomes one of the listed strings, and anything else becomes an edge
            // number.
            node = node.is_number() ? other_string(rng) : edge_number(node, rng);
            break;
        default:  // a whole value copied from elsewhere
            // Picks a node from the same walk, so it may be the node itself, an ancestor or a
            // descendant.
            node = *nodes[rng.below(nodes.size())];
            break;
    }
}

}  // namespace

Bytes mutate_json(const Bytes& seed, Rng& rng) {
    if (rng.chance(4)) return mutate_text(seed, rng);
    // Parsing with exceptions off; on a parse error the result is marked discarded.
    json root = json::parse(seed.begin(), seed.end(), nullptr, false);
    if (root.is_discarded()) return mutate_text(seed, rng);
    const std::size_t count = 1 + rng.below(3);
    for (std::size_t i = 0; i < count; ++i) mutate_once(root, rng);
    const std::string text = root.dump(1);
    return Bytes(text.begin(), text.end());
}

}  // namespace fuzz
