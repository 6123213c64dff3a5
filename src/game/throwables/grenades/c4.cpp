/*
 * Overrides the sticky charge so that it waits to be set off instead of burning down. Whether
 * find_keepsakes(0) yields anything steers the rest: with nothing there the use without the view
 * model throws a charge, otherwise it only plays a motion. Special activation reads the same
 * keepsake, explodes it and drops it, which lets the next throw through. On impact,
 * calc_penetrate_mat takes its pose from laid_on.
 */
#include "game/throwables/grenades/c4.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "game/throwables/grenades/charge_axes.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "vEdiroz/game/inventory_item.h"


namespace {

// Below this squared length an axis counts as vanished.
constexpr float vanished = 1e-12f;

} // namespace

void c4::static_params::load(u_archive& in, u16 version)
{
    sticky_dynamite::static_params::load(in, version);
    on_explode = in.r_str(0, "on_explode");
    chud_item_container::load_motions(anim_control_panel, in.r_str(0, "anim_control_panel"), hud_model);
}

void c4::static_params::save(u_archive& out) const
{
    sticky_dynamite::static_params::save(out);
    out.w_str(0, "on_explode", "stringz", on_explode);
    // Only the set's name is written; load resolves the motions from it again.
    out.w_str(0, "anim_control_panel", "stringz", anim_control_panel.name);
}

// dynamite::check_timer still calls this on lighting and throwing, and the empty body leaves the
// deadline unset.
void c4::activate_timer(cexplosive*, const object_ref&) {}

_matrix c4::laid_on(const _vector& side, const _vector& forward, const _vector& normal, const _vector& at)
{
    const _vector n = {normal.x, normal.y, normal.z, 0};
    _vector f = charge_axes::cross3(side, n);
    // On a floor with side (1,0,0) and normal (0,1,0) this gives forward (0,0,1), and n x f below
    // returns side (1,0,0).
    if (charge_axes::length_sq(f) < vanished) {
        // The side axis stands on the surface: the forward axis laid into
        // the surface instead, else any axis of it.
        const float along = forward.x * n.x + forward.y * n.y + forward.z * n.z;
        f = {forward.x - along * n.x, forward.y - along * n.y, forward.z - along * n.z, 0};
        // The 0.9 limit keeps the chosen world axis well away from the normal, so the cross
        // product cannot vanish for a unit normal.
        if (charge_axes::length_sq(f) < vanished)
            f = std::fabs(n.x) < 0.9f ? charge_axes::cross3({1, 0, 0, 0}, n) : charge_axes::cross3({0, 1, 0, 0}, n);
    }
    f = charge_axes::normalised(f);
    const _vector s = charge_axes::normalised(charge_axes::cross3(n, f));
    return {s, n, f, {at.x, at.y, at.z, 1}};
}

void c4::calc_penetrate_mat(_matrix& pose, float, float, const _vector& origin, const _vector& direction,
                            float range, const _vector& normal) const
{
    pose = laid_on(xform.i, xform.k, normal, charge_axes::along(origin, direction, range));
}

dynamite* c4::placed_charge() const
{
    inventory_item* kept = find_keepsakes(0);
    return kept ? kept->dcast_dynamite() : nullptr;
}

bool c4::has_placed_charge() const
{
    return find_keepsakes(0) != nullptr;
}

void c4::on_hud_item_init()
{
    dynamite::on_hud_item_init();
    dynamite_hud_item* hands = view();
    if (!hands)
        return;
    // Must follow the base call, which sets state_44 from the current state.
    hands->state_44 = true;
    hands->attach_name = record().attach_hud_loc;
    if (has_placed_charge())
        hands->show_all();
}

void c4::switch2_no_hud()
{
    if (!has_placed_charge())
        return dynamite::switch2_no_hud();
    play_hand_motion(c4_record().anim_control_panel);
}

void c4::no_hud_drop()
{
    if (has_placed_charge())
        return;
    (void)throw_dynamite(0, 0, 0);
}

void c4::on_special_activate()
{
    dynamite* charge = placed_charge();
    if (!charge)
        return;
    // The pointer comes from the keepsake, so the keepsake is destroyed last.
    charge->explode_time(now_ms());
    charge->on_explode();
    destroy_keepsakes();
}
