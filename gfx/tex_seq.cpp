// The ".seq" reader: an animation's steps and frames, from text that can
// come from anywhere (a track folder, a server's download).
//
// After "ANIM1": "%d %d %d %d" (steps, frames, ticks per step, loop flag),
// the step list (one frame index per step), then per frame "Q7" directly
// followed by a Q7 body, or "PNG" and the rest of that line naming a PNG.
// Every count, tick length and index is checked before use: a step lasting
// less than one tick would divide by zero in the animation update, and a
// step naming a missing frame would read past the frame table.
#include "gfx/tex_local.h"

#include "gfx/image.h"

#include <cstdlib>
#include <cstring>

void tex_seq_free(TexSeq *seq)
{
    if (seq->frames)
        for (int32_t i = 0; i < seq->frame_count; i++)
            free(seq->frames[i].pixels);
    free(seq->frames);
    free(seq->steps);
    memset(seq, 0, sizeof *seq);
}

static int read_head(Stream *s, const char *name, TexSeq *seq)
{
    if (stream_scanf(s, "%d %d %d %d", &seq->step_count, &seq->frame_count, &seq->ticks_per_step, &seq->loop) != 4) {
        msg_printf("Error reading .seq header in '%.900s'\n", name);
        return 0;
    }
    if (seq->step_count < 1 || seq->frame_count < 1 || seq->step_count > TEX_SEQ_MAX_COUNT ||
        seq->frame_count > TEX_SEQ_MAX_COUNT) {
        msg_printf("Bad step or frame count in .seq '%.900s'\n", name);
        return 0;
    }
    if (seq->ticks_per_step < 1) {
        msg_printf("Bad ticks per step %d in .seq '%.900s'\n", (int)seq->ticks_per_step, name);
        return 0;
    }
    return 1;
}

static int read_steps(Stream *s, const char *name, TexSeq *seq)
{
    for (int32_t i = 0; i < seq->step_count; i++) {
        if (stream_scanf(s, "%d ", &seq->steps[i]) != 1) {
            msg_printf("Error reading .seq step list in '%.900s'\n", name);
            return 0;
        }
        if (seq->steps[i] < 0 || seq->steps[i] >= seq->frame_count) {
            msg_printf("Bad frame index %d in .seq '%.900s'\n", (int)seq->steps[i], name);
            return 0;
        }
    }
    return 1;
}

// The rest of the line after "PNG", trimmed, into out (TEX_NAME_MAX + 1
// bytes). 0 at the end of the file (before any byte) or for a longer name.
static int read_png_line(Stream *s, char *out, int index)
{
    char line[TEX_NAME_MAX + 1];
    size_t n = 0;
    int c, any = 0, too_long = 0;
    while ((c = stream_getc(s)) >= 0 && c != '\n') {
        any = 1;
        if (n < TEX_NAME_MAX)
            line[n++] = char(c);
        else if (c != ' ' && c != '\t' && c != '\r')
            too_long = 1;
    }
    line[n] = 0;
    if (!any && c < 0) {
        msg_print("EOF while reading .seq\n");
        return 0;
    }
    if (too_long || !tex_trim_name(line, out, TEX_NAME_MAX + 1)) {
        msg_printf("Error reading .seq frame %d\n", index);
        return 0;
    }
    return 1;
}

static int read_frame(Stream *s, int index, TexAnimFrame *f)
{
    char token[16] = "";
    if (stream_scanf(s, "%15s", token) != 1)
        token[0] = 0;
    if (strcmp(token, "Q7") == 0) {
        if (img_read_q("Q7", s, &f->pixels, &f->width, &f->height, 4)) {
            f->channels = 4;
            return 1;
        }
        msg_printf("Error reading .seq frame %d\n", index);
        return 0;
    }
    if (strcmp(token, "PNG") != 0 || stream_error(s)) {
        msg_printf("Error reading .seq frame %d\n", index);
        return 0;
    }
    char png[TEX_NAME_MAX + 1];
    if (!read_png_line(s, png, index))
        return 0;
    char *info = nullptr;
    int ok = img_read_png_data_ref(png, &f->pixels, &f->width, &f->height, &f->channels, &info);
    free(info);
    if (!ok) {
        msg_printf("Can't read %.900s\n", png);
        return 0;
    }
    return 1;
}

int tex_seq_read(Stream *s, const char *name, TexSeq *seq)
{
    memset(seq, 0, sizeof *seq);
    if (!read_head(s, name, seq))
        return 0;
    seq->steps = static_cast<int32_t *>(mem_alloc_or_die(size_t(seq->step_count) * sizeof(int32_t)));
    const int32_t frame_count = seq->frame_count;
    seq->frames = static_cast<TexAnimFrame *>(mem_alloc_or_die(size_t(frame_count) * sizeof(TexAnimFrame)));
    memset(seq->frames, 0, size_t(frame_count) * sizeof(TexAnimFrame));
    if (!read_steps(s, name, seq)) {
        tex_seq_free(seq);
        return 0;
    }
    for (int32_t i = 0; i < frame_count; i++) {
        TexAnimFrame *f = &seq->frames[i];
        const char *why = nullptr;
        if (!read_frame(s, i, f))
            why = "";
        else if (f->width != seq->frames[0].width || f->height != seq->frames[0].height)
            why = "Width/height mismatch reading .seq\n";
        else if (f->channels != seq->frames[0].channels)
            why = "Depth mismatch reading .seq\n";
        if (why) {
            if (*why)
                msg_print(why);
            tex_seq_free(seq);
            return 0;
        }
    }
    return 1;
}
