// The main menu's backdrop camera, placed by the level's designer.
#include <glm/gtc/quaternion.hpp>

#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "settings/settings_apply.h"

namespace vorn {

// The rotation is applied as yaw about world Z followed by pitch about the camera's own X axis,
// because turn * tilt applies the tilt first in local space. Worked example: yaw 90 and pitch 0
// give the identity, so the camera looks along +Y. Yaw 180 turns +90 degrees about Z, which
// carries +Y onto -X.
glm::quat view_rotation(float yaw_degrees, float pitch_degrees) {
    // A camera with no rotation looks along +Y, which is yaw 90.
    const glm::quat turn = glm::angleAxis(glm::radians(yaw_degrees - 90.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::quat tilt = glm::angleAxis(glm::radians(pitch_degrees), glm::vec3(1.0f, 0.0f, 0.0f));
    return turn * tilt;
}

// Only the first info_menu_camera record is used, and any later ones are ignored. With none
// present it returns false and creates no entity. The defaults (angle 90, pitch 0) leave the
// camera unrotated, and the projection is read from the settings current at creation.
bool create_menu_camera(kel::World& world) {
    for (const kel::bsp_entity_t& record : world.m_map.m_entity_records) {
        if (record.classname != "info_menu_camera") continue;
        const float yaw = float(record.get_property_or("angle", 90));
        const float pitch = float(record.get_property_or("pitch", 0));
        kel::Entity camera = world.create_entity("menu_camera");
        camera.set_position(record.origin)
            .set_rotation(view_rotation(yaw, pitch))
            .add_component<kel::CameraComponent>(kel::CameraComponent{player_projection(current_settings())});
        return true;
    }
    return false;
}

}  // namespace vorn
