// screenshot.cpp -- numbered screenshot files and the run-length encoded PCX writer behind them.
#include "render/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "shell/program.h"

enum { PCX_HEADER_SIZE = 128, PCX_LONGEST_RUN = 63, PCX_RUN_FLAG = 0xC0, PCX_PALETTE_MARK = 12 };

void save_screenshot(const char *prefix)
{
    char name[80];
    // Always from 0: the first gap left by a deleted file is filled first.
    for (int count = 0;; count++) {
        // A prefix too long for the name buffer gets no screenshot rather than a cut name.
        if (snprintf(name, sizeof name, "%s%04d.pcx", prefix, count) >= (int)sizeof name)
            return;
        if (!exists(name))
            break;
    }
    // Written under a name of its own and renamed only when whole: a full disk leaves no cut picture.
    char part[sizeof name + 8];
    snprintf(part, sizeof part, "%s.part", name);
    // Whatever lies under that name (a killed write's file, a link, a pipe the open would wait on) goes first.
    unlink(part);
    PALETTE palette;
    get_palette(palette);
    if (write_pcx(part, back_buffer, palette) != 0 || rename(part, name) != 0)
        remove(part);
}

// The run still open at the end of a chunk: it goes on in the next chunk or plane of the same row.
struct PcxRun { int value, count; };

// A row is read and encoded this many pixels at a time, so any width goes through the same static buffers.
enum { PCX_CHUNK = 1024 };
static int chunk_pixels[PCX_CHUNK];
static unsigned char chunk_values[PCX_CHUNK];
// Each value of a chunk closes at most one run of at most two bytes (a lone high byte needs a count).
static unsigned char encoded[2 * PCX_CHUNK];

static unsigned char *put_run(unsigned char *out, int value, int count)
{
    // A lone byte with both top bits set would read as a count, so it needs a run of one.
    if (count > 1 || value >= PCX_RUN_FLAG)
        *out++ = PCX_RUN_FLAG + count;
    *out++ = value;
    return out;
}

// Returns the end of what was written to out. The run lives in locals meanwhile: a store through a byte
// pointer could alias it, so the compiler would reload it for every value.
static unsigned char *encode_runs(const unsigned char *values, int count, PcxRun &run, unsigned char *out)
{
    int value = run.value, length = run.count;
    for (int i = 0; i < count; i++) {
        if (values[i] == value && length > 0 && length < PCX_LONGEST_RUN) {
            length++;
            continue;
        }
        if (length > 0)
            out = put_run(out, value, length);
        value = values[i];
        length = 1;
    }
    run = {value, length};
    return out;
}

// The header keeps a 16-colour palette scaled to 0..255 exactly.
static int header_component(int six_bit)
{
    return six_bit * 255 / 63;
}

static void write_header(PACKFILE *file, int w, int h, int planes, const RGB *palette)
{
    pack_putc(10, file);   // ZSoft
    pack_putc(5, file);    // version 5
    pack_putc(1, file);    // run-length encoded
    pack_putc(8, file);    // bits per pixel in each plane
    pack_iputw(0, file);   // x min
    pack_iputw(0, file);   // y min
    pack_iputw(w - 1, file);
    pack_iputw(h - 1, file);
    pack_iputw(320, file);   // resolution
    pack_iputw(200, file);
    for (int c = 0; c < 16; c++) {
        pack_putc(header_component(palette[c].r), file);
        pack_putc(header_component(palette[c].g), file);
        pack_putc(header_component(palette[c].b), file);
    }
    pack_putc(0, file);   // reserved
    pack_putc(planes, file);
    pack_iputw(w, file);   // bytes per line in each plane
    pack_iputw(1, file);   // colour palette
    pack_iputw(w, file);   // screen size
    pack_iputw(h, file);
    for (int i = 74; i < PCX_HEADER_SIZE; i++)
        pack_putc(0, file);
}

// Above 8 bits a row is written as its red, then green, then blue components.
static int (*const plane_components[3])(int depth, int colour) = {getr_depth, getg_depth, getb_depth};

// `count` bytes of one plane of row y from column x on. An 8-bit memory bitmap is read in place; anything
// else (deeper pixels, the screen) goes through getpixel, once for all three planes when a row is one chunk.
static const unsigned char *plane_bytes(BITMAP *bitmap, int depth, int plane, int x, int y, int count)
{
    if (depth == 8 && is_memory_bitmap(bitmap))
        return bitmap->line[y] + x;
    if (plane == 0 || count < bitmap->w)
        for (int i = 0; i < count; i++)
            chunk_pixels[i] = getpixel(bitmap, x + i, y);
    for (int i = 0; i < count; i++)
        chunk_values[i] = depth == 8 ? chunk_pixels[i] : plane_components[plane](depth, chunk_pixels[i]);
    return chunk_values;
}

int write_pcx(const char *filename, BITMAP *bitmap, const RGB *palette)
{
    PALETTE current;
    if (!palette) {
        get_palette(current);
        palette = current;
    }

    *allegro_errno = 0;   // what an earlier call left there says nothing about this file
    PACKFILE *file = pack_fopen(filename, "w");
    if (!file)
        return *allegro_errno ? *allegro_errno : EIO;

    const int depth = bitmap_color_depth(bitmap);
    const int planes = depth == 8 ? 1 : 3;
    const int w = bitmap->w, h = bitmap->h;
    write_header(file, w, h, planes, palette);

    // Runs end with each row, but run on across the red, green and blue parts of one row.
    for (int y = 0; y < h; y++) {
        PcxRun run = {0, 0};
        for (int plane = 0; plane < planes; plane++)
            for (int x = 0; x < w; x += PCX_CHUNK) {
                const int count = w - x < PCX_CHUNK ? w - x : PCX_CHUNK;
                const unsigned char *values = plane_bytes(bitmap, depth, plane, x, y, count);
                pack_fwrite(encoded, encode_runs(values, count, run, encoded) - encoded, file);
            }
        if (run.count > 0)
            pack_fwrite(encoded, put_run(encoded, run.value, run.count) - encoded, file);
    }

    if (planes == 1) {
        pack_putc(PCX_PALETTE_MARK, file);
        for (int c = 0; c < PAL_SIZE; c++) {
            pack_putc(palette[c].r * 4, file);
            pack_putc(palette[c].g * 4, file);
            pack_putc(palette[c].b * 4, file);
        }
    }

    // A write the disk refused shows in the file's error mark or in the last flush at closing.
    const bool failed = pack_ferror(file) != 0;
    if (pack_fclose(file) != 0 || failed)
        return *allegro_errno ? *allegro_errno : EIO;
    return 0;
}
