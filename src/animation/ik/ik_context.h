#pragma once
// ik_context: the limb IK of one skeleton update under a scripted control.
//
// The animation hands over IK rules (uskeleton::ik_rule, made from the IK
// rules of the playing motions) for the skeleton's two-bone chains. The
// context turns them into one goal per chain (ik_target): rules of a chain
// are sorted by weight and either replace or blend the goal; ground rules
// (types 3, 7, 8) are planted on the ground found by three rays through the
// world's ray front; a type 3 goal whose lock weight is full is captured
// and then held in the world (its place and heading kept, its height and
// tilt following the animation) until its lock weight falls to 0, an
// update comes more than 99 ms after the last, or the chain can no longer
// reach it, which starts an automatic release that fades the lock out in a
// quarter of a second; attachment rules (type 5) take their goal from the
// owner. Goals are smoothed over updates against the chain's cached result
// (ik_cached_result), then each chain is solved with the two-bone solver
// (ik_solver.h) and its three local keys rewritten before the bones are
// computed. The owner hears where the feet found the ground and how well
// each chain reached its goal (its ground IK, ik.h).
//
// Calling order, each update of a control whose owner wants IK and that
// has rules: construct over the control's targets; init; add_dependencies;
// update_targets; calculate_locks; smooth_results; solve_dependencies. The
// context lives for that one update; the targets and cached results belong
// to the control and persist between updates.
//
// Threads: the thread that computes the instance's bones (a task-pool
// worker or the game thread), under its skeleton lock. Rays go through the
// context's own ray cache; the owner's IK operations are called on that
// thread. Rule lists keep four rules a chain inline, targets twelve; the
// solve records of up to twelve chains live on the stack.
//
// Unsound input is passed over: a rule of an unknown type, of weight x
// factor below 0.001, of a chain the skeleton lacks, or of a target index
// beyond 255 does nothing; a chain that cannot be solved (straight without
// a knee direction, a goal the solver declines) keeps its animated keys.

#include "animation/ik/ik_solver.h"
#include "animation/ik/ik_world.h"
#include "animation/motion/motion.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/strings/str_shared.h"

namespace uskeleton {

class skeleton_value;
class skeleton;

// One IK goal of the animation for a chain.
struct ik_rule {
    enum type_t : u32 {
        type_relative = 1,     // relative to a reference bone, or the owner
        type_ground_lock = 3,  // planted on the ground and locked there
        type_release = 4,      // lowers the chain's lock, back to the pose
        type_attachment = 5,   // the owner supplies the goal by name
        type_release_kept = 6, // a release that keeps the chain's other rules
        type_ground = 7,       // planted without lock, no rotation smoothing
        type_ground_soft = 8,  // planted without lock, height smoothing 0.5
    };

    _quat goal_rotation = {0, 0, 0, 1};
    _vector goal_position = {0, 0, 0, 0};
    _vector goal_extra = {0, 0, 0, 0};  // carried, not used here
    u16 chain = 0;
    u16 target = 0;  // the chain, or the target of an automatic release
    u32 type = 0;
    float weight = 0;
    float factor = 1;
    float lock_weight = 0;
    float release_progress = 0;
    float ray_height = 1.125f;  // half the length of the ground rays
    float radius = 0.156f;      // acceptance radius of attachment goals
    float height_offset = 0;    // goal height above the owner's ground plane
    s16 reference_bone = -1;    // type 1: -1 for the owner
    str_shared name;            // type 5: the attachment
};

// The motion IK rules. Progress is a fraction of the motion; a rule's
// phase points (start, peak, tail, end) below its start count one motion
// on, so a rule may run across the motion's end.
//
// The rule's weight at `progress`: 0 before its start, rising (-2t^3 +
// 3t^2) to its peak, 1 to its tail, falling to its end; `frame` and
// `fraction` the rule's frame there (its base frame on by the progress
// past its start, over the motion's frames). Phases of zero length switch
// at once.
float ik_weight(const motion_ik_rule& rule, const motion& m, float progress, u32& frame, float& fraction);
// The request of a rule at `progress` (the motion at `local_time`
// seconds; `in_range` and `reversed` as it plays): the weight as
// ik_weight with margins of 0.001 past the tail and end; a rule out of its
// window gives none unless it locks to the ground (kinds 3, 7, 8) over
// more than 0.75 of the motion (then weight 0.001 at its end). None when
// the skeleton lacks the chain or `mask` one of its bones, for kinds above
// 8, or when a kind that needs a target (1, 2, 3, 5, 7, 8) gets none. The
// request carries the chain, kind, weight, the hold weight (while held,
// not for kind 7), the fade-out progress and the solver fields (0 stored:
// their defaults), and the rule's further name; other kinds keep the
// target `out` held. `instance` may be null (no owner).
bool try_init_rule(const skeleton_value& definition, const skeleton* instance, const motion& m,
                   const motion_ik_rule& rule, const sbitarray<128>& mask, float progress, float local_time,
                   int in_range, int reversed, ik_rule& out, const char* name);
// The rule's target: its locator's bind key, or the motion's key of that
// locator at `local_time` when the motion animates it. None when the
// locator is not the skeleton's, below a weight of 1e-4 and, for the
// ground kinds (3, 7, 8), while the owner is drawn linked to another.
bool calc_ik_locator(const skeleton_value& definition, const skeleton* instance, const motion& m,
                     const motion_ik_rule& rule, float progress, float local_time, int in_range, int reversed,
                     _vector& position, _quat& rotation, const char* name);

} // namespace uskeleton

namespace as {

// The IK rules an animation graph's motion blocks gather while it
// computes a pose (as::calc_result), in the order they come.
struct ik_rule_list : u_vector<uskeleton::ik_rule> {};

} // namespace as

// The goal of one chain, kept between updates.
struct ik_target {
    // Turns the world rotation so that its Y row is `n`, its X row kept as
    // near as can be.
    void normal(const _vector& n);

    _quat rotation = {0, 0, 0, 1};  // relative goal: goal frame = this x the end bone's matrix
    _vector position = {0, 0, 0, 0};
    _quat world_rotation = {0, 0, 0, 1};
    _vector world_position = {0, 0, 0, 0};
    // The goal frame flattened to its heading, before any lock: where a
    // dropped lock returns.
    _quat flat_rotation = {0, 0, 0, 1};
    _vector flat_position = {0, 0, 0, 0};
    _quat captured_world_rotation = {0, 0, 0, 1};
    _vector captured_world_position = {0, 0, 0, 0};
    _quat captured_rotation = {0, 0, 0, 1};
    _vector captured_position = {0, 0, 0, 0};
    _quat offset_world_rotation = {0, 0, 0, 1};
    _vector offset_world_position = {0, 0, 0, 0};
    _quat offset_rotation = {0, 0, 0, 1};
    _vector offset_position = {0, 0, 0, 0};
    float lock_weight = 0;
    float release_progress = 0;
    float ray_height = 0;
    float height_offset = 0;
    float radius = 0;
    float weight = 0;  // accumulated rule weight of this update
    _vector inner_point = {0, 0, 0, 0};
    float previous_lock_weight = 0;
    u32 previous_time = 0;
    bool lock_full = false;
    bool captured = false;
    u32 release_stamp = 0;
    float fade = 0;
    u32 fade_time = 0;
    bool releasing = false;
    u16 chain = 0;
    u32 type = 0;
    str_shared name;
};

// The smoothed goal of one chain, kept between updates.
struct ik_cached_result {
    _quat rotation = {0, 0, 0, 1};
    _vector position = {0, 0, 0, 0};
    bool reset = true;  // no valid previous value
    bool used = false;
};

using ik_targets = u_hvector<ik_target, 12>;
using ik_cache = u_vector<ik_cached_result>;

class ik_context {
public:
    static constexpr u32 max_chains = 12;

    explicit ik_context(ik_targets& targets) : m_targets(targets) {}

    // One rule list per chain of the skeleton; `now` in engine ms; a
    // network client locks nothing.
    void init(const uskeleton::skeleton_value& skeleton, u32 now, bool client);
    void add_dependency(const uskeleton::ik_rule& rule);
    // `count` rules of `stride` bytes, each beginning with an ik_rule.
    void add_dependencies(const u8* rules, u32 stride, u32 count);
    // The goals of this update from the rules, the animated pose (`keys`:
    // one per bone, all bones in `holder`'s mask) and the held locks.
    void update_targets(uskeleton::motion_key* keys, u32 count, matrices_holder& holder);
    // Ground and attachment goals; reports to the owner.
    void calculate_locks(const _matrix& owner_matrix, uskeleton::iskeleton_owner* owner);
    void smooth_results(ik_cache& cache);
    // Solves every chain with a goal and writes its keys.
    void solve_dependencies(uskeleton::motion_key* keys, u32 count, matrices_holder& holder,
                            const _matrix& owner_matrix, uskeleton::iskeleton_owner* owner);

    const u_hvector<uskeleton::ik_rule, 4>& rules(u32 chain) const { return m_rules[chain]; }

private:
    void auto_ik_release();
    void apply_rule(const uskeleton::ik_rule& rule);
    void update_target(ik_target& target, uskeleton::motion_key* keys, u32 count, matrices_holder& holder);
    bool ground_lock(ik_target& target, const _matrix& owner_matrix, uskeleton::iskeleton_owner* owner);
    void drop_lock(ik_target& target);

    ik_targets& m_targets;
    const uskeleton::skeleton_value* m_skeleton = nullptr;
    u_hvector<uskeleton::ik_rule, 4> m_rules[max_chains];
    u32 m_chain_count = 0;
    u32 m_now = 0xFFFFFFFF;
    bool m_client = false;
    uskeleton::ground_ray_cache m_ray_cache;
};
