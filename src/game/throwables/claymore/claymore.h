#pragma once
// claymore: the directional trip mine. Carried as a hand device with a
// view model (device), "thrown" to be set down (missile_weapon), firing
// its cartridge's pellets with flame, smoke and light when it blows
// (cshooting_object) and showing a laser beam while armed (laser), in that
// order of bases.
//
// Setting down (claymore.cpp): the end of the view model's motion sends a
// throw event of force 1.0; net_throw arms the mine and it flies from the
// carrier's feet (claymore_v_offset up), upright and facing his way. Its
// first physical impact while flying builds the box trigger
// ("trigger_size" at "trigger_offset" in the mine's frame); once the body
// rests the flight ends and the box is placed at the resting pose. A live
// body that the thrower counts as an enemy entering the box clicks it.
//
// The blast (claymore_blast.cpp): the click sets state 8 (no trigger,
// disarmed) and the blast due "delay_exp" - 66 ms later; explode sends use
// event 5, whose net_explode runs on every machine: pellets (only on the
// authority, at most max_pellets), flame, smoke, light, the water splash,
// the camera track, the backward kick, the sounds and the force field; the
// mine deletes itself "delay_destroy" ms later. Shot to death it blows at
// once unless its blast is due already.
//
// Persistence and network (claymore_saves.cpp): level data, saved state,
// the 7-byte snapshot (position and a yaw byte) and its interpolation.
//
// Threads: everything on the game thread (trigger reports, timers, hits,
// network events), but update_state, which runs where the scheduler runs
// the mine; its laser beam is traced inline when the topmost ancestor
// updates on a worker (update type 0x2000), else as one task-pool job at a
// time (laser::queue_backlight), which unload_dynamic and destruction
// withdraw or wait for before the laser goes.

#include "core/archive/serializable_callback.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/device.h"
#include "game/throwables/ccartridge.h"
#include "game/throwables/cshooting_object.h"
#include "game/throwables/missile_weapon.h"
#include "game/weapons/attachments/laser.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "sound/sound.h"

namespace vfs {
class ireader;
class istorage;
}

// The mine's view model, one per record, lent to one mine at a time.
class claymore_hud_item final : public device_hud_item {
public:
    using device_hud_item::device_hud_item;
};

class claymore : public device, public missile_weapon, public cshooting_object, public laser {
public:
    // Operable states beyond the device's.
    static constexpr u8 state_triggered = 8;
    static constexpr u8 state_in_use = 9;
    // Up to this version "ammo_class" is a class name.
    static constexpr u16 last_named_ammo_class = 26;
    // The click comes this long before the blast's "delay_exp" ends.
    static constexpr u32 click_lead_ms = 66;
    // At most this many pellets a blast, as the firearms cap a shot.
    static constexpr s32 max_pellets = 256;
    // Update-type bit of an armed mine, and of hierarchies that update on
    // task-pool workers.
    static constexpr u32 armed_update = 0x200;
    static constexpr u32 parallel_update = 0x2000;
    static constexpr u16 mine_group = 9;
    // The danger activities told to the holder at the throw and to the
    // body that sets the mine off.
    static constexpr u8 danger_set_down = 51;
    static constexpr u8 danger_triggered = 53;
    // Bits of the saved "flags".
    static constexpr u8 saved_in_water = 1u << 0;
    static constexpr u8 saved_armed = 1u << 1;
    static constexpr u8 saved_activated = 1u << 2;
    // The saved callbacks, in this order.
    static constexpr const char* call_targets[] = {
        "claymore:do_on_pin_to_static",
        "claymore:on_destroy",
        "claymore:on_explode",
    };

    struct static_params : device::static_params {
        cshooting_object::static_params shooting;
        missile_weapon_static_params missile;
        laser::static_params laser_params;
        ccartridge cartridge;
        u32 ammo_class = 0xFFFFFFFF;
        u32 delay_destroy = 0;
        u32 delay_exp = 0;
        // Kept in the record; nothing reads it.
        float claymore_offset = 0;
        float claymore_v_offset = 0;
        u32 sound_explode_ai_type = 0;
        usound::sound snd_exp, snd_exp_echo, snd_water_exp, snd_trigger;
        str_shared water_flame_particles, water_smoke_particles, water_surface_particles;
        str_shared track_explosion;
        float track_explosion_dist = 0;
        float track_explosion_target = 0;
        float recoil_power = 0;
        float ff_power = 0;
        float ff_velocity = 0;
        u32 ff_lifetime = 0;

        // The four base parts, then the mine's keys in file order.
        void load(u_archive& in, u16 version);
        // The same, the ammunition class always as "u32".
        void save(u_archive& out) const;
    };

    // The snapshot: the position, then the yaw (radians).
    struct network_params : uobject::network_params {
        float yaw = 0;

        // The position as the plain object's; the yaw the short way round,
        // kept in 16 bits of a turn.
        int interpolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t);
        // The position as the plain object's; the yaw is b's.
        int extrapolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t);
    };
    // The yaw's byte on the wire and back.
    static constexpr float max_yaw = 3.1405928f;
    static u8 yaw_byte(float yaw);
    static float yaw_of_byte(u8 byte);
    // The yaw of a transform (rows right, up, forward).
    static float yaw_of(const _matrix& m);
    // The yaw blend of network_params::interpolate.
    static float blend_yaw(float a, float b, float f);

    claymore();
    ~claymore() override;

    const static_params& record() const { return *static_cast<const static_params*>(uobject::params); }
    using uobject::params;

    // ---- the world object (claymore.cpp) ---------------------------------
    void on_load_static_data() override;
    void update_state(u32 dt) override;
    u32 update_type() const override;
    bool hit(hit_info& h) override;
    void on_trigger(const hit_trigger& t) override;
    using missile_weapon::can_be_taken;
    bool can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const override;
    void show_useless_item() override;
    void use_begin(const object_ref& user) override;
    using missile_weapon::can_be_thrown;
    bool can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const override;
    void net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 time,
                   int f0, int f1, int f2, int f3, int f4, float force) override;
    bool should_send_contacts() const override { return true; }
    bool enter_to_water(const hit_info& h) override;
    bool exit_from_water(const hit_info& h) override;
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    claymore* dcast_claymore() override { return this; }
    missile_weapon* dcast_missile_weapon() override { return this; }
    void unload_dynamic() override;

    // ---- the device ------------------------------------------------------
    // The device's; states 0 and 8 also remove the trigger and disarm.
    void do_state_switch(u8 state, int flag) override;
    // The view model's motion ended: from the level's fifth running frame
    // a mine its holder may throw is set down through a throw event.
    void on_animation_end(const str_shared& name, s32 tag) override;
    void fast_activate() { do_state_switch(state_activated, 1); }
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override;
    void on_item_take(int flag) override;
    void on_keepsakes_max() override;
    void force_item_take(human* taker, bool silent) override;
    void inventory_hud_destroy() { do_state_switch(state_deactivated, 1); }
    void on_after_hud_item_destroy() override;
    // The operable state of the saved game ("_device_state").
    void load_device_state(u_archive& in);
    // Picked up again: a fresh collision form, no trigger, disarmed.
    void ready_for_something(int n) override;
    s32 get_price() const override;
    u32 ui_type() const override { return record().ui.ui_type; }
    u32 units() const override { return count < 0 ? 0u : u32(count); }
    void units(u32 value) override { count = s32(value > 0x7FFFFFFFu ? 0x7FFFFFFFu : value); }
    u32 transeint() const { return slot; }

    // ---- the missile part ------------------------------------------------
    bool get_missile_loot(const cplayer* player, float& factor) const override { return get_loot(player, factor); }
    u32 missile_slot() const override { return slot; }
    u16 collision_group() const override { return mine_group; }
    // Levelled at the carrier's feet: up the world's, facing his way.
    void calc_startup_mat(_matrix& pose, int& check, const _vector& position) const override;
    serializable_callback on_pin_to_static_cb() override;
    void do_on_pin_to_static() { on_pin_to_static(); }
    // Ends a flight that is not still leaving the hand: the missile
    // stops and the shell turns kinematic.
    void stop_missile_flying();

    // ---- the shooting part -----------------------------------------------
    cshooting_object* so_hud_item() override { return nullptr; }
    _vector current_fire_point(int force) override;
    _vector current_fire_direction(int force) override;
    _matrix particles_xform() override { return firepoint_xform; }
    _matrix shell_xform() override { return firepoint_xform; }
    _vec3<float> parent_vel() const override;
    const str_shared& flame_particles() const override;
    const str_shared& smoke_particles() const override;

    // ---- the trigger and the laser ---------------------------------------
    void start_trigger();
    void stop_trigger();
    // Off: the trigger goes; then `armed` follows.
    void activate_claymore(bool on);
    void update_light() { update_laser_light(*this); }
    void update_backlight() { update_laser_backlight(*this, armed != 0, false); }
    // A physical impact on the mine: hit type 2, or its shell's contacts.
    bool physical_impact(const hit_info& h) const;
    // The trigger box as the form server takes it: the 3x4 pose turned into
    // rows with the translation row's 1, half of "trigger_size"; false
    // (with a "!G" line) for a size that is negative or not finite.
    bool trigger_shape(icform_shape::shape_def& out) const;

    // ---- the blast (claymore_blast.cpp) ----------------------------------
    void trigger_explode();
    void on_explode() { explode(object_ref()); }
    void explode(const object_ref& initiator);
    bool die(const hit_info& h) override;
    void net_explode(const object_ref& initiator) override;
    void on_destroy();
    // The backward kick alone.
    void on_aside();
    // The fire point of the blast: the mine's transform, or the fire
    // attachment placed in the mine's frame.
    _matrix fire_point_xform() const;
    // The authority fires the pellets: single play (-1) or the host (0).
    static bool authority();
    serializable_callback explode_cb();
    serializable_callback destroy_cb();

    // ---- persistence and network (claymore_saves.cpp) --------------------
    using missile_weapon::load_dynamic;
    using missile_weapon::save_dynamic;
    using laser::load_dynamic;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const;
    bool load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                      network_params& out);
    bool network_xform(u32 time, _matrix& out) override;
    float net_priority() const override;

    gtl::intrusive_ptr<icform_shape> trigger_form;
    _matrix firepoint_xform = m4f_identity;
    matrix_43T trigger_offset = m43f_identity;
    _vec3<float> trigger_size = {0, 0, 0};
    gtl::weak_ptr<uobject> water_zone;
    u8 in_water = 0;
    u8 armed = 0;
    // The pellets the last blast fired here (0 on a client).
    u32 blast_pellets = 0;

private:
    // The beam this frame: inline on a worker's update, else a job.
    void update_beam();
};

// The mine's sounds: a copy of the handle played free at the position (or
// as the mine's echo), with an AI record of the initiator's sound.
void emit_sound(const usound::sound& sound, const claymore* mine, const _vector& position,
                const uobject::object_ref& initiator);
void emit_sound_echo(const usound::sound& sound, const claymore* mine, const _vector& position,
                     const uobject::object_ref& initiator);
