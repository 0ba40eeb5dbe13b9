// display.h -- the graphics mode at a whole-number multiple of the 640 x 480 picture, and the one way a
// finished picture reaches the screen: scaled, square pixels, centred.
#pragma once

#include <allegro.h>
#include <cstdint>

// Every screen is laid out on this picture, whatever size the mode has.
constexpr int PICTURE_W = 640, PICTURE_H = 480, MAX_SCALE = 4;

extern int scale_setting;   // [display] scale: 0 = the largest that fits the desktop, 1-4 that scale
extern int mode_scale;      // the scale the graphics mode was asked for; Alt+Enter asks for it again
extern int picture_scale;   // the scale the picture is shown at in the mode in use
extern int picture_x, picture_y;   // where on the screen the scaled picture's top-left corner lies

// The largest whole scale up to MAX_SCALE that fits the desktop (at least 1); a setting of 1-4 is used
// when it fits. A desktop of unknown size (0 x 0) fits the setting, or 1.
int choose_scale(int desktop_w, int desktop_h, int setting);
void read_display_settings();   // section "display": scale
int desktop_scale();            // choose_scale for this desktop and the setting: the full-screen scale

// Room a window's frame takes (borders and title bar), and a panel's height where the window manager names
// no work area.
constexpr int WINDOW_FRAME_W = 16, WINDOW_FRAME_H = 48, PANEL_H = 48;
// The scale of a window: the largest whole scale whose window with its frame fits the work area (w x h,
// 0 x 0 when unknown), or the desktop less a panel when no work area is known; the setting as above.
int choose_window_scale(int desktop_w, int desktop_h, int work_w, int work_h, int setting);
int window_scale();             // choose_window_scale for this desktop, its work area and the setting
// set_gfx_mode for the picture: at the current colour depth, except that an 8-bit picture on a deeper
// desktop gets a screen at the desktop's depth (the present applies the palette while it widens) and the
// colour depth stays 8 for every bitmap made afterwards. 0 on success, as set_gfx_mode.
int set_picture_mode(int card, int w, int h);
// A mode of `card` (windowed or full screen) for the picture at `scale`, or at its own size when the display
// refuses the scaled one; sets mode_scale. False when neither could be set.
bool set_scaled_mode(int card, int scale);
// After every mode change: the scale and place the mode in use allows, and a black screen around it.
void fit_picture_to_screen();

// Copies `source` into the memory bitmap `target` with each pixel made a scale x scale square, its
// top-left corner at (x, y). Both bitmaps have the same colour depth, or the source is 8-bit and each pixel
// becomes its palette colour at the target's depth; the scaled picture must lie inside the target. scale_rect does the same for the w x h part of `source` at (sx, sy), put at (tx, ty).
void scale_picture(BITMAP *source, BITMAP *target, int scale, int x, int y);
void scale_rect(BITMAP *source, int sx, int sy, int w, int h, BITMAP *target, int scale, int tx, int ty);

extern int pictures_presented;   // updates handed to the screen: at most one per present_frame
extern int present_calls;        // presents asked for, whether they sent anything or not
extern int presented_as_runs;    // of the updates, those sent as runs of the changed pixels

// Blocks of 8 x 8 pixels of the picture: a screen that knows where its frame may differ from the one
// before marks them, and its present looks only there.
enum { DAMAGE_BLOCK = 8, DAMAGE_COLUMNS = PICTURE_W / DAMAGE_BLOCK, DAMAGE_BANDS = PICTURE_H / DAMAGE_BLOCK,
       DAMAGE_WORDS = (DAMAGE_COLUMNS + 63) / 64 };
struct DamageMask { uint64_t bands[DAMAGE_BANDS][DAMAGE_WORDS]; };
void clear_damage(DamageMask *mask);
// The blocks the rectangle touches; inline, as every particle of a frame marks its own.
inline void mark_damage(DamageMask *mask, int x, int y, int w, int h)
{
    const int left = x > 0 ? x : 0, top = y > 0 ? y : 0;
    const int right = x + w < PICTURE_W ? x + w : PICTURE_W, bottom = y + h < PICTURE_H ? y + h : PICTURE_H;
    if (w <= 0 || h <= 0 || left >= right || top >= bottom)
        return;
    const int first = left / DAMAGE_BLOCK, last = (right - 1) / DAMAGE_BLOCK;
    for (int word = first / 64; word <= last / 64; word++) {
        const int from = first > word * 64 ? first % 64 : 0, to = last < word * 64 + 63 ? last % 64 : 63;
        const uint64_t bits = (~0ull >> (63 - (to - from))) << from;
        for (int band = top / DAMAGE_BLOCK; band <= (bottom - 1) / DAMAGE_BLOCK; band++)
            mask->bands[band][word] |= bits;
    }
}

void add_damage(DamageMask *into, const DamageMask *from);
int damaged_blocks(const DamageMask *mask);   // how many are marked
// The runs of marked blocks in one band, left to right: columns [from, to). Returns how many.
struct BlockRun { int from, to; };
int damaged_runs(const DamageMask *mask, int band, BlockRun *runs);

// back_buffer onto the screen in one update: the pixels that differ from the picture on show, as runs or,
// where they fill most of their rectangle, the scaled rectangle; a picture the screen shows already
// presents nothing. A palette changed since the last present sends the whole picture.
void present_frame();
// The same for a frame that differs from the last one presented only in the marked blocks: only they are
// looked at, and their changed pixels go as one run-length sprite (or, where they fill most of their
// rectangle, as that rectangle).
void present_frame_within(const DamageMask *mask);
void forget_shown_picture();   // after anything else drew on the screen: the next present sends it all
void clear_screen();           // a black screen, and the next present sends the whole picture
