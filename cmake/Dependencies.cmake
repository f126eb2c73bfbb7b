# Every dependency comes from Debian's packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED)
find_package(glfw3 3.3 REQUIRED)
find_package(glm REQUIRED)
find_package(Bullet REQUIRED)
find_package(tinyobjloader REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenAL REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# Bullet's config exports variables, not targets.
add_library(bullet_collision INTERFACE)
target_include_directories(bullet_collision SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(bullet_collision INTERFACE BulletCollision LinearMath)

# tinygltf is header-only in Debian's package (/usr/include/tiny_gltf.h).
add_library(tinygltf_headers INTERFACE)
target_link_libraries(tinygltf_headers INTERFACE nlohmann_json::nlohmann_json)

if(VORN_BUILD_TESTS OR KELVAR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VORN_BUILD_BENCHMARKS OR KELVAR_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
