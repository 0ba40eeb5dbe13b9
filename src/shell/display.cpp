// display.cpp -- the scale of the picture on the screen and the copy that puts it there.
#include "shell/display.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    clear_screen();
}

// One widened row of `count` pixels: each pixel written `scale` times in a row, a whole word at a time
// where the word holds exactly the copies (2x and 4x), a few words per group of pixels at 3x.
template <typename Word>
static inline void store(unsigned char *to, Word value)
{
    memcpy(to, &value, sizeof value);
}

#ifdef __SSE2__
// Sixteen pixels a step: unpacking a register with itself doubles each byte, and again each pair.
static int widen_bytes_16(const unsigned char *from, unsigned char *to, int count, int scale)
{
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i pixels = _mm_loadu_si128((const __m128i *)(from + i));
        const __m128i low = _mm_unpacklo_epi8(pixels, pixels), high = _mm_unpackhi_epi8(pixels, pixels);
        __m128i *out = (__m128i *)(to + i * scale);
        if (scale == 2) {
            _mm_storeu_si128(out, low);
            _mm_storeu_si128(out + 1, high);
        } else {
            _mm_storeu_si128(out, _mm_unpacklo_epi16(low, low));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, low));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, high));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, high));
        }
    }
    return i;
}
#else
static int widen_bytes_16(const unsigned char *, unsigned char *, int, int)
{
    return 0;
}
#endif

static void widen_bytes(const unsigned char *from, unsigned char *to, int count, int scale)
{
    if (scale == 2 || scale == 4) {
        const int done = widen_bytes_16(from, to, count, scale);
        from += done;
        to += done * scale;
        count -= done;
    }
    switch (scale) {
    case 2:
        for (int i = 0; i < count; i++)
            store<uint16_t>(to + 2 * i, (uint16_t)(from[i] * 0x0101u));
        break;
    case 3: {
        int i = 0;
        for (; i + 4 <= count; i += 4, to += 12) {   // four pixels, three words: aaab bbcc cddd
            const uint32_t a = from[i], b = from[i + 1], c = from[i + 2], d = from[i + 3];
            store<uint32_t>(to, a * 0x010101u | b << 24);
            store<uint32_t>(to + 4, b * 0x0101u | c * 0x01010000u);
            store<uint32_t>(to + 8, c | d * 0x01010100u);
        }
        for (; i < count; i++, to += 3)
            to[0] = to[1] = to[2] = from[i];
        break;
    }
    case 4:
        for (int i = 0; i < count; i++)
            store<uint32_t>(to + 4 * i, from[i] * 0x01010101u);
        break;
    default:
        memcpy(to, from, count);
        break;
    }
}

static void widen_shorts(const unsigned char *from, unsigned char *to, int count, int scale)
{
    for (int i = 0; i < count; i++) {
        uint16_t pixel;
        memcpy(&pixel, from + 2 * i, 2);
        switch (scale) {
        case 2: store<uint32_t>(to + 4 * i, pixel * 0x00010001u); break;
        case 3: store<uint32_t>(to + 6 * i, pixel * 0x00010001u); store<uint16_t>(to + 6 * i + 4, pixel); break;
        case 4: store<uint64_t>(to + 8 * i, pixel * 0x0001000100010001ull); break;
        default: store<uint16_t>(to + 2 * i, pixel); break;
        }
    }
}

static void widen_triples(const unsigned char *from, unsigned char *to, int count, int scale)
{
    for (int i = 0; i < count; i++, from += 3)
        for (int k = 0; k < scale; k++, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
}

static void widen_longs(const unsigned char *from, unsigned char *to, int count, int scale)
{
    for (int i = 0; i < count; i++) {
        uint32_t pixel;
        memcpy(&pixel, from + 4 * i, 4);
        const uint64_t pair = pixel * 0x0000000100000001ull;
        switch (scale) {
        case 2: store<uint64_t>(to + 8 * i, pair); break;
        case 3: store<uint64_t>(to + 12 * i, pair); store<uint32_t>(to + 12 * i + 8, pixel); break;
        case 4: store<uint64_t>(to + 16 * i, pair); store<uint64_t>(to + 16 * i + 8, pair); break;
        default: store<uint32_t>(to + 4 * i, pixel); break;
        }
    }
}

static int pixel_bytes(BITMAP *bitmap)
{
    return (bitmap_color_depth(bitmap) + 7) / 8;   // 15 bits take two bytes
}

void scale_rect(BITMAP *source, int sx, int sy, int w, int h, BITMAP *target, int scale, int tx, int ty)
{
    const int bytes = pixel_bytes(source);
    const int row_bytes = w * scale * bytes;
    for (int row = 0; row < h; row++) {
        const unsigned char *from = source->line[sy + row] + sx * bytes;
        unsigned char *first = target->line[ty + row * scale] + tx * bytes;
        switch (bytes) {
        case 1: widen_bytes(from, first, w, scale); break;
        case 2: widen_shorts(from, first, w, scale); break;
        case 3: widen_triples(from, first, w, scale); break;
        default: widen_longs(from, first, w, scale); break;
        }
        for (int k = 1; k < scale; k++)
            memcpy(target->line[ty + row * scale + k] + tx * bytes, first, row_bytes);
    }
}

void scale_picture(BITMAP *source, BITMAP *target, int scale, int x, int y)
{
    scale_rect(source, 0, 0, source->w, source->h, target, scale, x, y);
}

int pictures_presented = 0;

// The picture the screen shows, at its own size, and the screen it is on: what the next present compares.
static BITMAP *shown_picture = nullptr;
static BITMAP *shown_on = nullptr;
static bool shown_valid = false;
// The scaled picture, whole: each present widens its changed part and blits that part to the screen.
static BITMAP *scaled_picture = nullptr;

void forget_shown_picture()
{
    shown_valid = false;
}

void clear_screen()
{
    clear_bitmap(screen);
    forget_shown_picture();
}

static BITMAP *kept_bitmap(BITMAP *kept, int depth, int w, int h)
{
    if (kept && bitmap_color_depth(kept) == depth && kept->w == w && kept->h == h)
        return kept;
    if (kept)
        destroy_bitmap(kept);
    return create_bitmap_ex(depth, w, h);
}

static uint64_t word_at(const unsigned char *p)
{
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return word;
}

// Widens [*left, *right] to take in the first and last differing byte of two rows of `length` bytes
// that differ somewhere, eight bytes a step and looking only outside what is already known to differ.
static void widen_difference(const unsigned char *a, const unsigned char *b, int length, int *left, int *right)
{
    int i = 0;
    while (i + 8 <= *left && word_at(a + i) == word_at(b + i))
        i += 8;
    while (i < *left && a[i] == b[i])
        i++;
    *left = i;
    int j = length;   // one past the last byte still to look at
    while (j - 8 > *right && word_at(a + j - 8) == word_at(b + j - 8))
        j -= 8;
    while (j - 1 > *right && a[j - 1] == b[j - 1])
        j--;
    *right = j - 1;
}

// Brings `before` up to `now` and finds the smallest rectangle that holds every pixel that differed;
// false when none did. Each differing row is copied while it is still in the cache.
static bool take_changed_rect(BITMAP *now, BITMAP *before, int *x, int *y, int *w, int *h)
{
    const int bytes = pixel_bytes(now), length = now->w * bytes;
    int top = -1, bottom = -1, left = length, right = -1;
    for (int row = 0; row < now->h; row++) {
        if (memcmp(now->line[row], before->line[row], length) == 0)
            continue;
        widen_difference(now->line[row], before->line[row], length, &left, &right);
        // Bytes between the row's own differences and the bounds are equal: copying them changes nothing.
        memcpy(before->line[row] + left, now->line[row] + left, right - left + 1);
        if (top < 0)
            top = row;
        bottom = row;
    }
    if (top < 0)
        return false;
    *x = left / bytes;
    *y = top;
    *w = right / bytes - *x + 1;
    *h = bottom - top + 1;
    return true;
}

void present_frame()
{
    BITMAP *picture = back_buffer;
    const int depth = bitmap_color_depth(picture);
    BITMAP *kept = kept_bitmap(shown_picture, depth, picture->w, picture->h);
    if (kept != shown_picture || screen != shown_on)
        shown_valid = false;
    shown_picture = kept;
    int x = 0, y = 0, w = picture->w, h = picture->h;
    if (shown_picture && shown_valid) {
        if (!take_changed_rect(picture, shown_picture, &x, &y, &w, &h))
            return;   // the screen shows this picture already
    } else if (shown_picture) {
        blit(picture, shown_picture, 0, 0, 0, 0, w, h);
    }
    shown_valid = shown_picture != nullptr;
    shown_on = screen;
    const int scale = picture_scale;
    if (scale > 1) {
        scaled_picture = kept_bitmap(scaled_picture, depth, picture->w * scale, picture->h * scale);
        if (!scaled_picture) {
            shown_valid = false;
            return;
        }
        scale_rect(picture, x, y, w, h, scaled_picture, scale, x * scale, y * scale);
        blit(scaled_picture, screen, x * scale, y * scale, picture_x + x * scale, picture_y + y * scale,
             w * scale, h * scale);
    } else {
        blit(picture, screen, x, y, picture_x + x, picture_y + y, w, h);
    }
    pictures_presented++;
}
