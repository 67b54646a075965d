// A rider's finish as the standings read it from the rider record; its
// checkpoints, laps and lap times are read through the rider module.
#include "game/race.h"

#include "riders/riders.h"

int race_rider_finished(const Rider *r) { return r->finished ? 1 : 0; }
