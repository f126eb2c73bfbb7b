/*
 * Marks objects whose contacts cannot matter, and makes the dispatcher skip pairs of two such
 * objects. mark_contact_role writes the mark into the second user index each frame. The near
 * callback reads it for both objects of a broadphase pair and falls through to Bullet's default
 * unless both are inert.
 */
#include "collision/inert_pairs.h"

#include "kel/collision/collision_world.h"

namespace kel {
namespace {

// Kept in the object's second user index (the first holds the entity).
constexpr int kInert = 1;
// An object never marked keeps Bullet's default second index, so it counts as active.
constexpr int kActive = 0;

bool is_inert(const btCollisionObject* object) { return object->getUserIndex2() == kInert; }

}  // namespace

void mark_contact_role(btCollisionObject& object, const CollisionComponent& component) {
    // An object is inert only with no callback and Fixed motion; a callback or Movable motion
    // keeps all of its pairs.
    const bool inert = !component.callback && component.movable == CollisionMotion::Fixed;
    object.setUserIndex2(inert ? kInert : kActive);
}

void near_callback_skipping_inert_pairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                        const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // One active object is enough for the pair to get full contact processing.
    if (!is_inert(a) || !is_inert(b)) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if (pair.m_algorithm != nullptr) {
        // Its manifold goes with it.
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
    }
}

}  // namespace kel
