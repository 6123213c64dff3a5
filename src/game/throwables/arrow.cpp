/*
 * Joins the two halves of an arrow, the carried item and the flying missile, by forwarding load,
 * save, attach, update and hit calls to both, the item's version first. A throw event enters
 * through net_throw, which hands the arrow's parent to throw_me as the shooter; the missile half
 * then flies the arrow from update_xform until deactivate_missile ends the trail. Both halves work
 * on one object but read different records, so on_load_static_data must connect the missile's part
 * before a throw needs it. Pinning to a wall comes back through a registered callback, which lets
 * it be found by name.
 */
#include "game/throwables/arrow.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/hud/chudmanager.h"
#include "game/throwables/shooting_data.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/igame.h"

namespace {

// A target that is no arrow (a damaged save) is not called.
void pin_to_static_call(void* target)
{
    // The pointer arrives as void*, so it must be cast back to exactly the type
    // on_pin_to_static_cb stored, uobject*; casting straight to arrow could give a wrong address
    // under multiple inheritance.
    if (arrow* shaft = static_cast<uobject*>(target)->dcast_arrow())
        shaft->do_on_pin_to_static();
}

// Runs during static initialisation. The string is the key the function is registered under, so it
// has to stay the same while anything stored still refers to it.
const bool s_pin_registered = serializable_calltarget_registry_instance().append(
    "arrow:do_on_pin_to_static", &pin_to_static_call, serializable_callback::kind_object);

} // namespace

// ---- the record ------------------------------------------------------------------------

void arrow::static_params::load(u_archive& in, u16 version)
{
    // The parts and keys are read in the order save writes them; a key added here needs its twin
    // at the same place there.
    inventory_item_object::static_params::load(in, version);
    missile.load(in, version);
    ui.load(in);
    arrow_bone = archive_fields::r_reference(in, 0, "arrow_bone", "bone_str");
    bullet_particles = r_particles(in, "bullet_particles");
    direct_hit_distance = in.r_fp32(0, "direct_hit_distance");
    k_speed = in.r_fp32(0, "k_speed");
    type = in.r_u32(0, "type");
    magazine_sell = in.r_u16(0, "magazine_sell");
}

void arrow::static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    missile.save(out);
    ui.save(out);
    out.w_str(0, "arrow_bone", "bone_str", arrow_bone);
    w_particles(out, "bullet_particles", bullet_particles);
    out.w_fp32(0, "direct_hit_distance", "fp32", direct_hit_distance);
    out.w_fp32(0, "k_speed", "fp32", k_speed);
    out.w_u32(0, "type", "u32", type);
    out.w_u16(0, "magazine_sell", "u16", magazine_sell);
}

// ---- the missile's answers -------------------------------------------------------------

gtl::weak_ptr<uobject> arrow::hit_initiator() const
{
    if (initiator.get())
        return initiator;
    // The const_cast is needed because the weak pointer holds a non-const object while this method
    // is const.
    return gtl::weak_ptr<uobject>(const_cast<arrow*>(this));
}

bool arrow::allow_non_penetrable(uobject* target) const { return target && target->dcast_lamp(); }

void arrow::deactivate_missile()
{
    missile_weapon::deactivate_missile();
    stop_trace_particles();
}

serializable_callback arrow::on_pin_to_static_cb()
{
    // The explicit cast to uobject* matches the cast in pin_to_static_call; change both together.
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &pin_to_static_call);
}

// ---- the throw -------------------------------------------------------------------------

void arrow::start_trace_particles() { play_particles(arrow_params().bullet_particles, {0, 0, 0}, 0, 0); }

void arrow::throw_me(const gtl::weak_ptr<uobject>& by, float speed, bool no_count)
{
    missile_weapon::throw_me(by, speed, no_count);
    start_trace_particles();
}

bool arrow::can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const
{
    (void)f0, (void)f2, (void)f3, (void)f4;
    // Of the five event flags f1 alone counts, and any non-zero value forces the test.
    return missile_weapon::can_be_thrown(thrower, f1 != 0);
}

void arrow::net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 time,
                      int f0, int f1, int f2, int f3, int f4, float speed)
{
    (void)thrower, (void)position, (void)angles, (void)time, (void)f0, (void)f1, (void)f2, (void)f3;
    // Position, angles and time from the event are dropped: the arrow leaves from where it is,
    // with the event's speed.
    throw_me(parent, speed, f4 != 0);
}

void arrow::on_before_independent(const object_ref& old_parent, const parent_context& context)
{
    inventory_item_object::on_before_independent(old_parent, context);
    // The qualified missile_weapon::params() is required, since plain params in this class names
    // the object's own record pointer.
    missile_weapon::on_before_independent(missile_weapon::params().throw_ang_vel, -1.0f, true, true, flight_limit_ms);
}

void arrow::on_before_child(const object_ref& new_parent, const parent_context& context)
{
    inventory_item_object::on_before_child(new_parent, context);
    missile_weapon::on_before_child();
}

void arrow::on_after_attach(const object_ref& new_parent, const parent_context& context)
{
    inventory_item_object::on_after_attach(new_parent, context);
    // Undone by on_after_detach, which activates again what is deactivated here; keep the two
    // paired.
    deactivate_ps();
}

void arrow::on_after_detach(const object_ref& old_parent, const parent_context& context)
{
    inventory_item_object::on_after_detach(old_parent, context);
    activate_ps();
}

// ---- the world object ------------------------------------------------------------------

void arrow::update_xform(u32 dt, _matrix& out)
{
    inventory_item_object::update_xform(dt, out);
    // The item's step takes milliseconds and the missile's takes seconds, so a dt of 16 becomes
    // 0.016.
    if (missile_weapon::update_xform(float(dt) * 0.001f))
        update_use_flags();
}

bool arrow::hit(hit_info& h)
{
    if (!inventory_item_object::hit(h))
        return false;
    return missile_weapon::hit(h) != 0;
}

bool arrow::slow_on_contact_filter(const object_ref& other)
{
    (void)other;
    return missile_state() == ms_flying;
}

// A flying arrow whose throw is no longer pending gets 5; a resting, carried or still waiting one
// gets 1.
float arrow::net_priority() const { return missile_state() == ms_flying && !throwing ? 5.0f : 1.0f; }

bool arrow::can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const
{
    // Cleared first, so a refusal by the missile half or a null player returns false with reason 0
    // and not a stale value.
    reason = 0;
    return missile_weapon::can_be_taken() && player &&
           inventory_item_object::can_be_taken(player, check_useless, reason, reserved, taken);
}

void arrow::show_useless_item()
{
    if (chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr)
        hud->show_ammo_full(uobject::params->info.static_id);
}

s32 arrow::get_price() const { return g_game ? g_game->get_item_cost(arrow_params().ui.ui_type, 0, 1, true) : 0; }

void arrow::on_item_take(int)
{
    on_missile_take();
    if (chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr)
        hud->on_ammo_taken(parent, this, 0, false);
}

_vector arrow::spatial_sector_point() const
{
    return pinned_to_static ? sector_point() : inventory_item_object::spatial_sector_point();
}

void arrow::clear() { (void)detach_destroy(gtl::weak_ptr<uobject>(this)); }

// ---- persistence -----------------------------------------------------------------------

void arrow::on_load_static_data()
{
    inventory_item_object::on_load_static_data();
    // Gives the missile half its part of the record, from which on_before_independent later takes
    // throw_ang_vel.
    missile_weapon::params(&arrow_params().missile);
}

void arrow::unload_dynamic()
{
    inventory_item_object::unload_dynamic();
    on_unload_dynamic();
}

void arrow::load_dynamic(u_archive& in, u16 version)
{
    // Set ahead of the item's load, so that code run by that load already sees the flag.
    entity_flags |= entity_flag::shell_option1;
    inventory_item_object::load_dynamic(in, version);
    missile_weapon::load_dynamic(in);
}

void arrow::save_dynamic(u_archive& out)
{
    inventory_item_object::save_dynamic(out);
    missile_weapon::save_dynamic(out);
}

void arrow::load_active(u_archive& in, u16 version)
{
    inventory_item_object::load_active(in, version);
    missile_weapon::load_active(in, version);
}

void arrow::save_active(u_archive& out)
{
    // Item first, then missile, as load_active reads them.
    inventory_item_object::save_active(out);
    missile_weapon::save_active(out);
}
