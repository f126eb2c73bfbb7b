// The whole map load: read the file, then build the brush-model meshes and the
// texture archives with their textures. The lightmaps stay records of the map (the
// renderer packs them into one atlas), not resources of their own. Everything that
// can fail is done before the first sub-resource is registered, so a failed load
// leaves nothing behind in the manager.
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/platform/arena.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/resources/wad_resource.h"
#include "kel/resources/wad_paths.h"

namespace kel {
namespace {

struct Registration {
    ResourceHandle handle;
    Resource* resource;
    std::string name;
    ResourceHandle parent;
};

// Sub-resources built during the load, registered only once all of them exist.
class PendingRegistrations {
public:
    PendingRegistrations(ResourceManager& manager, const std::string& map_path)
        : m_manager(manager), m_map_path(map_path) {}
    ~PendingRegistrations() {
        for (Registration& r : m_items) arena_delete_polymorphic(r.resource);
    }

    // False (with an error) when the name's handle is taken by a loaded resource.
    bool add(const std::string& name, ResourceType type, Resource* resource, ResourceHandle parent,
             ResourceHandle* handle_out = nullptr) {
        const ResourceHandle handle = make_resource_handle(name, type);
        if (!resource || m_manager.is_loaded(handle) || !m_handles.insert(handle.value()).second) {
            log_format(LOG_ERROR, "[%s] cannot register %s: %s", m_map_path.c_str(), name.c_str(),
                       resource ? "its handle is already in use" : "out of memory");
            arena_delete_polymorphic(resource);
            return false;
        }
        resource->handle = handle;
        m_items.push_back({handle, resource, name, parent});
        if (handle_out) *handle_out = handle;
        return true;
    }

    bool is_pending(ResourceHandle handle) const { return m_handles.count(handle.value()) != 0; }

    // A loaded resource to move under a new parent once the load has succeeded.
    void move_under(ResourceHandle handle, ResourceHandle parent) { m_moves.push_back({handle, parent}); }

    void register_all() {
        for (const auto& [handle, parent] : m_moves) m_manager.set_parent(handle, parent);
        m_manager.reserve(m_items.size());
        for (Registration& r : m_items) m_manager.add_resource(r.handle, r.resource, r.name, r.parent);
        m_items.clear();
        m_moves.clear();
    }

private:
    ResourceManager& m_manager;
    const std::string& m_map_path;
    std::vector<Registration> m_items;
    std::vector<std::pair<ResourceHandle, ResourceHandle>> m_moves;
    std::unordered_set<std::uint64_t> m_handles;
};

bool brush_model_origins_are_zero(const BspResource& map, const std::string& path) {
    for (std::uint64_t i = 1; i < map.m_num_models; ++i) {
        const float* o = map.m_models[i].origin;
        if (o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f) {
            log_format(LOG_ERROR, "[%s] brush model %" PRIu64 " has origin (%g, %g, %g) in the file; "
                       "brush models must be built at (0, 0, 0)", path.c_str(), i, o[0], o[1], o[2]);
            return false;
        }
    }
    return true;
}

bool build_brush_models(BspResource& map, const std::string& path, ResourceHandle map_handle,
                        PendingRegistrations& pending) {
    for (std::uint64_t i = 1; i < map.m_num_models; ++i) {
        bsp::Model& model = map.m_models[i];
        const std::vector<Vertex> triangles = model_triangles(map, i);
        const glm::vec3 centre((model.mins[0] + model.maxs[0]) * 0.5f, (model.mins[1] + model.maxs[1]) * 0.5f,
                               (model.mins[2] + model.maxs[2]) * 0.5f);
        model.origin[0] = centre.x;
        model.origin[1] = centre.y;
        model.origin[2] = centre.z;

        MeshResource* mesh = arena_new<MeshResource>();
        if (mesh && !triangles.empty()) {
            mesh->vertices = static_cast<Vertex*>(arena_allocate(triangles.size() * sizeof(Vertex), alignof(Vertex)));
            if (!mesh->vertices) {
                arena_delete(mesh);
                mesh = nullptr;
            } else {
                for (std::size_t v = 0; v < triangles.size(); ++v) {
                    mesh->vertices[v] = triangles[v];
                    mesh->vertices[v].position -= centre;
                }
                mesh->vertex_count = triangles.size();
            }
        }
        if (!pending.add(path + "/model_" + std::to_string(i), ResourceType::Mesh, mesh, map_handle,
                         &map.m_model_meshes[i]))
            return false;
    }
    return true;
}

struct MapArchive {
    std::string path;  // texture names start with it
    const WadResource* wad;
    ResourceHandle handle;
};

// An archive that is loaded already (another map still holds it while this one
// loads) is reused: it moves under this map, with its textures, when the load
// succeeds, so unloading the previous map leaves it alone.
bool build_textures(BspResource& map, ResourceHandle map_handle,
                    const std::vector<std::string>& archive_paths, ResourceManager& manager,
                    PendingRegistrations& pending) {
    std::vector<MapArchive> archives;
    for (const std::string& archive_path : archive_paths) {
        const ResourceHandle loaded = make_resource_handle(archive_path, ResourceType::Wad);
        if (manager.is_loaded(loaded)) {
            pending.move_under(loaded, map_handle);
            archives.push_back({archive_path, manager.get<WadResource>(loaded), loaded});
            continue;
        }
        WadResource* wad = static_cast<WadResource*>(load_wad_resource(archive_path));
        ResourceHandle handle;
        if (!pending.add(archive_path, ResourceType::Wad, wad, map_handle, &handle)) return false;
        archives.push_back({archive_path, wad, handle});
    }

    for (std::uint32_t i = 0; i < map.m_num_textures; ++i) {
        const std::string texture_name = map.texture_name(i);
        const WadTexture* found = nullptr;
        const MapArchive* owner = nullptr;
        for (const MapArchive& archive : archives) {
            if ((found = archive.wad->find_texture(texture_name))) {
                owner = &archive;
                break;
            }
        }
        if (!found) {
            map.m_texture_handles[i] = ResourceHandle{};
            log_format(LOG_ERROR, "wad texture %s could not be found", texture_name.c_str());
            continue;
        }
        const std::string name = owner->path + texture_name;
        const ResourceHandle handle = make_resource_handle(name, ResourceType::Texture);
        // Listed twice by this map, or made for the archive by an earlier map.
        if (pending.is_pending(handle) || manager.is_loaded(handle)) {
            map.m_texture_handles[i] = handle;
            continue;
        }
        TextureResource* texture = arena_new<TextureResource>();
        if (texture) {
            texture->width = found->width;
            texture->height = found->height;
            texture->channels = 4;
            texture->pixels = const_cast<std::uint8_t*>(found->pixels.data());
        }
        if (!pending.add(name, ResourceType::Texture, texture, owner->handle, &map.m_texture_handles[i]))
            return false;
    }
    return true;
}

}  // namespace

Resource* load_bsp_resource(ResourceManager& manager, const std::string& path) {
    KEL_PROFILE_FUNCTION();
    const ResourceHandle map_handle = make_resource_handle(path, ResourceType::Bsp);
    BspResource* map = arena_new<BspResource>();
    if (!map) {
        log_format(LOG_ERROR, "[%s] no memory for the map", path.c_str());
        return nullptr;
    }
    std::string wad_value;
    bool ok = map->read_file(path) && brush_model_origins_are_zero(*map, path) &&
              find_wad_value(map->m_entities.data(), map->m_entities.size(), path, wad_value);
    if (ok) {
        PendingRegistrations pending(manager, path);
        std::vector<bsp_entity_t> entities;  // checked now so a broken text fails this load
        ok = build_brush_models(*map, path, map_handle, pending) &&
             parse_entity_text(map->m_entities.data(), map->m_entities.size(), path, *map, entities) &&
             build_textures(*map, map_handle, archive_paths_of_map(path, wad_value), manager, pending);
        if (ok) pending.register_all();
    }
    if (!ok) {
        arena_delete(map);
        return nullptr;
    }
    return map;
}

}  // namespace kel
