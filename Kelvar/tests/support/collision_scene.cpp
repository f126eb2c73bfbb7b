/*
 * Ties an entt registry to a CollisionWorld through construct and destroy signals, and adds
 * helpers for box geometry and scripted character input. Adding a CollisionComponent puts its
 * object into the world. Removing one takes the object out and parks it in m_pending_deletes,
 * which collision_step clears after the world's tick.
 */
#include "support/collision_scene.h"

#include "kel/ecs/components.h"
#include "kel/ecs/systems.h"

namespace kel::test {

namespace {

Vertex corner(const glm::vec3& p) {
    Vertex v;
    v.position = p;
    return v;
}

// Each edge is stored as its start and end vertex, so four corners become eight vertices: a-b,
// b-c, c-d, d-a.
void append_quad(std::vector<std::vector<Vertex>>& polygons, const glm::vec3& a, const glm::vec3& b,
                 const glm::vec3& c, const glm::vec3& d) {
    const glm::vec3 corners[4] = {a, b, c, d};
    std::vector<Vertex> polygon;
    for (int i = 0; i < 4; ++i) {
        polygon.push_back(corner(corners[i]));
        polygon.push_back(corner(corners[(i + 1) % 4]));
    }
    polygons.push_back(std::move(polygon));
}

}  // namespace

// Corner order makes every face's right-hand-rule normal point into the box. For example, the
// bottom face runs +x then +y, which gives +z.
void append_box(std::vector<std::vector<Vertex>>& polygons, const glm::vec3& lo, const glm::vec3& hi) {
    append_quad(polygons, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z});
    append_quad(polygons, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
    append_quad(polygons, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z});
    append_quad(polygons, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
    append_quad(polygons, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z});
    append_quad(polygons, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
}

std::vector<std::vector<Vertex>> box_polygons(const glm::vec3& lo, const glm::vec3& hi) {
    std::vector<std::vector<Vertex>> polygons;
    append_box(polygons, lo, hi);
    return polygons;
}

// Jump and ToggleFly are never held; they report only through pressed.
bool ScriptedInput::held(CharacterAction action) {
    switch (action) {
        case CharacterAction::Forward: return forward;
        case CharacterAction::Back: return back;
        case CharacterAction::Left: return left;
        case CharacterAction::Right: return right;
        case CharacterAction::Sprint: return sprint;
        case CharacterAction::FlyUp: return fly_up;
        case CharacterAction::FlyDown: return fly_down;
        default: return false;
    }
}

// A press reads true once and then clears its flag, so a second query is false until the test sets
// the flag again.
bool ScriptedInput::pressed(CharacterAction action) {
    bool* flag = action == CharacterAction::Jump ? &jump : action == CharacterAction::ToggleFly ? &toggle_fly : nullptr;
    if (flag == nullptr || !*flag) return false;
    *flag = false;
    return true;
}

CollisionScene::CollisionScene() {
    registry.on_construct<CollisionComponent>().connect<&CollisionScene::on_collision_added>(*this);
    registry.on_destroy<CollisionComponent>().connect<&CollisionScene::on_collision_removed>(*this);
}

// Clearing here fires on_collision_removed while world and the pending list still exist, so each
// object leaves the world before the next line deletes it.
CollisionScene::~CollisionScene() {
    registry.clear();
    m_pending_deletes.clear();
}

void CollisionScene::on_collision_added(entt::registry& reg, entt::entity entity) {
    world.add(entity, reg.get<CollisionComponent>(entity));
}

void CollisionScene::on_collision_removed(entt::registry& reg, entt::entity entity) {
    CollisionComponent& component = reg.get<CollisionComponent>(entity);
    world.remove(component);
    // The object is out of the world now, but the pending list owns it until the next collision
    // step or flush.
    m_pending_deletes.emplace_back(component.collision_object);
}

entt::entity CollisionScene::create(const glm::vec3& position) {
    const entt::entity entity = registry.create();
    TransformComponent transform;
    transform.position = position;
    transform.previous_position = position;
    registry.emplace<TransformComponent>(entity, transform);
    return entity;
}

entt::entity CollisionScene::add_map(const std::vector<std::vector<Vertex>>& polygons) {
    const entt::entity map = create();
    registry.emplace<CollisionComponent>(map, build_polygon_collision(polygons), CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    return map;
}

entt::entity CollisionScene::add_character(const glm::vec3& position) {
    const entt::entity camera = create(position);
    const entt::entity character = create(position);
    registry.emplace<VelocityComponent>(character);
    CharacterController controller;
    controller.camera = camera;
    registry.emplace<CharacterController>(character, controller);
    entt::registry* reg = &registry;
    // Contacts with entities that have no collision component, or that are not solid, are ignored.
    // A normal z below -0.1, such as -1, sets on_ground, and one above 0.1 sets on_ceiling.
    // Nothing here resets either flag.
    auto on_contact = [reg](CollisionData data) {
        const CollisionComponent* other = reg->try_get<CollisionComponent>(data.other);
        if (other == nullptr || !other->solid) return;
        CharacterController& c = reg->get<CharacterController>(data.self);
        if (data.normal.z < -0.1f) c.on_ground = true;
        if (data.normal.z > 0.1f) c.on_ceiling = true;
    };
    registry.emplace<CollisionComponent>(
        character, make_collision_shape<btCylinderShapeZ>(btVector3(10.0f, 10.0f, 28.0f)), on_contact, kel::CollisionMotion::Movable, true);
    return character;
}

// The controller runs before the tick, so contact flags set during this step's tick reach the
// controller only on the next step.
void CollisionScene::step(float dt) {
    character_controller_system(registry, world, true, dt, input);
    velocity_system(registry, dt);
    collision_step(dt);
}

void CollisionScene::collision_step(float dt) {
    world.tick(dt, registry);
    m_pending_deletes.clear();
}

}  // namespace kel::test
