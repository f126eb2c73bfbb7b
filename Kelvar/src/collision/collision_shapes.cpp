#include "kel/collision/collision_shapes.h"

namespace kel {

void delete_collision_shape(btCollisionShape* shape) {
    if (!shape) return;
    if (shape->isCompound()) {
        auto* compound = static_cast<btCompoundShape*>(shape);
        // Remove from the back so no child is moved before it is deleted.
        for (int i = compound->getNumChildShapes() - 1; i >= 0; --i) {
            btCollisionShape* child = compound->getChildShape(i);
            compound->removeChildShapeByIndex(i);
            delete_collision_shape(child);
        }
    }
    delete shape;
}

CollisionObject::CollisionObject(CollisionShapePtr shape) : m_shape(std::move(shape)) {
    setCollisionShape(m_shape.get());
}

}  // namespace kel
