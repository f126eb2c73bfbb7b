/*
 * Frees collision shapes recursively, binds a CollisionObject to the shape it owns, and reads a
 * cylinder's size back out of an object.
 */
#include "kel/collision/collision_shapes.h"

namespace kel {

// A null shape does nothing; a compound's children are freed depth-first, before the compound
// itself.
void delete_collision_shape(btCollisionShape* shape) {
    if (!shape) return;
    if (shape->isCompound()) {
        auto* compound = static_cast<btCompoundShape*>(shape);
        // Remove from the back so no child is moved before it is deleted.
        for (int i = compound->getNumChildShapes() - 1; i >= 0; --i) {
            btCollisionShape* child = compound->getChildShape(i);
            // The child leaves the compound before it is freed, so the compound never holds a
            // freed pointer.
            compound->removeChildShapeByIndex(i);
            delete_collision_shape(child);
        }
    }
    delete shape;
}

// m_shape keeps the shape alive for as long as the object that points at it.
CollisionObject::CollisionObject(CollisionShapePtr shape) : m_shape(std::move(shape)) {
    setCollisionShape(m_shape.get());
}

bool cylinder_half_extents(const btCollisionObject* object, float& radius, float& half_height) {
    if (object == nullptr) return false;
    const btCollisionShape* shape = object->getCollisionShape();
    // Any other shape type returns false and leaves both outputs untouched.
    if (shape == nullptr || shape->getShapeType() != CYLINDER_SHAPE_PROXYTYPE) return false;
    const btVector3 extents = static_cast<const btCylinderShape*>(shape)->getHalfExtentsWithMargin();
    // The radius comes from x and the half height from z, both including the margin.
    radius = extents.x();
    half_height = extents.z();
    return true;
}

}  // namespace kel
