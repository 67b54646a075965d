// Stand-ins until the window and audio layer exists: the fatal path of the
// core services needs these three names.
#include "loam/loam.h"

#include <cstdio>

void loam_error_box(const char *title, const char *text)
{
    fprintf(stderr, "%s: %s\n", title, text);
}

void loam_gl_window_close(LoamWindow *) {}
void loam_audio_close(LoamAudio *) {}
