#pragma once
// Colour animations: named colour curves played on lights, particles and
// camera effects, made by the colour-animation library.

#include "core/archive/archive_fields.h"
#include "core/strings/str_shared.h"

class coloranim {
public:
    str_shared name;
};

// The typed archive field of a colour animation ("ref_coloranim"): its name,
// the empty string without one. The colour-animation library reads it back.
void w_color_anim(archive_stream& ar, u64 key, const char* name, const char* type, const coloranim* animation);
