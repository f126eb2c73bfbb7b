#pragma once
// Ownership of Bullet shapes and collision objects.
//
// A shape may be shared by several objects (a volley of projectiles uses one
// sphere), so shapes are reference counted. A collision object made here keeps
// its shape alive until the object itself is deleted, which the world does
// after the owning entity's CollisionComponent is gone. A compound shape owns
// its child shapes.
#include <memory>
#include <utility>

#include <btBulletCollisionCommon.h>

namespace kel {

using CollisionShapePtr = std::shared_ptr<btCollisionShape>;

// Deletes a shape made with new; a compound's children are deleted first.
void delete_collision_shape(btCollisionShape* shape);

// Makes a shared shape, e.g. make_collision_shape<btBoxShape>(btVector3(8, 8, 8)).
template <class Shape, class... Args>
std::shared_ptr<Shape> make_collision_shape(Args&&... args) {
    return std::shared_ptr<Shape>(new Shape(std::forward<Args>(args)...),
                                  [](Shape* shape) { delete_collision_shape(shape); });
}

// A collision object that holds a reference to its shape. Allocated with new
// (Bullet's aligned allocator, 16-byte aligned); deleting it through a
// btCollisionObject pointer releases the shape reference.
class CollisionObject : public btCollisionObject {
public:
    explicit CollisionObject(CollisionShapePtr shape);

    const CollisionShapePtr& shape() const { return m_shape; }

private:
    CollisionShapePtr m_shape;
};

// Radius and half height of an upright cylinder object as it was built (Bullet stores them
// less the collision margin, which the shape still occupies). False for any other object.
bool cylinder_half_extents(const btCollisionObject* object, float& radius, float& half_height);

}  // namespace kel
