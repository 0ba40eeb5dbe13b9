// The PCX writer on any picture: what it writes reads back, through the library's PCX reader, as the same
// pixels (and, for 8-bit pictures, the same palette).
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "render/screenshot.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // SYSTEM_NONE starts the library without a screen or input driver, as memory bitmaps are
    // enough here.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // Without this load_pcx may convert what it reads to the current colour depth, and the depth
    // and pixel checks would then compare a converted picture.
    set_color_conversion(COLORCONV_NONE);
    char directory[] = "/tmp/vorlake-fuzz-pcx-XXXXXX";
    if (!mkdtemp(directory) || chdir(directory) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static const int depths[] = {8, 15, 16, 24, 32};
    if (size < 3)
        return 0;
    // The first three bytes choose depth and size: 3, 69, 11 gives 24 bits, 70 by 12 pixels. The
    // remainders keep every input within bounds.
    const int depth = depths[data[0] % 5], w = 1 + data[1] % 70, h = 1 + data[2] % 12;
    data += 3;
    size -= 3;
    // Wraps round the remaining bytes, so a short input still fills the palette and picture; with
    // none left, every value is 0.
    auto next = [&](int i) { return size ? data[i % size] : 0; };
    PALETTE palette;
    // Allegro palette entries run from 0 to 63, hence the mask.
    for (int i = 0; i < PAL_SIZE; i++)
        palette[i] = {(unsigned char)(next(3 * i) & 63), (unsigned char)(next(3 * i + 1) & 63),
                      (unsigned char)(next(3 * i + 2) & 63), 0};
    BITMAP *picture = create_bitmap_ex(depth, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int i = 3 * (y * w + x);
            putpixel(picture, x, y,
                     depth == 8 ? next(i) : makecol_depth(depth, next(i), next(i + 1), next(i + 2)));
        }
    if (write_pcx("shot.pcx", picture, palette) != 0)
        abort();
    PALETTE read_palette;
    BITMAP *read = load_pcx("shot.pcx", read_palette);
    if (!read || read->w != w || read->h != h || bitmap_color_depth(read) != (depth == 8 ? 8 : 24))
        abort();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // True-colour pixels are compared by channel with what the bitmap kept, not with the
            // input bytes, because 15 and 16 bit pictures have already lost low bits.
            int original = getpixel(picture, x, y), back = getpixel(read, x, y);
            if (depth == 8 ? original != back
                           : getr_depth(depth, original) != getr24(back) ||
                                 getg_depth(depth, original) != getg24(back) ||
                                 getb_depth(depth, original) != getb24(back))
                abort();
        }
    if (depth == 8)
        for (int i = 0; i < PAL_SIZE; i++)
            if (read_palette[i].r != palette[i].r || read_palette[i].g != palette[i].g ||
                read_palette[i].b != palette[i].b)
                abort();
    destroy_bitmap(read);
    destroy_bitmap(picture);
    return 0;
}
