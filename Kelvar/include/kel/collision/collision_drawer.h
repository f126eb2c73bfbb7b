#pragma once
// The collision world's drawer: Bullet draws its shapes as wireframe through the
// renderer's debug line list. Contact points, text and warnings are dropped.
#include <LinearMath/btIDebugDraw.h>

namespace kel {

class Renderer;

class CollisionDrawer : public btIDebugDraw {
public:
    ~CollisionDrawer() override = default;

    using btIDebugDraw::drawLine;

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& colour) override;
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { m_debug_mode = mode; }
    int getDebugMode() const override { return m_debug_mode; }

    Renderer* m_renderer = nullptr;  // not owned; set during engine start-up
    int m_debug_mode = 0;
};

}  // namespace kel
