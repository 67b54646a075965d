// A rider against the track: the ground, then the statues near him. The
// object grid narrows the statues to those listed in the cells of a 6 ft
// square around the frame (each once, ascending); every one of them is
// tested through its shape, so a statue that reaches the rider stops him
// like a wall, and one struck hard enough by the rider figure throws him.
// Statues are static: their contacts hold against the world.
#include "riders/dynamics_local.h"
#include "riders/collide.h"

#include "state/race.h"
#include "terrain/object_grid.h"
#include "terrain/track_objects.h"

static constexpr float OBJECT_SEARCH_RADIUS = 6;  // ft around the frame
static constexpr float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void trackobj_collide_rider(Rider *r)
{
    collide_rider_terrain(r);
    trackobj_collide_statues(r);
}

void trackobj_collide_statues(Rider *r) { trackobj_collide_posed_statues(r, nullptr); }

void trackobj_collide_posed_statues(Rider *r, const RiderPoses *given)
{
    const Vec3f p = body_pos(r->bodies[RIDER_BODY_FRAME]);
    const GrowArray *list = trackobj_grid_candidates(p.x, p.z, OBJECT_SEARCH_RADIUS);
    if (!list)
        return;
    const int32_t *index = static_cast<const int32_t *>(list->data);
    Statue *statues = static_cast<Statue *>(g_statues.data);
    RiderPoses read;  // when not given, read at the first statue: nothing moves the bodies before the step
    const RiderPoses *poses = given;
    for (int32_t k = 0; k < list->count; k++) {
        const int32_t i = index[k];
        if (i < 0 || i >= g_statues.count || !statues[i].shape)
            continue;
        if (!poses)
            rider_poses_read(r, &read), poses = &read;
        Statue &s = statues[i];
        const float pos[3] = {s.x, s.y, s.z};
        if (collide_posed_rider_object(r, poses, s.shape, nullptr, pos, s.facing_distance != 0 ? IDENTITY : s.orientation))
            s.last_contact_tick = g_tick;
    }
}
