#pragma once
// The room a walking body leaves round another: an NPC's move never ends
// inside the player's capsule.
//
// NPC capsules follow their bodies without collision (only the player's
// moves are swept), so it is the body's own step that keeps out of the
// player: base_npc::move passes each step of the AI through keep_clear on
// the body's update thread, with the player where his capsule stands (his
// own update may be moving him meanwhile: capsule_body reads him under
// the capsule's reader lock). The player's trace reports the nearest NPC
// body by the same measure.

#include "core/math/vector.h"

class base_npc;

namespace body_room {

// The gap a body keeps beyond the two radii: twice the controllers' skin
// width. A swept capsule that starts within its skin of another meets it
// at distance 0, which the sweep takes for an overlap and ignores, so the
// player would walk through an NPC standing at the bare radii.
inline constexpr float contact_gap = 0.05f;

// Two upright bodies: their footprint radii and heights, and where each
// stands (x, z) and has its middle (y).
struct body {
    _vec3<float> middle;
    float radius = 0;
    float height = 0;
};

// A body standing on `foot` with the physics box `box` (in its own frame).
body standing_body(const _aabb3& box, const _vec3<float>& foot);

// The body where `who`'s capsule stands, read under the capsule's reader
// lock (its own update may be moving it on another thread), with its
// standing box, whose sizes never change after the level data; false
// without a capsule.
bool capsule_body(base_npc& who, body& out);

// Whether the two bodies share height enough to meet: their middles are
// closer vertically than half their heights together.
bool overlap_in_height(const body& a, const body& b);

// Where a step from `from` to `to` may end beside an `other` body `reach`
// metres round (the two radii together), in the ground plane: a step that
// ends outside the reach, or does not close in, goes whole; one that would
// cross into the reach ends on its rim (so the body slides round the other
// rather than stopping dead); a body already inside (the other walked into
// it) comes no closer than it stands. The height of `to` is kept.
_vec3<float> keep_clear(const _vec3<float>& from, const _vec3<float>& to, const _vec3<float>& other, float reach);

} // namespace body_room
