#pragma once
// Real X events for the game's window under Xvfb: keys and the left mouse button
// reach the window as a player's devices would send them, through GLFW's own event
// handling, and the pointer moves as a mouse moves it. Positions are window pixels,
// from the top-left.
#include <glm/vec2.hpp>

struct GLFWwindow;

namespace vorn_tools {

// `keysym` is an X key symbol (XK_Escape, ...).
void send_key(GLFWwindow* window, unsigned long keysym, bool press);
// A press and its release, both before the next event poll.
void tap_key(GLFWwindow* window, unsigned long keysym);
void send_button(GLFWwindow* window, glm::ivec2 at, bool press);
void send_motion(GLFWwindow* window, glm::ivec2 at);

}  // namespace vorn_tools
