// screenshot.h -- F12: the frame on show as the next free numbered PCX file.
#pragma once

#include <allegro.h>

// The first free PREFIX%04d.pcx; a picture that cannot be written whole leaves no file.
void save_screenshot(const char *prefix);
// ZSoft PCX version 5, run-length encoded; palette null means the current one. Returns 0 when the whole
// file was written, otherwise allegro_errno (or EIO where the library set none).
int write_pcx(const char *filename, BITMAP *bitmap, const RGB *palette);
