#pragma once
// The map's collision mesh built on a worker thread while the map is uploaded: on large
// maps the two take about as long as each other, and only the upload needs the main
// thread. The worker owns everything it reads (the triangles are copied out of the map
// first), so the map may be unloaded while it runs.
#include <future>

#include "kel/collision/collision_world.h"
#include "kel/resources/resource.h"

namespace kel {

class BackgroundMapCollision {
public:
    BackgroundMapCollision() = default;
    ~BackgroundMapCollision() { discard(); }
    BackgroundMapCollision(const BackgroundMapCollision&) = delete;
    BackgroundMapCollision& operator=(const BackgroundMapCollision&) = delete;

    // Starts the build for this map, dropping any build not taken.
    void start(ResourceHandle map_handle, const BspResource& map);
    // The object built for this map (the caller owns it), waiting for the build to end;
    // nullptr when no build of this map is pending (a level restarted builds its own).
    btCollisionObject* take(ResourceHandle map_handle);
    // Waits for a pending build and deletes what it made.
    void discard();

private:
    std::future<btCollisionObject*> m_build;
    ResourceHandle m_map;
};

}  // namespace kel
