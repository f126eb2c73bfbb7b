/*
 * Recovers a minimum light for each texture info of a compiled map by parsing its map source
 * again. It builds each brush of the entities whose minimum light is positive, then probes each
 * compiled face half a unit behind its centre. Each brush whose test passes at the probe raises
 * that face's texinfo value to the brush's minimum light if higher.
 */
#include "source_min_light.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "brush.h"
#include "map_compiler.h"

namespace mapc {

bool min_light_from_source(const std::string& map_path, const BspData& bsp, std::vector<double>& per_texinfo,
                           std::string& error) {
    // Sized and zeroed before any early return, so a failed read still leaves one zero per
    // texinfo.
    per_texinfo.assign(bsp.texinfo.size(), 0.0);
    std::ifstream in(map_path, std::ios::binary);
    if (!in) {
        error = map_path + ": cannot be opened";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    MapSource source;
    if (!parse_map_source(text.str(), map_path, source, error)) return false;
    PlaneSet planes;
    std::vector<std::pair<Brush, double>> lit_brushes;
    for (const MapEntity& e : source.entities) {
        const double min_light = entity_min_light(e);
        if (min_light <= 0) continue;
        for (const MapBrush& mb : e.brushes) {
            Brush b;
            std::string reason;
            // Brushes that fail to build are skipped and their reason dropped. All of them share
            // `planes`, which point_inside is handed later.
            if (build_brush(mb, planes, b, reason)) lit_brushes.emplace_back(std::move(b), min_light);
        }
    }
    for (size_t f = 0; f < bsp.faces.size(); ++f) {
        const auto& face = bsp.faces[f];
        const auto& plane = bsp.planes[face.plane];
        Vec3 normal{plane.normal[0], plane.normal[1], plane.normal[2]};
        // A set side flag means the face looks against its plane's normal.
        if (face.side) normal = -normal;
        Vec3 centre;
        for (int i = 0; i < face.edge_count; ++i) {
            const std::int32_t e = bsp.surfedges[static_cast<size_t>(face.first_edge + i)];
            const auto& v = bsp.vertices[bsp.edges[static_cast<size_t>(std::abs(e))].v[e >= 0 ? 0 : 1]];
            // The centre is the mean of the face's vertices; a negative surfedge names an edge
            // walked backwards, so its second vertex is taken.
            centre = centre + Vec3{v.x, v.y, v.z} * (1.0 / face.edge_count);
        }
        // Just behind the face: inside the brush it came from.
        const Vec3 probe = centre - normal * 0.5;
        for (const auto& [brush, min_light] : lit_brushes)
            if (point_inside(brush, planes, probe, -0.25))
                per_texinfo[face.texinfo] = std::max(per_texinfo[face.texinfo], min_light);
    }
    return true;
}

}  // namespace mapc
