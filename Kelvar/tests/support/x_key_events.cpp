#include "support/x_key_events.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's X11 accessors, declared here: glfw3native.h would also pull in the
// XRandR headers, which the tests do not need.
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace kel::test {

void send_x_key(GLFWwindow* window, unsigned long key_sym, bool press) {
    // Increasing times keep a press and its release in order.
    static Time time = 1000;
    Display* display = glfwGetX11Display();
    const Window x_window = glfwGetX11Window(window);
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = x_window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = ++time;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, key_sym);
    XSendEvent(display, x_window, True, press ? KeyPressMask : KeyReleaseMask, &event);
    XSync(display, False);
}

}  // namespace kel::test
