// The keyframe list of the console: poses of the free camera kept sorted
// by tick, which the keyframe camera flies through.
#include "present/scene_local.h"

#include "files/files.h"
#include "game/race.h"
#include "state/camera.h"
#include "state/race.h"
#include "terrain/track_cameras.h"

#include <cmath>

GrowArray g_keyframes;

static const CameraKeyframe *key(int32_t i) { return static_cast<const CameraKeyframe *>(grow_array_at(&g_keyframes, i)); }

// The first keyframe later than tick, or the count when none is.
static int32_t first_after(int32_t tick)
{
    int32_t i = 0;
    while (i < g_keyframes.count && key(i)->tick <= tick)
        i++;
    return i;
}

int keyframe_insert(const CameraKeyframe *k)
{
    if (g_keyframes.elem_size == 0)
        grow_array_init(&g_keyframes, sizeof(CameraKeyframe));
    if (g_keyframes.count >= MAX_KEYFRAMES)
        return 0;
    grow_array_insert(&g_keyframes, first_after(k->tick), k);
    return 1;
}

void console_add_keyframe()
{
    const TrackCamera &f = g_free_camera;
    const float a = f.view_state[0] / 2, b = f.view_state[1] / 2;
    const float ca = cosf(a), sa = sinf(a), cb = cosf(b), sb = sinf(b);
    const CameraKeyframe k = {{f.x, f.y, f.z}, {ca * sb, cb * sa, -sb * sa, ca * cb}, float(g_fov), g_tick};
    keyframe_insert(&k);
}

void keyframe_delete_near(int32_t tick)
{
    if (g_keyframes.count < 2) {
        keyframe_clear();
        return;
    }
    const int32_t i = first_after(tick);
    int32_t gone = i;
    if (i == g_keyframes.count)
        gone = i - 1;
    else if (i > 0)  // the nearer of the two around the tick, the earlier on a tie
        gone = int64_t(key(i)->tick) - tick < int64_t(tick) - key(i - 1)->tick ? i : i - 1;
    grow_array_remove(&g_keyframes, gone);
}

void console_delete_keyframe() { keyframe_delete_near(g_tick); }

void keyframe_clear() { g_keyframes.count = 0; }
