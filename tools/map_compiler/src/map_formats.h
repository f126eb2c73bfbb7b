#pragma once
// The compiled-map and entity-text formats of the shared format library, under the names the
// map tools use.
#include "kel/formats/bsp_file.h"
#include "kel/formats/entity_text.h"

namespace mapc {

namespace bsp = kel::bsp;
using kel::bsp::BspData;
using kel::bsp::choose_layout;
using kel::bsp::read_bsp;
using kel::bsp::texture_name;
using kel::bsp::write_bsp;
using kel::append_entity_text;
using kel::entity_value;
using kel::EntityKeys;
using kel::read_entity_keys;

}  // namespace mapc
