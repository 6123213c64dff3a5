/*
 * Adds an unlit throw on the aim button to the hand grenade, spread over three steps. Input only
 * sets a target state, the state machine makes the switch out of idle, and a tag in the motion
 * finally calls throw_dynamite with no_fuse set. What these steps do not take falls through to the
 * grenade's own handling. The rest poses a charge at its point of impact and passes some hits on
 * to the missile part.
 */
#include "game/throwables/grenades/sticky_dynamite.h"

#include <cmath>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "game/throwables/grenades/charge_axes.h"
#include "physics/world/hit_info.h"


void sticky_dynamite::static_params::load(u_archive& in, u16 version)
{
    dynamite_static_params::load(in, version);
    chud_item_container::load_motions(anim_blank_throw, in.r_str(0, "anim_blank_throw"), hud_model);
    event_blank_throw = in.r_str(0, "event_blank_throw");
}

void sticky_dynamite::static_params::save(u_archive& out) const
{
    dynamite_static_params::save(out);
    out.w_str(0, "anim_blank_throw", "stringz", anim_blank_throw.name);
    out.w_str(0, "event_blank_throw", "stringz", event_blank_throw);
}

bool sticky_dynamite::action(u32 kind, u32 flags, u32 key)
{
    if (kind != action_aim)
        return dynamite::action(kind, flags, key);
    // The release tests the target, not the state, so it counts even if update_fsm has not yet
    // acted on the press. The mask drops the top bit: 0x44 (68) and 0xC4 both match.
    if (flags & press) {
        if (in(e_idle) && !is_friend_idle())
            target_state(e_attack_idle);
    } else if ((flags & release) && (target_state() & 0x7F) == e_attack_idle) {
        target_state(e_attack_1);
    }
    return true;
}

void sticky_dynamite::update_fsm()
{
    const u8 target = target_state();
    if (current_state() == target || target == no_state)
        return;
    if (target == e_attack_idle && in(e_idle))
        return operable_item::do_state_switch(e_attack_idle, 1);
    dynamite::update_fsm();
}

void sticky_dynamite::attack_idle() { play_attack1(); }

void sticky_dynamite::play_attack1()
{
    play_hand_motion(sticky_record().anim_blank_throw);
    play_sound(sound_attack_1, 0, 0, 1, "dynamite::throw_alt", 0);
}

void sticky_dynamite::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    // The state test matters: the same tag met outside e_attack_1 throws nothing here and goes to
    // the grenade.
    if (tag.name == sticky_record().event_blank_throw && in(e_attack_1)) {
        (void)throw_dynamite(0, 0, 1);
        return;
    }
    dynamite::on_event(tag, time, late);
}

bool sticky_dynamite::hit(hit_info& h)
{
    if (dynamite::hit(h))
        return true;
    if (h.type == hit_type_knock && fuse_burning())
        return missile_weapon::hit(h) != 0;
    return false;
}

_matrix sticky_dynamite::placed_on(const _vector& forward, const _vector& at)
{
    const _vector f = charge_axes::normalised(forward);
    _vector s;
    // Near vertical, f.x and f.z are almost 0 and the other branch would divide by almost nothing.
    // Forward (0, 0, 2) gives s = (1, 0, 0) and up (0, 1, 0); forward (0, 1, 0) gives s = (-1, 0,
    // 0) and up (0, 0, 1).
    if (std::fabs(std::fabs(f.y) - 1.0f) < 1e-5f) {
        const float l = std::sqrt(f.x * f.x + f.y * f.y);
        s = {-f.y / l, f.x / l, 0, 0};
    } else {
        const float l = std::sqrt(f.x * f.x + f.z * f.z);
        s = {f.z / l, 0, -f.x / l, 0};
    }
    return {s, charge_axes::cross3(f, s), f, {at.x, at.y, at.z, 1}};
}

void sticky_dynamite::calc_penetrate_mat(_matrix& pose, float, float, const _vector& origin, const _vector& direction,
                                         float range, const _vector&) const
{
    pose = placed_on(xform.k, charge_axes::along(origin, direction, range));
}
