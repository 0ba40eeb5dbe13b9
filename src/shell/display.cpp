// display.cpp -- the scale of the picture on the screen and the copy that puts it there.
#include "shell/display.h"

#include <cstring>

#include "shell/desktop.h"
#include "shell/program.h"
#include "shell/settings.h"

int scale_setting = 0;
int mode_scale = 1;
int picture_scale = 1;
int picture_x = 0, picture_y = 0;

static int fitting_scale(int w, int h)
{
    const int fit = w / PICTURE_W < h / PICTURE_H ? w / PICTURE_W : h / PICTURE_H;
    if (fit < 1)
        return 1;
    return fit > MAX_SCALE ? MAX_SCALE : fit;
}

int choose_scale(int desktop_w, int desktop_h, int setting)
{
    const bool set = setting >= 1 && setting <= MAX_SCALE;
    if (desktop_w <= 0 || desktop_h <= 0)
        return set ? setting : 1;
    const int fit = fitting_scale(desktop_w, desktop_h);
    // A larger scale than fits would cut the picture off: the desktop's limit wins.
    return set && setting < fit ? setting : fit;
}

void read_display_settings()
{
    scale_setting = read_setting_int("display", "scale", 0);
}

int desktop_scale()
{
    int w = 0, h = 0;
    if (get_desktop_resolution(&w, &h) != 0)
        w = h = 0;
    return choose_scale(w, h, scale_setting);
}

int choose_window_scale(int desktop_w, int desktop_h, int work_w, int work_h, int setting)
{
    int room_w, room_h;
    if (work_w > 0 && work_h > 0) {
        room_w = work_w;
        room_h = work_h;
    } else if (desktop_w > 0 && desktop_h > 0) {
        room_w = desktop_w;
        room_h = desktop_h - PANEL_H;
    } else {
        return choose_scale(0, 0, setting);
    }
    // A room smaller than the picture still shows it whole, at 1x, as the full screen does.
    room_w = room_w - WINDOW_FRAME_W > 1 ? room_w - WINDOW_FRAME_W : 1;
    room_h = room_h - WINDOW_FRAME_H > 1 ? room_h - WINDOW_FRAME_H : 1;
    return choose_scale(room_w, room_h, setting);
}

int window_scale()
{
    int w = 0, h = 0, work_w = 0, work_h = 0;
    if (get_desktop_resolution(&w, &h) != 0)
        w = h = 0;
    if (!desktop_work_area(&work_w, &work_h))
        work_w = work_h = 0;
    return choose_window_scale(w, h, work_w, work_h, scale_setting);
}

bool set_scaled_mode(int card, int scale)
{
    for (mode_scale = scale;; mode_scale = 1) {
        if (set_gfx_mode(card, PICTURE_W * mode_scale, PICTURE_H * mode_scale, 0, 0) == 0)
            return true;
        if (mode_scale <= 1)
            return false;
    }
}

void fit_picture_to_screen()
{
    const int fit = fitting_scale(SCREEN_W, SCREEN_H);
    picture_scale = mode_scale < fit ? mode_scale : fit;
    picture_x = (SCREEN_W - PICTURE_W * picture_scale) / 2;
    picture_y = (SCREEN_H - PICTURE_H * picture_scale) / 2;
    clear_bitmap(screen);
}

// One widened row, copied to each of its scale rows; large enough for 4 bytes a pixel at the top scale.
alignas(8) static unsigned char wide_row[PICTURE_W * MAX_SCALE * 4];

template <typename Pixel>
static void widen_row(const Pixel *from, Pixel *to, int count, int scale)
{
    for (int i = 0; i < count; i++)
        for (int k = 0; k < scale; k++)
            *to++ = from[i];
}

struct Pixel24 { unsigned char part[3]; };

static void widen(const unsigned char *from, int count, int scale, int bytes)
{
    switch (bytes) {
    case 1: widen_row(from, wide_row, count, scale); break;
    case 2: widen_row((const uint16_t *)from, (uint16_t *)wide_row, count, scale); break;
    case 3: widen_row((const Pixel24 *)from, (Pixel24 *)wide_row, count, scale); break;
    default: widen_row((const uint32_t *)from, (uint32_t *)wide_row, count, scale); break;
    }
}

void scale_picture(BITMAP *source, BITMAP *target, int scale, int x, int y)
{
    const int bytes = (bitmap_color_depth(source) + 7) / 8;   // 15 bits take two bytes
    int w = source->w;
    if (w * scale * bytes > (int)sizeof wide_row)
        w = (int)sizeof wide_row / (scale * bytes);
    const int row_bytes = w * scale * bytes;
    acquire_bitmap(target);
    for (int row = 0; row < source->h; row++) {
        widen(source->line[row], w, scale, bytes);
        for (int k = 0; k < scale; k++) {
            // Written through the library's line access, so a screen that tracks changed lines sees them.
            const uintptr_t line = bmp_write_line(target, y + row * scale + k);
            memcpy((unsigned char *)line + x * bytes, wide_row, row_bytes);
        }
    }
    bmp_unwrite_line(target);
    release_bitmap(target);
}

void present_frame()
{
    if (picture_scale == 1)
        blit(back_buffer, screen, 0, 0, picture_x, picture_y, back_buffer->w, back_buffer->h);
    else
        scale_picture(back_buffer, screen, picture_scale, picture_x, picture_y);
}
