// Finding a bike by name, and the values the setup menu shows for a row.
#include "riders/bike_models.h"
#include "files/files.h"

#include <cstring>

// Looks bikes up by name in the null-terminated g_bike_models table and turns a row's setting
// ranges into menu values. bike_find_model wants an exact name and returns null without one, while
// bike_choose_model falls back to a similar bike and logs it. The display functions all go through
// one clamped interpolation and differ in their range and unit factor.
const BikeModel *bike_find_model(const char *name)
{
    if (!name)
        return nullptr;
    for (int i = 0; g_bike_models[i]; i++)
        if (strcmp(g_bike_models[i]->name, name) == 0)
            return g_bike_models[i];
    return nullptr;
}

const BikeModel *bike_choose_model(const char *name)
{
    if (!name)
        name = "";
    const BikeModel *last = nullptr;
    for (int i = 0; g_bike_models[i]; i++)
        if (strcmp(g_bike_models[i]->name, name) == 0)
            last = g_bike_models[i];
    if (last)
        return last;
    // The fallback is the first row whose name contains the key, so table order decides it: cr125
    // for names with 125 in them, otherwise kx250f(2013).
    const char *key = strstr(name, "125") ? "125" : "250f";
    const BikeModel *chosen = g_bike_models[0];
    for (int i = 0; g_bike_models[i]; i++)
        if (strstr(g_bike_models[i]->name, key)) {
            chosen = g_bike_models[i];
            break;
        }
    msg_printf("bike info for '%.20s' not found using '%.20s' instead", name, chosen->name);
    return chosen;
}

// a + (b - a) x s with s clamped to 0..1 (a setting that is not a number counts as 0).
static float display(const float pair[2], float s, float factor)
{
    float t = s > 0 ? (s < 1 ? s : 1) : 0;
    return (pair[0] + (pair[1] - pair[0]) * t) * factor;
}

// For crf450(2013), settings 0 and 1 give 376.303 and 913.878, shown as 0.28 and 0.68. The factor
// 304.8 below turns feet into millimetres.
float bike_display_fork_spring_rate(const BikeModel *m, float s) { return display(m->fork_spring_rate, s, 0.000744082f); }
float bike_display_fork_preload(const BikeModel *m, float s) { return display(m->fork_preload, s, 304.8f); }
float bike_display_fork_oil_level(const BikeModel *m, float s) { return display(m->fork_oil_level, s, 304.8f); }
float bike_display_shock_spring_rate(const BikeModel *m, float s)
{
    return display(m->shock_spring_rate, s, 0.00148816f);
}
float bike_display_shock_preload(const BikeModel *m, float s) { return display(m->shock_preload, s, 304.8f); }
float bike_get_front_sprocket(const BikeModel *m) { return m->front_sprocket; }
float bike_get_rear_sprocket(const BikeModel *m) { return m->rear_sprocket; }
