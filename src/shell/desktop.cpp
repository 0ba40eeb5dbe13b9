// desktop.cpp -- the window's class and the desktop's work area, read through the library's X11 port.
#include "shell/desktop.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>

static bool on_x_display()
{
    return system_driver && system_driver->id == SYSTEM_XWINDOWS && _xwin.display;
}

void name_window()
{
    // Kept by the library until it makes its windows; a window made before would keep its own class.
    xwin_set_window_name("vorlake", "Vorlake");
}

bool desktop_work_area(int *w, int *h)
{
    if (!on_x_display())
        return false;
    bool found = false;
    XLOCK();
    Display *display = _xwin.display;
    const Window root = RootWindow(display, _xwin.screen);
    // The property holds x, y, width, height for each virtual desktop; the current one is ours.
    long desktop = 0;
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char *data = nullptr;
    // Atoms nobody made yet are None, which the server would refuse: asked only when they exist.
    const Atom current = XInternAtom(display, "_NET_CURRENT_DESKTOP", True);
    if (current != None &&
        XGetWindowProperty(display, root, current, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left,
                           &data) == Success &&
        data && format == 32 && count == 1)
        desktop = ((long *)data)[0];
    if (data)
        XFree(data);
    data = nullptr;
    const Atom work_area = XInternAtom(display, "_NET_WORKAREA", True);
    if (work_area != None &&
        XGetWindowProperty(display, root, work_area, 0, 1024, False, XA_CARDINAL, &type, &format, &count,
                           &left, &data) == Success &&
        data && format == 32 && count >= 4) {
        if (desktop < 0 || (unsigned long)desktop * 4 + 4 > count)
            desktop = 0;
        // Format 32 properties come as longs, whatever the size of a long.
        const long *area = (long *)data + desktop * 4;
        if (area[2] > 0 && area[3] > 0) {
            *w = (int)area[2];
            *h = (int)area[3];
            found = true;
        }
    }
    if (data)
        XFree(data);
    XUNLOCK();
    return found;
}
