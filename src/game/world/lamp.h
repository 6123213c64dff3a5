#pragma once
// lamp: a light-source entity of the level. Here only what the firearms
// need of it: the cast by which a firearm finds the lamp attached at its
// laser point and aims it (weapon::update_laser). The world objects'
// subsystem fills in its light, its level data and its switching.
//
// Threads: the thread that updates the lamp (centity.h).

#include "objects/kinds/centity.h"

class lamp : public centity {
public:
    lamp* dcast_lamp() override { return this; }
};
