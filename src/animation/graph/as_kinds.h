#pragma once
// The block kinds whose behaviour arrives with their own work: each has its
// class now, so that every registered class id makes a block of its kind,
// and each loads, plays and saves as an empty block (its record holds the
// editor data only). The casts already answer for the kind.

#include "animation/graph/as_block.h"
#include "animation/graph/as_blender.h"
#include "animation/graph/as_bone_filter.h"
#include "animation/graph/as_constrained_bone_motion.h"
#include "animation/graph/as_detached_state.h"
#include "animation/graph/as_ik_blender.h"
#include "animation/graph/as_locomotion_state.h"
#include "animation/graph/as_multi_blender.h"
#include "animation/graph/as_redirector.h"
#include "animation/graph/as_state.h"
#include "animation/graph/as_transition.h"
#include "animation/graph/as_transition_dg.h"

namespace as {

class signal_motion : public empty {};
class subst_motion : public empty {};
class param_motion : public empty {};
class gesture_motion : public empty {};
class cover_motion : public empty {};

} // namespace as
