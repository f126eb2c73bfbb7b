/*
 * Loads, tracks and unloads resources keyed by handles built from path and type, sending each type
 * to an installed override loader or to its built-in one. Four tables share each handle: loaded
 * objects, paths, child lists and parent links, which add_resource fills together and
 * unload_resource empties together. Unloading works through a handle's children first, so a
 * parent's whole subtree goes with it. A failed load removes any children a loader registered
 * under the handle before a null handle is returned. Reloading reuses the stored path, so it
 * yields the same handle or null.
 */
#include "kel/resources/resource_manager.h"

#include <algorithm>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/platform/arena.h"

namespace kel {

ResourceManager::~ResourceManager() {
    // Objects are left to the arena, which lives as long as the process: services that
    // own library objects behind some resources (sounds) are already gone here.
}

// Returns the existing handle without reloading when this path and type are already loaded;
// load_resource itself requires that they are not.
ResourceHandle ResourceManager::load(const std::string& path, ResourceType type) {
    const ResourceHandle handle = make_resource_handle(path, type);
    if (is_loaded(handle)) return handle;
    return load_resource(path, type);
}

ResourceHandle ResourceManager::load_resource(const std::string& path, ResourceType type) {
    KEL_PROFILE_SCOPE("ResourceManager::load_resource");
    KEL_PROFILE_TAG("ResourcePath", path.c_str());
    KEL_PROFILE_TAG("ResourceType", static_cast<int>(type));

    const ResourceHandle handle = make_resource_handle(path, type);
    KEL_REQUIRE(!is_loaded(handle));

    // Types outside this list get a null handle before any loader runs.
    switch (type) {
        case ResourceType::Texture:
        case ResourceType::Mesh:
        case ResourceType::Shader:
        case ResourceType::Bsp:
        case ResourceType::Wad:
        case ResourceType::Gltf:
        case ResourceType::Audio: break;
        default:
            log(LOG_ERROR, "Unsupported resource type loaded..");
            return ResourceHandle{};
    }

    Resource* resource = run_loader(path, type);
    if (!resource) {
        // A loader that failed half-way may have registered children already.
        unload_children(handle);
        // This also drops the handle's own child list, which unload_children leaves in place.
        m_resource_hierarchy.erase(handle);
        log(LOG_ERROR, "[" + path + "] Error while loading resource. Resource not valid!");
        return ResourceHandle{};
    }
    log(LOG_INFO, "Loaded resource: [" + path + "]");
    resource->handle = handle;
    // Top-level resources get a null parent, which also clears any stale parent link for this
    // handle.
    add_resource(handle, resource, path, ResourceHandle{});
    return handle;
}

void ResourceManager::set_loader(ResourceType type, Loader loader) {
    // An empty loader removes the override, so the built-in loader for that type is used again.
    if (loader) {
        m_loader_overrides[static_cast<std::uint32_t>(type)] = std::move(loader);
    } else {
        m_loader_overrides.erase(static_cast<std::uint32_t>(type));
    }
}

Resource* ResourceManager::run_loader(const std::string& path, ResourceType type) {
    // Audio loads require an audio manager to be set first, even when an override loader would
    // handle them.
    if (type == ResourceType::Audio) {
        KEL_REQUIRE(m_audio_manager != nullptr && "Audio system has not been set.");
    }
    auto custom = m_loader_overrides.find(static_cast<std::uint32_t>(type));
    // Overrides take precedence over the built-in switch below.
    if (custom != m_loader_overrides.end()) return custom->second(*this, path);
    switch (type) {
        case ResourceType::Texture: return load_texture_resource(path);
        case ResourceType::Mesh: return load_mesh_resource(path);
        case ResourceType::Shader: return load_shader_resource(path);
        case ResourceType::Bsp: return load_bsp_resource(*this, path);
        case ResourceType::Wad: return load_wad_resource(path);
        case ResourceType::Gltf: return load_gltf_resource(*this, path);
        case ResourceType::Audio: return load_audio_resource(*this, path);
        default: return nullptr;
    }
}

bool ResourceManager::is_loaded(ResourceHandle handle) const {
    return m_loaded_resources.find(handle) != m_loaded_resources.end();
}

bool ResourceManager::is_loaded(const std::string& path, ResourceType type) const {
    return is_loaded(make_resource_handle(path, type));
}

void ResourceManager::reserve(std::size_t additional) {
    // Each table grows by the same amount, since every loaded handle has one entry in the object,
    // path and hierarchy tables and at most one parent link.
    m_loaded_resources.reserve(m_loaded_resources.size() + additional);
    m_resource_paths.reserve(m_resource_paths.size() + additional);
    m_resource_hierarchy.reserve(m_resource_hierarchy.size() + additional);
    m_resource_parents.reserve(m_resource_parents.size() + additional);
}

void ResourceManager::add_resource(ResourceHandle handle, Resource* resource, const std::string& path,
                                   ResourceHandle parent) {
    KEL_REQUIRE(!is_loaded(handle));
    KEL_REQUIRE(resource != nullptr);
    resource->handle = handle;
    m_loaded_resources.emplace(handle, resource);
    m_resource_paths.emplace(handle, path);
    if (parent.is_valid()) {
        // The parent's child list is created on demand, so a child can be attached before its
        // parent is registered.
        m_resource_hierarchy[parent].push_back(handle);
        m_resource_parents[handle] = parent;
    } else {
        m_resource_parents.erase(handle);
    }
    // Every loaded handle gets a child list, possibly empty, which unload_resource requires.
    m_resource_hierarchy.try_emplace(handle);
}

void ResourceManager::set_parent(ResourceHandle handle, ResourceHandle parent) {
    KEL_REQUIRE(is_loaded(handle));
    if (parent.is_valid()) {
        std::vector<ResourceHandle>& siblings = m_resource_hierarchy[parent];
        // The linear search keeps a child from appearing twice in one list; an old parent's list
        // still holds the handle, which unload_children skips by checking parent_of.
        if (std::find(siblings.begin(), siblings.end(), handle) == siblings.end()) siblings.push_back(handle);
        m_resource_parents[handle] = parent;
    } else {
        // A null parent only clears the link; the handle stays in any former parent's child list.
        m_resource_parents.erase(handle);
    }
}

ResourceHandle ResourceManager::parent_of(ResourceHandle handle) const {
    auto it = m_resource_parents.find(handle);
    return it == m_resource_parents.end() ? ResourceHandle{} : it->second;
}

void ResourceManager::unload_children(ResourceHandle handle) {
    auto it = m_resource_hierarchy.find(handle);
    if (it == m_resource_hierarchy.end()) return;
    // Copy: unloading a child erases entries of the hierarchy table.
    const std::vector<ResourceHandle> children = it->second;
    for (ResourceHandle child : children) {
        // Skip handles that were unloaded already or now belong to another parent.
        if (!is_loaded(child) || !(parent_of(child) == handle)) continue;
        unload_resource(child);
    }
}

void ResourceManager::unload_resource(ResourceHandle handle) {
    // Null handles, such as the result of a failed load, are ignored.
    if (handle.is_null()) return;
    KEL_REQUIRE(m_resource_hierarchy.find(handle) != m_resource_hierarchy.end());
    KEL_REQUIRE(m_resource_paths.find(handle) != m_resource_paths.end());
    auto object = m_loaded_resources.find(handle);
    KEL_REQUIRE(object != m_loaded_resources.end());

    // Children are unloaded first, while this handle's child list still exists to be walked.
    unload_children(handle);
    m_resource_hierarchy.erase(handle);

    Resource* resource = object->second;
    m_loaded_resources.erase(object);
    m_resource_paths.erase(handle);
    m_resource_parents.erase(handle);
    // The object is destroyed last, after every table has forgotten the handle.
    arena_delete_polymorphic(resource);
}

ResourceHandle ResourceManager::reload_resource(ResourceHandle handle) {
    KEL_REQUIRE(is_loaded(handle));
    // The path is copied because unload_resource erases the map entry it lives in.
    const std::string path = m_resource_paths.at(handle);
    unload_resource(handle);
    const ResourceHandle reloaded = load_resource(path, handle.resource_type());
    // The same path and type hash to the same handle, so a reload gives back the old handle, or
    // null when the loader fails.
    KEL_REQUIRE(reloaded == handle || reloaded.is_null());
    return reloaded;
}

const std::string* ResourceManager::path_of(ResourceHandle handle) const {
    auto it = m_resource_paths.find(handle);
    return it == m_resource_paths.end() ? nullptr : &it->second;
}

const std::vector<ResourceHandle>* ResourceManager::children_of(ResourceHandle handle) const {
    auto it = m_resource_hierarchy.find(handle);
    return it == m_resource_hierarchy.end() ? nullptr : &it->second;
}

}  // namespace kel
