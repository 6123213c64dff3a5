/*
 * Runs the harpy's death and its ice-cracking window. die() and the signals die_started and
 * die_finished measure the height over the ground and set falling and adjust_ground_dist, a rate
 * in metres per ms that is positive downwards. While a dead body is falling, update_xform applies
 * that rate after the monster's own movement and stops at the ground. The ice window hangs on one
 * time stamp, ice_crack, which death, an animation tag and the cracking itself move.
 */
#include "game/monsters/harpy/harpy.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "game/monsters/harpy/harpy_brain_unit.h"
#include "game/name_tables.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

u32 now()
{
    return engine.timing().engine_time();
}

// A death ice window that would pass the clock's end stops just short of
// the no-stamp value.
u32 stamp_after(u32 time, u32 span)
{
    // Compared by subtraction, since time + span could wrap round and look small.
    return time >= harpy::no_stamp - span ? harpy::no_stamp - 1 : time + span;
}

// The ground point under the harpy must lie this near across.
constexpr float ground_reach = 0.5f;
// Below this height at "die_started" the body first rises to it.
constexpr float rise_height = 1.5f;
constexpr float rise_steps = 100.0f;
// At other signals the body comes down within this many ms.
constexpr float sink_ms = 500.0f;
constexpr float still = 0.00001f;

} // namespace

// ---- the record ---------------------------------------------------------------------

void harpy::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    cover_crit_time = in.r_u32(0, "cover_crit_time");
    cover_crit_cooldown = in.r_u32(0, "cover_crit_cooldown");
    ragdoll_in_water = in.r_bool(0, "ragdoll_in_water");
}

void harpy::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    out.w_u32(0, "cover_crit_time", "u32", cover_crit_time);
    out.w_u32(0, "cover_crit_cooldown", "u32", cover_crit_cooldown);
    out.w_bool(0, "ragdoll_in_water", "bool", ragdoll_in_water);
}

const harpy::static_params& harpy::harpy_params() const
{
    // Shared by bodies without a record, so callers need no null test.
    static const static_params defaults;
    return params ? static_cast<const static_params&>(*params) : defaults;
}

harpy_brain_unit* harpy::brains() const
{
    // Null without a brain or with one of another kind; _construct keeps whatever brain was set
    // before, so both can happen.
    const base_brain_unit* unit = base_brains();
    const monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
    return brain ? const_cast<monster_brain_unit*>(brain)->is_harpy_brains() : nullptr;
}

iconstructable* harpy::_construct()
{
    if (!brain_link())
        brain(std::make_unique<harpy_brain_unit>());
    return monster::_construct();
}

// ---- level data and saves -----------------------------------------------------------

void harpy::load_dynamic(u_archive& in, u16 version)
{
    monster::load_dynamic(in, version);
    always_crack_ice = in.r_bool(0, "always_crack_ice");
    // Level data starts without an ice stamp or a fall; load_active reads these fields back from a
    // save.
    ice_crack = no_stamp;
    dhp_deltas_enabled = false;
    no_ground = false;
    falling = false;
    adjust_ground_dist = 0;
}

void harpy::save_dynamic(u_archive& out)
{
    monster::save_dynamic(out);
    out.w_bool(0, "always_crack_ice", "bool", always_crack_ice);
}

void harpy::load_active(u_archive& in, u16 version)
{
    monster::load_active(in, version);
    // The bits match save_active's: 3 means deltas enabled and falling, with ground found.
    const u8 flags = in.r_bool8(0, "flags");
    dhp_deltas_enabled = (flags & 1) != 0;
    falling = (flags & 2) != 0;
    no_ground = (flags & 4) != 0;
    ice_crack = in.r_u32(0, "_ice_crack");
    const float rate = in.r_fp32(0, "_adjust_ground_dist");
    // A NaN or infinite rate would go straight into the body's height in update_xform.
    adjust_ground_dist = std::isfinite(rate) ? rate : 0.0f;
}

void harpy::save_active(u_archive& out)
{
    monster::save_active(out);
    const u8 flags = u8((dhp_deltas_enabled ? 1 : 0) | (falling ? 2 : 0) | (no_ground ? 4 : 0));
    out.w_bool8_bits(0, "flags", "bool8", flags);
    out.w_u32(0, "_ice_crack", "u32", ice_crack);
    out.w_fp32(0, "_adjust_ground_dist", "fp32", adjust_ground_dist);
}

// ---- death --------------------------------------------------------------------------

bool harpy::valid_ground_dist(float& distance, int flag)
{
    harpy_brain_unit* brain = brains();
    // Filled in before the first way out, so callers have a usable height even when the answer is
    // false.
    distance = brain ? brain->valid_y_offset() : no_ground_height;
    if (!brain || !brain->graph())
        return false;
    brain->update_light(xform.c, brain->valid_y_offset(), brain->max_multiplier(), flag, 0);
    const ground::pos& at = brain->ground_position();
    if (!at.valid())
        return false;
    const _vector point = brain->graph()->position(at);
    // Each axis is tested alone: 0.4 m off on both x and z still passes.
    if (std::fabs(xform.c.x - point.x) > ground_reach || std::fabs(xform.c.z - point.z) > ground_reach)
        return false;
    distance = xform.c.y - point.y;
    return true;
}

bool harpy::die(const hit_info& h)
{
    // When the monster refuses the death, neither the stamp nor the fall is touched.
    if (!monster::die(h))
        return false;
    // The stamp lies ahead of now, and cracks_ice has no lower bound, so the window is open from
    // death on.
    ice_crack = stamp_after(now(), death_ice_time);
    float d = 0;
    if (valid_ground_dist(d, 0)) {
        // With rate 0 the body does not sink yet; update_xform only lifts it when it is below the
        // ground, until a signal sets a rate.
        adjust_ground_dist = 0;
        falling = true;
    }
    return true;
}

void harpy::play_die_spec_request(str_shared& name, const hit_info& h) const
{
    (void)h;
    name = actions()->die;
}

void harpy::play_dhp_deltas(int critical)
{
    if (dhp_deltas_enabled)
        monster::play_dhp_deltas(critical);
}

void harpy::start_fall(float distance, bool found, bool started)
{
    no_ground = !found;
    dhp_deltas_enabled = false;
    if (found && distance < rise_height && started) {
        // Negative here: a height of 1.0 gives (1.0 - 1.5) / 100 = -0.005 m per ms.
        adjust_ground_dist = (distance - rise_height) / rise_steps;
        falling = true;
        return;
    }
    // A height of 2 m gives 0.004 m per ms, so a 25 ms update lowers the body 0.1 m. At
    // die_started falling stays off on this path; die_finished measures again and turns it on.
    adjust_ground_dist = distance / sink_ms;
    falling = !started && std::fabs(distance) > still;
}

void harpy::on_signal(const str_shared& signal)
{
    const bool started = signal == signals()->die_started;
    if (!started && signal != signals()->die_finished) {
        monster::on_signal(signal);
        return;
    }
    float d = 0;
    const bool found = valid_ground_dist(d, 1);
    // Written even when no ground was found; the value is then the fallback height from
    // valid_ground_dist.
    write_ground_dist(d);
    start_fall(d, found, started);
}

float harpy::fall_height(float y0, float y1, float step, float ground, bool& landed)
{
    landed = false;
    // Already under the ground: -0.2 lifts the body 0.2 m. This does not count as landing, so the
    // fall goes on.
    if (ground < 0)
        return y1 - ground;
    // The step would pass the ground: with 0.1 to go down and 0.06 left, the body drops just 0.06
    // and has landed.
    if (step > ground) {
        landed = true;
        return y1 - ground;
    }
    const float height = y1 - step;
    // An upward step may win back what this update lost but not rise above y0: y0 = 5, y1 = 4.95
    // and step -0.1 give 5.05, cut to 5.
    return step < 0 && height > y0 ? y0 : height;
}

void harpy::update_xform(u32 dt, _matrix& m)
{
    if (!falling || health > 0) {
        monster::update_xform(dt, m);
        return;
    }
    // Read before the monster's update, which may change the matrix; fall_height needs both
    // heights.
    const float y0 = m.c.y;
    monster::update_xform(dt, m);
    const float y1 = m.c.y;
    const float step = float(dt) * adjust_ground_dist;
    float g = 0;
    (void)valid_ground_dist(g, 0);
    bool landed = false;
    m.c.y = fall_height(y0, y1, step, g, landed);
    if (landed)
        falling = false;
}

bool harpy::enter_to_water(const hit_info& h)
{
    // Cleared before the monster's step, so that step already sees the mask without the death
    // animation.
    if (harpy_params().ragdoll_in_water && !(health > 0))
        dying_mask &= ~death_anim_bit;
    return monster::enter_to_water(h);
}

bool harpy::vs_ragdoll()
{
    // Ends the height correction, leaving the body's transform to the monster's update.
    falling = false;
    dying_mask &= ~death_anim_bit;
    return true;
}

void harpy::write_ground_dist(float value)
{
    anim_param(anim_param_index(::params()->dist_to_grnd), value);
}

// ---- the rest -----------------------------------------------------------------------

void harpy::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    if (tag.name == events()->ice_crack)
        ice_crack = now();
    monster::on_event(tag, time, late);
}

void harpy::on_pass_cover(ucover::cover* cover, const ucover::link* link)
{
    // The link just passed decides until the next one: bit 0x80 switches the deltas off. Without a
    // link the setting stays.
    if (link)
        dhp_deltas_enabled = (link->lnk_type & 0x80) == 0;
    monster::on_pass_cover(cover, link);
}

bool harpy::cracks_ice(u32 time) const
{
    if (health > 0 && always_crack_ice)
        return true;
    // Added in 64 bits, as a stamp near the clock's end would otherwise wrap and close the window
    // at once.
    return ice_crack != no_stamp && time <= u64(ice_crack) + ice_crack_window;
}

void harpy::on_ice_cracked(u32 time)
{
    // Moves a dead harpy's stamp into the past, which shortens the window: at 1000 it becomes 600.
    // Before 400 it stops at 0 instead of wrapping.
    if (!(health > 0))
        ice_crack = time >= 400 ? time - 400 : 0;
}
