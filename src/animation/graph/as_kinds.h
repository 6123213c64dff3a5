#pragma once
// The block kinds whose behaviour arrives with their own work: each has its
// class now, so that every registered class id makes a block of its kind,
// and each loads, plays and saves as an empty block (its record holds the
// editor data only). The casts already answer for the kind.

#include "animation/graph/as_block.h"
#include "animation/graph/blenders/as_blender.h"
#include "animation/graph/blenders/as_bone_filter.h"
#include "animation/graph/blenders/as_ik_blender.h"
#include "animation/graph/blenders/as_multi_blender.h"
#include "animation/graph/motions/as_constrained_bone_motion.h"
#include "animation/graph/motions/as_dynamic_motion.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/graph/states/as_detached_state.h"
#include "animation/graph/states/as_locomotion_state.h"
#include "animation/graph/states/as_state.h"
#include "animation/graph/transitions/as_transition.h"
#include "animation/graph/transitions/as_transition_dg.h"

namespace as {

class signal_motion : public empty {};
class subst_motion : public empty {};
// The parametric motion plays the outgoing and the incoming motion of a
// parameter change, and the gesture motion every one of its channels,
// through shared dynamic motions. They hold no state (all of it lives in
// the records their callers own), so every graph on any thread uses the
// same three, made at program start.
class param_motion : public empty {
public:
    static dynamic_motion prev;
    static dynamic_motion cur;
};
class gesture_motion : public empty {
public:
    static dynamic_motion channel_player;
};

} // namespace as
