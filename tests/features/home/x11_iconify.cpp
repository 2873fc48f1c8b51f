#include "x11_iconify.h"

#include <X11/Xlib.h>

// ICCCM: WM_STATE holds the state and an icon window; 3 is IconicState.
bool markIconic(unsigned long window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    long state[2] = {3, 0};
    XChangeProperty(display, Window(window), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(state), 2);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}
