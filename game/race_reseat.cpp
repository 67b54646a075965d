// Riders back on the ground after the editor changed it under them: the
// ground's background work finished first, then every bike raised until it
// comes clear, so no rider starts the next tick inside the new terrain.
#include "game/race.h"

#include "riders/collide.h"
#include "riders/rider_state.h"
#include "riders/riders.h"
#include "state/physics.h"
#include "terrain/shading.h"
#include "terrain/terrain.h"

#include <ode/ode.h>

void race_reseat_after_editor()
{
    terrain_background_finish(g_terrain);
    for (Rider *r : g_riders) {
        if (!r)
            continue;
        rider_translate(r, 0, 0.125f, 0);
        for (int i = 0; i < 400 && collide_rider_terrain(r); i++) {
            dJointGroupEmpty(g_contact_group);
            rider_translate(r, 0, 0.25f, 0);
        }
        dJointGroupEmpty(g_contact_group);
        rider_translate(r, 0, -0.125f, 0);
    }
    dJointGroupEmpty(g_contact_group);
}
