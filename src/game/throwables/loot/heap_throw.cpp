// The bundle's throw: the start matrix (the view model's "spawn_attp", or
// "heap_offset" ahead of the holder's centre), the throw event and its
// application on every machine (net_throw).

#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/items/inventory.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/throwables/loot/heap.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "physics/shells/physics_shell.h"

namespace {

// Rejects NaN as well as both infinities, since one such component would spread through the whole
// throw matrix.
bool finite3(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void heap_hud_item::update_throw_xform(_matrix& out) const
{
    // Copying the full transform first makes the early return valid: without an attach point,
    // `out` already holds the view model's own pose.
    out = transform;
    const uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    if (!params || params->spawn_attp == no_attp || !skeleton)
        return;
    const _matrix attp = matrix4::from_43T(skeleton->attp_transform(params->spawn_attp, 0));
    const _vector p = attp.c;
    // The attach point is local to the model, so it is rotated by the model's axes and then moved
    // by its position. With k = (1, 0, 0), c = (10, 2, 5) and p = (0, 0, 0.5), the start point
    // becomes (10.5, 2, 5). The axes in `out` stay those of the view model.
    out.c = {p.x * transform.i.x + p.y * transform.j.x + p.z * transform.k.x + transform.c.x,
             p.x * transform.i.y + p.y * transform.j.y + p.z * transform.k.y + transform.c.y,
             p.x * transform.i.z + p.y * transform.j.z + p.z * transform.k.z + transform.c.z, 1};
}

void heap::update_throw_matrix()
{
    // A view model without a model (a record that names none) has no pose
    // of its own: the throw would start at the world's origin.
    if (view() || create_hud_item(0)) {
        if (const heap_hud_item* hands = view(); hands && hands->hud_model) {
            hands->update_throw_xform(throw_matrix);
            return;
        }
    }
    const uobject* holder = parent.get();
    // The holder gives the pose only while alive and while the bundle is not attached to a bone;
    // otherwise the bundle's own pose is used.
    const uobject* from = holder && holder->is_alive() && !bone_attached() ? holder : static_cast<const uobject*>(this);
    const _vector centre = from->center();
    const float ahead = record().heap_offset;
    throw_matrix.i = from->xform.i;
    throw_matrix.j = from->xform.j;
    throw_matrix.k = from->xform.k;
    // The offset runs along the k axis. A centre of (4, 1, 7), k = (0, 0, 1) and an offset of 0.5
    // give (4, 1, 7.5); an offset of 0 starts the throw at the centre.
    throw_matrix.c = {centre.x + ahead * from->xform.k.x, centre.y + ahead * from->xform.k.y,
                      centre.z + ahead * from->xform.k.z, 1};
}

void heap::do_throw_heap(heap*& other, int from_inventory, int update_matrix, float velocity)
{
    (void)from_inventory, (void)velocity;
    // `other` is set before any lookup, so the caller never gets null. It changes only when the
    // holder is a player whose inventory returns a bundle for same().
    other = this;
    human* holder = owner_human();
    const cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    if (const inventory* items = player ? player->player_inventory() : nullptr)
        if (inventory_item* same = items->same(this))
            if (uobject* object = same->item_object())
                if (heap* bundle = object->dcast_heap())
                    other = bundle;
    if (update_matrix)
        update_throw_matrix();
    // The matrix is computed on this bundle, then copied, because throw_heap reads it through
    // `other`.
    if (other != this)
        other->throw_matrix = throw_matrix;
}

int heap::throw_heap()
{
    heap* other = nullptr;
    do_throw_heap(other, 1, 1, -1.0f);
    const _matrix& m = other->throw_matrix;
    _vec3<float> angles;
    // The event carries a point and three angles instead of a matrix; net_throw rebuilds the axes
    // from them. Nothing moves here: the bundle leaves when the event is applied. The result is 1
    // even without a network core, so it does not confirm that an event was sent.
    _matrix::get_angles_xyz(angles.x, angles.y, angles.z, m.i, m.j, m.k);
    if (unet)
        (void)unet->send_throw(parent, object_ref(this), {m.c.x, m.c.y, m.c.z}, angles, 0, 0, 0, 0, 0, 0,
                               record().throw_velocity);
    return 1;
}

void heap::net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 time,
                     int, int, int, int, int, float velocity)
{
    (void)thrower, (void)time;
    // The values come from a peer: a throw that would put the bundle
    // nowhere is refused.
    if (!finite3(position) || !finite3(angles) || !std::isfinite(velocity)) {
        rlog("! heap '%s': throw event with values that are not finite, refused", name().c_str());
        return;
    }
    // The holder comes from the bundle's own parent, not from the event's thrower, and is told of
    // the drop before throw_me runs.
    human* holder = owner_human();
    if (holder && holder->is_alive())
        holder->on_drop_heap();
    set_object_flag(object_flag::net_relevant, true);
    const _matrix rotation = dynamite::rotation_of_angles(angles);
    // The matrix must be complete before throw_me, which forces the bundle to it, and before
    // calc_startup_mat hands it out as the start pose.
    throw_matrix.i = rotation.i;
    throw_matrix.j = rotation.j;
    throw_matrix.k = rotation.k;
    throw_matrix.c = {position.x, position.y, position.z, 1};
    uobject* owner = parent.get();
    if (owner && owner->dcast_cplayer())
        owner->danger_activity(danger_throw, 0, 0);
    throw_me(parent, velocity, 1);
    // With no view model present and none to be created, the state is set to idle directly.
    if (!view() && !create_hud_item(0))
        do_state_switch(e_idle, 1);
    // A thrown auto bundle gets its trigger running from here, and type 2 its delivery timer as
    // well; a plain one has its collision form rebuilt.
    activate_auto_heap(auto_type() ? 1 : 0);
}

bool heap::can_be_thrown(const uobject* thrower, int, int f1, int, int, int) const
{
    return missile_weapon::can_be_thrown(thrower, f1 != 0);
}

void heap::throw_me(const object_ref& thrower, float velocity, int flag)
{
    // The missile part starts the throw first; forcing the transform afterwards makes throw_matrix
    // the pose that stands when this returns.
    missile_weapon::throw_me(thrower, velocity, flag != 0);
    force_transform(throw_matrix, 0);
}

void heap::calc_startup_mat(_matrix& out, int& check, const _vector& position) const
{
    (void)check, (void)position;
    out = throw_matrix;
}

void heap::on_before_independent(const object_ref& from, const parent_context& context)
{
    // The item's own release step comes before the missile part receives the spin and the flight
    // limit.
    inventory_item_object::on_before_independent(from, context);
    missile_weapon::on_before_independent(record().throw_ang_vel, -1.0f, true, true, flight_limit_ms);
}

void heap::set_collision_group()
{
    // Without a spatial presence or a physics shell there is nothing to put in the group, and the
    // call has no effect.
    if (!need_spatial())
        return;
    if (cphysics_shell* body = shell())
        body->set_collision_group(heap_group);
}
