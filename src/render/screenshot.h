// screenshot.h -- F12: the frame on show as the next free numbered PCX file.
#pragma once

#include <allegro.h>

void save_screenshot(const char *prefix);
// ZSoft PCX version 5, run-length encoded; palette null means the current one. Returns allegro_errno.
int write_pcx(const char *filename, BITMAP *bitmap, const RGB *palette);
