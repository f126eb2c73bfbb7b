#pragma once
// A registry wired to a collision world the way the World wires them (objects
// enter on construction, leave on destruction and are deleted after the next
// step), with helpers to build box geometry and a first-person character.
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "kel/collision/collision_world.h"
#include "kel/ecs/registry.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/resources/vertex.h"

namespace kel::test {

// The six faces of an axis-aligned box as polygons in the map reader's layout
// (each edge's start and end point).
std::vector<std::vector<Vertex>> box_polygons(const glm::vec3& min, const glm::vec3& max);
void append_box(std::vector<std::vector<Vertex>>& polygons, const glm::vec3& min, const glm::vec3& max);

// Scripted input: fields are read by the controller through CharacterInput.
struct ScriptedInput final : CharacterInput {
    glm::vec2 mouse{0.0f};
    glm::vec2 right_stick{0.0f};
    glm::vec2 left_stick{0.0f};
    bool forward = false, back = false, left = false, right = false, sprint = false;
    bool fly_up = false, fly_down = false;
    bool toggle_fly = false, jump = false;  // pressed: true for one query, then cleared

    glm::vec2 mouse_delta() override { return mouse; }
    glm::vec2 look_stick() override { return right_stick; }
    glm::vec2 move_stick() override { return left_stick; }
    bool held(CharacterAction action) override;
    bool pressed(CharacterAction action) override;
};

class CollisionScene {
public:
    CollisionScene();
    ~CollisionScene();
    CollisionScene(const CollisionScene&) = delete;
    CollisionScene& operator=(const CollisionScene&) = delete;

    entt::entity create(const glm::vec3& position = glm::vec3(0.0f));
    // A static solid "map" entity made of the polygons.
    entt::entity add_map(const std::vector<std::vector<Vertex>>& polygons);
    // A character like the game's player: cylinder of half extents (10, 10, 28),
    // movable and solid, its callback setting on_ground / on_ceiling, and a camera.
    entt::entity add_character(const glm::vec3& position);

    // One game step: controller, velocity, collision step, deferred deletes.
    void step(float dt);
    // Collision step and deferred deletes only.
    void collision_step(float dt);
    void flush_pending_deletes() { m_pending_deletes.clear(); }
    std::size_t pending_deletes() const { return m_pending_deletes.size(); }

    CollisionWorld world;
    entt::registry registry;
    ScriptedInput input;

private:
    void on_collision_added(entt::registry& registry, entt::entity entity);
    void on_collision_removed(entt::registry& registry, entt::entity entity);

    std::vector<std::unique_ptr<btCollisionObject>> m_pending_deletes;
};

}  // namespace kel::test
