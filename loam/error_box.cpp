// The fatal error box. The text always goes to standard error as well, so a
// run without a display (or with nobody to press OK) still says why it ended.
#include "loam/loam.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// A box needs a display to reach; LOAM_NO_ERROR_BOX keeps unattended runs
// (tests under a virtual display) from waiting for a click.
static int error_box_wanted()
{
    if (getenv("LOAM_NO_ERROR_BOX"))
        return 0;
    return getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
}

void loam_error_box(const char *title, const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fprintf(stderr, "%s: %s\n", title, text);
    fflush(stderr);
    if (error_box_wanted())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
