#pragma once
// The view rides soldier A's head: what the hall's script asks of the
// player with a camera attach and, 2 s later, a detach that keeps the
// view's heading (the level graph's camera-attach block is not built yet,
// so the tool makes the player's script calls itself, on the game thread).
//
// The view is put at A's head locator ("loc_head"), moved 0.4 m toward the
// player so that A's own head does not fill it; it moves with the locator
// but keeps the player's own view angles (no rotation from the point): the
// player's view is first turned to look from A's head at its chest. The
// player wears the soldier's body meanwhile (it has none of its own) and
// its third-person counter is raised, as a camera track marked for the
// third person raises it, so that the body is drawn while the view is
// outside it; both are put back after.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include "core/math/vector.h"
#include "core/types.h"

class human;

namespace vfx {

struct demo_npc_eye {
    bool attached = false;   // the view arrived at the head
    float eye_to_head = 0;   // metres between the view and the head locator, attached
    bool detached = false;   // the view came back and the detach's callback came once
    float heading_kept = 0;  // radians between the view's heading before and after the detach
};

// The view turned (`look`: the player's view so that its centre falls on
// the point given) and attached; `while_attached` is called once the view
// is at the head, and the view is let go `hold_ms` of engine time after
// the attach.
demo_npc_eye ride_soldier_eye(human& soldier, void (*look)(const _vector& target), bool (*while_attached)(),
                              u32 hold_ms, int frame_limit);

} // namespace vfx
