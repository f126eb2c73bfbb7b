// Placeholder until the map reader lands.
#include "kel/core/log.h"
#include "kel/graphics/renderer.h"

namespace kel {

void Renderer::load_bsp(ResourceHandle handle) {
    clear_map_data();
    m_map = handle;
    log(LOG_ERROR, "Map upload is not available in this build");
}

}  // namespace kel
