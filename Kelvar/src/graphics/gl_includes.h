#pragma once
// GL entry points come from libepoxy. Only the window and context unit
// (renderer.cpp) talks to GLFW.
#include <epoxy/gl.h>
