// The timing gates and lap sequences the robot and line code read come
// with the track folder.
#pragma once
#include "terrain/terrain.h"
