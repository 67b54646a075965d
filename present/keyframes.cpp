// The keyframe camera's list: kept sorted by tick as keyframes are added
// and taken out.
#include "present/present.h"

#include <cstring>

int keyframe_insert(const CameraKeyframe *key)
{
    if (g_keyframe_count < 0 || g_keyframe_count >= MAX_KEYFRAMES)
        return 0;
    int32_t i = 0;
    while (i < g_keyframe_count && g_keyframes[i].tick <= key->tick)
        i++;
    memmove(&g_keyframes[i + 1], &g_keyframes[i], size_t(g_keyframe_count - i) * sizeof g_keyframes[0]);
    g_keyframes[i] = *key;
    g_keyframe_count++;
    return 1;
}

void keyframe_delete_near(int32_t tick)
{
    const int32_t n = g_keyframe_count;
    if (n < 2) {
        keyframe_clear();
        return;
    }
    int32_t i = 0;
    while (i < n && g_keyframes[i].tick <= tick)
        i++;
    int32_t gone;
    if (i == 0)
        gone = 0;
    else if (i == n)
        gone = n - 1;
    else  // the nearer of i - 1 and i; i - 1 on a tie
        gone = int64_t(g_keyframes[i].tick) - tick < int64_t(tick) - g_keyframes[i - 1].tick ? i : i - 1;
    memmove(&g_keyframes[gone], &g_keyframes[gone + 1], size_t(n - gone - 1) * sizeof g_keyframes[0]);
    g_keyframe_count--;
}

void keyframe_clear() { g_keyframe_count = 0; }
