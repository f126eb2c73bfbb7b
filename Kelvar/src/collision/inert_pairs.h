#pragma once
// Pairs of collision objects whose contacts could change nothing: neither entity has a
// callback and neither may be moved by the response (a door's box resting in the map's
// mesh). Bullet would still compute their contact points every frame, against every
// triangle in reach; the world's near callback leaves them out.
#include <btBulletCollisionCommon.h>

namespace kel {

struct CollisionComponent;

// Records on the object whether its component alone can make a contact matter. Called
// every frame before contacts are found: a callback may be set after the component.
void mark_contact_role(btCollisionObject& object, const CollisionComponent& component);

// Bullet's near callback, except that a pair of two inert objects gets no contact points
// (and loses those an earlier frame found, so no stale contact is reported).
void near_callback_skipping_inert_pairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                        const btDispatcherInfo& info);

}  // namespace kel
