/*
 * Tests OBJ loading through load_mesh_resource. Each case writes its text to a temporary file,
 * loads it, and hands the result to an ArenaPtr. The loader flattens faces into one vertex per
 * triangle corner and reads only the first shape. Failures must yield null plus one error log
 * line, while warnings are logged once and the load still succeeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/arena_ptr.h"
#include "support/log_capture.h"
#include "support/temp_file.h"

namespace {

using kel::MeshResource;
using kel::test::adopt_as;

// Returns null when the load fails, which the error tests compare against.
kel::test::ArenaPtr<MeshResource> load_obj(const std::string& text) {
    return adopt_as<MeshResource>(kel::load_mesh_resource(kel::test::write_temp_file("model.obj", text)));
}

// Copies positions out so tests can search them without depending on triangle order.
std::vector<glm::vec3> positions(const MeshResource& mesh) {
    std::vector<glm::vec3> out;
    for (std::uint64_t i = 0; i < mesh.vertex_count; ++i) out.push_back(mesh.vertices[i].position);
    return out;
}

TEST(MeshLoader, ReadsCornersOfTheFirstShapeWithTheirNormalsAndTextureCoordinates) {
    auto mesh = load_obj(
        "o first\n"
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 5\n"
        "vn 0 0 1\nvn 0 1 0\n"
        "vt 0.25 0.5\nvt 1 0\n"
        "f 1/1/1 2/2/2 3/1/1\n"
        "f 4//2 1//1 3//1\n"
        "o second\n"
        "v 9 9 9\nf 5 5 5\n");
    ASSERT_NE(mesh, nullptr);
    // Six corners come from the first shape's two triangles. The face under "o second" is not
    // read.
    ASSERT_EQ(mesh->vertex_count, 6u);
    const kel::Vertex* v = mesh->vertices;
    EXPECT_EQ(v[0].position, glm::vec3(0, 0, 0));
    EXPECT_EQ(v[1].position, glm::vec3(1, 0, 0));
    EXPECT_EQ(v[3].position, glm::vec3(0, 1, 5));
    EXPECT_EQ(v[0].normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(v[1].normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(v[0].uv, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(v[1].uv, glm::vec2(1, 0));
    // Corners without a texture coordinate read as zero.
    EXPECT_EQ(v[3].uv, glm::vec2(0, 0));
    // Corner "4//2" takes vertex 4 at (0,1,5) and normal 2 at (0,1,0), with no texture coordinate.
    EXPECT_EQ(v[3].normal, glm::vec3(0, 1, 0));
    for (std::uint64_t i = 0; i < mesh->vertex_count; ++i) {
        EXPECT_EQ(v[i].texture_index, 0);
        EXPECT_EQ(v[i].lightmap_index, 0);
    }
}

TEST(MeshLoader, TriangulatesQuadsAndReadsMissingNormalsAsZero) {
    auto mesh = load_obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    ASSERT_NE(mesh, nullptr);
    // The quad becomes two triangles, 6 corners. Their order is not fixed here, so only the
    // presence of each corner is checked.
    ASSERT_EQ(mesh->vertex_count, 6u);
    for (std::uint64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(mesh->vertices[i].normal, glm::vec3(0));
        EXPECT_EQ(mesh->vertices[i].uv, glm::vec2(0));
    }
    // Both triangles together use all four corners.
    const auto p = positions(*mesh);
    for (const glm::vec3 corner : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 1, 0), glm::vec3(0, 1, 0)}) {
        EXPECT_NE(std::find(p.begin(), p.end(), corner), p.end());
    }
}

TEST(MeshLoader, BadFilesFailTheirLoadWithAnError) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"no shape", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", "the file has no shape"},
        {"vertex index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n", "does not exist"},
        {"normal index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", "does not exist"},
        {"texture index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/3 2/1 3/1\n", "does not exist"},
        {"relative index before the start", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -9\n", "does not exist"},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "the file has no shape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kel::test::LogCapture capture;
        EXPECT_EQ(load_obj(c.text), nullptr);
        // Every failure must produce exactly one error line with this prefix, plus its specific
        // message somewhere in the log.
        EXPECT_EQ(capture.count(kel::LOG_ERROR, "Error while loading model "), 1);
        EXPECT_TRUE(capture.contains(c.message));
    }

    kel::test::LogCapture capture;
    // A file that cannot be opened fails the same way, and its error line names the path.
    EXPECT_EQ(kel::load_mesh_resource("/nonexistent/folder/model.obj"), nullptr);
    EXPECT_EQ(capture.count(kel::LOG_ERROR, "Error while loading model /nonexistent/folder/model.obj, error: "), 1);
}

TEST(MeshLoader, WarningsAreLoggedAndTheLoadGoesOn) {
    kel::test::LogCapture capture;
    auto mesh = load_obj("mtllib absent.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl nothing\nf 1 2 3\n");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertex_count, 3u);
    // The missing material library and the unknown material together give one warning line, and
    // the three corners still load.
    EXPECT_EQ(capture.count(kel::LOG_WARNING, "Warning while loading model "), 1);
}

}  // namespace
