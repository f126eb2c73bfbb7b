/*
 * Tests glTF loading through ResourceManager. A GltfFixture builds the JSON document and its
 * binary views in memory, and write() puts it in a file. Loading that file as ResourceType::Gltf
 * yields a GltfResource whose mesh, animations and textures are child resources registered under
 * names derived from the path. make_model supplies one skinned triangle model, and every test
 * starts from it and edits it through the fixture's json. The damage test applies one mutation to
 * each fresh model. It requires a null handle, the general error line once, the case's own reason
 * once, and no mesh or animation left registered.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "kel/resources/animation_resource.h"
#include "kel/resources/gltf_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "support/gltf_fixture.h"
#include "support/log_capture.h"
#include "support/temp_file.h"

namespace {

using kel::ResourceHandle;
using kel::ResourceManager;
using kel::ResourceType;
using kel::test::GltfFixture;
using nlohmann::json;

// Three keyframes shared by every sampler; the translation and rotation outputs hold one VEC3 or
// VEC4 per time, which is 9 and 12 floats.
const std::vector<float> kTimes = {0.0f, 0.5f, 1.0f};
const std::vector<float> kTranslations = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<float> kRotations = {0, 0, 0, 1, 0, 0, 0.6f, 0.8f, 0, 1, 0, 0};

// Three 4 x 4 matrices whose entries encode joint and position as j * 100 + k, so joint 2's matrix
// holds 200 .. 215 and starts at float 32; any misplaced slice shows up as wrong values.
std::vector<float> inverse_bind_values() {
    std::vector<float> values;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 16; ++k) values.push_back(float(j * 100 + k));
    return values;
}

// A skinned triangle with three joints, a node outside the skin, two animations
// and two textures (texture 0 uses the second image).
GltfFixture make_model() {
    GltfFixture f;
    // add_floats returns an accessor index; the three attribute accessors each hold three
    // elements, giving three vertices.
    const int positions = f.add_floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
    const int normals = f.add_floats({0, 0, 1, 0, 1, 0, 1, 0, 0}, "VEC3", 3);
    const int uvs = f.add_floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, "VEC2", 2);
    const std::uint16_t index_data[6] = {0, 1, 2, 2, 1, 0};
    // Six 16-bit indices, 5123 being glTF's unsigned short component type, over three vertices;
    // the mesh must still come out with exactly three vertices.
    const int indices = f.add_accessor(f.add_view(index_data, sizeof index_data), "SCALAR", 6, 0, 5123);
    const json attributes = {{"POSITION", positions}, {"NORMAL", normals}, {"TEXCOORD_0", uvs}};
    const json primitive = {{"attributes", attributes}, {"indices", indices}};
    f.json["meshes"] = json::array({json{{"primitives", json::array({primitive})}}});

    // Node indices follow add_node order: hip 0, knee 1, foot 2, prop 3, body 4. Hip's child 3 is
    // prop, which the skin's joints {0, 1, 2} leave out.
    f.add_node("hip", {{"children", {1, 3}}});
    f.add_node("knee", {{"children", {2}}, {"translation", {1, 2, 3}}, {"rotation", {0, 0, 0.6, 0.8}},
                        {"scale", {2, 3, 4}}});
    // Values 1 .. 16, so the last entry, 16, identifies foot's matrix in the bind pose.
    json matrix = json::array();
    for (int i = 1; i <= 16; ++i) matrix.push_back(i);
    f.add_node("foot", {{"matrix", matrix}});
    f.add_node("prop");
    f.add_node("body", {{"mesh", 0}, {"skin", 0}});
    const int inverse_binds = f.add_floats(inverse_bind_values(), "MAT4", 16);
    f.json["skins"] = json::array({json{{"joints", {0, 1, 2}}, {"inverseBindMatrices", inverse_binds}}});

    const int times = f.add_floats(kTimes, "SCALAR", 1);
    const int translations = f.add_floats(kTranslations, "VEC3", 3);
    const int rotations = f.add_floats(kRotations, "VEC4", 4);
    // A sampler pairs the times accessor with an output accessor; a channel points one sampler at
    // one property of one node.
    auto sampler = [](int input, int output) { return json{{"input", input}, {"output", output}}; };
    auto channel = [](int sampler_index, int node, const char* path) {
        return json{{"sampler", sampler_index}, {"target", {{"node", node}, {"path", path}}}};
    };
    // walk's four channels cover a joint rotation, a joint translation, a node outside the skin
    // (prop) and a weights path on the mesh node; the last two both come out with joint 0.
    json walk = {{"name", "walk"},
                 {"samplers", json::array({sampler(times, translations), sampler(times, rotations)})},
                 {"channels", json::array({channel(1, 2, "rotation"), channel(0, 1, "translation"),
                                           channel(0, 3, "scale"), channel(0, 4, "weights")})}};
    json run = {{"name", "run"},
                {"samplers", json::array({sampler(times, translations)})},
                {"channels", json::array({channel(0, 0, "translation")})}};
    f.json["animations"] = json::array({walk, run});

    // Image 0 is 2 x 1 RGB and image 1 is 1 x 1 RGBA; texture 0 takes image 1, so texture order
    // and image order differ.
    f.add_png_image(2, 1, 3, {10, 20, 30, 40, 50, 60});
    f.add_png_image(1, 1, 4, {1, 2, 3, 4});
    f.json["textures"] = json::array({json{{"source", 1}}, json{{"source", 0}}});
    return f;
}

// Copies count floats from a raw array so they can be compared with a vector.
std::vector<float> floats(const float* data, std::size_t count) { return {data, data + count}; }

TEST(GltfLoader, LoadsMeshSkeletonBindPoseAnimationsAndTextures) {
    ResourceManager manager;
    const std::string path = make_model().write();
    // Capture starts before the load so the joint and animation info lines are counted.
    kel::test::LogCapture capture;
    const ResourceHandle handle = manager.load(path, ResourceType::Gltf);
    ASSERT_TRUE(handle.is_valid());
    const auto* model = manager.get<kel::GltfResource>(handle);

    // Mesh: the vertex list in accessor order; the index buffer is not used.
    EXPECT_EQ(model->mesh, kel::make_resource_handle(path + "mesh0", ResourceType::Mesh));
    const auto* mesh = manager.get<kel::MeshResource>(model->mesh);
    ASSERT_EQ(mesh->vertex_count, 3u);
    EXPECT_EQ(mesh->vertices[1].position, glm::vec3(1, 0, 0));
    EXPECT_EQ(mesh->vertices[2].normal, glm::vec3(1, 0, 0));
    EXPECT_EQ(mesh->vertices[2].uv, glm::vec2(0.5f, 0.6f));
    EXPECT_EQ(mesh->vertices[2].texture_index, 0);

    // Skeleton in joint order; "prop" is a child but no joint, so it reads as joint 0.
    ASSERT_EQ(model->bone_count, 3);
    EXPECT_EQ(model->skeleton[0].name, "hip");
    // prop's node index 3 is no joint, so it is recorded as 0 rather than dropped.
    EXPECT_EQ(model->skeleton[0].children, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(model->skeleton[1].children, (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(model->skeleton[2].children.empty());
    const std::vector<float> inverse_binds = inverse_bind_values();
    // Joint 2 takes the third matrix, floats 32 .. 47.
    EXPECT_EQ(floats(model->skeleton[2].inverse_bind_matrix, 16),
              std::vector<float>(inverse_binds.begin() + 32, inverse_binds.end()));
    EXPECT_EQ(capture.count(kel::LOG_INFO, "NODE: hip CHILD: prop"), 1);
    EXPECT_EQ(capture.count(kel::LOG_INFO, "NODE: foot"), 1);

    // Bind pose: a node without rotation, translation or scale keeps the defaults.
    const kel::JointTransform& hip = model->bind_pose[0];
    EXPECT_EQ(hip.rotation, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(hip.translation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(hip.scale, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(hip.matrix, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const kel::JointTransform& knee = model->bind_pose[1];
    EXPECT_EQ(knee.rotation, (std::array<float, 4>{0, 0, 0.6f, 0.8f}));
    EXPECT_EQ(knee.translation, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(knee.scale, (std::array<float, 3>{2, 3, 4}));
    EXPECT_EQ(model->bind_pose[2].matrix[15], 16.0f);

    // Animations in file order, named after the model path.
    ASSERT_EQ(model->animations.size(), 2u);
    // Animation names are the model path plus "/anim:" and the animation's own name.
    EXPECT_EQ(model->animations[0], kel::make_resource_handle(path + "/anim:walk", ResourceType::Animation));
    EXPECT_EQ(model->animations[1], kel::make_resource_handle(path + "/anim:run", ResourceType::Animation));
    EXPECT_EQ(capture.count(kel::LOG_INFO, "Loading animation: run"), 1);
    const auto* walk = manager.get<kel::AnimationResource>(model->animations[0]);
    EXPECT_EQ(walk->name, "walk");
    ASSERT_EQ(walk->samplers.size(), 2u);
    EXPECT_EQ(walk->samplers[0].key_count, 3);
    EXPECT_EQ(floats(walk->samplers[0].times, 3), kTimes);
    EXPECT_EQ(walk->samplers[0].components, 3);
    EXPECT_EQ(floats(walk->samplers[0].values, 9), kTranslations);
    EXPECT_EQ(walk->samplers[1].components, 4);
    EXPECT_EQ(floats(walk->samplers[1].values, 12), kRotations);
    ASSERT_EQ(walk->channels.size(), 4u);
    struct ChannelWant {
        int sampler, joint, path;
    };
    const ChannelWant want[] = {{1, 2, kel::KEYFRAME_ROTATION},
                                {0, 1, kel::KEYFRAME_TRANSLATION},
                                {0, 0, kel::KEYFRAME_SCALE},  // "prop" is not a joint
                                {0, 0, kel::KEYFRAME_OTHER}};
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        // Channels point into the samplers vector, so the check compares addresses.
        EXPECT_EQ(walk->channels[c].sampler, &walk->samplers[std::size_t(want[c].sampler)]);
        EXPECT_EQ(walk->channels[c].joint, want[c].joint);
        EXPECT_EQ(walk->channels[c].path, want[c].path);
    }

    // Textures in the order of the file's textures, named with the character whose code is t.
    ASSERT_EQ(model->textures.size(), 2u);
    // Texture t's name ends with the single character whose code is t; for t = 0 that is a NUL,
    // built with std::string(1, '\0') because a string literal would end at it.
    EXPECT_EQ(model->textures[0], kel::make_resource_handle(path + "image" + std::string(1, '\0'), ResourceType::Texture));
    EXPECT_EQ(model->textures[1], kel::make_resource_handle(path + "image\x01", ResourceType::Texture));
    EXPECT_NE(model->textures[0], model->textures[1]);
    const auto* first = manager.get<kel::TextureResource>(model->textures[0]);
    EXPECT_EQ(first->width, 1);
    EXPECT_EQ(first->channels, 4);
    EXPECT_EQ(first->uv_correction_padding_x, 0.0f);
    EXPECT_EQ(std::vector<std::uint8_t>(first->pixels, first->pixels + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    const auto* second = manager.get<kel::TextureResource>(model->textures[1]);
    EXPECT_EQ(second->width, 2);
    EXPECT_EQ(second->height, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(second->pixels, second->pixels + 8),
              (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));

    // Children belong to the model and go with it.
    const std::vector<ResourceHandle> children = *manager.children_of(handle);
    // Five children: one mesh, two animations and two textures.
    EXPECT_EQ(children.size(), 5u);
    manager.unload_resource(handle);
    for (ResourceHandle child : children) EXPECT_FALSE(manager.is_loaded(child));
    // The same path loads again after the unload, so no leftover registration blocks it.
    EXPECT_TRUE(manager.load(path, ResourceType::Gltf).is_valid());
}

TEST(GltfLoader, ReadsInterleavedAttributesThroughViewStrideAndAccessorOffsets) {
    GltfFixture f = make_model();
    // position, normal, uv per vertex: 8 floats, 32-byte stride.
    const std::vector<float> interleaved = {0, 0, 0, 0, 0, 1, 0.1f, 0.2f,  //
                                            1, 0, 0, 0, 1, 0, 0.3f, 0.4f,  //
                                            0, 1, 0, 1, 0, 0, 0.5f, 0.6f};
    // A stride of 32 is 8 floats of 4 bytes; accessors at byte offsets 0, 12 and 24 pick position,
    // normal and uv out of each vertex.
    const int view = f.add_view(interleaved, 32);
    f.json["meshes"][0]["primitives"][0]["attributes"] = {{"POSITION", f.add_accessor(view, "VEC3", 3, 0)},
                                                          {"NORMAL", f.add_accessor(view, "VEC3", 3, 12)},
                                                          {"TEXCOORD_0", f.add_accessor(view, "VEC2", 3, 24)}};
    ResourceManager manager;
    const ResourceHandle handle = manager.load(f.write(), ResourceType::Gltf);
    ASSERT_TRUE(handle.is_valid());
    const auto* mesh = manager.get<kel::MeshResource>(manager.get<kel::GltfResource>(handle)->mesh);
    ASSERT_EQ(mesh->vertex_count, 3u);
    EXPECT_EQ(mesh->vertices[1].position, glm::vec3(1, 0, 0));
    EXPECT_EQ(mesh->vertices[1].normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(mesh->vertices[2].uv, glm::vec2(0.5f, 0.6f));
}

TEST(GltfLoader, AnimationsSharingANameAreBothKept) {
    GltfFixture f = make_model();
    // Both animations are now named walk.
    f.json["animations"][1]["name"] = "walk";
    ResourceManager manager;
    const std::string path = f.write();
    kel::test::LogCapture capture;
    const ResourceHandle handle = manager.load(path, ResourceType::Gltf);
    ASSERT_TRUE(handle.is_valid());
    const auto& animations = manager.get<kel::GltfResource>(handle)->animations;
    ASSERT_EQ(animations.size(), 2u);
    EXPECT_EQ(animations[0], kel::make_resource_handle(path + "/anim:walk", ResourceType::Animation));
    // The second gets #2 appended so the two handles stay distinct, and exactly one warning is
    // logged.
    EXPECT_EQ(animations[1], kel::make_resource_handle(path + "/anim:walk#2", ResourceType::Animation));
    EXPECT_EQ(capture.count(kel::LOG_WARNING, "is used twice"), 1);
}

TEST(GltfLoader, DamagedFilesFailTheirLoadAndRegisterNothing) {
    using Mutation = std::function<void(GltfFixture&)>;
    struct Case {
        const char* name;
        const char* reason;
        Mutation mutate;
    };
    // Returns a reference so each case edits the fixture's first primitive in place.
    auto primitive = [](GltfFixture& f) -> json& { return f.json["meshes"][0]["primitives"][0]; };
    // Each case pairs a mutation with the substring its error line must contain; the loop below
    // gives every case a fresh model.
    const Case cases[] = {
        {"no mesh", "the file has no mesh", [](GltfFixture& f) { f.json.erase("meshes"); }},
        {"mesh without primitive", "the first mesh has no primitive", [](GltfFixture& f) { f.json["meshes"][0]["primitives"] = json::array(); }},
        {"no NORMAL", "has no NORMAL attribute", [&](GltfFixture& f) { primitive(f)["attributes"].erase("NORMAL"); }},
        {"no TEXCOORD_0", "has no TEXCOORD_0 attribute", [&](GltfFixture& f) { primitive(f)["attributes"].erase("TEXCOORD_0"); }},
        {"no skin", "the file has no skin", [](GltfFixture& f) {
             // The body node's skin index goes too, so the only fault left is the missing skin.
             f.json.erase("skins");
             f.json["nodes"][4].erase("skin");
         }},
        {"positions past the end of their view", "reads past the end of its buffer view", [](GltfFixture& f) { f.json["accessors"][0]["count"] = 1000; }},
        {"normals fewer than positions", "reads past the end",
         [&](GltfFixture& f) { primitive(f)["attributes"]["NORMAL"] = f.add_floats({0, 0, 1}, "VEC3", 3); }},
        {"view past the end of the buffer", "buffer view outside its buffer", [](GltfFixture& f) { f.json["bufferViews"][1]["byteLength"] = 4000; }},
        {"positions not floats", "does not hold floats", [](GltfFixture& f) { f.json["accessors"][0]["componentType"] = 5123; }},
        {"uv accessor of the wrong type", "wrong element type", [](GltfFixture& f) { f.json["accessors"][2]["type"] = "VEC3"; }},
        {"attribute accessor missing", "accessor 99 does not exist", [&](GltfFixture& f) { primitive(f)["attributes"]["POSITION"] = 99; }},
        {"joint without node", "joint 1 refers to a missing node", [](GltfFixture& f) { f.json["skins"][0]["joints"][1] = 42; }},
        {"inverse-bind matrices too few", "reads past the end", [](GltfFixture& f) {
             // One matrix for three joints, so reading joints 1 and 2 runs past the accessor.
             f.json["skins"][0]["inverseBindMatrices"] = f.add_floats(std::vector<float>(16, 1.0f), "MAT4", 16);
         }},
        {"sampler input missing", "accessor 77 does not exist", [](GltfFixture& f) { f.json["animations"][1]["samplers"][0]["input"] = 77; }},
        {"sampler output past its view", "reads past the end", [](GltfFixture& f) {
             // Raises the count of run's translation output to 50 while its view still holds three
             // VEC3 values.
             const int output = f.json["animations"][1]["samplers"][0]["output"];
             f.json["accessors"][std::size_t(output)]["count"] = 50;
         }},
        {"texture without image", "texture 1 has no image", [](GltfFixture& f) { f.json["textures"][1]["source"] = 9; }},
        {"image that is no picture", "cannot be decoded", [](GltfFixture& f) {
             // Eight bytes that are valid base64 but no decodable picture.
             f.json["images"][0]["uri"] = "data:image/png;base64," + kel::test::base64({1, 2, 3, 4, 5, 6, 7, 8});
         }},
        {"image in a view past its buffer", "lies outside its buffer", [](GltfFixture& f) {
             // A real PNG placed in a view whose declared byteLength of 100000 reaches far beyond
             // its buffer.
             const std::vector<std::uint8_t> png = kel::test::png_bytes(1, 1, 3, {1, 2, 3});
             const int view = f.add_view(png.data(), png.size());
             f.json["bufferViews"][std::size_t(view)]["byteLength"] = 100000;
             f.json["images"][0] = {{"bufferView", view}, {"mimeType", "image/png"}};
         }},
        {"external image missing", "could not be read", [](GltfFixture& f) { f.json["images"][0] = {{"uri", "absent.png"}}; }},
        // A folder opens like a file but has no length; reading it once asked for 2^63 bytes.
        {"image naming a folder", "image 0 could not be read", [](GltfFixture& f) { f.json["images"][0] = {{"uri", "."}}; }},
        {"buffer naming a folder", "is not a readable file", [](GltfFixture& f) {
             // A buffer whose uri is the current folder, which can be opened but is not a regular
             // file.
             f.json["buffers"] = json::array({json{{"byteLength", 4}, {"uri", "."}}});
         }},
        {"no version", "\"asset\" object not found", [](GltfFixture& f) { f.json.erase("asset"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so mutations never accumulate.
        GltfFixture f = make_model();
        c.mutate(f);
        const std::string path = f.write();
        ResourceManager manager;
        kel::test::LogCapture capture;
        EXPECT_TRUE(manager.load(path, ResourceType::Gltf).is_null());
        EXPECT_EQ(capture.count(kel::LOG_ERROR, "Error while loading gltf file. "), 1);
        // On a mismatch, prints every captured line to show which error was logged instead.
        EXPECT_EQ(capture.count(kel::LOG_ERROR, c.reason), 1) << [&] { std::string all; for (const auto& l : capture.lines()) all += l.text + "\n"; return all; }();
        EXPECT_FALSE(manager.is_loaded(path + "mesh0", ResourceType::Mesh));
        EXPECT_FALSE(manager.is_loaded(path + "/anim:walk", ResourceType::Animation));
    }

    // Texts that are no usable glTF document: empty, an unclosed object, an array root, a document
    // holding only an asset, and bytes that are not JSON; each must fail with the general error
    // line.
    for (const char* text : {"", "{", "[1, 2]", "{\"asset\": {\"version\": 2}}", "\x89PNG garbage"}) {
        SCOPED_TRACE(text);
        ResourceManager manager;
        kel::test::LogCapture capture;
        EXPECT_TRUE(manager.load(kel::test::write_temp_file("bad.gltf", text), ResourceType::Gltf).is_null());
        EXPECT_EQ(capture.count(kel::LOG_ERROR, "Error while loading gltf file. "), 1);
    }
    ResourceManager manager;
    kel::test::LogCapture capture;
    // A path that does not exist also fails with the general error line.
    EXPECT_TRUE(manager.load("/nonexistent/model.gltf", ResourceType::Gltf).is_null());
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "Error while loading gltf file. "), 1);
}

}  // namespace
