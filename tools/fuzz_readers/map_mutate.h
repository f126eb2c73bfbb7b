#pragma once
// Mutations of map sources that keep them parseable, so that cases reach the brush,
// CSG, tree and emitter stages with extreme geometry instead of stopping in the parser.
#include "mutate.h"

namespace fuzz {

// One to a few changes: a number set to an extreme but finite value, plane lines
// removed, repeated or borrowed from other brushes, whole brushes repeated, texture
// names swapped for special ones, entity classes changed; now and then plain text damage.
Bytes mutate_map_source(const Bytes& seed, Rng& rng);

}  // namespace fuzz
