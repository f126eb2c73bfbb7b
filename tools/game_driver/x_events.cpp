/*
 * Builds X key, button and pointer events for the GLFW window, taking the display and window from
 * GLFW's X11 functions. Each key and button event gets a newer time from a shared counter. Every
 * send ends with XSync, so the server has the request before the call returns.
 */
#include "x_events.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace vorn_tools {
namespace {

// Event times only need to grow.
Time g_time = 1000;

void send(GLFWwindow* window, XEvent& event, long mask) {
    Display* display = glfwGetX11Display();
    const Window target = glfwGetX11Window(window);
    event.xany.display = display;
    event.xany.window = target;
    // The event goes straight to the window; the mask picks which of its listeners receive it.
    XSendEvent(display, target, True, mask, &event);
    XSync(display, False);
}

}  // namespace

void send_key(GLFWwindow* window, unsigned long keysym, bool press) {
    Display* display = glfwGetX11Display();
    XEvent e{};
    e.xkey.type = press ? KeyPress : KeyRelease;
    e.xkey.root = DefaultRootWindow(display);
    e.xkey.time = ++g_time;
    e.xkey.same_screen = True;
    // Maps the keysym through the current keyboard map; a keysym on no key gives keycode 0.
    e.xkey.keycode = XKeysymToKeycode(display, keysym);
    send(window, e, press ? KeyPressMask : KeyReleaseMask);
}

void tap_key(GLFWwindow* window, unsigned long keysym) {
    send_key(window, keysym, true);
    send_key(window, keysym, false);
}

void send_button(GLFWwindow* window, glm::ivec2 at, bool press) {
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.root = DefaultRootWindow(glfwGetX11Display());
    e.xbutton.time = ++g_time;
    e.xbutton.same_screen = True;
    e.xbutton.button = Button1;
    e.xbutton.x = at.x;
    e.xbutton.y = at.y;
    send(window, e, press ? ButtonPressMask : ButtonReleaseMask);
}

void send_motion(GLFWwindow* window, glm::ivec2 at) {
    // The pointer itself moves (GLFW asks the server where it is), and the server
    // sends the window its motion event.
    Display* display = glfwGetX11Display();
    // The destination is the window itself, so `at` is taken from its top-left corner.
    XWarpPointer(display, None, glfwGetX11Window(window), 0, 0, 0, 0, at.x, at.y);
    XSync(display, False);
}

}  // namespace vorn_tools
