// Text glTF models: one mesh, the skeleton of the first skin with its bind pose,
// the animations and the textures. Everything is built first and registered with
// the manager only once the whole file has been read, so a bad file leaves nothing behind.
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "arena_owned.h"
#include "gltf_accessor.h"
#include "gltf_parse.h"
#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/resources/animation_resource.h"
#include "kel/resources/gltf_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"

namespace kel {
namespace {

// The 4x4 identity as 16 floats, copied for each joint when the skin gives no inverse-bind
// matrices.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Copies only the arrays that have exactly the length glTF gives them; the other fields keep
// JointTransform's defaults, and a node may set both matrix and rotation, translation or scale.
JointTransform joint_transform(const tinygltf::Node& node) {
    JointTransform transform;
    if (node.rotation.size() == 4)
        for (int i = 0; i < 4; ++i) transform.rotation[i] = float(node.rotation[i]);
    if (node.translation.size() == 3)
        for (int i = 0; i < 3; ++i) transform.translation[i] = float(node.translation[i]);
    if (node.scale.size() == 3)
        for (int i = 0; i < 3; ++i) transform.scale[i] = float(node.scale[i]);
    if (node.matrix.size() == 16)
        for (int i = 0; i < 16; ++i) transform.matrix[i] = float(node.matrix[i]);
    return transform;
}

// Any other target path, such as morph weights, becomes KEYFRAME_OTHER.
std::int32_t keyframe_path(const std::string& path) {
    if (path == "translation") return KEYFRAME_TRANSLATION;
    if (path == "rotation") return KEYFRAME_ROTATION;
    if (path == "scale") return KEYFRAME_SCALE;
    return KEYFRAME_OTHER;
}

// Texture t is named after one character with code t; past 255 no such byte
// exists, so the number is written out instead (never one character long).
std::string texture_suffix(std::size_t t) {
    return t < 256 ? std::string(1, static_cast<char>(t)) : std::to_string(t);
}

// Builds in two phases. build() makes every object in arena-owned holders: the model in m_result
// and the mesh, animations and textures in m_children. register_all() then hands them to the
// manager. register_all must only follow a build() that returned true, since it dereferences
// m_result and registers every child. Until then, nothing reaches the manager.
class GltfBuilder {
public:
    // Only references are kept, so the path and the model must outlive the builder, as they do in
    // load_gltf_resource.
    GltfBuilder(ResourceManager& manager, const std::string& path, const tinygltf::Model& model)
        : m_manager(manager), m_path(path), m_model(model) {}

    bool build() {
        m_result.reset(arena_new<GltfResource>());
        if (!m_result) return fail("out of memory");
        // The steps short-circuit, so the first failure stops the rest and its reason stays in
        // m_error. build_skeleton must come before build_animations, which reads and extends
        // m_node_to_joint. check_names_are_free runs last, when every child exists.
        return build_mesh() && build_skeleton() && build_animations() && build_textures() &&
               check_names_are_free();
    }

    // Registers the children under the model's handle and hands the model over.
    GltfResource* register_all() {
        // Every child is registered with the handle made from the model's path as its parent.
        const ResourceHandle parent = make_resource_handle(m_path, ResourceType::Gltf);
        for (Child& child : m_children) {
            m_manager.add_resource(child.handle, child.object.release(), child.name, parent);
            // Only meshes, animations and textures are ever added as children, so the default case
            // collects the textures.
            switch (child.handle.resource_type()) {
                case ResourceType::Mesh: m_result->mesh = child.handle; break;
                case ResourceType::Animation: m_result->animations.push_back(child.handle); break;
                default: m_result->textures.push_back(child.handle); break;
            }
        }
        // The caller now owns the model; the builder holds nothing more.
        return m_result.release();
    }

    const std::string& error() const { return m_error; }

private:
    // Owns its object until register_all releases it to the manager.
    struct Child {
        std::string name;
        ResourceHandle handle;
        ArenaOwned<Resource> object;
    };

    // Returns false so callers can write `return fail(...)`.
    bool fail(std::string reason) {
        m_error = std::move(reason);
        return false;
    }

    // The handle comes from the name and type alone, so two children with one name and type would
    // collide; check_names_are_free catches that.
    void add_child(std::string name, ResourceType type, Resource* object) {
        const ResourceHandle handle = make_resource_handle(name, type);
        m_children.push_back({std::move(name), handle, ArenaOwned<Resource>(object)});
    }

    // Count of an accessor that is known to exist, or nothing (with the reason set).
    std::optional<std::size_t> accessor_count(int index) {
        // Repeats the existence check of float_elements so the count can be read before the
        // elements are fetched.
        if (index < 0 || std::size_t(index) >= m_model.accessors.size()) {
            fail("accessor " + std::to_string(index) + " does not exist");
            return std::nullopt;
        }
        return m_model.accessors[std::size_t(index)].count;
    }

    // Wraps float_elements and moves its reason into m_error on failure.
    std::optional<FloatElements> elements(int index, int type, int width, std::size_t count, AccessorLayout layout) {
        std::string reason;
        auto result = float_elements(m_model, index, type, width, count, layout, reason);
        if (!result) fail(std::move(reason));
        return result;
    }

    // Uses only the first primitive of the first mesh. All three attributes are read with the
    // position count, so a shorter normal or UV accessor fails the bounds check.
    bool build_mesh() {
        if (m_model.meshes.empty()) return fail("the file has no mesh");
        if (m_model.meshes[0].primitives.empty()) return fail("the first mesh has no primitive");
        const auto& attributes = m_model.meshes[0].primitives[0].attributes;
        int accessor[3] = {};
        const char* names[3] = {"POSITION", "NORMAL", "TEXCOORD_0"};
        for (int a = 0; a < 3; ++a) {
            auto it = attributes.find(names[a]);
            if (it == attributes.end()) return fail(std::string("the first primitive has no ") + names[a] + " attribute");
            accessor[a] = it->second;
        }
        const auto count = accessor_count(accessor[0]);
        if (!count) return false;
        if (*count == 0) return fail("the first primitive has no vertices");
        // Only the vertex list is read; an index buffer is ignored.
        const auto positions = elements(accessor[0], TINYGLTF_TYPE_VEC3, 3, *count, AccessorLayout::VertexAttribute);
        // Each lookup runs only if the one before it succeeded, so m_error keeps the first reason.
        const auto normals = positions ? elements(accessor[1], TINYGLTF_TYPE_VEC3, 3, *count, AccessorLayout::VertexAttribute)
                                       : std::nullopt;
        const auto uvs = normals ? elements(accessor[2], TINYGLTF_TYPE_VEC2, 2, *count, AccessorLayout::VertexAttribute)
                                 : std::nullopt;
        if (!uvs) return false;

        // The buffer is raw storage; each Vertex is placement-constructed before its fields are
        // overwritten.
        ArenaBuffer<Vertex> vertices = arena_array<Vertex>(*count);
        // The mesh is only allocated when the vertex buffer was, so one out-of-memory check covers
        // both.
        ArenaOwned<MeshResource> mesh(vertices ? arena_new<MeshResource>() : nullptr);
        if (!mesh) return fail("out of memory");
        for (std::size_t i = 0; i < *count; ++i) {
            Vertex* vertex = ::new (static_cast<void*>(vertices.get() + i)) Vertex();
            positions->read(i, &vertex->position.x);
            normals->read(i, &vertex->normal.x);
            uvs->read(i, &vertex->uv.x);
        }
        mesh->vertices = vertices.release();
        mesh->vertex_count = *count;
        // Named as the path followed directly by "mesh0", with no separator.
        add_child(m_path + "mesh0", ResourceType::Mesh, mesh.release());
        return true;
    }

    bool valid_node(int index) const { return index >= 0 && std::size_t(index) < m_model.nodes.size(); }

    // A missing skin fails the file, but a skin with no joints succeeds and leaves the skeleton
    // fields at their defaults.
    bool build_skeleton() {
        if (m_model.skins.empty()) return fail("the file has no skin");
        const tinygltf::Skin& skin = m_model.skins[0];
        const std::size_t joint_count = skin.joints.size();
        if (joint_count == 0) return true;
        // Keeps joint_count * 16 within int and the later int32 cast of joint_count in range; the
        // limit is INT_MAX / 16 = 134217727 joints.
        if (joint_count > std::size_t(INT_MAX / 16)) return fail("the skin has too many joints");

        ArenaBuffer<float> matrices = arena_array<float>(joint_count * 16);
        if (!matrices) return fail("out of memory");
        // A negative index means the skin names no matrix accessor.
        if (skin.inverseBindMatrices >= 0) {
            const auto source = elements(skin.inverseBindMatrices, TINYGLTF_TYPE_MAT4, 16, joint_count,
                                         AccessorLayout::Packed);
            if (!source) return false;
            source->copy_to(matrices.get());
        } else {
            // No inverse-bind matrices in the file means identity for every joint.
            for (std::size_t j = 0; j < joint_count; ++j) std::memcpy(matrices.get() + 16 * j, kIdentity, sizeof kIdentity);
        }
        // Stored before the bones are built, because each bone points into this array.
        m_result->inverse_bind_matrices = matrices.release();

        void* bones = arena_allocate(joint_count * sizeof(Bone), alignof(Bone) < 16 ? 16 : alignof(Bone));
        if (!bones) return fail("out of memory");
        m_result->skeleton = static_cast<Bone*>(bones);
        // All bones are constructed before the loop's checks, while bind_pose entries are
        // constructed only for joints that pass them.
        for (std::size_t j = 0; j < joint_count; ++j) ::new (m_result->skeleton + j) Bone();
        m_result->bone_count = std::int32_t(joint_count);

        void* pose = arena_allocate(joint_count * sizeof(JointTransform), 16);
        if (!pose) return fail("out of memory");
        m_result->bind_pose = static_cast<JointTransform*>(pose);

        for (std::size_t j = 0; j < joint_count; ++j) {
            const int node_index = skin.joints[j];
            if (!valid_node(node_index)) return fail("joint " + std::to_string(j) + " refers to a missing node");
            const tinygltf::Node& node = m_model.nodes[std::size_t(node_index)];
            log_format(LOG_INFO, "NODE: %s", node.name.c_str());
            // emplace keeps the first joint for a node that is listed twice.
            m_node_to_joint.emplace(node_index, std::int32_t(j));
            Bone& bone = m_result->skeleton[j];
            for (int child : node.children) {
                if (!valid_node(child)) return fail("node " + std::to_string(node_index) + " has a missing child");
                log_format(LOG_INFO, "NODE: %s CHILD: %s", node.name.c_str(),
                           m_model.nodes[std::size_t(child)].name.c_str());
                // Children are stored as node indices here; build_animations later rewrites them
                // as joint indices.
                bone.children.push_back(child);
            }
            bone.name = node.name;
            // Joint j's matrix starts at float 16 * j, for example floats 32 to 47 for joint 2.
            bone.inverse_bind_matrix = m_result->inverse_bind_matrices + 16 * j;
            ::new (m_result->bind_pose + j) JointTransform(joint_transform(node));
        }
        return true;
    }

    // Both accessors must exist before their elements are fetched; the key count must fit the
    // int32 key_count.
    bool build_sampler(const tinygltf::AnimationSampler& source, KeyframeSampler& sampler) {
        const auto key_count = accessor_count(source.input);
        const auto value_count = key_count ? accessor_count(source.output) : std::nullopt;
        if (!value_count) return false;
        if (*key_count > std::size_t(INT32_MAX)) return fail("an animation has too many keys");
        sampler.key_count = std::int32_t(*key_count);
        // VEC4 outputs, such as rotations, read as 4 floats per value; every other type reads as
        // 3.
        sampler.components = m_model.accessors[std::size_t(source.output)].type == TINYGLTF_TYPE_VEC4 ? 4 : 3;

        const auto times = elements(source.input, TINYGLTF_TYPE_SCALAR, 1, *key_count, AccessorLayout::Packed);
        // A type of -1 skips the element type check, so any output accessor is read as
        // `components` floats per value; for example, 10 VEC3 values become 30 floats.
        const auto values = times ? elements(source.output, -1, sampler.components, *value_count, AccessorLayout::Packed)
                                  : std::nullopt;
        if (!values) return false;
        // Zero counts allocate nothing and leave the sampler's arrays as they were.
        if (*key_count > 0) {
            sampler.times = arena_array<float>(*key_count).release();
            if (!sampler.times) return fail("out of memory");
            times->copy_to(sampler.times);
        }
        if (*value_count > 0) {
            sampler.values = arena_array<float>(*value_count * std::size_t(sampler.components)).release();
            if (!sampler.values) return fail("out of memory");
            values->copy_to(sampler.values);
        }
        return true;
    }

    // Channels may target nodes outside the skin; those read as joint 0.
    std::int32_t joint_of_node(int node) {
        if (node < 0) return 0;
        // An unknown node is inserted with joint 0, so later lookups of it, including the child
        // remap, also give 0.
        return m_node_to_joint.emplace(node, 0).first->second;
    }

    // Each animation has its samplers built first, then channels that point at them, and is then
    // queued under a name no earlier animation of this file uses.
    bool build_animations() {
        for (const tinygltf::Animation& source : m_model.animations) {
            log_format(LOG_INFO, "Loading animation: %s", source.name.c_str());
            ArenaOwned<AnimationResource> animation(arena_new<AnimationResource>());
            if (!animation) return fail("out of memory");
            animation->name = source.name;
            // Sized once: channels keep pointers into this vector.
            animation->samplers.resize(source.samplers.size());
            for (std::size_t s = 0; s < source.samplers.size(); ++s) {
                if (!build_sampler(source.samplers[s], animation->samplers[s])) {
                    // The sampler's reason in m_error gets the animation's name in front.
                    return fail("animation '" + source.name + "': " + m_error);
                }
            }
            for (const tinygltf::AnimationChannel& channel : source.channels) {
                if (channel.sampler < 0 || std::size_t(channel.sampler) >= animation->samplers.size()) {
                    return fail("animation '" + source.name + "' has a channel without a sampler");
                }
                // The pointer stays valid because samplers was sized before any channel was added.
                animation->channels.push_back({&animation->samplers[std::size_t(channel.sampler)],
                                               joint_of_node(channel.target_node), keyframe_path(channel.target_path)});
            }
            add_child(unique_animation_name(source.name), ResourceType::Animation, animation.release());
        }
        // Bone children become joint indices; children that are not joints read as joint 0.
        for (std::int32_t j = 0; j < m_result->bone_count; ++j) {
            for (std::int32_t& child : m_result->skeleton[j].children) {
                auto it = m_node_to_joint.find(child);
                child = it == m_node_to_joint.end() ? 0 : it->second;
            }
        }
        return true;
    }

    // Two animations with one name (unnamed ones, for instance) would claim one
    // handle; the later one gets a numbered name instead.
    std::string unique_animation_name(const std::string& animation_name) {
        // For example, path "m.gltf" and name "walk" give "m.gltf/anim:walk", and a second "walk"
        // becomes "m.gltf/anim:walk#2".
        const std::string base = m_path + "/anim:" + animation_name;
        std::string name = base;
        // Handles are compared, not strings, so two different names whose handles collide also
        // move on to the next number.
        for (int n = 2; !m_used_names.insert(make_resource_handle(name, ResourceType::Animation)).second; ++n) {
            name = base + "#" + std::to_string(n);
        }
        if (name != base) {
            log_format(LOG_WARNING, "Animation name '%s' of %s is used twice; registered as %s", animation_name.c_str(),
                       m_path.c_str(), name.c_str());
        }
        return name;
    }

    // Each texture needs a valid image index and 8-bit pixels whose size is exactly width * height
    // * component; for example, a 4x2 RGBA image needs 32 bytes.
    bool build_textures() {
        for (std::size_t t = 0; t < m_model.textures.size(); ++t) {
            const int source = m_model.textures[t].source;
            if (source < 0 || std::size_t(source) >= m_model.images.size()) {
                return fail("texture " + std::to_string(t) + " has no image");
            }
            const tinygltf::Image& image = m_model.images[std::size_t(source)];
            // The product is only formed when all three values are positive, so no negative int is
            // converted to size_t.
            const std::size_t bytes = image.width > 0 && image.height > 0 && image.component > 0
                                          ? std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.component)
                                          : 0;
            if (bytes == 0 || image.bits != 8 || image.image.size() != bytes) {
                return fail("image " + std::to_string(source) + " could not be read");
            }
            ArenaBuffer<std::uint8_t> pixels = arena_array<std::uint8_t>(bytes);
            // The texture is only allocated when the pixel buffer was, so one check covers both.
            ArenaOwned<TextureResource> texture(pixels ? arena_new<TextureResource>() : nullptr);
            if (!texture) return fail("out of memory");
            std::memcpy(pixels.get(), image.image.data(), bytes);
            texture->uv_correction_padding_x = 0.0f;
            texture->unpadded_width = 0;
            texture->width = image.width;
            texture->height = image.height;
            texture->channels = image.component;
            texture->pixels = pixels.release();
            // The texture takes the pixel buffer released into it on the next line.
            texture->owns_pixels = true;
            add_child(m_path + "image" + texture_suffix(t), ResourceType::Texture, texture.release());
        }
        return true;
    }

    // A child handle that is already taken (a 32-bit id collision, or a resource
    // loaded under the same name) cannot be registered again.
    bool check_names_are_free() {
        // Compares each handle with resources already loaded and with the other children of this
        // file.
        std::unordered_set<ResourceHandle> seen;
        for (const Child& child : m_children) {
            if (m_manager.is_loaded(child.handle) || !seen.insert(child.handle).second) {
                return fail("the resource name '" + child.name + "' is already in use");
            }
        }
        return true;
    }

    ResourceManager& m_manager;
    const std::string& m_path;
    const tinygltf::Model& m_model;
    ArenaOwned<GltfResource> m_result;
    std::vector<Child> m_children;
    // Node index to joint index; filled by build_skeleton, and extended with 0 entries by
    // joint_of_node.
    std::unordered_map<int, std::int32_t> m_node_to_joint;
    // Handles of the animation names this file has already taken.
    std::unordered_set<ResourceHandle> m_used_names;
    std::string m_error;
};

}  // namespace

// Returns nullptr with a logged error when parsing or building fails; in that case nothing is
// added to the manager.
Resource* load_gltf_resource(ResourceManager& manager, const std::string& path) {
    KEL_PROFILE_FUNCTION();
    tinygltf::Model model;
    std::string error;
    if (!parse_gltf_file(path, model, error)) {
        log_format(LOG_ERROR, "Error while loading gltf file. %s", error.c_str());
        return nullptr;
    }
    GltfBuilder builder(manager, path, model);
    if (!builder.build()) {
        log_format(LOG_ERROR, "Error while loading gltf file. %s: %s", path.c_str(), builder.error().c_str());
        return nullptr;
    }
    // Reached only after a successful build, as register_all requires.
    return builder.register_all();
}

}  // namespace kel
