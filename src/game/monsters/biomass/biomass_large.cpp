/*
 * Drives a stationary attacker from a script action. vs_attack picks a target, checks the zone,
 * writes the aim parameters and starts a state; updates then follow the target, animation tags
 * report left and right hits to the action, and the end of an attack sequence returns to idle and
 * reports the finish. The zone check reads the stored offsets, so they must be measured before it
 * is called.
 */
#include "game/monsters/biomass/biomass_large.h"

#include <cmath>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The update scheduler's bit of objects updated on the task pool's workers.
constexpr u32 update_on_workers = 0x2000;
// The fade rate that ends every sequence at once.
constexpr float fade_at_once = 3.4028235e37f;

const biomass_large::static_params& default_record()
{
    static const biomass_large::static_params record;
    return record;
}

// Both ends belong to the range; a NaN value falls outside it.
bool inside(float value, float low, float high) { return value >= low && value <= high; }

} // namespace

void biomass_large::static_params::load(u_archive& in, u16 version)
{
    lian_base::static_params::load(in, version);
    min_distance = in.r_fp32(0, "min_distance");
    max_distance = in.r_fp32(0, "max_distance");
    min_yaw = in.r_fp32(0, "min_yaw");
    max_yaw = in.r_fp32(0, "max_yaw");
    hit_tag_left = in.r_str(0, "hit_tag_left");
    hit_tag_right = in.r_str(0, "hit_tag_right");
}

void biomass_large::static_params::save(u_archive& out) const
{
    lian_base::static_params::save(out);
    out.w_fp32(0, "min_distance", "fp32", min_distance);
    out.w_fp32(0, "max_distance", "fp32", max_distance);
    out.w_fp32(0, "min_yaw", "fp32", min_yaw);
    out.w_fp32(0, "max_yaw", "fp32", max_yaw);
    out.w_str(0, "hit_tag_left", "stringz", hit_tag_left);
    out.w_str(0, "hit_tag_right", "stringz", hit_tag_right);
}

biomass_large::~biomass_large() { attack_target = nullptr; }

const biomass_large::static_params& biomass_large::record() const
{
    // The cast relies on params pointing to this class's own record type. Without a record the
    // shared default serves, so callers need no null check.
    return params ? *static_cast<const static_params*>(params) : default_record();
}

bool biomass_large::check_attack_zone() const
{
    const static_params& r = record();
    return inside(attack_dist, r.min_distance, r.max_distance) && inside(attack_yaw, r.min_yaw, r.max_yaw);
}

// ---- level data --------------------------------------------------------------------------------

void biomass_large::load_dynamic(u_archive& in, u16 version)
{
    lian_base::load_dynamic(in, version);
    attack_target = nullptr;
    // Sequence numbers are looked up again after the base load. Without an animation player they
    // become no_sequence, which play ignores.
    m_seq_idle = player() ? player()->find_seq(str_shared("idle")) : no_sequence;
    m_seq_attack = player() ? player()->find_seq(str_shared("attack")) : no_sequence;
    m_seq_attack_center = player() ? player()->find_seq(str_shared("attack_center")) : no_sequence;
    attack_action = nullptr;
    if (state != state_idle) {
        play(m_seq_idle);
        state = state_idle;
    }
}

void biomass_large::unload_dynamic()
{
    lian_base::unload_dynamic();
    attack_action = nullptr;
}

u32 biomass_large::update_type() const
{
    const u32 mask = lian_base::update_type();
    // While an action is attached the worker bit is cleared, so updates that may call into the
    // action stay off the pool: a mask of 0x2001 becomes 0x0001.
    return attack_action ? mask & ~update_on_workers : mask;
}

// ---- sequences ---------------------------------------------------------------------------------

void biomass_large::play(u32 seq)
{
    if (seq != no_sequence)
        dest_seq(seq, 1.0f, true, nullptr);
}

void biomass_large::switch_state(int new_state)
{
    // Starts the animation only; the callers write state themselves afterwards. Aiming has no case
    // here, so whatever sequence is running goes on.
    switch (new_state) {
    case state_idle: play(m_seq_idle); break;
    case state_default: on_default_state(); break;
    case state_side_attack: play(m_seq_attack); break;
    case state_centre_attack: play(m_seq_attack_center); break;
    default: break;
    }
}

void biomass_large::on_default_state()
{
    if (player())
        player()->blend_fade(no_sequence, fade_at_once, false);
}

void biomass_large::vs_default_state()
{
    if (state == state_default)
        return;
    switch_state(state_default);
    state = state_default;
}

void biomass_large::on_seq_end(u32 seq)
{
    lian_base::on_seq_end(seq);
    if (seq != m_seq_attack && seq != m_seq_attack_center)
        return;
    // State and target are reset before on_finish, so an action that orders a new attack from that
    // call is not refused as busy and its new target is not wiped.
    if (state != state_idle) {
        play(m_seq_idle);
        state = state_idle;
    }
    attack_target = nullptr;
    if (attack_action)
        attack_action->on_finish();
}

// ---- the attack ------------------------------------------------------------------------------

int biomass_large::choose(uobject& first, uobject& second)
{
    // With both targets on one side in x, the one nearer the origin is taken: origin 10 with
    // targets at 4 and 7 picks 7. On a tie the first wins. Targets on opposite sides, or one
    // exactly level with the origin, lead to the centre attack.
    const float x0 = attack_origin.x, a = first.xform.c.x, b = second.xform.c.x;
    if (a < x0 && b < x0) {
        attack_target = b > a ? &second : &first;
        return state_side_attack;
    }
    if (a > x0 && b > x0) {
        attack_target = b < a ? &second : &first;
        return state_side_attack;
    }
    attack_target = std::fabs(b) < std::fabs(a) ? &second : &first;
    return state_centre_attack;
}

void biomass_large::vs_attack(const gtl::weak_ptr<uobject>& first, const gtl::weak_ptr<uobject>& second,
                              const vs::iaction_biomass_attack* action)
{
    // The first target is required, the second optional. An attack in progress is not interrupted,
    // while aiming may be replaced by a new order.
    uobject* a = first.get();
    if (!a || !a->is_alive() || state == state_side_attack || state == state_centre_attack)
        return;
    attack_origin = xform.c;
    uobject* b = second.get();
    int new_state = state_aiming;
    if (b && b->is_alive())
        new_state = choose(*a, *b);
    else
        attack_target = a;
    // Safe to dereference: both branches above have just set a live object.
    const uobject& target = *attack_target.get();
    attack_dist = attack_origin.x - target.xform.c.x;
    // Despite its name this is an offset along z, not an angle, and the record's yaw limits are
    // compared with it as such.
    attack_yaw = target.xform.c.z - attack_origin.z;
    // Outside the zone the earlier action, state and aim parameters stay as they were.
    if (!check_attack_zone())
        return;
    write_aim();
    attack_action = action;
    // Only aiming can match here, as the attack states returned earlier; a repeated aiming order
    // renews the target, aim and action without a switch.
    if (new_state == state)
        return;
    switch_state(new_state);
    state = new_state;
}

void biomass_large::forget_listener(const vs::iaction_biomass_attack* action)
{
    // The comparison keeps a late call from an older action from detaching the one that replaced
    // it.
    if (action && attack_action == action)
        attack_action = nullptr;
}

void biomass_large::write_aim()
{
    write_param(str_shared("attack_dist"), attack_dist);
    write_param(str_shared("attack_yaw"), attack_yaw);
}

// ---- aiming and hits ---------------------------------------------------------------------------

void biomass_large::update_state(u32 dt)
{
    lian_base::update_state(dt);
    const uobject* target = attack_target.get();
    // The target is held weakly and may be gone or dead by now; update_params dereferences it
    // unchecked and relies on this test.
    if (target && target->is_alive() && state != state_default)
        update_params();
}

void biomass_large::update_params()
{
    const uobject& target = *attack_target.get();
    attack_dist = target.xform.c.x - xform.c.x;
    attack_yaw = target.xform.c.z - xform.c.z;
    // The offsets are stored even outside the zone, so a hit tag is judged by the latest
    // measurement, while the graph keeps its last aim from inside the zone.
    if (check_attack_zone())
        write_aim();
}

void biomass_large::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    lian_base::on_event(tag, time, late);
    const u32 frame = engine.frame();
    // At most one hit is reported per frame, however many tags fire in it.
    if (m_hit_frame == frame || !attack_action)
        return;
    const static_params& r = record();
    // An unset tag name must match nothing, or an event with an empty name would count as a hit.
    // If both sides share one name, the left is reported.
    const bool left = r.hit_tag_left.size() != 0 && tag.name == r.hit_tag_left;
    const bool right = r.hit_tag_right.size() != 0 && tag.name == r.hit_tag_right;
    if ((!left && !right) || !check_attack_zone())
        return;
    m_hit_frame = frame;
    if (left)
        attack_action->on_left_hit();
    else
        attack_action->on_right_hit();
}
