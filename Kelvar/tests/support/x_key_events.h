#pragma once
// Keyboard events sent to a GLFW window through Xlib (under Xvfb in CI), as the X
// server delivers a keyboard's: GLFW reads them at its next event poll.
struct GLFWwindow;

namespace kel::test {

// Sends the press or the release of a key, named by its X key symbol
// (X11/keysym.h), to the window's X window.
void send_x_key(GLFWwindow* window, unsigned long key_sym, bool press);

}  // namespace kel::test
