// screenshot.cpp -- numbered screenshot files and the run-length encoded PCX writer behind them.
#include "render/screenshot.h"

#include <cstdio>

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
    PALETTE palette;
    get_palette(palette);
    write_pcx(name, back_buffer, palette);
}

// One run of equal bytes within a row.
struct PcxRun { int value, count; };

static void put_run(PACKFILE *file, const PcxRun &run)
{
    // A lone byte with both top bits set would read as a count, so it needs a run of one.
    if (run.count > 1 || run.value >= PCX_RUN_FLAG)
        pack_putc(PCX_RUN_FLAG + run.count, file);
    pack_putc(run.value, file);
}

static void add_to_run(PACKFILE *file, PcxRun &run, int value)
{
    if (run.count > 0 && value == run.value && run.count < PCX_LONGEST_RUN) {
        run.count++;
        return;
    }
    if (run.count > 0)
        put_run(file, run);
    run.value = value;
    run.count = 1;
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

int write_pcx(const char *filename, BITMAP *bitmap, const RGB *palette)
{
    PALETTE current;
    if (!palette) {
        get_palette(current);
        palette = current;
    }

    PACKFILE *file = pack_fopen(filename, "w");
    if (!file)
        return *allegro_errno;

    const int depth = bitmap_color_depth(bitmap);
    const int planes = depth == 8 ? 1 : 3;
    const int w = bitmap->w, h = bitmap->h;
    write_header(file, w, h, planes, palette);

    // Runs end with each row, but run on across the red, green and blue parts of one row.
    for (int y = 0; y < h; y++) {
        PcxRun run = {0, 0};
        if (planes == 1) {
            for (int x = 0; x < w; x++)
                add_to_run(file, run, getpixel(bitmap, x, y));
        } else {
            for (int plane = 0; plane < 3; plane++)
                for (int x = 0; x < w; x++)
                    add_to_run(file, run, plane_components[plane](depth, getpixel(bitmap, x, y)));
        }
        if (run.count > 0)
            put_run(file, run);
    }

    if (planes == 1) {
        pack_putc(PCX_PALETTE_MARK, file);
        for (int c = 0; c < PAL_SIZE; c++) {
            pack_putc(palette[c].r * 4, file);
            pack_putc(palette[c].g * 4, file);
            pack_putc(palette[c].b * 4, file);
        }
    }

    pack_fclose(file);
    return *allegro_errno;
}
