#pragma once
// Colour animations: named colour curves played on lights, particles and
// camera effects, made by the colour-animation library.

#include "core/strings/str_shared.h"

class coloranim {
public:
    str_shared name;
};
