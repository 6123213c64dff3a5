// How a hand grenade leaves the hand: the throw matrix, the grenade that
// flies (another carried unit, so the hand keeps showing one), the throw
// event through the network core and its answer net_throw, the release
// from the hand, and the presets of the flight's start matrix and spin.

#include <cmath>

#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

bool all_finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// Builds a rotation without translation, whose rows i, j and k are the turned axes; zero angles
// give the identity. The sines are taken of the negated angles, while the cosines are even and
// need no sign. With only a.z = pi/2, sz is -1 and cz is 0, so i becomes (0, 1, 0) and j becomes
// (-1, 0, 0).
_matrix dynamite::rotation_of_angles(const _vec3<float>& a)
{
    const float sx = std::sin(-a.x), cx = std::cos(a.x);
    const float sy = std::sin(-a.y), cy = std::cos(a.y);
    const float sz = std::sin(-a.z), cz = std::cos(a.z);
    _matrix m;
    m.i = {cy * cz - sx * sy * sz, -sz * cx, sx * cy * sz + sy * cz, 0};
    m.j = {sy * cz * sx + cy * sz, cz * cx, sy * sz - cy * cz * sx, 0};
    m.k = {-sy * cx, sx, cx * cy, 0};
    m.c = {0, 0, 0, 1};
    return m;
}

// Asks for a throw without launching anything: do_throw_dynamite runs with from_inventory set,
// which only picks and prepares a unit, and that unit's values go out with send_throw. The launch
// belongs to net_throw. Returns 0 when can_be_thrown refuses, before anything has been changed.
int dynamite::throw_dynamite(int on_hide, int keep_matrix, int no_fuse)
{
    const int preset2 = in(e_attack_1) ? 1 : 0;
    const uobject* holder = parent.get();
    if (!can_be_thrown(holder, on_hide, keep_matrix, preset2, no_fuse, 0))
        return 0;
    dynamite* thrown = nullptr;
    // keep_matrix turns the matrix update off, so the throw_xform that vs_throw_me has just
    // written survives. This path fills thrown in every case, hence no null check below; the
    // velocity of -1 goes unread, since only the launch uses it.
    do_throw_dynamite(thrown, 1, on_hide, keep_matrix ? 0 : 1, preset2, no_fuse, -1.0f, 1);
    const _matrix& m = thrown->throw_xform;
    _vec3<float> angles;
    _matrix::get_angles_xyz(angles.x, angles.y, angles.z, m.i, m.j, m.k);
    // The fuse is read from the chosen unit, which may have just taken it over, and is sent as
    // time left because the receiver adds it to its own clock. A deadline of 12500 at 10000 goes
    // out as 2500; a missing or past one goes out as no_time.
    const u32 deadline = thrown->explode_time();
    const u32 now = now_ms();
    const u32 fuse_left = deadline == no_time || deadline <= now ? no_time : deadline - now;
    const static_params& r = record();
    const float velocity = preset2 ? r.throw2_velocity : r.throw1_velocity;
    if (unet)
        (void)unet->send_throw(parent, object_ref(static_cast<uobject*>(thrown)), {m.c.x, m.c.y, m.c.z}, angles,
                               fuse_left, on_hide, keep_matrix, preset2, no_fuse, 0, velocity);
    return 1;
}

// Serves both halves of a throw. With from_inventory it chooses the unit and hands it target,
// matrix and fuse; without it the caller must supply a non-null thrown, which is launched through
// throw_me. keep_state leaves the hand's state alone after a handover.
void dynamite::do_throw_dynamite(dynamite*& thrown, int from_inventory, int keep_state, int update_matrix,
                                 int preset2, int no_fuse, float velocity, int flag)
{
    uobject* holder = parent.get();
    if (from_inventory) {
        thrown = this;
        // With no second unit, or one that is not a dynamite, this grenade flies itself and the
        // handover below is skipped.
        if (inventory* items = holder_inventory(holder))
            if (inventory_item* other = items->same(static_cast<const inventory_item*>(this)))
                if (dynamite* next = other->dcast_dynamite())
                    thrown = next;
        if (holder && holder->is_alive())
            holder->danger_activity(22, 0, 0);
    }
    if (update_matrix)
        update_throw_matrix();
    const bool other = thrown != this;
    // The target moves instead of being shared: if it stayed here, has_vs_target would send the
    // next grenade from this hand on a scripted flight too.
    if (other) {
        thrown->vs_target = vs_target;
        vs_target.reset(uskeleton::variant_empty);
        thrown->throw_xform = throw_xform;
        if (!no_fuse)
            thrown->activate_timer(this, object_ref(static_cast<uobject*>(this)));
    }
    if (!from_inventory) {
        if (!no_fuse)
            thrown->check_timer(update_matrix);
        thrown->throw_me(holder ? object_ref(holder) : object_ref(), preset2, no_fuse, velocity, flag);
    }
    if (other) {
        deactivate_timer();
        // The fuse left with the unit that flies: the hand shows the next
        // grenade unlit.
        if (dynamite_hud_item* hands = view()) {
            hands->stop_lighter();
            hands->stop_burn();
        }
        if (!keep_state) {
            do_state_switch(e_throw_done, 1);
            target_state(e_idle);
        }
    }
}

void dynamite::update_throw_matrix()
{
    // A view model without a model stands nowhere: the holder throws.
    if (const dynamite_hud_item* hands = view(); hands && hands->hud_model)
        return hands->update_throw_xform(throw_xform);
    // Only the start point may come from the player's throw position; the axes are still those of
    // the holder or of the grenade itself.
    const uobject* from = hangs_on_owner() ? parent.get() : static_cast<const uobject*>(this);
    _vector start;
    if (!use_player_throw_pos(start))
        start = from->center();
    throw_xform.i = from->xform.i;
    throw_xform.j = from->xform.j;
    throw_xform.k = from->xform.k;
    throw_xform.c = {start.x, start.y, start.z, 1};
}

bool dynamite::use_player_throw_pos(_vector& out) const
{
    if (!record().use_player_throw_pos)
        return false;
    uobject* holder = parent.get();
    cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    return player && player->take_throw_pos(out);
}

// Of the flags only f1 counts, and throw_dynamite passes keep_matrix in that place.
bool dynamite::can_be_thrown(const uobject* thrower, int, int f1, int, int, int) const
{
    return missile_weapon::can_be_thrown(thrower, f1 != 0);
}

void dynamite::net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles,
                         u32 fuse_left, int on_hide, int, int preset2, int no_fuse, int launched_flag, float velocity)
{
    // The values come from a peer: a throw that would put the grenade
    // nowhere is refused.
    if (!all_finite(position) || !all_finite(angles) || !std::isfinite(velocity)) {
        rlog("! dynamite '%s': throw event with values that are not finite, refused", name().c_str());
        return;
    }
    set_object_flag(object_flag::net_relevant, true);
    launched = launched_flag != 0;
    const _matrix rotation = rotation_of_angles(angles);
    throw_xform.i = rotation.i;
    throw_xform.j = rotation.j;
    throw_xform.k = rotation.k;
    throw_xform.c = {position.x, position.y, position.z, 1};
    // A fuse_left above max_net_fuse leaves explode_time as it was. The millisecond taken off here
    // is put back by the + 1 in on_before_independent: 2500 received at 10000 gives 12499, and a
    // timer computed at 10000 is 2500 again.
    if (fuse_left <= max_net_fuse)
        explode_time(now_ms() + fuse_left - 1);
    (void)thrower;
    // The event already names the unit, so from_inventory is 0 and no other is looked up.
    // update_matrix is 0 as well, or the local view would overwrite the matrix just received.
    dynamite* self = this;
    do_throw_dynamite(self, 0, on_hide, 0, preset2, no_fuse, velocity, launched ? 1 : 0);
}

void dynamite::throw_me(const object_ref& thrower, int preset2, int no_fuse, float velocity, int flag)
{
    missile_weapon::throw_me(thrower, velocity, flag != 0);
    dynamite_hud_item* hands = view();
    if (hands)
        force_transform(throw_xform, 0);
    if (!no_fuse)
        start_burn();
    // calc_startup_mat and on_before_independent choose their preset by this state, so it has to
    // agree with preset2. The qualified call runs operable_item's switch directly and skips any
    // override below it.
    const u8 state = preset2 ? e_attack_1 : e_attack_0;
    operable_item::do_state_switch(state, 1);
    target_state(state);
    if (hands) {
        // A body's throw leaves from its arms' hand locator, turned into the
        // grenade's axes.
        uobject* by = thrower.get();
        // The locator's axes are permuted to i = -a.j, j = a.k, k = -a.i. Since (-j) x k = -i, a
        // right-handed frame stays right-handed.
        _matrix a;
        if (by && by->dcast_base_npc() && missile_weapon::throwing_xform(by, record().attach_hud_loc, a))
            throw_xform = {{-a.j.x, -a.j.y, -a.j.z, 0}, {a.k.x, a.k.y, a.k.z, 0}, {-a.i.x, -a.i.y, -a.i.z, 0},
                           {a.c.x, a.c.y, a.c.z, 1}};
        hands->stop_lighter();
        hands->hide();
    }
}

// Expresses the preset rotation in the axes of throw_xform and starts at its origin. A zero orient
// gives the throw axes back; a quarter turn about z has i = (0, 1, 0), so out.i becomes t.j.
// launched wins over the state, and a state other than e_attack_0 gets the second preset.
void dynamite::calc_startup_mat(_matrix& out, int& check, const _vector& position) const
{
    (void)check, (void)position;
    const static_params& r = record();
    const _vec3<float>& orient = launched ? r.throw3_orient : in(e_attack_0) ? r.throw1_orient : r.throw2_orient;
    const _matrix preset = rotation_of_angles(orient);
    const _matrix& t = throw_xform;
    auto apply = [&t](const _vector& row) {
        return _vector{row.x * t.i.x + row.y * t.j.x + row.z * t.k.x, row.x * t.i.y + row.y * t.j.y + row.z * t.k.y,
                       row.x * t.i.z + row.y * t.j.z + row.z * t.k.z, 0};
    };
    out.i = apply(preset.i);
    out.j = apply(preset.j);
    out.k = apply(preset.k);
    out.c = t.c;
}

void dynamite::on_before_independent(const object_ref& up, const parent_context& context)
{
    weapon::on_before_independent(up, context);
    // Only a human's hand throws so far: a holder without inventory would
    // have to be a monster allowed to throw, and no monster throws yet.
    const uobject* holder = up.get();
    if (!holder || !const_cast<uobject*>(holder)->dcast_human())
        return;
    // A scripted throw carries the grenade to its target itself.
    const bool scripted = has_vs_target();
    if (scripted)
        on_vs_throw();
    const static_params& r = record();
    // Has to choose by the same test as calc_startup_mat, or the spin would belong to a different
    // preset than the start orientation.
    const _vec3<float>& spin = launched ? r.throw3_ang_vel : in(e_attack_0) ? r.throw1_ang_vel : r.throw2_ang_vel;
    const u32 now = now_ms();
    const u32 deadline = explode_time();
    // The clamp keeps the unsigned difference from wrapping once the deadline has passed: 9000 at
    // 10000 gives 1, while 12500 gives 2501.
    const u32 timer = (deadline > now ? deadline : now) - now + 1;
    missile_weapon::on_before_independent(spin, -1.0f, !scripted, false, timer);
}
