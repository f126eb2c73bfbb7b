#pragma once
// An engine that is never started (no window, nothing uploaded, silent sound),
// working in Vorn/ so the game's real assets load, with a fake input device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/engine/engine.h"
#include "kel/graphics/renderer.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_utils.h"
#include "levels/game_components.h"
#include "scratch_data_home.h"
#include "support/bsp_writer.h"
#include "support/fake_input.h"
#include "support/silent_audio.h"
#include "support/test_paths.h"

namespace vorn::test {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_cwd = std::make_unique<kel::test::ScopedWorkingDirectory>(kel::test::source_dir() / "Vorn");
        m_engine = std::make_unique<kel::Engine>();
        m_engine->m_world.m_renderer = nullptr;
        m_engine->m_resource_manager.set_audio_manager(&m_engine->m_audio_manager);
        m_input = std::make_unique<kel::test::FakeInput>();
        // A 640 x 360 internal picture: one UI unit is 1/320 of the NDC width.
        kel::g_inverse_internal_width = 1.0f / 640.0f;
        kel::g_inverse_internal_height = 1.0f / 360.0f;
        kel::load_number_textures(world());
    }
    void TearDown() override {
        m_input.reset();
        m_engine.reset();
        m_cwd.reset();
    }

    kel::Engine& engine() { return *m_engine; }
    kel::World& world() { return m_engine->m_world; }
    entt::registry& registry() { return m_engine->m_world.m_registry; }

    // The smallest player the HUD and rules recognise.
    entt::entity add_player(std::int32_t health = 40) {
        kel::Entity entity = world().create_entity("player");
        Player player;
        player.health = health;
        entity.add_component<kel::CharacterController>().add_component<Player>(player);
        return entity.id();
    }

    // Entities alive after this frame (not marked for the death system) with a name.
    std::vector<entt::entity> alive_named(const std::string& name) {
        std::vector<entt::entity> found;
        for (const entt::entity entity : registry().view<kel::NameComponent>()) {
            if (registry().any_of<kel::DeathComponent>(entity)) continue;
            if (registry().get<kel::NameComponent>(entity).name == name) found.push_back(entity);
        }
        return found;
    }

    static kel::ResourceHandle texture(const std::string& path) {
        return kel::make_resource_handle(path, kel::ResourceType::Texture);
    }

    kel::test::SilentAudio m_audio;
    ScratchDataHome m_data_home;
    std::unique_ptr<kel::test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<kel::Engine> m_engine;
    std::unique_ptr<kel::test::FakeInput> m_input;
};

}  // namespace vorn::test
