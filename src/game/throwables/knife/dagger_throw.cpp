// How a throwing knife leaves the hand and flies: the throw request through
// the network core and its answer net_throw, the flight's start matrix, the
// fly particles that follow the knife, the pin into a wall, and the item
// side: picking it up again, its persistence.

#include <utility>

#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/throwables/knife/dagger.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/kinds/centity.h"
#include "objects/scheduler/entity_scheduler.h"
#include "particles/particle_effect.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/igame.h"

namespace {

// A target that is no knife (a damaged save) is not called.
void dagger_pin_call(void* target)
{
    if (dagger* knife = static_cast<uobject*>(target)->dcast_dagger())
        knife->do_on_pin_to_static();
}

const bool s_dagger_pin_registered = serializable_calltarget_registry_instance().append(
    dagger::pin_target, &dagger_pin_call, serializable_callback::kind_object);

// The fly particles live in world space: drawn at the identity.
_matrix fly_identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

rparticles::effect* fly_control(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->p_control() : nullptr;
}

chudmanager* knife_hud() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

} // namespace

dagger::dagger() : missile_weapon(static_cast<uobject&>(*this)) {}

// The timer queue holds the knife by a plain pointer, and a knife may go
// without its unload (one that never loaded).
dagger::~dagger() { (void)cancel_pin_to_static(); }

serializable_callback dagger::on_pin_to_static_cb()
{
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &dagger_pin_call);
}

gtl::weak_ptr<uobject> dagger::hit_initiator() const
{
    if (initiator.get())
        return initiator;
    if (parent.get())
        return parent;
    return gtl::weak_ptr<uobject>(const_cast<uobject*>(static_cast<const uobject*>(this)));
}

// ---- the throw ----------------------------------------------------------------------------------

void dagger::on_throw()
{
    // Knives are carried by the player: a holder without an inventory
    // throws nothing.
    inventory* items = holder_inventory(parent.get());
    if (!items)
        return;
    dagger* thrown = this;
    if (inventory_item* other = items->same(static_cast<const inventory_item*>(this)))
        if (uobject* object = other->item_object())
            if (dagger* knife = object->dcast_dagger())
                thrown = knife;
    if (unet)
        (void)unet->send_throw(parent, object_ref(static_cast<uobject*>(thrown)), {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 0,
                               0, -1.0f);
    play_sound(sound_throw, 0, 0, 1, "dagger::fast", 0.0f);
}

bool dagger::can_be_thrown(const uobject* thrower, int, int f1, int, int, int) const
{
    return missile_weapon::can_be_thrown(thrower, f1 != 0);
}

void dagger::net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 time,
                       int, int, int, int, int keep_units, float speed)
{
    (void)thrower, (void)position, (void)angles, (void)time;
    const object_ref holder = parent;
    missile_weapon::throw_me(holder, speed, keep_units != 0);
    const object_ref self(static_cast<uobject*>(this));
    uobject* body = holder.get();
    if (body && body->dcast_base_npc()) {
        has_stored_throw = missile_weapon::throwing_xform(body, record().attach_hud_loc, stored_throw);
        if (dagger_hud_item* hands = view_or_create())
            hands->hide_active_dagger();
        if (cplayer* player = body->dcast_cplayer())
            player->update_statistic(u8(slot), engine.timing().engine_time(), 4, 1);
        fire_notify(self, holder);
        if (human* thrower_body = body->dcast_human())
            thrower_body->on_throw_knife();
    } else {
        fire_notify(self, holder);
    }
    if (rparticles::effect* fly = fly_control(fly_particles))
        fly->play(matrix4::to_43T(matrix4::identity()), {0, 0, 0}, 1, 1);
}

void dagger::on_was_cloned()
{
    // The holder's copy keeps the knives left; the one that flies is one.
    weapon::on_was_cloned();
    if (release_marked())
        units(1);
}

void dagger::calc_startup_mat(_matrix& out, int& check, const _vector& position) const
{
    if (has_stored_throw) {
        out = stored_throw;
        return;
    }
    _matrix m;
    missile_weapon::calc_startup_mat(m, check, position);
    // The missile frame turned a quarter turn about its forward axis.
    out.i = {m.j.x, m.j.y, m.j.z, 0};
    out.j = {-m.i.x, -m.i.y, -m.i.z, 0};
    out.k = {m.k.x, m.k.y, m.k.z, 0};
    out.c = {m.c.x, m.c.y, m.c.z, 1};
}

void dagger::on_before_independent(const object_ref& up, const parent_context& context)
{
    weapon::on_before_independent(up, context);
    missile_weapon::on_before_independent(missile_weapon::params().throw_ang_vel, -1.0f, true, true, flight_limit_ms);
}

void dagger::on_before_child(const object_ref& up, const parent_context& context)
{
    weapon::on_before_child(up, context);
    missile_weapon::on_before_child();
}

void dagger::on_after_attach(const object_ref& up, const parent_context& context)
{
    weapon::on_after_attach(up, context);
    deactivate_ps();
}

void dagger::on_after_detach(const object_ref& up, const parent_context& context)
{
    weapon::on_after_detach(up, context);
    activate_ps();
}

// ---- the flight ---------------------------------------------------------------------------------

bool dagger::fly_particles_playing() const
{
    const rparticles::effect* fly = fly_control(fly_particles);
    return fly && fly->playing();
}

void dagger::update_xform(u32 dt, _matrix& out)
{
    weapon::update_xform(dt, out);
    // Landed in this step: it can be used (taken) again.
    if (missile_weapon::update_xform(float(dt)))
        update_use_flags();
    if (throwing)
        return;
    rparticles::effect* fly = fly_control(fly_particles);
    if (!fly)
        return;
    if (missile_state() == ms_flying)
        fly->move(matrix4::to_43T(xform), lin_vel(), {1, 1, 1});
    else if (fly->playing())
        fly->stop(0);
}

void dagger::update_renderable(uscheduler_spu::renderstate& state) const
{
    weapon::update_renderable(state);
    // One entry beyond the weapon's, only while the state has room.
    if (fly_particles_playing() && state.slots < uscheduler_spu::renderstate::max_slots)
        (void)state.add(&fly_identity, fly_particles);
}

float dagger::net_priority() const { return !throwing && missile_state() == ms_flying ? 5.0f : 1.0f; }

bool dagger::hit(hit_info& h)
{
    if (!inventory_item_object::hit(h))
        return false;
    return missile_weapon::hit(h) != 0;
}

bool dagger::slow_on_contact_filter(const object_ref&) { return missile_state() == ms_flying; }

_vector dagger::spatial_sector_point() const
{
    return pinned_to_static ? sector_point() : weapon::spatial_sector_point();
}

// ---- the item -----------------------------------------------------------------------------------

bool dagger::can_be_taken(const cplayer* player, int a, int& reason, int b, u32 c) const
{
    reason = 0;
    return missile_weapon::can_be_taken() && player && inventory_item_object::can_be_taken(player, a, reason, b, c);
}

void dagger::use_begin(const object_ref& user)
{
    // Only a user with an inventory takes, and only while his knife slot
    // has room.
    inventory* items = holder_inventory(user.get());
    if (!items || items->units_count(u32(slot), 0, 0) >= slot_max_num())
        return;
    inventory_item_object::use_begin(user);
}

bool dagger::before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet)
{
    return missile_weapon::before_item_take(taker, a, b, info, quiet);
}

void dagger::show_useless_item()
{
    if (chudmanager* hud = knife_hud())
        hud->show_fastdrop_full(u8(slot));
}

s32 dagger::get_price() const { return g_game ? g_game->get_item_cost(ui_type(), 0, 1, true) : 0; }

// ---- persistence --------------------------------------------------------------------------------

void dagger::on_load_static_data()
{
    weapon::on_load_static_data();
    const static_params& r = record();
    missile_weapon::params(&r);
    fly_particles = r.fly_parts.size() && g_render ? g_render->model_create_particles(r.fly_parts) : nullptr;
}

void dagger::load_dynamic(u_archive& in, u16 version)
{
    // The weapon's mark of a thrown object: let go of by a player, it gets
    // a body of its own to fly with.
    entity_flags |= entity_flag::shell_option3;
    weapon::load_dynamic(in, version);
    missile_weapon::load_dynamic(in);
    const static_params& r = record();
    const std::pair<u32, const usound::sound*> own[] = {
        {sound_stab, &r.snd_attack_0}, {sound_throw, &r.snd_fast}, {sound_melee, &r.snd_melee_attack}};
    for (const auto& [index, sound] : own) {
        if (index >= sounds.size())
            continue;
        sounds[index].id = sound->id;
        sounds[index].definition = sound->definition;
        sounds[index].feedback.reset();
    }
}

void dagger::save_dynamic(u_archive& out)
{
    weapon::save_dynamic(out);
    missile_weapon::save_dynamic(out);
}

void dagger::load_active(u_archive& in, u16 version)
{
    weapon::load_active(in, version);
    missile_weapon::load_active(in, version);
    // Whether its pin into a wall was still due: the timer queue brings the
    // pin's call back, this its record. A state saved before the mark
    // existed ends here when it is read alone.
    if (in.unread() > 0)
        load_wall_pin(in);
}

void dagger::save_active(u_archive& out)
{
    weapon::save_active(out);
    missile_weapon::save_active(out);
    save_wall_pin(out);
}

void dagger::unload_dynamic()
{
    weapon::unload_dynamic();
    on_unload_dynamic();
}
