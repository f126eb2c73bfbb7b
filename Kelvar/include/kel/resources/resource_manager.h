#pragma once
// Owns every loaded asset, cached by a handle derived from its path and type.
// Loaders may register sub-resources as children; unloading a resource unloads
// its children first. Unloaded objects are destroyed and their arena memory is
// given back, so maps can be loaded again and again without exhausting the arena.
//
// Each resource remembers the parent it was last registered under. A parent's
// child list may keep handles that were unloaded and registered again under
// another parent (a texture archive shared by two maps); unloading the old
// parent then leaves them alone.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kel/core/require.h"
#include "kel/resources/resource.h"

namespace kel {

class AudioManager;

class ResourceManager {
public:
    ResourceManager() = default;
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Cached load: returns the handle at once if it is loaded, else load_resource.
    ResourceHandle load(const std::string& path, ResourceType type);
    // Runs the type's loader; the handle must not be loaded. Null handle on failure.
    ResourceHandle load_resource(const std::string& path, ResourceType type);

    bool is_loaded(ResourceHandle handle) const;
    bool is_loaded(const std::string& path, ResourceType type) const;

    template <class T>
    T* get(ResourceHandle handle) const {
        KEL_REQUIRE(handle.type == static_cast<std::uint32_t>(type_t<T>()));
        auto it = m_loaded_resources.find(handle);
        KEL_REQUIRE(it != m_loaded_resources.end());
        return static_cast<T*>(it->second);
    }

    // Unloads the resource and, before it, all its descendants. Null is ignored.
    void unload_resource(ResourceHandle handle);
    // Unloads and loads again from the registered path; returns the (same) handle,
    // or the null handle when the new load failed.
    ResourceHandle reload_resource(ResourceHandle handle);

    // Makes room for that many more resources at once (a large map registers hundreds of
    // thousands of lightmaps), so the tables grow once instead of rehashing along the way.
    void reserve(std::size_t additional);

    // Registers a resource object made with arena_new. The handle must not be loaded.
    void add_resource(ResourceHandle handle, Resource* resource, const std::string& path,
                      ResourceHandle parent);
    // Moves a loaded resource under another parent (null: no parent). The old
    // parent no longer unloads it.
    void set_parent(ResourceHandle handle, ResourceHandle parent);
    // Parent a loaded resource is registered under (null when it has none).
    ResourceHandle parent_of(ResourceHandle handle) const;

    // Path a loaded resource was registered under, or null.
    const std::string* path_of(ResourceHandle handle) const;
    // Children of a loaded resource in registration order, or null.
    const std::vector<ResourceHandle>* children_of(ResourceHandle handle) const;

    // Replaces the loader of a type (tests use this to observe and fake loads);
    // an empty function restores the built-in loader.
    using Loader = std::function<Resource*(ResourceManager&, const std::string&)>;
    void set_loader(ResourceType type, Loader loader);

    void set_audio_manager(AudioManager* audio_manager) { m_audio_manager = audio_manager; }
    AudioManager* audio_manager() const { return m_audio_manager; }

private:
    Resource* run_loader(const std::string& path, ResourceType type);
    void unload_children(ResourceHandle handle);

    std::unordered_map<ResourceHandle, Resource*> m_loaded_resources;
    std::unordered_map<ResourceHandle, std::string> m_resource_paths;
    std::unordered_map<ResourceHandle, std::vector<ResourceHandle>> m_resource_hierarchy;
    std::unordered_map<ResourceHandle, ResourceHandle> m_resource_parents;
    AudioManager* m_audio_manager = nullptr;
    std::unordered_map<std::uint32_t, Loader> m_loader_overrides;
};

// Per-type loaders (resources/*_loader.cpp and the map, archive and sound
// readers). Each returns a new object made with arena_new, or null.
Resource* load_texture_resource(const std::string& path);
Resource* load_mesh_resource(const std::string& path);
Resource* load_shader_resource(const std::string& path);
Resource* load_audio_resource(ResourceManager& manager, const std::string& path);
Resource* load_bsp_resource(ResourceManager& manager, const std::string& path);
Resource* load_wad_resource(const std::string& path);
Resource* load_gltf_resource(ResourceManager& manager, const std::string& path);

}  // namespace kel
