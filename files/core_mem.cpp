// Allocation that never fails: out of memory is fatal everywhere in the
// program, so callers never test for null.
#include "files/files.h"

#include "loam/loam.h"
#include "state/window.h"

#include <cstdlib>
#include <cstring>

void mem_fatal_out_of_memory()
{
    if (g_audio)
        loam_audio_close(g_audio);
    if (g_window)
        loam_gl_window_close(g_window);
    loam_error_box("Error", "Out of virtual memory");
    exit(1);
}

void *mem_alloc_or_die(size_t size)
{
    void *block = malloc(size ? size : 1);  // malloc(0) may give null
    if (!block)
        mem_fatal_out_of_memory();
    return block;
}

void *mem_realloc_or_die(void *block, size_t size)
{
    void *grown = realloc(block, size ? size : 1);
    if (!grown)
        mem_fatal_out_of_memory();
    return grown;
}

char *mem_strdup_or_die(const char *text)
{
    size_t n = strlen(text) + 1;
    char *copy = (char *)mem_alloc_or_die(n);
    memcpy(copy, text, n);
    return copy;
}
