// rvmodel: writes one of our made-in-code shapes as a QM model file.
//
//   rvmodel box   OUT.qm [SX SY SZ]                 feet; 1 1 1
//   rvmodel wheel OUT.qm [RADIUS WIDTH SEGMENTS]    feet; 1 0.3 24
//   rvmodel limb  OUT.qm [LENGTH RADIUS SEGMENTS]   feet; 2 0.2 12, two bones
//
// The file is written to a temporary beside OUT and renamed over it, so a
// failed write leaves any old file as it was.
#include "files/files.h"
#include "gfx/model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static int usage()
{
    fprintf(stderr, "usage: rvmodel box OUT.qm [SX SY SZ]\n"
                    "       rvmodel wheel OUT.qm [RADIUS WIDTH SEGMENTS]\n"
                    "       rvmodel limb OUT.qm [LENGTH RADIUS SEGMENTS]\n");
    return 2;
}

// The three numbers after the output name, or the defaults; 0 when one is
// not a positive finite number.
static int numbers(int argc, char **argv, float *out)
{
    if (argc == 3)
        return 1;
    if (argc != 6)
        return 0;
    for (int i = 0; i < 3; i++) {
        char *end;
        const double v = strtod(argv[3 + i], &end);
        if (*end || end == argv[3 + i] || !std::isfinite(v) || v <= 0 || v > 1e6)
            return 0;
        out[i] = float(v);
    }
    return 1;
}

static int segments_of(float v) { return v >= 3 && v <= 256 && v == floorf(v) ? int(v) : 0; }

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const char *kind = argv[1], *out = argv[2];
    Model *m = nullptr;
    const char *skeleton = nullptr;
    if (!strcmp(kind, "box")) {
        float size[3] = {1, 1, 1};
        if (!numbers(argc, argv, size))
            return usage();
        static const float grey[4] = {0.7f, 0.7f, 0.7f, 1};
        m = model_make_box(out, size, grey, 32);
    } else if (!strcmp(kind, "wheel")) {
        float v[3] = {1, 0.3f, 24};
        if (!numbers(argc, argv, v) || !segments_of(v[2]))
            return usage();
        m = model_make_wheel(out, v[0], v[1], segments_of(v[2]));
    } else if (!strcmp(kind, "limb")) {
        float v[3] = {2, 0.2f, 12};
        if (!numbers(argc, argv, v) || !segments_of(v[2]))
            return usage();
        m = model_make_limb(out, v[0], v[1], segments_of(v[2]));
        skeleton = "limb";
    } else {
        return usage();
    }
    if (!m)
        return usage();
    int ok = 0;
    if (Stream *s = stream_open_replace(out)) {
        if (model_write_qm(m, s, skeleton))
            ok = stream_commit_replace(s);
        else
            stream_abandon_replace(s);
    }
    model_free(m);
    if (!ok) {
        fprintf(stderr, "rvmodel: could not write '%s'\n", out);
        return 1;
    }
    return 0;
}
