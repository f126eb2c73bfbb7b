#include "dirt.h"

#include <algorithm>
#include <cmath>

namespace mapc {
namespace {

constexpr int kDirtRays = 24;

}  // namespace

std::vector<Vec3> dirt_rays(double angle_degrees) {
    // A spiral over the spherical cap: even coverage with a fixed, small number of rays.
    const double cos_limit = std::cos(std::clamp(angle_degrees, 1.0, 90.0) * M_PI / 180.0);
    const double golden_angle = M_PI * (3.0 - std::sqrt(5.0));
    std::vector<Vec3> rays;
    for (int i = 0; i < kDirtRays; ++i) {
        const double z = 1.0 - (1.0 - cos_limit) * (i + 0.5) / kDirtRays;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        rays.push_back({r * std::cos(golden_angle * i), r * std::sin(golden_angle * i), z});
    }
    return rays;
}

double dirt_factor(const LightTrace& trace, Vec3 p, Vec3 normal, const DirtSettings& dirt,
                   const std::vector<Vec3>& rays) {
    if (rays.empty() || dirt.depth <= 0) return 1.0;
    // A frame with z along the normal.
    const Vec3 helper = std::fabs(normal.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    const Vec3 u = normalized(cross(helper, normal)), v = cross(normal, u);
    double occlusion = 0;
    for (const Vec3& r : rays) {
        const Vec3 dir = u * r.x + v * r.y + normal * r.z;
        Vec3 hit;
        // Rays that reach the sky are open.
        if (trace.first_hit(p, p + dir * dirt.depth, hit) != kel::bsp::CONTENTS_SOLID) continue;
        occlusion += 1.0 - std::min(length(hit - p) / dirt.depth, 1.0);
    }
    occlusion /= static_cast<double>(rays.size());
    const double dimmed = std::min(1.0, dirt.scale * std::pow(occlusion, dirt.gain));
    return 1.0 - dimmed;
}

}  // namespace mapc
