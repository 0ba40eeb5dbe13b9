// display.cpp -- the scale of the picture on the screen and the copy that puts it there.
#include "shell/display.h"

#include <cstring>
#include <cstdio>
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

int set_picture_mode(int card, int w, int h)
{
    const int depth = get_color_depth(), desktop = desktop_color_depth();
    if (depth == 8 && desktop > 8) {
        set_color_depth(desktop);
        const int result = set_gfx_mode(card, w, h, 0, 0);
        // Everything the game draws stays 8-bit: bitmaps made from here on, datafile pictures, makecol.
        set_color_depth(8);
        if (result == 0) {
            set_mouse_sprite(nullptr);   // the library's pointer, made at the mode's depth, made again at 8
            return 0;
        }
    }
    return set_gfx_mode(card, w, h, 0, 0);
}

bool set_scaled_mode(int card, int scale)
{
    for (mode_scale = scale;; mode_scale = 1) {
        if (set_picture_mode(card, PICTURE_W * mode_scale, PICTURE_H * mode_scale) == 0)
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

// The palette as pixels of the screen's depth, for an 8-bit picture on a deeper screen: the scaler applies
// it while it widens, so the display converts nothing. Built as the library's own 8-bit conversion does
// (each 6-bit level v as v << 2 | v >> 4), so the screen shows what an 8-bit screen would.
static uint32_t palette_pixels[256];
static PALETTE palette_applied;
static int palette_depth = 0;

// False when the table already holds the current palette at this depth.
static bool refresh_palette_pixels(int depth)
{
    if (depth == palette_depth && memcmp(_current_palette, palette_applied, sizeof palette_applied) == 0)
        return false;
    memcpy(palette_applied, _current_palette, sizeof palette_applied);
    palette_depth = depth;
    for (int c = 0; c < 256; c++) {
        const RGB &p = palette_applied[c];
        palette_pixels[c] = (uint32_t)makecol_depth(depth, (p.r & 63) << 2 | (p.r & 63) >> 4,
                                                    (p.g & 63) << 2 | (p.g & 63) >> 4, (p.b & 63) << 2 | (p.b & 63) >> 4);
    }
    return true;
}

// One row of 8-bit pixels widened into pixels of `size` bytes through the palette table: 2, 3 (a 24-bit
// bitmap) or 4 (32-bit, and 24-bit pixels in run-length sprites, whose top byte is 0).
static void widen_through_palette(const unsigned char *from, unsigned char *to, int count, int scale, int size)
{
    const uint32_t *table = palette_pixels;
    if (size == 4) {
        switch (scale) {
        case 1: for (int i = 0; i < count; i++) store<uint32_t>(to + 4 * i, table[from[i]]); break;
        case 2: for (int i = 0; i < count; i++) store<uint64_t>(to + 8 * i, table[from[i]] * 0x0000000100000001ull); break;
        case 3:
            for (int i = 0; i < count; i++) {
                const uint32_t pixel = table[from[i]];
                store<uint64_t>(to + 12 * i, pixel * 0x0000000100000001ull);
                store<uint32_t>(to + 12 * i + 8, pixel);
            }
            break;
        default:
            for (int i = 0; i < count; i++) {
                const uint64_t pair = table[from[i]] * 0x0000000100000001ull;
                store<uint64_t>(to + 16 * i, pair);
                store<uint64_t>(to + 16 * i + 8, pair);
            }
            break;
        }
    } else if (size == 2) {
        for (int i = 0; i < count; i++) {
            const uint32_t pixel = table[from[i]];
            switch (scale) {
            case 1: store<uint16_t>(to + 2 * i, (uint16_t)pixel); break;
            case 2: store<uint32_t>(to + 4 * i, pixel * 0x00010001u); break;
            case 3: store<uint32_t>(to + 6 * i, pixel * 0x00010001u); store<uint16_t>(to + 6 * i + 4, (uint16_t)pixel); break;
            default: store<uint64_t>(to + 8 * i, pixel * 0x0001000100010001ull); break;
            }
        }
    } else {
        for (int i = 0; i < count; i++) {
            const uint32_t pixel = table[from[i]];
            for (int k = 0; k < scale; k++, to += 3)
                memcpy(to, &pixel, 3);
        }
    }
}

static int pixel_bytes(BITMAP *bitmap)
{
    return (bitmap_color_depth(bitmap) + 7) / 8;   // 15 bits take two bytes
}

void scale_rect(BITMAP *source, int sx, int sy, int w, int h, BITMAP *target, int scale, int tx, int ty)
{
    const int bytes = pixel_bytes(source), target_bytes = pixel_bytes(target);
    const bool through = bitmap_color_depth(source) == 8 && bitmap_color_depth(target) != 8;
    if (through)
        refresh_palette_pixels(bitmap_color_depth(target));
    const int row_bytes = w * scale * target_bytes;
    for (int row = 0; row < h; row++) {
        const unsigned char *from = source->line[sy + row] + sx * bytes;
        unsigned char *first = target->line[ty + row * scale] + tx * target_bytes;
        if (through)
            widen_through_palette(from, first, w, scale, target_bytes);
        else switch (bytes) {
        case 1: widen_bytes(from, first, w, scale); break;
        case 2: widen_shorts(from, first, w, scale); break;
        case 3: widen_triples(from, first, w, scale); break;
        default: widen_longs(from, first, w, scale); break;
        }
        for (int k = 1; k < scale; k++)
            memcpy(target->line[ty + row * scale + k] + tx * target_bytes, first, row_bytes);
    }
}

void scale_picture(BITMAP *source, BITMAP *target, int scale, int x, int y)
{
    scale_rect(source, 0, 0, source->w, source->h, target, scale, x, y);
}

int pictures_presented = 0;
int present_calls = 0;
int presented_as_runs = 0;

void clear_damage(DamageMask *mask)
{
    memset(mask, 0, sizeof *mask);
}

void add_damage(DamageMask *into, const DamageMask *from)
{
    for (int band = 0; band < DAMAGE_BANDS; band++)
        for (int word = 0; word < DAMAGE_WORDS; word++)
            into->bands[band][word] |= from->bands[band][word];
}

// Bits set in a word, in a few steps: without -mpopcnt the builtin is a library call.
static inline int bit_count(uint64_t bits)
{
    bits = bits - (bits >> 1 & 0x5555555555555555ull);
    bits = (bits & 0x3333333333333333ull) + (bits >> 2 & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return (int)(bits * 0x0101010101010101ull >> 56);
}

int damaged_blocks(const DamageMask *mask)
{
    int count = 0;
    for (int band = 0; band < DAMAGE_BANDS; band++)
        for (int word = 0; word < DAMAGE_WORDS; word++)
            count += bit_count(mask->bands[band][word]);
    return count;
}

int damaged_runs(const DamageMask *mask, int band, BlockRun *runs)
{
    int count = 0, column = 0;
    while (column < DAMAGE_COLUMNS) {
        // The next marked column from `column` on, then the next unmarked one after it.
        uint64_t bits = mask->bands[band][column / 64] >> (column % 64);
        if (!bits) {
            column = (column / 64 + 1) * 64;
            continue;
        }
        const int first = column + __builtin_ctzll(bits);
        int end = first;
        for (;;) {
            const uint64_t unmarked = ~mask->bands[band][end / 64] >> (end % 64);
            if (unmarked) {
                end += __builtin_ctzll(unmarked);
                break;
            }
            end = (end / 64 + 1) * 64;
            if (end >= DAMAGE_COLUMNS)
                break;
        }
        if (end > DAMAGE_COLUMNS)
            end = DAMAGE_COLUMNS;
        runs[count++] = BlockRun{first, end};
        column = end;
    }
    return count;
}

// The picture the screen shows, at its own size, and the screen it is on: what the next present compares.
static BITMAP *shown_picture = nullptr;
static BITMAP *shown_on = nullptr;
static bool shown_valid = false;
// The scaled picture: a present that changed much of the picture widens that part into it and blits it.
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

// Most changed spans and runs are a few bytes long, where a call to memcpy costs more than the bytes.
static inline void copy_bytes(unsigned char *to, const unsigned char *from, long n)
{
    if (n > 16) {
        memcpy(to, from, n);
    } else if (n >= 8) {
        const uint64_t first = word_at(from), last = word_at(from + n - 8);
        memcpy(to, &first, 8);
        memcpy(to + n - 8, &last, 8);
    } else {
        for (long i = 0; i < n; i++)
            to[i] = from[i];
    }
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

// Where the picture differs from the one on show, row by row: spans of pixels [from, to). Spans closer
// than JOIN_BYTES are taken as one (a few equal pixels cost less than another run); a row holds at most
// SPANS_PER_ROW, the last one taking in the rest.
enum { SPANS_PER_ROW = 24, JOIN_BYTES = 16 };
struct Span { int from, to; };
static Span row_spans[PICTURE_H * SPANS_PER_ROW];   // marks are read only on a picture of this size
static int row_span_count[PICTURE_H];

struct Changes {
    int top, bottom, left, right;   // the rectangle around every span: rows top..bottom, pixels [left, right)
    long pixels;                    // in the spans
    long spans;
};

#ifdef __SSE2__
// Which of the 16 bytes at `now` and `shown` differ, a bit each.
static unsigned differing_bytes(const unsigned char *now, const unsigned char *shown, int)
{
    const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)now), _mm_loadu_si128((const __m128i *)shown));
    return ~(unsigned)_mm_movemask_epi8(same) & 0xffffu;
}
#endif

// A span of differing bytes [first, end) joins the last one when close to it.
static int add_span(Span *spans, int count, int first, int end)
{
    if (count > 0 && first - spans[count - 1].to < JOIN_BYTES)
        spans[count - 1].to = end;
    else if (count < SPANS_PER_ROW)
        spans[count++] = Span{first, end};
    else
        spans[count - 1].to = end;
    return count;
}

// Adds the byte spans where two rows differ within [from, to) (multiples of 8 bytes) to `spans`, 64
// bytes a step: most of a row is equal, and a few equal bytes copied cost less than another run.
static int find_row_spans(const unsigned char *now, const unsigned char *shown, int from, int to, Span *spans, int count)
{
    int i = from;
#ifdef __SSE2__
    for (; i + 64 <= to; i += 64) {
        // Most of 64 bytes are equal everywhere: one test of all four registers first.
        __m128i differ = _mm_setzero_si128();
        for (int k = 0; k < 4; k++)
            differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(now + i + 16 * k)),
                                                         _mm_loadu_si128((const __m128i *)(shown + i + 16 * k))));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xffff)
            continue;
        uint64_t bits = 0;
        for (int k = 0; k < 4; k++)
            bits |= (uint64_t)differing_bytes(now + i + 16 * k, shown + i + 16 * k, 16) << (16 * k);
        if (bits)   // what differs within these 64 bytes is taken as one span
            count = add_span(spans, count, i + __builtin_ctzll(bits), i + 64 - __builtin_clzll(bits));
    }
    for (; i + 16 <= to; i += 16)
        if (const unsigned bits = differing_bytes(now + i, shown + i, 16))
            count = add_span(spans, count, i + __builtin_ctz(bits), i + 32 - __builtin_clz(bits));
#endif
    // Eight bytes: the lowest and highest differing bits of the words' difference name the bytes.
    for (; i < to; i += 8)
        if (const uint64_t bits = word_at(now + i) ^ word_at(shown + i))
            count = add_span(spans, count, i + __builtin_ctzll(bits) / 8, i + 8 - __builtin_clzll(bits) / 8);
    return count;
}

// Brings `shown` up to `now` where they differ, looking only where `mask` says a block may have changed,
// and notes the spans that changed. False when nothing did.
static bool take_changes(BITMAP *now, BITMAP *shown, const DamageMask *mask, Changes *changes)
{
    const int bytes = pixel_bytes(now), block_bytes = DAMAGE_BLOCK * bytes;
    BlockRun runs[DAMAGE_COLUMNS];
    int run_count = 0;
    changes->top = changes->bottom = -1;
    changes->left = now->w;
    changes->right = 0;
    changes->pixels = changes->spans = 0;
    for (int row = 0; row < now->h; row++) {
        if (row % DAMAGE_BLOCK == 0) {
            run_count = damaged_runs(mask, row / DAMAGE_BLOCK, runs);
            if (!run_count) {   // an unmarked band has no spans
                memset(row_span_count + row, 0, DAMAGE_BLOCK * sizeof row_span_count[0]);
                row += DAMAGE_BLOCK - 1;
                continue;
            }
        }
        const unsigned char *a = now->line[row];
        unsigned char *b = shown->line[row];
        Span *spans = row_spans + row * SPANS_PER_ROW;
        int count = 0;
        for (int i = 0; i < run_count; i++)
            count = find_row_spans(a, b, runs[i].from * block_bytes, runs[i].to * block_bytes, spans, count);
        row_span_count[row] = count;
        changes->spans += count;
        for (int i = 0; i < count; i++) {
            // Whole pixels: a pixel of several bytes may differ in its later bytes only.
            const int from = bytes == 1 ? spans[i].from : spans[i].from / bytes;
            const int to = bytes == 1 ? spans[i].to : (spans[i].to + bytes - 1) / bytes;
            spans[i] = Span{from, to};
            copy_bytes(b + from * bytes, a + from * bytes, (to - from) * bytes);
            changes->pixels += to - from;
        }
        if (count) {
            if (changes->top < 0)
                changes->top = row;
            changes->bottom = row;
            if (spans[0].from < changes->left)
                changes->left = spans[0].from;
            if (spans[count - 1].to > changes->right)
                changes->right = spans[count - 1].to;
        }
    }
    return changes->top >= 0;
}

// The changed spans reach the screen as one run-length sprite of the rectangle around them: the library
// draws its runs and hands the screen that rectangle in one update, while only the changed pixels are
// widened and copied. Runs follow the library's own layout: counts of the depth's size (bytes, shorts,
// longs), negative to skip and positive before that many pixels (24-bit pixels in four bytes), each
// scaled row closed by 0 (8-bit) or the mask colour; a run holds at most 127 pixels, a skip 128.
enum { RLE_BYTES = 1 << 20, RUN_MAX = 127, SKIP_MAX = 128, RUN_COST = 64, RUN_PIXEL_COST = 8 };
alignas(16) static unsigned char rle_memory[RLE_BYTES];
static unsigned char wide_row[PICTURE_W * MAX_SCALE * 4];   // one changed span widened, before it is cut into runs

template <typename Count>
static inline unsigned char *put_count(unsigned char *at, int value)
{
    const Count count = (Count)value;
    memcpy(at, &count, sizeof count);
    return at + sizeof count;
}

static void widen_row(const unsigned char *from, unsigned char *to, int count, int scale, int bytes)
{
    switch (bytes) {
    case 1: widen_bytes(from, to, count, scale); break;
    case 2: widen_shorts(from, to, count, scale); break;
    case 3: widen_triples(from, to, count, scale); break;
    default: widen_longs(from, to, count, scale); break;
    }
}

// Rows top..bottom of `changes` as runs, each scaled row written once and copied for the rest of its
// square; `at` must have room (encode_changes checks). Returns the end of the runs. THROUGH: an 8-bit
// picture whose runs are pixels of the palette table, PIXEL_SIZE bytes each.
template <typename Count, int BYTES, int PIXEL_SIZE, bool THROUGH>
static unsigned char *encode_rows(BITMAP *picture, const Changes &changes, int scale, int end_of_row, unsigned char *at)
{
    for (int row = changes.top; row <= changes.bottom; row++) {
        unsigned char *row_start = at;
        const Span *spans = row_spans + row * SPANS_PER_ROW;
        int x = changes.left;
        for (int i = 0; i < row_span_count[row]; i++) {
            for (int skip = (spans[i].from - x) * scale; skip > 0; skip -= SKIP_MAX)
                at = put_count<Count>(at, -(skip < SKIP_MAX ? skip : SKIP_MAX));
            const int pixels = spans[i].to - spans[i].from, count = pixels * scale;
            const unsigned char *from = picture->line[row] + spans[i].from * (THROUGH ? 1 : BYTES);
            if (THROUGH) {
                widen_through_palette(from, wide_row, pixels, scale, PIXEL_SIZE);
                from = wide_row;
            } else if (scale > 1) {
                widen_row(from, wide_row, pixels, scale, BYTES);
                from = wide_row;
            }
            for (int done = 0; done < count;) {
                const int run = count - done < RUN_MAX ? count - done : RUN_MAX;
                at = put_count<Count>(at, run);
                if (PIXEL_SIZE == BYTES) {
                    copy_bytes(at, from + done * BYTES, run * BYTES);
                    at += run * BYTES;
                } else {   // 24-bit pixels take four bytes in runs
                    for (int k = 0; k < run; k++, at += 4) {
                        memcpy(at, from + (done + k) * 3, 3);
                        at[3] = 0;
                    }
                }
                done += run;
            }
            x = spans[i].to;
        }
        at = put_count<Count>(at, end_of_row);
        const long row_bytes = at - row_start;
        for (int k = 1; k < scale; k++, at += row_bytes)
            copy_bytes(at, row_start, row_bytes);
    }
    return at;
}

// The sprite of `changes` at `scale` for a screen of `depth`, or null when it would not fit its memory.
static RLE_SPRITE *encode_changes(BITMAP *picture, const Changes &changes, int scale, int depth)
{
    const bool through = bitmap_color_depth(picture) != depth;
    const int bytes = (depth + 7) / 8;
    const int mask_colour = depth == 15 ? MASK_COLOR_15 : depth == 16 ? MASK_COLOR_16 : depth == 24 ? MASK_COLOR_24 : MASK_COLOR_32;
    const int count_size = bytes == 1 ? 1 : bytes == 2 ? 2 : 4, pixel_size = bytes == 3 ? 4 : bytes;
    // The most the runs can take: the pixels, a skip and a run per span, the cuts of long ones, row ends.
    const long width = (long)(changes.right - changes.left) * scale, rows = changes.bottom - changes.top + 1;
    const long need = (long)sizeof(RLE_SPRITE) + changes.pixels * scale * scale * pixel_size +
                      count_size * scale * (2 * changes.spans + rows * (width / RUN_MAX + width / SKIP_MAX + 3));
    if (need > RLE_BYTES)
        return nullptr;
    RLE_SPRITE *sprite = (RLE_SPRITE *)rle_memory;
    unsigned char *runs = (unsigned char *)sprite->dat, *end;
    if (through) {
        switch (bytes) {
        case 2: end = encode_rows<int16_t, 2, 2, true>(picture, changes, scale, mask_colour, runs); break;
        default: end = encode_rows<int32_t, 4, 4, true>(picture, changes, scale, mask_colour, runs); break;
        }
    } else {
        switch (bytes) {
        case 1: end = encode_rows<int8_t, 1, 1, false>(picture, changes, scale, 0, runs); break;
        case 2: end = encode_rows<int16_t, 2, 2, false>(picture, changes, scale, mask_colour, runs); break;
        case 3: end = encode_rows<int32_t, 3, 4, false>(picture, changes, scale, mask_colour, runs); break;
        default: end = encode_rows<int32_t, 4, 4, false>(picture, changes, scale, mask_colour, runs); break;
        }
    }
    sprite->w = (int)width;
    sprite->h = (int)rows * scale;
    sprite->color_depth = depth;
    sprite->size = (int)(end - runs);
    return sprite;
}

// The rectangle around the changes, widened whole (through the palette for a deeper screen) and blitted:
// for a picture that changed nearly everywhere, where runs would cost more than they save.
static bool send_rectangle(BITMAP *picture, int x, int y, int w, int h)
{
    const int scale = picture_scale, depth = bitmap_color_depth(screen);
    if (scale > 1 || depth != bitmap_color_depth(picture)) {
        scaled_picture = kept_bitmap(scaled_picture, depth, picture->w * scale, picture->h * scale);
        if (!scaled_picture)
            return false;
        scale_rect(picture, x, y, w, h, scaled_picture, scale, x * scale, y * scale);
        blit(scaled_picture, screen, x * scale, y * scale, picture_x + x * scale, picture_y + y * scale,
             w * scale, h * scale);
    } else {
        blit(picture, screen, x, y, picture_x + x, picture_y + y, w, h);
    }
    return true;
}

// Every block: a screen that marks nothing is compared whole, and its changes may go as runs all the same.
static DamageMask whole_picture;

static void present(const DamageMask *mask)
{
    present_calls++;
    BITMAP *picture = back_buffer;
    const int depth = bitmap_color_depth(picture), screen_depth = bitmap_color_depth(screen);
    BITMAP *kept = kept_bitmap(shown_picture, depth, picture->w, picture->h);
    if (kept != shown_picture || screen != shown_on)
        shown_valid = false;
    shown_picture = kept;
    shown_on = screen;
    // A new palette changes every pixel on a deeper screen: the whole picture goes through the new table.
    if (depth == 8 && screen_depth != 8 && refresh_palette_pixels(screen_depth))
        shown_valid = false;
    const bool picture_size = picture->w == PICTURE_W && picture->h == PICTURE_H;
    const bool dense = mask && picture_size && damaged_blocks(mask) * 8 > DAMAGE_COLUMNS * DAMAGE_BANDS;
    // Through the palette, a screen's scattered changes (the menus' stars) cost far less as runs than its
    // rectangle widened at the screen's depth; at the picture's own depth the rectangle costs less.
    if (!mask && picture_size && depth != screen_depth) {
        if (!damaged_blocks(&whole_picture))
            mark_damage(&whole_picture, 0, 0, PICTURE_W, PICTURE_H);
        mask = &whole_picture;
    }
    Changes changes;
    int x, y, w, h;
    if (shown_picture && shown_valid && !mask) {
        if (!take_changed_rect(picture, shown_picture, &x, &y, &w, &h))
            return;   // the screen shows this picture already
        if (!send_rectangle(picture, x, y, w, h)) {
            shown_valid = false;
            return;
        }
    } else if (shown_picture && shown_valid && dense) {
        // Marks over much of the picture (a wreck's fire) change most of what they cover: the rows of the
        // rectangle around them that differ at all are copied and sent, without looking for spans.
        int left = DAMAGE_COLUMNS, right = -1, top = -1, bottom = -1;
        BlockRun runs[DAMAGE_COLUMNS];
        for (int band = 0; band < DAMAGE_BANDS; band++) {
            const int count = damaged_runs(mask, band, runs);
            if (!count)
                continue;
            if (top < 0)
                top = band;
            bottom = band;
            left = runs[0].from < left ? runs[0].from : left;
            right = runs[count - 1].to > right ? runs[count - 1].to : right;
        }
        const int bytes = pixel_bytes(picture);
        x = left * DAMAGE_BLOCK;
        w = (right - left) * DAMAGE_BLOCK;
        int first = -1, last = -1;
        for (int row = top * DAMAGE_BLOCK; row < (bottom + 1) * DAMAGE_BLOCK; row++) {
            unsigned char *a = picture->line[row] + x * bytes, *b = shown_picture->line[row] + x * bytes;
            if (memcmp(a, b, w * bytes) == 0)
                continue;
            memcpy(b, a, w * bytes);
            first = first < 0 ? row : first;
            last = row;
        }
        if (first < 0)
            return;   // the screen shows this picture already
        y = first;
        h = last - first + 1;
        if (!send_rectangle(picture, x, y, w, h)) {
            shown_valid = false;
            return;
        }
    } else if (shown_picture && shown_valid) {
        if (!take_changes(picture, shown_picture, mask, &changes))
            return;
        // Runs pay where the changes are a small part of their rectangle. In bytes of a blit: the library
        // draws a run's pixels one by one (about RUN_PIXEL_COST each, with their encoding), a run costs
        // RUN_COST more, and the rectangle is widened and then blitted.
        const long scale = picture_scale, scaled_area = (long)(changes.right - changes.left) *
                                                          (changes.bottom - changes.top + 1) * scale * scale;
        const long run_cost = changes.pixels * scale * scale * RUN_PIXEL_COST + changes.spans * scale * RUN_COST;
        RLE_SPRITE *sprite = run_cost < (scale > 1 ? 2 : 1) * scaled_area ? encode_changes(picture, changes, picture_scale, screen_depth) : nullptr;
        if (sprite) {
            draw_rle_sprite(screen, sprite, picture_x + changes.left * picture_scale,
                            picture_y + changes.top * picture_scale);
            presented_as_runs++;
        } else if (!send_rectangle(picture, changes.left, changes.top, changes.right - changes.left,
                                   changes.bottom - changes.top + 1)) {
            shown_valid = false;
            return;
        }
    } else {
        if (shown_picture)
            blit(picture, shown_picture, 0, 0, 0, 0, picture->w, picture->h);
        shown_valid = shown_picture != nullptr;
        if (!send_rectangle(picture, 0, 0, picture->w, picture->h)) {
            shown_valid = false;
            return;
        }
    }
    pictures_presented++;
}

void present_frame()
{
    present(nullptr);
}

void present_frame_within(const DamageMask *mask)
{
    present(mask);
}
