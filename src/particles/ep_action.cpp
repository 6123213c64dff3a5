/*
 * Holds the default behaviour of the editing actions, their allocation, and the factory that turns
 * a type number from the file into an object. The caller creates an action by number and then
 * loads it; each kind's load starts with the common part here.
 */
#include "particles/ep_action.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "particles/action_kinds.h"
#include "particles/appearance_actions.h"
#include "particles/collision_actions.h"
#include "particles/force_actions.h"
#include "particles/source_actions.h"

namespace upapi {

void ep_action::save(u_archive& out) const { (void)out; }

void ep_action::load(u_archive& in)
{
    // Both keys are consumed, the note included, so that the kind's own keys follow at the right
    // place.
    enabled = in.r_bool(0, "enabled");
    // An author's note, of no use to the game.
    (void)in.r_str_borrowed(0, "description");
}

void ep_action::e_render(const _matrix& transform, bool selected) { (void)transform, (void)selected; }

void ep_action::e_init_domains() {}

bool ep_action::compatible(const ep_action* other) const
{
    (void)other;
    // By default an action can share a list with any other.
    return true;
}

bool ep_action::valid() { return true; }

void report_kept_default(const char* key)
{
    rlog("! particles: the action value \"%s\" is not a finite number: its default is kept", key);
}

void* ep_action::operator new(size_t size) noexcept
{
    // Being noexcept, this may answer null: the new expression then skips the constructor and
    // yields null, which create_action passes on to its caller.
    return memory().main_realloc(nullptr, size, 16, "particle-action", true);
}

void ep_action::operator delete(void* block) noexcept
{
    // Size 0 releases the block; alignment and tag match those of the allocation.
    if (block)
        memory().main_realloc(block, 0, 16, "particle-action");
}

// Kinds with a class of their own are made in the switch. The others, such as at_random_accel
// (15), share epa_record, which is given the size of the kind's running record.
ep_action* ep_action::create_action(int kind)
{
    switch (kind) {
    case at_avoid: return new epa_avoid;
    case at_bounce: return new epa_bounce;
    case at_damping: return new epa_damping;
    case at_rot_damping: return new epa_rot_damping;
    case at_follow: return new epa_follow;
    case at_gravitate: return new epa_gravitate;
    case at_gravity: return new epa_gravity;
    case at_jet: return new epa_jet;
    case at_orbit_line: return new epa_orbit_line;
    case at_orbit_point: return new epa_orbit_point;
    case at_sink: return new epa_sink;
    case at_sink_velocity: return new epa_sink_velocity;
    case at_source: return new epa_source;
    case at_speed_limit: return new epa_speed_limit;
    case at_target_color: return new epa_target_color;
    case at_target_size: return new epa_target_size;
    case at_target_velocity: return new epa_target_velocity;
    case at_target_rot_velocity: return new epa_target_rot_velocity;
    case at_vortex: return new epa_vortex;
    case at_scatter: return new epa_scatter;
    case at_anim_color: return new epa_anim_color;
    case at_anim_size: return new epa_anim_size;
    case at_anim_vel: return new epa_anim_vel;
    case at_anim_aux: return new epa_anim_aux;
    default: break;
    }
    // The size doubles as the test for a known kind, so it is checked before the number is cast to
    // action_type.
    const u16 size = action_record_size(kind);
    if (size == 0)
        return nullptr;
    return new epa_record(action_type(kind), size, true);
}

} // namespace upapi
