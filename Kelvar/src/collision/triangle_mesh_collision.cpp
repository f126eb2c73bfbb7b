// A static triangle mesh as one Bullet shape: a bounding-volume tree over all triangles, built
// once, so that maps of hundreds of thousands of faces load and collide without a shape per face.
#include <cmath>

#include "kel/collision/collision_world.h"
#include "kel/core/log.h"

namespace kel {
namespace {

// The default margin of Bullet's convex shapes, which the per-face hulls had: contacts and
// resting heights stay as they were.
constexpr btScalar kTriangleMargin = btScalar(0.04);

// Owns the arrays the mesh interface points into; constructed before the shape (base order).
struct TriangleStorage {
    TriangleStorage(std::vector<float> positions_in, std::vector<int> indices_in)
        : positions(std::move(positions_in)),
          indices(std::move(indices_in)),
          mesh(int(indices.size() / 3), indices.data(), int(3 * sizeof(int)), int(positions.size() / 3),
               positions.data(), int(3 * sizeof(float))) {}

    std::vector<float> positions;
    std::vector<int> indices;
    btTriangleIndexVertexArray mesh;
};

class TriangleMeshShape : private TriangleStorage, public btBvhTriangleMeshShape {
public:
    TriangleMeshShape(std::vector<float> corner_positions, std::vector<int> corner_indices)
        : TriangleStorage(std::move(corner_positions), std::move(corner_indices)),
          btBvhTriangleMeshShape(&mesh, true, true) {
        setMargin(kTriangleMargin);
    }
};

}  // namespace

btCollisionObject* build_triangle_mesh_collision(std::vector<float> positions, std::vector<int> indices) {
    if (indices.size() < 3) return build_polygon_collision({});
    indices.resize(indices.size() / 3 * 3);
    return new CollisionObject(
        std::shared_ptr<btCollisionShape>(new TriangleMeshShape(std::move(positions), std::move(indices)),
                                          [](btCollisionShape* shape) { delete_collision_shape(shape); }));
}

}  // namespace kel
