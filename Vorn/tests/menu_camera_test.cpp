// The main menu's backdrop camera: placed and aimed by a level's info_menu_camera, left to the
// world's default camera without one, and looking from open space in each shipped level.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <glm/geometric.hpp>

#include "game_fixture.h"
#include "kel/formats/bsp_layout.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/bsp_point.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// The camera's forward is its local +Y axis turned by the rotation.
glm::vec3 forward(const glm::quat& rotation) { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }

// Yaw and pitch in degrees; looks is the unit direction expected from them.
struct ViewCase {
    float yaw, pitch;
    glm::vec3 looks;
};

TEST(ViewRotation, LooksAlongTheYawAndPitchAndKeepsTheHorizonLevel) {
    // cos 45°, so {h, h, 0} is the unit vector halfway between +X and +Y.
    const float h = 0.70710678f;
    // Yaw 0 looks along +X and 90 along +Y; -90 must equal 270; positive pitch tilts up; yaw 180
    // at pitch -90 must still look straight down.
    const ViewCase cases[] = {
        {0, 0, {1, 0, 0}},    {90, 0, {0, 1, 0}},    {180, 0, {-1, 0, 0}}, {270, 0, {0, -1, 0}},
        {-90, 0, {0, -1, 0}}, {45, 0, {h, h, 0}},    {0, 45, {h, 0, h}},   {90, -45, {0, h, -h}},
        {180, -90, {0, 0, -1}},
    };
    for (const ViewCase& c : cases) {
        const glm::quat rotation = view_rotation(c.yaw, c.pitch);
        const glm::vec3 looks = forward(rotation);
        EXPECT_NEAR(glm::length(looks - c.looks), 0.0f, 1e-4f) << "yaw " << c.yaw << " pitch " << c.pitch;
        // No roll: the camera's right hand stays horizontal.
        EXPECT_NEAR((rotation * glm::vec3(1.0f, 0.0f, 0.0f)).z, 0.0f, 1e-4f) << "yaw " << c.yaw << " pitch " << c.pitch;
    }
}

class MenuCameraTest : public test::GameFixture {
protected:
    // Only non-empty angle and pitch are written, so a record can be left without either key.
    // Records go straight into the world's entity list, which main_menu_begin_play reads.
    void add_record(const std::string& classname, glm::vec3 origin, const std::string& angle = "",
                    const std::string& pitch = "") {
        kel::bsp_entity_t record;
        record.classname = classname;
        record.origin = origin;
        if (!angle.empty()) record.properties["angle"] = angle;
        if (!pitch.empty()) record.properties["pitch"] = pitch;
        world().m_map.m_entity_records.push_back(record);
    }
};

TEST_F(MenuCameraTest, TheMenuLooksFromTheDesignersCameraEntity) {
    add_record("info_player_start", {0, 0, 24});
    add_record("info_menu_camera", {96, -64, 150}, "180", "-30");
    main_menu_begin_play(engine());

    const entt::entity camera = world().get_camera();
    ASSERT_TRUE(registry().valid(camera)) << "the game made no camera for the menu";
    EXPECT_TRUE(registry().all_of<kel::CameraComponent>(camera));
    const auto& transform = registry().get<kel::TransformComponent>(camera);
    EXPECT_EQ(transform.position, glm::vec3(96, -64, 150));
    // Yaw 180 and pitch -30 give (cos(-30°)·cos 180°, 0, sin(-30°)) = (-0.866, 0, -0.5).
    EXPECT_NEAR(glm::length(forward(transform.rotation) - glm::vec3(-0.8660254f, 0.0f, -0.5f)), 0.0f, 1e-4f);
    EXPECT_EQ(alive_named("menu_start_game_button").size(), 1u) << "the menu is still there";
}

// With neither key the expected direction is +Y, not the +X that view_rotation gives for yaw 0.
TEST_F(MenuCameraTest, WithoutKeysTheCameraLooksAlongPlusYLevel) {
    add_record("info_menu_camera", {1, 2, 3});
    main_menu_begin_play(engine());
    const entt::entity camera = world().get_camera();
    ASSERT_TRUE(registry().valid(camera));
    EXPECT_NEAR(glm::length(forward(registry().get<kel::TransformComponent>(camera).rotation) - glm::vec3(0, 1, 0)), 0.0f,
                1e-4f);
}

// With no info_menu_camera, get_camera returns an entity that is not valid in the registry.
TEST_F(MenuCameraTest, WithoutTheEntityTheGameMakesNoCamera) {
    add_record("info_player_start", {0, 0, 24});
    main_menu_begin_play(engine());
    EXPECT_FALSE(registry().valid(world().get_camera())) << "the world's default camera is left to the world";
}

// Each shipped level shown as the main menu: its camera stands in open space, with room ahead of it
// rather than a wall at arm's length.
class ShippedMenuViewTest : public test::GameFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedMenuViewTest, TheMenuCameraLooksFromOpenSpaceIntoTheLevel) {
    // The main menu's begin-play runs with no tick function, so start_map builds the menu the map
    // calls for.
    engine().set_game_functions(main_menu_begin_play, nullptr);
    ASSERT_TRUE(world().load_map(std::string("assets/maps/") + GetParam() + ".bsp"));
    world().start_map();
    // The world's fallback camera, named kel_default_camera, must not exist once the level places
    // its own camera.
    EXPECT_TRUE(alive_named("kel_default_camera").empty()) << "the level places no menu camera";
    const entt::entity camera = world().get_camera();
    ASSERT_TRUE(registry().valid(camera));
    const auto& transform = registry().get<kel::TransformComponent>(camera);
    const auto* map = engine().m_resource_manager.get<kel::BspResource>(world().m_map.m_map_handle);
    ASSERT_NE(map, nullptr);
    // Samples the camera's spot and the points 32 and 96 units along its view; each must lie in
    // empty space, not inside solid.
    for (const float ahead : {0.0f, 32.0f, 96.0f}) {
        const glm::vec3 point = transform.position + forward(transform.rotation) * ahead;
        EXPECT_EQ(kel::point_contents(*map, point), kel::bsp::CONTENTS_EMPTY) << ahead << " units ahead";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedMenuViewTest, ::testing::Values("start", "yard", "depot"));

}  // namespace
}  // namespace vorn
