// program.h -- start-up, the main menu loop and the two ways out of the program.
#pragma once

#include <allegro.h>
#include <csignal>

#define VERSION_TEXT "BETA VERSION"

extern BITMAP *back_buffer;        // every frame of every screen is composed here
extern BITMAP *ship_area_bitmap;   // 33 x 27 scratch picture of the collision test
extern int screen_depth;           // colour depth of the mode in use
extern int fullscreen;             // -1 while the mode is full screen
extern const int color_depths[];   // 8, 32, 24, 16, 15, then 0

// Full screen at the first depth that works, then (no full-screen mode anywhere) a window; a scaled size
// that works nowhere falls back to the 640 x 480 picture's own size.
void select_graphics_mode(int card, int width, int height);
[[noreturn]] void fatal_error(const char *message);
// An error for the player: "vorlake: ..." on standard error, and in a message box where there is a display
// (started from the desktop's menu, nobody reads the terminal).
void show_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void quit_program(void (*backdrop)(void));   // returns only when the player declines
// SIGTERM, SIGINT and SIGHUP (a desktop's log-out, Ctrl+C) only set quit_signal; every loop's frame wait
// then ends the program as "Quit" does: settings saved, status 0.
extern volatile sig_atomic_t quit_signal;
void catch_quit_signals();
void quit_if_signalled();
void trace(const char *format, ...);         // diagnostics hook; does nothing

void start_up();          // everything before the main menu, in its fixed order
void main_menu_loop();    // never returns
