#pragma once
// Runs the real game for a tool: the engine with the game's functions, the
// start-up map from assets/Game.ini, the main menu, then the level as the Play
// button starts it; and carries the player to places named by the map's entity
// records. Needs Vorn/ as the working directory.
#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "kel/ecs/registry.h"
#include "kel/engine/engine.h"
#include "kel/resources/bsp_entity_t.h"

namespace vorn_tools {

// Writes the window's back buffer (size in pixels) as a PNG, top row first. False when it cannot.
bool write_window_png(const std::string& path, glm::ivec2 size);

class GameDriver {
public:
    static constexpr float kFrameTime = 1.0f / 60.0f;

    // The tool's name starts its messages.
    explicit GameDriver(const char* tool_name) : m_tool_name(tool_name) {}

    // Starts the engine and shows the main menu for a few frames; `on_main_menu`,
    // when given, runs after them (before Play). False when the engine or the
    // level did not start.
    bool start(const std::function<void()>& on_main_menu = {});

    // Runs frames with the fixed frame time.
    void frames(int count);

    // The player entity, or entt::null.
    entt::entity player();
    // The first entity record of the class (and "Type", unless type is -1), or nullptr.
    const kel::bsp_entity_t* find(const char* classname, int type = -1) const;
    // Height of the first solid surface below the point.
    std::optional<float> floor_below(glm::vec3 point);
    // Stands the player on the floor at `at` (searched from just above target.z),
    // stopped, looking level towards the target, turned left by turn_degrees.
    // False, with a message, when there is no floor there.
    bool stand(glm::vec2 at, glm::vec3 target, float turn_degrees = 0.0f);

    kel::Engine& engine() { return m_engine; }
    entt::registry& registry() { return m_engine.m_world.m_registry; }

private:
    const char* m_tool_name;
    kel::Engine m_engine;
};

}  // namespace vorn_tools
