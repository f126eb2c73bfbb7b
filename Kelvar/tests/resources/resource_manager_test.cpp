/*
 * Tests how the resource manager caches loads, handles failed loads, unloads parent and child
 * trees, reloads, treats id collisions, gives arena memory back and stops on misuse. FakeResource
 * appends its name to a vector that the test owns when it is destroyed, so a test can read both
 * whether and in what order the manager destroyed things. CountingLoader gives the manager one
 * loader per type that counts calls per path and builds a FakeResource for each path. register_map
 * builds a three-level tree through add_resource, registering children before their parent, which
 * the unload tests then take apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "kel/platform/arena.h"
#include "kel/platform/stack_allocator.h"
#include "kel/resources/resource_manager.h"
#include "support/log_capture.h"

namespace {

using kel::ResourceHandle;
using kel::ResourceManager;
using kel::ResourceType;

// A resource that records its destruction and may own an arena buffer.
class FakeResource : public kel::Resource {
public:
    static constexpr ResourceType kType = ResourceType::Texture;
    // `log` may be null, as in the arena test, and the destructor checks for that. A zero
    // `buffer_bytes` allocates nothing; any other size takes a 16-byte-aligned block from the
    // arena, so the resource costs real arena memory.
    FakeResource(std::vector<std::string>* log, std::string name, std::size_t buffer_bytes = 0)
        : m_log(log), m_name(std::move(name)) {
        if (buffer_bytes) m_buffer = kel::arena_allocate(buffer_bytes, 16);
    }
    // The name is logged before the buffer is released, so the `destroyed` vectors record the
    // exact order in which the manager tore resources down.
    ~FakeResource() override {
        if (m_log) m_log->push_back(m_name);
        // Releasing the buffer here is what lets the memory test see the arena's free byte count
        // come back after each unload.
        kel::arena_release(m_buffer);
    }
    const std::string& name() const { return m_name; }

private:
    // Not owned: the vector belongs to the test or to a CountingLoader and has to outlive every
    // resource that points at it.
    std::vector<std::string>* m_log;
    std::string m_name;
    void* m_buffer = nullptr;
};

// Installs a counting loader for a type; a path listed in `fail` makes it return null.
struct CountingLoader {
    // Loads per path. Reading through operator[] inserts a zero entry, which is why the collision
    // test checks with count() instead.
    std::unordered_map<std::string, int> calls;
    // Names of the destroyed resources. The loader names each resource after its path, so this
    // lists paths.
    std::vector<std::string> destroyed;
    // The one path for which the loader returns null, which lets a test make a single file fail,
    // or later make it go bad.
    std::string fail;

    void install(ResourceManager& manager, ResourceType type) {
        // The lambda captures `this`, so the CountingLoader has to stay alive for as long as the
        // manager might call the loader.
        manager.set_loader(type, [this](ResourceManager&, const std::string& path) -> kel::Resource* {
            ++calls[path];
            if (path == fail) return nullptr;
            return kel::arena_new<FakeResource>(&destroyed, path);
        });
    }
};

TEST(ResourceHandle, LayoutHashAndComparison) {
    // XXH64 of the empty string with seed 0 is 0xEF46DB3751D8E999.
    const ResourceHandle empty = kel::make_resource_handle("", ResourceType::Bsp);
    EXPECT_EQ(empty.id, 0x51D8E999u);
    EXPECT_EQ(empty.type, 6u);
    // value() puts the type above the 32-bit id: it equals id + type × 2^32. from_value splits it
    // back into an equal handle.
    EXPECT_EQ(empty.value(), 0x51D8E999ull + 6ull * (1ull << 32));
    EXPECT_EQ(ResourceHandle::from_value(empty.value()), empty);
    // The std::hash specialisation gives back the bare id, without the type.
    EXPECT_EQ(std::hash<ResourceHandle>{}(empty), 0x51D8E999u);

    // Equality needs both fields to match. The middle rows change only one field each, so a
    // comparison that ignored either field would fail.
    struct Case { ResourceHandle a, b; bool equal; };
    const Case cases[] = {
        {{1, 1}, {1, 1}, true},
        {{1, 1}, {2, 1}, false},  // same type, different ids
        {{1, 1}, {1, 2}, false},  // same id, different types
        {{0, 0}, {0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // Only the default {0, 0} handle counts as invalid here. Setting either field alone to a
    // nonzero value makes it valid.
    EXPECT_FALSE(ResourceHandle{}.is_valid());
    EXPECT_TRUE((ResourceHandle{0, 1}).is_valid());
    EXPECT_TRUE((ResourceHandle{1, 0}).is_valid());
}

TEST(ResourceManager, CachesByPathAndTypeAndReadsOnce) {
    ResourceManager manager;
    CountingLoader textures, meshes;
    textures.install(manager, ResourceType::Texture);
    meshes.install(manager, ResourceType::Mesh);
    kel::test::LogCapture capture;

    // The second load of the same path and type comes from the cache: the loader runs once and the
    // info line is logged once.
    const ResourceHandle a = manager.load("assets/a.png", ResourceType::Texture);
    const ResourceHandle b = manager.load("assets/a.png", ResourceType::Texture);
    EXPECT_EQ(a, b);
    EXPECT_EQ(textures.calls["assets/a.png"], 1);
    EXPECT_EQ(capture.count(kel::LOG_INFO, "Loaded resource: [assets/a.png]"), 1);

    // The id depends only on the path, so a Mesh load of the same file shares the id but is a
    // different handle, and it calls the mesh loader.
    const ResourceHandle as_mesh = manager.load("assets/a.png", ResourceType::Mesh);
    EXPECT_EQ(as_mesh.id, a.id);
    EXPECT_NE(as_mesh, a);
    EXPECT_EQ(meshes.calls["assets/a.png"], 1) << "a second object, made by the mesh loader";
    EXPECT_EQ(*manager.path_of(a), "assets/a.png");
    // The manager writes the handle it registered into the resource's own `handle` field.
    EXPECT_EQ(manager.get<FakeResource>(a)->handle, a);
}

TEST(ResourceManager, FailedLoadLogsRegistersNothingAndIsRetried) {
    ResourceManager manager;
    CountingLoader loader;
    loader.fail = "missing.png";
    loader.install(manager, ResourceType::Texture);
    kel::test::LogCapture capture;

    // A failed load returns an invalid handle and logs one error, and it caches nothing. The next
    // load of the same path calls the loader again, which is why the count reaches 2.
    EXPECT_FALSE(manager.load("missing.png", ResourceType::Texture).is_valid());
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "[missing.png] Error while loading resource. Resource not valid!"), 1);
    EXPECT_FALSE(manager.is_loaded("missing.png", ResourceType::Texture));
    EXPECT_FALSE(manager.load("missing.png", ResourceType::Texture).is_valid());
    EXPECT_EQ(loader.calls["missing.png"], 2);
}

TEST(ResourceManager, UnsupportedTypeGivesTheNullHandle) {
    ResourceManager manager;
    kel::test::LogCapture capture;
    // No loader was installed for this type value, so the load is turned away with an error
    // instead of calling anything.
    EXPECT_FALSE(manager.load("x", static_cast<ResourceType>(3)).is_valid());
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "Unsupported resource type loaded.."), 1);
}

// A map-like parent with meshes, an archive whose textures are its children, and lightmaps.
struct MapTree {
    ResourceHandle map, mesh, wad, tex1, tex2, lightmap;
};

// Texture paths are the archive path with the texture name appended and no separator, the same
// scheme the map loader uses (for example "maps/test.wadwall"). Children are added under parent
// handles that are not registered yet, so add_resource has to accept a parent that is still
// missing.
MapTree register_map(ResourceManager& manager, std::vector<std::string>* destroyed, const std::string& path) {
    MapTree t;
    t.map = kel::make_resource_handle(path, ResourceType::Bsp);
    t.mesh = kel::make_resource_handle(path + "/model_1", ResourceType::Mesh);
    t.wad = kel::make_resource_handle(path + ".wad", ResourceType::Wad);
    t.tex1 = kel::make_resource_handle(path + ".wadbrick", ResourceType::Texture);
    t.tex2 = kel::make_resource_handle(path + ".wadstone", ResourceType::Texture);
    t.lightmap = kel::make_resource_handle(path + "lightmap0", ResourceType::Texture);
    // Children first, then the parent, as a map loader registers them.
    manager.add_resource(t.mesh, kel::arena_new<FakeResource>(destroyed, "mesh"), path + "/model_1", t.map);
    manager.add_resource(t.tex1, kel::arena_new<FakeResource>(destroyed, "tex1"), path + ".wadbrick", t.wad);
    manager.add_resource(t.tex2, kel::arena_new<FakeResource>(destroyed, "tex2"), path + ".wadstone", t.wad);
    manager.add_resource(t.wad, kel::arena_new<FakeResource>(destroyed, "wad"), path + ".wad", t.map);
    manager.add_resource(t.lightmap, kel::arena_new<FakeResource>(destroyed, "lightmap"), path + "lightmap0", t.map);
    // The default handle as parent makes the map a root, with nothing above it.
    manager.add_resource(t.map, kel::arena_new<FakeResource>(destroyed, "map"), path, ResourceHandle{});
    return t;
}

TEST(ResourceManager, UnloadIsDepthFirstChildrenBeforeParents) {
    ResourceManager manager;
    std::vector<std::string> destroyed;
    const MapTree t = register_map(manager, &destroyed, "maps/a.bsp");

    manager.unload_resource(t.map);
    // The unload is post-order, depth first, and siblings go in registration order. The map's
    // children are mesh, wad and lightmap; wad's own children tex1 and tex2 go before wad, and map
    // goes last.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"mesh", "tex1", "tex2", "wad", "lightmap", "map"}));
    for (ResourceHandle h : {t.map, t.mesh, t.wad, t.tex1, t.tex2, t.lightmap}) {
        EXPECT_FALSE(manager.is_loaded(h));
        EXPECT_EQ(manager.path_of(h), nullptr);
    }
    // Unloading the default handle must neither stop the program nor touch anything.
    manager.unload_resource(ResourceHandle{});  // ignored
}

TEST(ResourceManager, ResourceRegisteredAgainUnderAnotherParentSurvivesTheOldParent) {
    ResourceManager manager;
    std::vector<std::string> destroyed;
    const MapTree a = register_map(manager, &destroyed, "maps/a.bsp");
    const ResourceHandle b = kel::make_resource_handle("maps/b.bsp", ResourceType::Bsp);
    manager.add_resource(b, kel::arena_new<FakeResource>(&destroyed, "b"), "maps/b.bsp", ResourceHandle{});
    // set_parent moves wad, together with its textures, from a.map to b. From then on unloading
    // a.map leaves them alone, and unloading b takes them down.
    manager.set_parent(a.wad, b);  // map b takes over the shared archive

    manager.unload_resource(a.map);
    EXPECT_TRUE(manager.is_loaded(a.wad));
    EXPECT_TRUE(manager.is_loaded(a.tex1));
    manager.unload_resource(b);
    EXPECT_FALSE(manager.is_loaded(a.wad));
    EXPECT_FALSE(manager.is_loaded(a.tex2));
}

TEST(ResourceManager, LoaderThatFailsAfterRegisteringChildrenLeavesNothingBehind) {
    ResourceManager manager;
    std::vector<std::string> destroyed;
    const ResourceHandle child = kel::make_resource_handle("broken.bsp/model_1", ResourceType::Mesh);
    // The loader registers a child under the handle that the failing load would have had, then
    // returns null. The manager has to unload that orphan, and `destroyed` shows it was really
    // destroyed.
    manager.set_loader(ResourceType::Bsp, [&](ResourceManager& m, const std::string& path) -> kel::Resource* {
        m.add_resource(child, kel::arena_new<FakeResource>(&destroyed, "child"), path + "/model_1",
                       kel::make_resource_handle(path, ResourceType::Bsp));
        return nullptr;
    });
    kel::test::LogCapture capture;
    EXPECT_FALSE(manager.load("broken.bsp", ResourceType::Bsp).is_valid());
    EXPECT_FALSE(manager.is_loaded(child));
    EXPECT_EQ(destroyed, std::vector<std::string>{"child"});
}

TEST(ResourceManager, ReloadKeepsTheHandleAndReadsAgain) {
    ResourceManager manager;
    CountingLoader loader;
    loader.install(manager, ResourceType::Texture);
    const ResourceHandle h = manager.load("t.png", ResourceType::Texture);
    // A reload keeps the handle, reads the file a second time and destroys the old object, so
    // exactly one name appears in `destroyed`.
    EXPECT_EQ(manager.reload_resource(h), h);
    EXPECT_EQ(loader.calls["t.png"], 2);
    EXPECT_EQ(loader.destroyed, std::vector<std::string>{"t.png"});
    EXPECT_TRUE(manager.is_loaded(h));

    // A reload whose file went bad returns the null handle instead of aborting.
    loader.fail = "t.png";
    kel::test::LogCapture capture;
    // Once the file fails, the reload returns the null handle and the resource is gone from the
    // manager.
    EXPECT_FALSE(manager.reload_resource(h).is_valid());
    EXPECT_FALSE(manager.is_loaded(h));
}

TEST(ResourceManager, PathsWhoseIdsCollideAreOneResource) {
    // Find two short paths whose 32-bit ids collide (birthday search, deterministic).
    std::unordered_map<std::uint32_t, std::string> seen;
    std::string first, second;
    // Ids are 32 bits wide, so a repeat is expected after some tens of thousands of "p<i>" paths.
    // The hash is fixed, so each run finds the same pair. The loop stops once `second` has been
    // set.
    for (int i = 0; second.empty(); ++i) {
        std::string path = "p" + std::to_string(i);
        const std::uint32_t id = kel::make_resource_handle(path, ResourceType::Texture).id;
        // emplace fails on an id it has already seen and hands back the earlier path that owns it.
        auto [it, inserted] = seen.emplace(id, path);
        if (!inserted) {
            first = it->second;
            second = path;
        }
    }
    ResourceManager manager;
    CountingLoader loader;
    loader.install(manager, ResourceType::Texture);
    const ResourceHandle a = manager.load(first, ResourceType::Texture);
    const ResourceHandle b = manager.load(second, ResourceType::Texture);
    // The manager finds resources by handle alone, so the second path hits the first path's cache
    // entry and its own file is never read.
    EXPECT_EQ(a, b);
    EXPECT_EQ(loader.calls.count(second), 0u) << "the second path's file is never read";
}

// Each cycle takes 12 MiB for the map and 256 KiB for its mesh child from the main arena. If any
// of that, or either object, were not given back on unload, the loss would grow with each of the
// 1000 cycles and show in the final comparison.
TEST(ResourceManager, RepeatedLoadAndUnloadGivesArenaMemoryBack) {
    ResourceManager manager;
    kel::StackAllocator& arena = kel::MemoryManager::get().main_arena();
    manager.set_loader(ResourceType::Bsp, [](ResourceManager& m, const std::string& path) -> kel::Resource* {
        // A map-sized object with a child, as a real map load makes.
        const ResourceHandle parent = kel::make_resource_handle(path, ResourceType::Bsp);
        m.add_resource(kel::make_resource_handle(path + "/model_1", ResourceType::Mesh),
                       kel::arena_new<FakeResource>(nullptr, "mesh", 256 * 1024), path + "/model_1", parent);
        return kel::arena_new<FakeResource>(nullptr, "map", 12 * 1024 * 1024);
    });
    // The baseline is taken after set_loader and before the first load, so only what the loads
    // allocate is measured.
    const std::uint64_t free_before = arena.free_bytes();
    for (int i = 0; i < 1000; ++i) {
        const ResourceHandle h = manager.load("maps/big.bsp", ResourceType::Bsp);
        ASSERT_TRUE(h.is_valid()) << "load " << i;
        manager.unload_resource(h);
    }
    EXPECT_EQ(arena.free_bytes(), free_before);
}

TEST(ResourceManagerDeathTest, MisuseIsAProgrammingError) {
    ResourceManager manager;
    CountingLoader loader;
    loader.install(manager, ResourceType::Texture);
    const ResourceHandle h = manager.load("t.png", ResourceType::Texture);
    // The misuse cases, in order: asking for the resource under the wrong type, asking with an id
    // that was never loaded, calling load_resource on a path that is already loaded (which load
    // would have served from the cache), and loading audio before an audio manager has been set.
    // Each one stops the program with an assertion whose text the test matches.
    EXPECT_DEATH(manager.get<FakeResource>(ResourceHandle{h.id, 2}), "handle.type");
    EXPECT_DEATH(manager.get<FakeResource>(ResourceHandle{h.id + 1, h.type}), "m_loaded_resources.end");
    EXPECT_DEATH(manager.load_resource("t.png", ResourceType::Texture), "is_loaded");
    EXPECT_DEATH(manager.load("s.mp3", ResourceType::Audio), "Audio system has not been set.");
}

}  // namespace
