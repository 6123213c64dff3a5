// The trip mine as a hand device and a set-down missile: its record,
// construction, the throw that sets it down, arming on the first contact,
// the trigger test and the per-frame update of its trigger and laser.

#include "game/throwables/claymore/claymore.h"

#include <cmath>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/strings/u_identifier.h"
#include "game/hud/chudmanager.h"
#include "game/throwables/grenades/dynamite_params.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "physics/world/hit_trigger.h"
#include "sound/sound_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Serves the mine's life on the game object's callbacks: a throw arms it, the first impact in
// flight builds the trigger box, and a hostile body inside that box starts the blast. The flag
// `armed` and the pointer `trigger_form` carry this progress between the methods, so whatever
// disarms the mine also drops the box. Each frame settles a mine that has come to rest and then
// refreshes its laser. Timers reach the mine through callbacks registered by name, which lets them
// be saved and found again.
void do_on_pin_to_static(claymore& mine) { mine.do_on_pin_to_static(); }
void on_destroy(claymore& mine) { mine.on_destroy(); }
void on_explode(claymore& mine) { mine.on_explode(); }

// A target that is no mine (a damaged save) is not called.
template <void (*Body)(claymore&)>
void call_of(void* target)
{
    if (claymore* mine = static_cast<uobject*>(target)->dcast_claymore())
        Body(*mine);
}

// The order is a contract with call_targets and with the indices 0, 1 and 2 in the callback makers
// below. Swapping two entries would bind a saved name to the wrong method.
const serializable_callback::function_type claymore_calls[] = {
    &call_of<&do_on_pin_to_static>,
    &call_of<&on_destroy>,
    &call_of<&on_explode>,
};
// Compares only the counts; a wrong order would still compile.
static_assert(std::size(claymore_calls) == std::size(claymore::call_targets), "one method per call target");

// Runs during static initialization, so the names are registered without an explicit call.
const bool s_claymore_registered = [] {
    for (u32 i = 0; i < std::size(claymore_calls); ++i)
        serializable_calltarget_registry_instance().append(claymore::call_targets[i], claymore_calls[i],
                                                           serializable_callback::kind_object);
    return true;
}();

serializable_callback claymore_callback(claymore* mine, u32 index)
{
    // The pointer is turned into uobject* before its type is lost, because call_of casts the void*
    // back to exactly that. With several bases, a raw claymore* could be a different address.
    return serializable_callback(static_cast<uobject*>(mine), serializable_callback::mark_object,
                                 claymore_calls[index]);
}

_vec3<float> unit(const _vec3<float>& v)
{
    // A zero vector comes back as zero instead of being divided by zero. For example, (3, 0, 4)
    // has length 5 and gives (0.6, 0, 0.8).
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? _vec3<float>{v.x / length, v.y / length, v.z / length} : _vec3<float>{0, 0, 0};
}

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    // The order of the arguments sets the sign: x cross y gives z, y cross x gives -z.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// ---- the record --------------------------------------------------------------------------

void claymore::static_params::load(u_archive& in, u16 version)
{
    // The base parts take their keys first, and save writes them in the same sequence; a key added
    // to one side needs the same place in the other.
    device::static_params::load(in, version);
    shooting.load(in, version);
    missile.load(in, version);
    laser_params.load(in);
    delay_destroy = in.r_u32(0, "delay_destroy");
    delay_exp = in.r_u32(0, "delay_exp");
    claymore_offset = in.r_fp32(0, "claymore_offset");
    claymore_v_offset = in.r_fp32(0, "claymore_v_offset");
    // The file uses the key "ammo_class" twice: first for the cartridge section, then for the
    // class itself. The two reads must stay in this order.
    if (auto section = in.do_r_section(0, "ammo_class"))
        cartridge.load(*section);
    // Version 26 still reads a name and 27 reads the number. An empty name becomes 0xFFFFFFFF
    // rather than the identifier of an empty string.
    if (version > last_named_ammo_class) {
        ammo_class = in.r_u32(0, "ammo_class");
    } else {
        const str_shared named = in.r_str(0, "ammo_class");
        ammo_class = named.size() == 0 ? 0xFFFFFFFF : u_identifier(named).value();
    }
    // Copied after the section because the cartridge's own load does not read this field.
    cartridge.ammo_class = ammo_class;
    sound_explode_ai_type = in.r_u32(0, "sound_explode_ai_type");
    snd_exp = r_sound(in, 0, "snd_exp");
    snd_exp_echo = r_sound(in, 0, "snd_exp_echo");
    snd_water_exp = r_sound(in, 0, "snd_water_exp");
    snd_trigger = r_sound(in, 0, "snd_trigger");
    water_flame_particles = r_particles(in, "water_flame_particles");
    water_smoke_particles = r_particles(in, "water_smoke_particles");
    water_surface_particles = r_particles(in, "water_surface_particles");
    track_explosion = dynamite_static_params::r_track(in, "track_explosion");
    track_explosion_dist = in.r_fp32(0, "track_explosion_dist");
    track_explosion_target = in.r_fp32(0, "track_explosion_target");
    recoil_power = in.r_fp32(0, "recoil_power");
    ff_power = in.r_fp32(0, "ff_power");
    ff_velocity = in.r_fp32(0, "ff_velocity");
    ff_lifetime = in.r_u32(0, "ff_lifetime");
}

void claymore::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    shooting.save(out);
    missile.save(out);
    laser_params.save(out);
    out.w_u32(0, "delay_destroy", "u32", delay_destroy);
    out.w_u32(0, "delay_exp", "u32", delay_exp);
    out.w_fp32(0, "claymore_offset", "fp32", claymore_offset);
    out.w_fp32(0, "claymore_v_offset", "fp32", claymore_v_offset);
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        cartridge.save(*section);
    // Written as a number whatever version was loaded, so the result can be read back only by the
    // branch for versions above 26.
    out.w_u32(0, "ammo_class", "u32", ammo_class);
    out.w_u32(0, "sound_explode_ai_type", "u32", sound_explode_ai_type);
    out.w_str(0, "snd_exp", "sound", snd_exp.name());
    out.w_str(0, "snd_exp_echo", "sound", snd_exp_echo.name());
    out.w_str(0, "snd_water_exp", "sound", snd_water_exp.name());
    out.w_str(0, "snd_trigger", "sound", snd_trigger.name());
    w_particles(out, "water_flame_particles", water_flame_particles);
    w_particles(out, "water_smoke_particles", water_smoke_particles);
    w_particles(out, "water_surface_particles", water_surface_particles);
    out.w_str(0, "track_explosion", dynamite_static_params::track_type, track_explosion);
    out.w_fp32(0, "track_explosion_dist", "fp32", track_explosion_dist);
    out.w_fp32(0, "track_explosion_target", "fp32", track_explosion_target);
    out.w_fp32(0, "recoil_power", "fp32", recoil_power);
    out.w_fp32(0, "ff_power", "fp32", ff_power);
    out.w_fp32(0, "ff_velocity", "fp32", ff_velocity);
    out.w_u32(0, "ff_lifetime", "u32", ff_lifetime);
}

// ---- construction ------------------------------------------------------------------------

claymore::claymore() : missile_weapon(static_cast<uobject&>(*this)) {}

// Its timers and a queued beam hold the mine by a plain pointer, and a mine
// may go without its unload.
claymore::~claymore()
{
    // Comes first, so that no queued beam job still refers to the mine while the rest is taken
    // apart.
    withdraw_backlight_jobs();
    timer_queue& timers = engine.timing().queue();
    (void)timers.remove(destroy_cb());
    (void)timers.remove(explode_cb());
    (void)cancel_pin_to_static();
    stop_trigger();
}

// Each call builds the callback anew from the same mine and index; removal from the timer queue
// relies on that instead of on a stored handle.
serializable_callback claymore::on_pin_to_static_cb() { return claymore_callback(this, 0); }
serializable_callback claymore::destroy_cb() { return claymore_callback(this, 1); }
serializable_callback claymore::explode_cb() { return claymore_callback(this, 2); }

void claymore::on_load_static_data()
{
    device::on_load_static_data();
    const static_params& r = record();
    cshooting_object::on_load_static_data(r.shooting);
    missile_weapon::params(&r.missile);
    // Points into the shared record, which therefore has to outlive the mine's use of its laser.
    world_params = &r.laser_params;
}

void claymore::unload_dynamic()
{
    device::unload_dynamic();
    cshooting_object::unload_dynamic();
    missile_weapon::on_unload_dynamic();
    // No beam job may run on a mine whose laser went.
    withdraw_backlight_jobs();
    laser::unload_dynamic();
    stop_trigger();
    timer_queue& timers = engine.timing().queue();
    (void)timers.remove(destroy_cb());
    (void)timers.remove(explode_cb());
}

// ---- the device ----------------------------------------------------------------------------

void claymore::do_state_switch(u8 state, int flag)
{
    device::do_state_switch(state, flag);
    // Tests the requested state. Other states, such as 9, leave the trigger and `armed` as they
    // are.
    if (state == state_deactivated || state == state_triggered) {
        stop_trigger();
        armed = 0;
    }
}

void claymore::use_begin(const object_ref& user)
{
    // Set before the device's own handling; while this target stands, hit refuses every hit.
    target_state(state_in_use);
    device::use_begin(user);
}

bool claymore::can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const
{
    // Cleared first, so the early refusals below return with reason 0.
    reason = 0;
    // Written as a negated comparison so that a health that is not a number is refused too.
    if (!player || current_state() == state_triggered || !(health > 0))
        return false;
    return device::can_be_taken(player, check_useless, reason, reserved, taken);
}

void claymore::show_useless_item()
{
    if (chudmanager* hud = game_hud())
        hud->show_fastdrop_full(u8(slot));
}

bool claymore::before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet)
{
    // A refusal here leaves taken_mark with its earlier value.
    if (current_state() == state_deactivated)
        return false;
    taken_mark = missile_weapon::before_item_take(taker, a, b, info, quiet);
    return taken_mark;
}

void claymore::on_item_take(int)
{
    target_state(no_state);
    on_missile_take();
}

void claymore::on_keepsakes_max()
{
    do_state_switch(state_deactivated, 1);
    device::on_keepsakes_max();
}

void claymore::force_item_take(human*, bool) { do_state_switch(state_deactivated, 1); }

void claymore::on_after_hud_item_destroy() { inventory_item_object::inventory_step(initiator.get(), slot); }

void claymore::ready_for_something(int)
{
    // The old form goes before the flags change and the new one is made after, so it is created
    // under the new flags. The net result is collidable off and sector_frozen on.
    destroy_cform();
    set_object_flag(object_flag::collidable | object_flag::sector_frozen, false);
    set_object_flag(object_flag::sector_frozen, true);
    create_cform();
    stop_trigger();
    armed = 0;
}

s32 claymore::get_price() const { return g_game ? g_game->get_item_cost(ui_type(), 0, 1, true) : 0; }

// ---- setting down ----------------------------------------------------------------------------

void claymore::on_animation_end(const str_shared&, s32)
{
    // Needs a running level past its start frames and a network object to send through; otherwise
    // the end of the motion is ignored.
    if (!g_level || g_level->frames < igame_level::start_frame || !unet)
        return;
    // The carrier is the thrower. The event sent below has zero position and angles, which
    // net_throw ignores.
    if (!can_be_thrown(parent.get(), 0, 0, 0, 0, 0))
        return;
    (void)unet->send_throw(parent, object_ref(static_cast<uobject*>(this)), {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 0, 0,
                           1.0f);
}

bool claymore::can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const
{
    (void)f0, (void)f2, (void)f3, (void)f4;
    // Only f1 counts, passed on as a yes or no.
    return missile_weapon::can_be_thrown(thrower, f1 != 0);
}

void claymore::net_throw(const object_ref&, const _vec3<float>&, const _vec3<float>&, u32, int, int, int, int, int,
                         float force)
{
    uobject* holder = parent.get();
    // The holder is told before the missile part handles the throw; a missing or dead holder is
    // skipped.
    if (holder && holder->is_alive())
        holder->danger_activity(danger_set_down, 0, 0);
    set_object_flag(object_flag::net_relevant, true);
    missile_weapon::throw_me(parent, force, false);
    fire_notify(object_ref(static_cast<uobject*>(this)), parent);
    activated = 0;
    release_mark(true);
    // Arming turns on the per-frame laser and lets hit build the trigger. No box exists yet, so
    // nothing can set the mine off through on_trigger until the first impact.
    armed = 1;
}

void claymore::on_before_independent(const object_ref& old_parent, const parent_context& context)
{
    centity::on_before_independent(old_parent, context);
    chud_item_container::on_before_independent();
    missile_weapon::on_before_independent(missile_weapon::params().throw_ang_vel, -1.0f, true, false, 0);
}

void claymore::calc_startup_mat(_matrix& pose, int& check, const _vector&) const
{
    const uobject* holder = parent.get();
    // Without a holder the mine's own transform is the starting point.
    const _matrix& from = holder ? holder->xform : xform;
    const _vec3<float> up = {0, 1, 0};
    // Derived from the right row instead of the forward row, so looking up or down does not tilt
    // the mine. With right (1, 0, 0) and up (0, 1, 0), forward is (0, 0, 1) and the next line
    // gives (1, 0, 0) again.
    const _vec3<float> forward = unit(cross(unit({from.i.x, from.i.y, from.i.z}), up));
    const _vec3<float> right = unit(cross(up, forward));
    const float lift = record().claymore_v_offset;
    pose.i = {right.x, right.y, right.z, 0};
    pose.j = {0, 1, 0, 0};
    pose.k = {forward.x, forward.y, forward.z, 0};
    // Only the height is shifted: a carrier at y 2.0 with an offset of 0.1 puts the mine at 2.1.
    pose.c = {from.c.x, from.c.y + lift, from.c.z, 1};
    check = 0;
}

void claymore::stop_missile_flying()
{
    // Makes repeated calls harmless, which update_state depends on.
    if (missile_state() != ms_flying || throwing)
        return;
    deactivate_missile();
    deactivate_ps();
}

// ---- arming and the trigger -----------------------------------------------------------------

bool claymore::hit(hit_info& h)
{
    // The mask drops the top bit of the target byte, so 0x09 and 0x89 both count as state 9.
    if ((target_byte() & 0x7F) == state_in_use)
        return false;
    // Checked before the base handlers see the hit, so the missile state is the one the impact
    // found. An existing box blocks a second build on later bounces.
    if (!trigger_form && armed && physical_impact(h) && missile_state() == ms_flying)
        start_trigger();
    if (!device::hit(h))
        return false;
    return missile_weapon::hit(h) != 0;
}

// A contact of the mine's body with the level carries its shell's contact
// type (8); one with another body type 2.
bool claymore::physical_impact(const hit_info& h) const
{
    // Without a shell only the plain collision type counts.
    return h.type == hit_info::type_collision || (physics_shell && h.type == physics_shell->hit_type);
}

bool claymore::trigger_shape(icform_shape::shape_def& out) const
{
    const _vec3<float>& size = trigger_size;
    // The finite test comes first because a NaN would pass all the "less than zero" comparisons. A
    // zero size is accepted.
    if (!finite(size) || size.x < 0 || size.y < 0 || size.z < 0) {
        rlog("!G claymore [%s]: \"trigger_size\" (%g, %g, %g) is no box size; the mine has no trigger",
             name().c_str(), double(size.x), double(size.y), double(size.z));
        return false;
    }
    out.kind = icform_shape::shape_def::box;
    out.pose = matrix4::from_43T(trigger_offset);
    // The shape takes half sizes: (2, 1, 4) becomes (1, 0.5, 2).
    out.center = {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
    return true;
}

void claymore::start_trigger()
{
    icform_shape::shape_list shapes;
    icform_shape::shape_def box;
    // A bad size returns before anything changes, so a trigger already in place stays.
    if (!trigger_shape(box) || !shapes.push_back(box))
        return;
    gtl::intrusive_ptr<icform_shape> form =
        g_nx_cform_creator->create_trigger_form(object_ref(static_cast<uobject*>(this)), shapes);
    stop_trigger();
    // Stored before the null test: if creation fails the mine has no trigger, and a later impact
    // in flight can try again.
    trigger_form = form;
    if (!form)
        return;
    // The form is set up before it is activated, so it does not start reporting from an unset
    // pose.
    form->form_setup();
    form->activate(true);
}

void claymore::stop_trigger()
{
    if (!trigger_form)
        return;
    // Destroyed explicitly, because reset drops only this mine's reference and another holder
    // could keep the form alive.
    trigger_form->destroy(true);
    trigger_form.reset();
}

void claymore::activate_claymore(bool on)
{
    // Switching on builds no box; that is left to hit.
    if (!on)
        stop_trigger();
    armed = on ? 1 : 0;
}

void claymore::on_trigger(const hit_trigger& t)
{
    // State 8 means the blast is already under way, so further bodies in the box do not start it
    // again.
    if (deactivated_state() || current_state() == state_triggered)
        return;
    uobject* other = t.other.get();
    // Things that are not a base_npc, and dead bodies, pass through without effect.
    base_npc* body = other ? other->dcast_base_npc() : nullptr;
    if (!body || !body->is_alive())
        return;
    uobject* thrower = initiator.get();
    // The thrower decides who is an enemy, so a mine whose thrower is gone or dead does not react
    // to anyone.
    if (!thrower || !thrower->is_alive() || !thrower->is_enemy(body))
        return;
    body->danger_activity(danger_triggered, 0, 0);
    trigger_explode();
}

// ---- the frame ---------------------------------------------------------------------------------

u32 claymore::update_type() const { return device::update_type() | (armed ? armed_update : 0u); }

void claymore::update_state(u32 dt)
{
    device::update_state(dt);
    update_so(dt);
    cphysics_shell* body = physics_shell;
    // True once the body has stopped moving but is still simulated. Ending the flight turns the
    // shell kinematic, which keeps this from repeating every frame; while the throw is still in
    // progress it is tried again next frame.
    if (trigger_form && body && !body->read_flag(cphysics_shell::phf_kinematic) && body->awake_count == 0) {
        stop_missile_flying();
        // The box was set up at the pose of the first impact, and the mine may have bounced or
        // slid since then.
        trigger_form->form_setup();
    }
    // The last beam job reads the lights that this update moves.
    wait_backlight_jobs();
    // Called for a disarmed mine as well, so the laser learns that it has to go off.
    update_laser_state(armed != 0);
    if (armed)
        update_beam();
}

void claymore::update_beam()
{
    update_light();
    // Climbs to the root of the hierarchy, since its update type, not the mine's, decides where
    // the beam is traced.
    const uobject* top = this;
    while (const uobject* up = top->parent.get())
        top = up;
    // A root type of 0x2200 contains 0x2000 and traces at once; 0x200 alone queues a job.
    if (top->update_type() & parallel_update)
        update_backlight();
    else
        queue_backlight(*this, armed != 0);
}

// ---- the water -----------------------------------------------------------------------------

bool claymore::enter_to_water(const hit_info& h)
{
    in_water = 1;
    water_zone = h.initiator;
    return true;
}

bool claymore::exit_from_water(const hit_info&)
{
    // water_zone keeps the last zone, so in_water is what tells whether the mine is in water now.
    in_water = 0;
    return true;
}
