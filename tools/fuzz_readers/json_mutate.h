#pragma once
// Mutations of JSON documents (glTF) that keep the syntax valid, so that the loader's
// own checks of indices, counts, offsets and strides are reached.
#include "mutate.h"

namespace fuzz {

// One to a few structural changes (a number set to an edge value, a member removed,
// an array element repeated or dropped, a string or a type swapped); falls back to
// text mutations when the document does not parse, and now and then on purpose.
Bytes mutate_json(const Bytes& seed, Rng& rng);

}  // namespace fuzz
