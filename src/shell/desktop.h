// desktop.h -- the window and the X desktop: the class a dock ties to the menu entry, and the work area.
#pragma once

// The window's X class "Vorlake" and name "vorlake" (the menu entry's StartupWMClass). Before allegro_init,
// which makes the windows.
void name_window();
// After each mode is set, on the window the library made for it: the library's icon picture (the XPM in allegro_icon,
// which it gives the window only as WM_HINTS, which most current desktops ignore) as _NET_WM_ICON too.
// Nothing without an X display or an icon it can read.
void set_window_icon();
// The work area the window manager names for the current desktop (the screen less its panels and docks);
// false when there is no X display or the window manager names none.
bool desktop_work_area(int *w, int *h);
