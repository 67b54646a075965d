// The "cameras" file: trackside cameras standing at a height above the
// ground, their field of view, and which camera covers each timing gate.
#include "loam/loam.h"
#include "state/program.h"
#include "terrain/track_cameras.h"
#include "terrain/track_files.h"
#include "terrain/track_local.h"

#include <cmath>
#include <cstring>

// Reads the cameras file line by line into g_cameras and g_gate_cameras. The fov and autofovsize
// lines set values that wait for the next addcamera line, which uses them and puts back 90 and 0.
// A gate line likewise points forward, to the camera added next. Camera heights are taken from the
// ground during the load, so the terrain has to be in place first.
static int starts_with(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// "gate n n ...": each n in 0..255 maps that gate to the next camera.
static void gate_line(const char *p, int32_t next_camera)
{
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            p++;
        const char *q = p;
        if (*q == '+' || *q == '-')
            q++;
        if (*q < '0' || *q > '9')
            return;
        int64_t v = 0;
        // Stopping once v passes 1000 keeps long numbers from overflowing: 123456 stops at 1234,
        // the loop below skips the 56, and the range check then rejects it.
        while (*q >= '0' && *q <= '9' && v <= 1000)
            v = v * 10 + (*q++ - '0');
        while (*q >= '0' && *q <= '9')
            q++;
        // A negative number ends the line, though -0 counts as gate 0. Gates already mapped from
        // this line stay mapped.
        if (*p == '-' && v != 0)
            return;
        if (v > 255)
            return;
        g_gate_cameras[v] = next_camera;
        p = q;
    }
}

static void camera_line(const char *line, float *fov, float *autofovsize)
{
    float v[3];
    const char *p = line;
    if (starts_with(line, "addcamera")) {
        p += strlen("addcamera");
        // All three numbers are needed; otherwise no camera is added and the pending fov and
        // autofovsize wait for a later addcamera.
        if (track_scan_float(&p, &v[0]) && track_scan_float(&p, &v[1]) && track_scan_float(&p, &v[2])) {
            TrackCamera c = {};
            c.x = v[0], c.z = v[2];
            c.y = track_ground_at(v[0], v[2]) + v[1];
            c.fov = *fov, c.autofovsize = *autofovsize;
            grow_array_append(&g_cameras, &c);
            *fov = 90, *autofovsize = 0;
        }
    } else if (starts_with(line, "fov")) {
        p += strlen("fov");
        if (track_scan_float(&p, &v[0]))
            *fov = fabsf(v[0]);
    } else if (starts_with(line, "autofovsize")) {
        p += strlen("autofovsize");
        if (track_scan_float(&p, &v[0]))
            *autofovsize = fabsf(v[0]);
    } else {
        while (*p == ' ' || *p == '\t')
            p++;
        // Only this keyword may be indented, and it must end at white space or the end of the
        // line, so "gates 3" is ignored.
        if (starts_with(p, "gate") && (p[4] == 0 || strchr(" \t\n\r\v\f", p[4])))
            gate_line(p + 4, g_cameras.count);
    }
}

void track_cameras_load(const char *name)
{
    track_arrays_init();
    // Reset before the file is opened, so a track without one has no cameras and no gate mapped.
    for (int32_t &c : g_gate_cameras)
        c = -1;
    g_cameras.count = 0;
    Stream *s = stream_open(name, "rb");
    if (!s)
        return;
    float fov = 90, autofovsize = 0;
    char line[TRACK_LINE_SIZE];
    while (stream_gets(s, line, int(sizeof line)))
        camera_line(line, &fov, &autofovsize);
    stream_close(s);
    // A "gate" line after the last camera names a camera that never came.
    for (int32_t &c : g_gate_cameras)
        if (c >= g_cameras.count)
            c = -1;
    if (g_debug_level)
        loam_log("%d cameras found\n", g_cameras.count);
}
