/* put_times.c -- preloaded into the game by bench/online_pacing.sh: the time of every picture handed to the
 * X server (XPutImage, XShmPutImage), one line each in microseconds to the file named by PUT_TIMES_FILE.
 * The game presents at most one update a frame, so the gaps between them are its frame pacing. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE *times_file;

static void note_put(void)
{
    struct timespec now;
    if (!times_file) {
        const char *path = getenv("PUT_TIMES_FILE");
        times_file = path ? fopen(path, "w") : NULL;
        if (!times_file)
            return;
        setvbuf(times_file, NULL, _IOLBF, 0);   /* the game is killed at the end: every line out at once */
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(times_file, "%lld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
}

int XPutImage(Display *d, Drawable w, GC gc, XImage *i, int sx, int sy, int dx, int dy, unsigned wd, unsigned ht)
{
    static int (*real)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned, unsigned);
    if (!real)
        real = dlsym(RTLD_NEXT, "XPutImage");
    note_put();
    return real(d, w, gc, i, sx, sy, dx, dy, wd, ht);
}

int XShmPutImage(Display *d, Drawable w, GC gc, XImage *i, int sx, int sy, int dx, int dy, unsigned wd, unsigned ht,
                 int send_event)
{
    static int (*real)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned, unsigned, int);
    if (!real)
        real = dlsym(RTLD_NEXT, "XShmPutImage");
    note_put();
    return real(d, w, gc, i, sx, sy, dx, dy, wd, ht, send_event);
}

__attribute__((destructor)) static void close_times(void)
{
    if (times_file)
        fclose(times_file);
}
