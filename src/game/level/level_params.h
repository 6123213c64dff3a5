#pragma once
// The level parameters: what the level description's "startup" record and
// a saved game's level part set for the running level (its camera track,
// its view distance, the level that follows). The level object holds one
// (igame_level::params).

#include "core/strings/str_shared.h"

struct level_params {
    // The camera track played when the view changes owner; empty: none.
    str_shared track;
    // The level after this one; empty for the last level.
    str_shared next_level;
    // The view distance set when the level starts, in metres.
    float view_distance = 0.0f;
};
