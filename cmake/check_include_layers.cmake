# Reads every quoted include under Kelvar/, Vorn/ and tools/ and fails on one that the
# engine's layer table (docs/ARCHITECTURE.md) does not allow:
#   cmake -DSOURCE_DIR=<repository> -P cmake/check_include_layers.cmake
# A file's layer is its folder: Kelvar/src/<layer>/, Kelvar/include/kel/<layer>/,
# Kelvar/formats/, and tools/map_compiler/src/ for the map tools. The game, the other
# tools, the engine's tests and benchmarks may include any public header, but never
# one of the engine's private headers under Kelvar/src/.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# What each layer may include besides itself. Keep in step with docs/ARCHITECTURE.md.
set(USES_core "")
set(USES_formats "")
set(USES_platform core)
set(USES_audio core)
set(USES_resources core formats platform audio)
set(USES_sound core audio resources)
set(USES_ecs core platform resources sound)
set(USES_collision core formats ecs resources)
set(USES_graphics core formats platform resources ecs)
set(USES_world core formats ecs collision resources graphics)
set(USES_ui core ecs resources graphics world)
set(USES_engine core formats platform audio resources sound ecs collision graphics world ui)
set(USES_map_tools formats)
set(LAYERS core formats platform audio resources sound ecs collision graphics world ui engine map_tools)

# The narrow calls that go sideways or up, each allowed from one file to one header.
set(ALLOWED_BY_FILE
  # resources compile shader programs through graphics' compile_program
  "Kelvar/include/kel/resources/shader_resource.h>kel/graphics/shader_compiler.h"
  # the character controller moves through the collision world
  "Kelvar/src/ecs/systems/character_controller_system.cpp>kel/collision/collision_world.h"
  "Kelvar/src/ecs/systems/character_controller_system.cpp>kel/collision/collision_shapes.h"
  # the collision debug drawer hands its lines to the renderer's draw_line
  "Kelvar/src/collision/collision_drawer.cpp>kel/graphics/renderer.h"
  # sound resources are created with the audio manager's system
  "Kelvar/src/resources/audio_resource.cpp>kel/sound/audio_manager.h"
  # clear_ui(Engine&) resets the Engine's menu selection
  "Kelvar/src/ui/ui_utils.cpp>kel/engine/engine.h")

function(layer_of path out)
  set(layer "")
  if(path MATCHES "^Kelvar/src/([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^Kelvar/include/kel/([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^Kelvar/formats/")
    set(layer formats)
  elseif(path MATCHES "^tools/map_compiler/src/")
    set(layer map_tools)
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/Kelvar/*.h" "${SOURCE_DIR}/Kelvar/*.hpp" "${SOURCE_DIR}/Kelvar/*.cpp"
  "${SOURCE_DIR}/Vorn/*.h" "${SOURCE_DIR}/Vorn/*.cpp"
  "${SOURCE_DIR}/tools/*.h" "${SOURCE_DIR}/tools/*.cpp")
list(SORT sources)

set(failures 0)
set(upward_edges "")
set(used_exceptions "")
foreach(path IN LISTS sources)
  layer_of("${path}" from)
  if(from STREQUAL "" AND path MATCHES "^Kelvar/src/[^/]+$")
    message("include check: ${path} sits outside every layer folder")
    math(EXPR failures "${failures} + 1")
  endif()
  if(NOT from STREQUAL "" AND NOT from IN_LIST LAYERS)
    message("include check: ${path} is in a folder that is no layer (${from})")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    if(NOT header MATCHES "^kel/([^/]+)/")
      # Outside the engine, a quoted include that names an engine source folder reaches
      # behind the public headers.
      if(NOT path MATCHES "^Kelvar/" AND header MATCHES "^([^/]+)/" AND
         IS_DIRECTORY "${SOURCE_DIR}/Kelvar/src/${CMAKE_MATCH_1}" AND EXISTS "${SOURCE_DIR}/Kelvar/src/${header}")
        message("include check: ${path} includes the engine's private header ${header}")
        math(EXPR failures "${failures} + 1")
      endif()
      continue()
    endif()
    set(to "${CMAKE_MATCH_1}")
    if(from STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    if(to IN_LIST USES_${from})
      continue()
    endif()
    if("${path}>${header}" IN_LIST ALLOWED_BY_FILE)
      list(APPEND used_exceptions "${from} -> ${to}: ${path} -> ${header}")
      continue()
    endif()
    message("include check: upward include ${path} -> ${header} (${from} may not use ${to})")
    list(APPEND upward_edges "${from} -> ${to}")
    math(EXPR failures "${failures} + 1")
  endforeach()
endforeach()

list(LENGTH sources file_count)
message("include check: ${file_count} files read")
foreach(edge IN LISTS used_exceptions)
  message("include check: allowed by file: ${edge}")
endforeach()
if(upward_edges)
  list(REMOVE_DUPLICATES upward_edges)
  list(JOIN upward_edges "; " joined)
  message("include check: layer edges the table does not allow: ${joined}")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "include check: ${failures} include(s) break the layer table")
endif()
message("include check: every include keeps to the layer table")
