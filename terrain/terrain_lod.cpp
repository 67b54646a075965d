// The level-of-detail error pass. The terrain drawing that reads the error
// table comes with the ground rendering; until then the pass has nothing to
// compute for, so it reports the table current for every change at once.
#include "terrain/terrain.h"

int terrain_lod_error_step(Terrain *t, int32_t budget)
{
    (void)budget;
    t->lod_error_serial = t->change_serial;
    return 1;
}
