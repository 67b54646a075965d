// The timing gates and lap sequences the robot and line code read belong to
// the track folder (terrain/track_gates.h).
#pragma once
