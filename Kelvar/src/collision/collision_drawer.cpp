/*
 * Passes Bullet's debug lines to the renderer, turning the endpoints and colour from Bullet
 * vectors into glm vectors.
 */
#include "kel/collision/collision_drawer.h"

#include "kel/core/require.h"
#include "kel/graphics/renderer.h"

namespace kel {

void CollisionDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& colour) {
    // A drawer with no renderer aborts here.
    KEL_REQUIRE(m_renderer != nullptr);
    m_renderer->draw_line(glm::vec3(from.x(), from.y(), from.z()), glm::vec3(to.x(), to.y(), to.z()),
                          glm::vec3(colour.x(), colour.y(), colour.z()));
}

}  // namespace kel
