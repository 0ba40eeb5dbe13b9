// desktop.cpp -- the window's class and the desktop's work area, read through the library's X11 port.
#include "shell/desktop.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>

#include <cstdio>
#include <cstring>
#include <vector>

static bool on_x_display()
{
    return system_driver && system_driver->id == SYSTEM_XWINDOWS && _xwin.display;
}

void name_window()
{
    // Kept by the library until it makes its windows; a window made before would keep its own class.
    xwin_set_window_name("vorlake", "Vorlake");
}

// An XPM of one or two characters a pixel, read into _NET_WM_ICON's form: width, height, then one ARGB
// word a pixel, each in a long as format 32 properties are. Empty when the picture is not one of those.
static std::vector<long> icon_words(const char *const *xpm)
{
    int w = 0, h = 0, colours = 0, per_pixel = 0;
    if (!xpm || sscanf(xpm[0], "%d %d %d %d", &w, &h, &colours, &per_pixel) != 4 || w < 1 || h < 1 || w > 256 ||
        h > 256 || colours < 1 || per_pixel < 1 || per_pixel > 2)
        return {};
    std::vector<long> argb_of(1 << (8 * per_pixel), -1);   // by the pixel's characters; -1 not defined
    for (int i = 1; i <= colours; i++) {
        const char *line = xpm[i];
        if (strlen(line) < (size_t)per_pixel + 4)
            return {};
        const int code = per_pixel == 1 ? (unsigned char)line[0] : (unsigned char)line[0] << 8 | (unsigned char)line[1];
        const char *value = strstr(line + per_pixel, " c ");
        unsigned rgb = 0;
        if (!value)
            return {};
        if (strncmp(value + 3, "None", 4) == 0)
            argb_of[code] = 0;
        else if (sscanf(value + 3, "#%6x", &rgb) == 1)
            argb_of[code] = (long)(0xff000000u | rgb);
        else
            return {};
    }
    std::vector<long> words = {w, h};
    for (int y = 0; y < h; y++) {
        const char *row = xpm[1 + colours + y];
        if (strlen(row) < (size_t)(w * per_pixel))
            return {};
        for (int x = 0; x < w; x++) {
            const unsigned char *at = (const unsigned char *)row + x * per_pixel;
            const long argb = argb_of[per_pixel == 1 ? at[0] : at[0] << 8 | at[1]];
            if (argb < 0)
                return {};
            words.push_back(argb);
        }
    }
    return words;
}

extern "C" void *allegro_icon;

void set_window_icon()
{
    // The window the desktop manages; a full-screen mode draws into another one over it.
    if (!on_x_display() || !_xwin.wm_window)
        return;
    const std::vector<long> words = icon_words((const char *const *)allegro_icon);
    if (words.empty())
        return;
    XLOCK();
    const Atom icon = XInternAtom(_xwin.display, "_NET_WM_ICON", False);
    XChangeProperty(_xwin.display, _xwin.wm_window, icon, XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char *)words.data(), (int)words.size());
    XFlush(_xwin.display);
    XUNLOCK();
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
