#pragma once
// GL entry points come from libepoxy; GLFW must not pull in its own GL header.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
