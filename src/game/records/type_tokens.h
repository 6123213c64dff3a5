#pragma once
// The two extended token lists the game keeps beside its tables' own
// (types_load.h): extra tokens that stand for a group of types, for the
// choosers of scripts and editors. Built after the tables load; the names
// are literals, the other tokens point into the tables as theirs do.

#include "core/containers/u_vector.h"
#include "core/strings/u_string.h"

// The hit-type token that stands for every hit type.
inline constexpr u32 hit_type_any = 255;
// The hud-particle tokens for every type and for the controlled ones.
inline constexpr u32 hud_particles_all = 255;
inline constexpr u32 hud_particles_controlled = 254;

// `extended` becomes the hit-type tokens with {"any", 255} just before the
// terminator; with an empty list, {"any", 255} and the terminator.
void extend_hit_type_tokens(const u_vector<u_token>& tokens, u_vector<u_token>& extended);

// `extended` becomes {"All", 255}, {"Controlled", 254}, then every
// hud-particle token, terminator included (one is added when the list has
// none).
void extend_hud_particles_tokens(const u_vector<u_token>& tokens, u_vector<u_token>& extended);
