/*
 * Tests that CollisionDrawer, once installed as a Bullet world's debug drawer, turns the world's
 * wireframe drawing into line vertices on the Renderer it points at. The fixture builds a bare
 * btCollisionWorld from its own configuration, dispatcher and broadphase. debug_draw installs the
 * drawer, sets wireframe mode and asks the world to draw. Each test then reads
 * renderer.m_line_vertices, which receives two vertices for each line drawn.
 */
#include "kel/collision/collision_drawer.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <gtest/gtest.h>

#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"

namespace kel {
namespace {

class CollisionDrawerTest : public ::testing::Test {
protected:
    // drawLine writes into this renderer, so the pointer must be set before the world draws
    // anything.
    void SetUp() override { drawer.m_renderer = &renderer; }

    void debug_draw() {
        world.setDebugDrawer(&drawer);
        // The mode is set here and not at construction, which is why the first test sees 0 before
        // this call and 1 after it.
        drawer.setDebugMode(btIDebugDraw::DBG_DrawWireframe);
        world.debugDrawWorld();
    }

    // Members are built in declaration order: the renderer needs resources, the dispatcher and
    // world need the configuration and broadphase before them. Members are destroyed in reverse
    // order, so the world goes first.
    ResourceManager resources;
    Renderer renderer{resources};
    CollisionDrawer drawer;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
};

TEST_F(CollisionDrawerTest, ModeIsZeroUntilTheFirstDebugDraw) {
    EXPECT_EQ(drawer.getDebugMode(), 0);
    debug_draw();
    EXPECT_EQ(drawer.getDebugMode(), 1);
}

TEST_F(CollisionDrawerTest, AnEmptyWorldDrawsNothing) {
    debug_draw();
    EXPECT_TRUE(renderer.m_line_vertices.empty());
}

// Half extents (1, 2, 3) centred at x = 10: 12 edges give 24 vertices, each at a corner, so |x -
// 10| = 1, |y| = 2 and |z| = 3, all in one colour.
TEST_F(CollisionDrawerTest, ABoxBecomesItsTwelveEdgesAtItsPlace) {
    btBoxShape box(btVector3(1, 2, 3));
    btCollisionObject object;
    object.setCollisionShape(&box);
    object.getWorldTransform().setOrigin(btVector3(10, 0, 0));
    world.addCollisionObject(&object);
    debug_draw();
    // The object and shape are locals that die before the fixture's world, so the object is taken
    // out of the world first.
    world.removeCollisionObject(&object);

    ASSERT_EQ(renderer.m_line_vertices.size(), 24u);
    for (const LineVertex& v : renderer.m_line_vertices) {
        EXPECT_FLOAT_EQ(std::abs(v.position.x - 10.0f), 1.0f);
        EXPECT_FLOAT_EQ(std::abs(v.position.y), 2.0f);
        EXPECT_FLOAT_EQ(std::abs(v.position.z), 3.0f);
        EXPECT_EQ(v.colour, renderer.m_line_vertices[0].colour);
    }
}

TEST_F(CollisionDrawerTest, ContactPointsAndTextAreDropped) {
    drawer.drawContactPoint(btVector3(0, 0, 0), btVector3(0, 0, 1), 1, 1, btVector3(1, 0, 0));
    drawer.draw3dText(btVector3(0, 0, 0), "text");
    drawer.reportErrorWarning("warning");
    EXPECT_TRUE(renderer.m_line_vertices.empty());
    drawer.drawLine(btVector3(1, 2, 3), btVector3(4, 5, 6), btVector3(0, 1, 0));
    ASSERT_EQ(renderer.m_line_vertices.size(), 2u);
    EXPECT_EQ(renderer.m_line_vertices[1].position, glm::vec3(4, 5, 6));
    EXPECT_EQ(renderer.m_line_vertices[0].colour, glm::vec3(0, 1, 0));
}

}  // namespace
}  // namespace kel
