// The mounted gun: its record, level data and saved state, the first
// update, the frame step, the fire cycle and the shot, heat and steam, the
// player's aim and taking and leaving the gun. The NPC gunner and the
// script locks are kulemet_npc.cpp.
//
// Level data after the station's and the shooting part's reset:
// "inertion_mouse", "inertion_kulemet", "inertion_fov_factor",
// "bone_hpivot", "bone_vpivot" (locators), "vpivot_height", "yaw",
// "pitch", "yaw_max", "locator_firepoint", "ammo_num", "ammo_visible",
// "show_ammo", the seven dispersion values, "hit_factor_player", the four
// bullet values, "bone_patron_prefix", the three aim tracks, "gauge",
// "heat_boost", "heat_fade", the burst and pause ranges,
// "target_feedforward_time", "cannot_fire_distance", "cannot_fire_time".
//
// Saved state after the station's: "flags0" (bits 0-6: overheated, aim
// active, aim pending, aim settled, first update pending, not firing,
// player gunner), "_yaw", "_pitch", "_temperature", "_temperature_smooth",
// "_ch_yaw", "_ch_pitch", "_ammo_num", "_ammo_to_reload" twice (the format
// holds two copies; both read into the one field), the two transforms,
// "_target" (entity id), "_target_center_offset",
// "_target_feedforward_time", "_state_npc", "_npc_fire_burst",
// "_npc_fire_pause".

#include "game/throwables/kulemet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "animation/player/animated.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/math/saved_pose.h"
#include "core/math/object_math.h"
#include "core/math/urandom.h"
#include "game/npc/base_npc_cameras.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The cosine of 15 degrees: a live target that near the barrel's line
// takes the shot.
constexpr float snap_cosine = 0.9659258f;
// The "%s%d" names of the belt's bones fit this buffer.
constexpr u32 patron_name_size = 256;
// The same blend time goes to the override of the mouse inertion when a player takes the gun and
// to its restore when he leaves.
constexpr u32 mouse_blend_ms = 500;

// Turns a method into a plain function whose address a serializable_callback can hold. The target
// arrives as void* and is read back as uobject*, so the code that queues a call must hand over
// exactly a uobject*, as call_later does with its cast; a pointer to another base would be misread
// here.
template <void (kulemet::*Method)()>
void kulemet_call(void* target)
{
    // A target that isn't a kulemet makes the call do nothing.
    if (kulemet* gun = static_cast<uobject*>(target)->dcast_kulemet())
        (gun->*Method)();
}

using call_function = serializable_callback::function_type;
// The position is the number that call_later and cancel_call take: 0 is on_cannot_fire, 1 is
// on_aim_idle, which aim_start queues. The same position picks the name in kulemet::call_targets,
// so both lists must change together.
const call_function call_functions[] = {
    &kulemet_call<&kulemet::on_cannot_fire>,
    &kulemet_call<&kulemet::on_aim_idle>,
};
// Only the lengths are compared; two entries swapped in one of the lists would still compile.
static_assert(std::size(call_functions) == std::size(kulemet::call_targets), "one method per call target");

// The bool exists so that the lambda runs during static initialisation, which puts the names in
// the registry without a call from anywhere else.
const bool s_kulemet_registered = [] {
    for (u32 i = 0; i < std::size(call_functions); ++i)
        serializable_calltarget_registry_instance().append(kulemet::call_targets[i], call_functions[i],
                                                           serializable_callback::kind_object);
    return true;
}();

// Stands in for a gun without a record. It is built on the first call and shared by all such guns,
// hence the const.
const kulemet::static_params& default_record()
{
    static const kulemet::static_params record;
    return record;
}

// The saved form of a reference: a null object becomes no_id, which load_active turns back into an
// empty pointer.
u16 id_or_none(const uobject* object) { return object ? object->id : kulemet::no_id; }

// The attachment point of the name on the object's skeleton (0xFFFF
// without one).
u16 attp_named(const uobject& object, const str_shared& name)
{
    const uskeleton::skeleton* skeleton = object.skeleton();
    // An object without a skeleton or model and an empty name all end as no_id, so callers need
    // only one test for a missing point.
    if (!skeleton || !skeleton->model || !skeleton->model->skeleton || name.size() == 0)
        return kulemet::no_id;
    return skeleton->model->skeleton->attp_id(name);
}

// The world frame of an attachment point; the object's own without one.
_matrix attp_world(const uobject& object, u16 id)
{
    uskeleton::skeleton* skeleton = object.skeleton();
    if (!skeleton || id == kulemet::no_id)
        return object.xform;
    // The attachment transform is relative to the object; the product with xform carries it into
    // the world.
    return object_math::product(matrix4::from_43T(skeleton->attp_transform(id, 0)), object.xform);
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

} // namespace

// ---- the record -------------------------------------------------------------------------------

void kulemet::static_params::load(u_archive& in, u16 version)
{
    centity::static_params::load(in, version);
    shooting.load(in, version);
    // Two entries share the key "ammo_class": a number, read here, and a section with the
    // cartridge's own values, which may be absent.
    ammo_class = ccartridge::read_ammo_class(in, version, last_named_ammo_class);
    if (auto section = in.do_r_section(0, "ammo_class"))
        cartridge.load(*section);
    // Set after the section is loaded, so the number read above wins over whatever class the
    // section left in the cartridge.
    cartridge.ammo_class = ammo_class;
    heat_inertion = in.r_fp32(0, "heat_inertion");
    heat_level_cooled = in.r_fp32(0, "heat_level_cooled");
    snd_steam = r_sound(in, 0, "snd_steam_prefix");
    snd_steam_volume = in.r_fp32(0, "snd_steam_volume");
    type_kulemet = in.r_str(0, "type_kulemet");
    type_idle = in.r_str(0, "type_idle");
    weapon_class = in.r_u32(0, "weapon_class");
    aim_accrue = in.r_fp32(0, "aim_accrue");
    aim_falloff = in.r_fp32(0, "aim_falloff");
}

void kulemet::static_params::save(u_archive& out) const
{
    centity::static_params::save(out);
    shooting.save(out);
    out.w_u32(0, "ammo_class", "u32", ammo_class);
    // In the static-data layout the section is the record itself.
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        cartridge.save(*section);
    out.w_fp32(0, "heat_inertion", "fp32", heat_inertion);
    out.w_fp32(0, "heat_level_cooled", "fp32", heat_level_cooled);
    out.w_str(0, "snd_steam_prefix", "sound", snd_steam.name());
    out.w_fp32(0, "snd_steam_volume", "fp32", snd_steam_volume);
    out.w_str(0, "type_kulemet", "stringz", type_kulemet);
    out.w_str(0, "type_idle", "stringz", type_idle);
    out.w_u32(0, "weapon_class", "u32", weapon_class);
    out.w_fp32(0, "aim_accrue", "fp32", aim_accrue);
    out.w_fp32(0, "aim_falloff", "fp32", aim_falloff);
}

// ---- construction -----------------------------------------------------------------------------

kulemet::kulemet() : gauge(no_id) {}

// Queued calls are built on this object's pointer, so they must leave the timer queue before the
// object goes.
kulemet::~kulemet()
{
    cancel_calls();
    steam.destroy();
}

// Lets the other methods read the record without a null test. The cast relies on params holding
// this class's static_params and not merely a base record.
const kulemet::static_params& kulemet::record() const
{
    return params ? *static_cast<const static_params*>(params) : default_record();
}

// Queues a method by its number in call_functions, to run the given time after the present engine
// time. Nothing here looks for an equal call already waiting, so a caller that wants just one
// cancels first, as aim_start does.
void kulemet::call_later(u32 which, u32 delay)
{
    timer_queue& timers = engine.timing().queue();
    timers.add(serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object,
                                     call_functions[which]),
               engine.timing().engine_time() + delay);
}

// Builds the callback again from the same three parts as call_later, which is what identifies the
// entry in the queue. The parts must stay equal in both methods. The result is dropped, since
// having nothing to cancel is normal.
void kulemet::cancel_call(u32 which)
{
    (void)engine.timing().queue().remove(
        serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, call_functions[which]));
}

void kulemet::cancel_calls()
{
    for (u32 i = 0; i < std::size(call_functions); ++i)
        cancel_call(i);
}

// Reports an event to the station's control. Without a control the event is dropped, so the fire
// cycle needs no test of its own.
void kulemet::signal(station_control::signal_t which) const
{
    if (vs_control)
        vs_control->station_signal(which);
}

void kulemet::update_renderable(uscheduler_spu::renderstate& state) const
{
    cshooting_object::update_renderable(state);
    station::update_renderable(state);
}

void kulemet::on_load_static_data()
{
    station::on_load_static_data();
    cshooting_object::on_load_static_data(record().shooting);
}

void kulemet::on_create_model()
{
    station::on_create_model();
    cshooting_object::on_create_model(skeleton(), true, name().c_str());
}

// Returns a reference, so both branches must name a pointer that outlives the call.
const gtl::weak_ptr<cplayer>& kulemet::vs_user() const
{
    return is_alive() ? centity::vs_user() : player_user();
}

// While a player works the gun, it takes his view of who is an enemy; otherwise the answer is that
// of the base class. Both a player and in_use() are needed for the first case.
bool kulemet::is_enemy(const uobject* other) const
{
    if (const cplayer* player = player_user().get(); player && in_use())
        return player->is_enemy(other);
    return centity::is_enemy(other);
}

// ---- level data and saved state ---------------------------------------------------------------

void kulemet::find_patron_bones()
{
    // Cleared first, since a second load would otherwise append to the old list and shift the
    // indices.
    patron_bones.clear();
    // The limit applies to this copy only. ammo_visible keeps the level's value, which
    // save_dynamic writes back, so the list may be shorter than ammo_visible and perform_shot has
    // to check its index.
    u32 count = ammo_visible;
    if (count > max_visible_ammo) {
        rlog("!G %s: \"ammo_visible\" %u is more than the belt holds; %u kept", name().c_str(), count,
             max_visible_ammo);
        count = max_visible_ammo;
    }
    if (count == 0)
        return;
    // The 11 covers the ten digits of the largest u32 and the terminating zero. A prefix of 244
    // characters passes and needs at most 255 bytes; one of 245 is refused.
    if (patron_prefix.size() + 11 >= patron_name_size) {
        rlog("!G %s: \"bone_patron_prefix\" is too long for a bone name; the belt shows no cartridges",
             name().c_str());
        return;
    }
    const archive_fields::model_control model(this->model);
    char bone[patron_name_size];
    for (u32 i = 0; i < count; ++i) {
        // Numbering starts at 0 and slot i holds the bone of number i, which perform_shot counts
        // on when it hides cartridges.
        std::snprintf(bone, sizeof bone, "%s%u", patron_prefix.c_str(), i);
        if (!patron_bones.push_back(bone_named(model, str_shared(bone))))
            return;
    }
}

void kulemet::load_dynamic(u_archive& in, u16 version)
{
    station::load_dynamic(in, version);
    cshooting_object::load_dynamic(in, version);
    const archive_fields::model_control model(this->model);
    inertion_mouse = in.r_fp32(0, "inertion_mouse");
    inertion_kulemet = in.r_fp32(0, "inertion_kulemet");
    inertion_fov_factor = in.r_fp32(0, "inertion_fov_factor");
    hpivot_name = archive_fields::r_reference(in, 0, "bone_hpivot", "locator_id");
    vpivot_name = archive_fields::r_reference(in, 0, "bone_vpivot", "locator_id");
    // The names are resolved to ids once, against the present skeleton. The names are kept as
    // well, because save_dynamic writes those.
    hpivot = attp_named(*this, hpivot_name);
    vpivot = attp_named(*this, vpivot_name);
    vpivot_height = in.r_fp32(0, "vpivot_height");
    yaw = in.r_fp32(0, "yaw");
    pitch = in.r_fp32(0, "pitch");
    yaw_max = in.r_fp32(0, "yaw_max");
    firepoint_name = in.r_str(0, "locator_firepoint");
    firepoint = attp_named(*this, firepoint_name);
    // One value fills both fields: the rounds on the gun now and the amount that each reload()
    // adds later.
    ammo = ammo_to_reload = in.r_u32(0, "ammo_num");
    ammo_visible = in.r_u32(0, "ammo_visible");
    show_ammo = in.r_bool(0, "show_ammo");
    // Entry i here belongs to key i in the next table. save_dynamic holds the same two lists
    // again, so a new value must go into all four at the same position.
    float* const fire_values[] = {&dispersion_base, &dispersion_aim, &dispersion_move_factor, &dispersion_inc,
                                  &dispersion_min,  &dispersion_max, &dispersion_dec,         &hit_factor_player,
                                  &blt_power,       &blt_impulse,    &blt_fire_distance,      &blt_speed};
    static const char* const fire_keys[] = {"dispersion_base", "dispersion_aim",    "dispersion_move_factor",
                                            "dispersion_inc",  "dispersion_min",    "dispersion_max",
                                            "dispersion_dec",  "hit_factor_player", "blt_power",
                                            "blt_impulse",     "blt_fire_distance", "blt_speed"};
    for (u32 i = 0; i < std::size(fire_values); ++i)
        *fire_values[i] = in.r_fp32(0, fire_keys[i]);
    patron_prefix = in.r_str(0, "bone_patron_prefix");
    find_patron_bones();
    str_shared* const tracks[] = {&track_aim_in, &track_aim_idle, &track_aim_out};
    static const char* const track_keys[] = {"track_aim_in", "track_aim_idle", "track_aim_out"};
    // The tracks are precached as they are read, so this happens at load and not at the first aim.
    for (u32 i = 0; i < std::size(tracks); ++i) {
        *tracks[i] = in.r_str(0, track_keys[i]);
        (void)camera_manager::precache_track(*tracks[i], false);
    }
    // Only the link is stored. The object is looked up at each use, and each use allows for
    // finding none.
    gauge = u_link(in.r_entity_link(0, "gauge").id);
    heat_boost = in.r_fp32(0, "heat_boost");
    heat_fade = in.r_fp32(0, "heat_fade");
    npc_burst_min = in.r_u32(0, "npc_fire_burst_min");
    npc_burst_max = in.r_u32(0, "npc_fire_burst_max");
    npc_pause_min = in.r_fp32(0, "npc_fire_pause_min");
    npc_pause_max = in.r_fp32(0, "npc_fire_pause_max");
    target_feedforward_time = in.r_fp32(0, "target_feedforward_time");
    cannot_fire_distance = in.r_fp32(0, "cannot_fire_distance");
    cannot_fire_time = in.r_u32(0, "cannot_fire_time");

    // Placeholders until update_transforms or load_active puts real frames here.
    fire_xform = shell_xform_ = object_math::identity_matrix;
    static const str_shared yaw_action("kulemet_yaw"), pitch_action("kulemet_pitch");
    channel_yaw = add_action_channel(yaw_action);
    channel_pitch = add_action_channel(pitch_action);
    steam.destroy();
    // Sets the sound up without starting it; update_temperature starts it once there is steam to
    // hear.
    steam.id = record().snd_steam.id;
    steam.definition = record().snd_steam.definition;
    // In seconds, so the running average starts as if frames took 50 ms and moves to the real
    // length from there.
    smooth_dt = 0.05f;
    // Starting at the full rate spares update_angles a blend from a leftover value.
    inertion_current = inertion_kulemet;
    heat = heat_smooth = 0;
    overheated = false;
    npc_state = 0;
    target = nullptr;
    target_center_offset = {0, 0, 0};
    not_firing = true;
    aim_settled = false;
    // Makes the next update_state run on_first_update once. load_active may overwrite the flag, so
    // a saved game keeps whether that has already happened.
    first_update = true;
}

// Writes under the same keys that load_dynamic reads. yaw, pitch and ammo go out as they stand
// now, not as they were loaded.
void kulemet::save_dynamic(u_archive& out)
{
    station::save_dynamic(out);
    cshooting_object::save_dynamic(out);
    out.w_fp32(0, "inertion_mouse", "fp32", inertion_mouse);
    out.w_fp32(0, "inertion_kulemet", "fp32", inertion_kulemet);
    out.w_fp32(0, "inertion_fov_factor", "fp32", inertion_fov_factor);
    const archive_fields::model_control model(this->model);
    w_locator_str(out, 0, "Station\\HPivot", "locator_id", model, hpivot_name);
    w_locator_str(out, 0, "Station\\VPivot", "locator_id", model, vpivot_name);
    out.w_fp32(0, "vpivot_height", "fp32", vpivot_height);
    out.w_fp32(0, "yaw", "fp32", yaw);
    out.w_fp32(0, "pitch", "fp32", pitch);
    out.w_fp32(0, "yaw_max", "fp32", yaw_max);
    out.w_str(0, "locator_firepoint", "stringz", firepoint_name);
    out.w_u32(0, "ammo_num", "u32", ammo);
    out.w_u32(0, "ammo_visible", "u32", ammo_visible);
    out.w_bool(0, "show_ammo", "bool", show_ammo);
    const float fire_values[] = {dispersion_base, dispersion_aim, dispersion_move_factor, dispersion_inc,
                                 dispersion_min,  dispersion_max, dispersion_dec,         hit_factor_player,
                                 blt_power,       blt_impulse,    blt_fire_distance,      blt_speed};
    static const char* const fire_keys[] = {"dispersion_base", "dispersion_aim",    "dispersion_move_factor",
                                            "dispersion_inc",  "dispersion_min",    "dispersion_max",
                                            "dispersion_dec",  "hit_factor_player", "blt_power",
                                            "blt_impulse",     "blt_fire_distance", "blt_speed"};
    for (u32 i = 0; i < std::size(fire_values); ++i)
        out.w_fp32(0, fire_keys[i], "fp32", fire_values[i]);
    out.w_str(0, "bone_patron_prefix", "stringz", patron_prefix);
    out.w_str(0, "track_aim_in", "camera_track, str_shared", track_aim_in);
    out.w_str(0, "track_aim_idle", "camera_track, str_shared", track_aim_idle);
    out.w_str(0, "track_aim_out", "camera_track, str_shared", track_aim_out);
    // A gauge that exists gives its own id; otherwise the id kept in the link is written, so that
    // saving while the object is absent doesn't lose the link.
    const uobject* shown = gauge.object().get();
    out.w_entity_link(0, "gauge", "entity_link", shown ? shown->id : gauge.id());
    out.w_fp32(0, "heat_boost", "fp32", heat_boost);
    out.w_fp32(0, "heat_fade", "fp32", heat_fade);
    out.w_u32(0, "npc_fire_burst_min", "u32", npc_burst_min);
    out.w_u32(0, "npc_fire_burst_max", "u32", npc_burst_max);
    out.w_fp32(0, "npc_fire_pause_min", "fp32", npc_pause_min);
    out.w_fp32(0, "npc_fire_pause_max", "fp32", npc_pause_max);
    out.w_fp32(0, "target_feedforward_time", "fp32", target_feedforward_time);
    out.w_fp32(0, "cannot_fire_distance", "fp32", cannot_fire_distance);
    out.w_u32(0, "cannot_fire_time", "u32", cannot_fire_time);
}

// Several of these fields, such as yaw, pitch, ammo and the channels, are also set by
// load_dynamic, so this has to run after it or the saved values would be lost.
void kulemet::load_active(u_archive& in, u16 version)
{
    station::load_active(in, version);
    cshooting_object::load_active(in, version);
    // Seven flags packed in one byte: 0x21, for example, is an overheated gun that isn't firing.
    // Saved games depend on these bit positions, and save_active must use the same ones.
    const u8 flags = in.r_bool8(0, "flags0");
    overheated = (flags & 0x01) != 0;
    aim_active = (flags & 0x02) != 0;
    aim_pending = (flags & 0x04) != 0;
    aim_settled = (flags & 0x08) != 0;
    first_update = (flags & 0x10) != 0;
    not_firing = (flags & 0x20) != 0;
    player_gunner = (flags & 0x40) != 0;
    // With a player at the gun the saved bit is overridden; his next successful fire_start clears
    // it.
    if (player_user().get())
        not_firing = true;
    yaw = in.r_fp32(0, "_yaw");
    pitch = in.r_fp32(0, "_pitch");
    // Both heats must lie in 0 to 1, as perform_shot compares against exactly 1 and the steam
    // volume is derived from the range.
    heat = clamp01(in.r_fp32(0, "_temperature"));
    heat_smooth = clamp01(in.r_fp32(0, "_temperature_smooth"));
    channel_yaw = in.r_u32(0, "_ch_yaw");
    channel_pitch = in.r_u32(0, "_ch_pitch");
    ammo = in.r_u32(0, "_ammo_num");
    ammo_to_reload = in.r_u32(0, "_ammo_to_reload");
    ammo_to_reload = in.r_u32(0, "_ammo_to_reload");
    // The gun's own frame is handed over as the fallback for the saved pose.
    fire_xform = pose_or(in.r_pose_43T(0, "_firepoint_xform"), xform);
    shell_xform_ = pose_or(in.r_pose_43T(0, "_shellpoint_xform"), xform);
    // no_id means no target and is kept away from the link lookup.
    const u16 target_id = in.r_u16(0, "_target");
    target = target_id == no_id ? gtl::weak_ptr<uobject>() : uobject_link_base::link(target_id, nullptr);
    target_center_offset = in.r_vec3f(0, "_target_center_offset");
    target_feedforward_time = in.r_fp32(0, "_target_feedforward_time");
    npc_state = in.r_u32(0, "_state_npc");
    burst_left = in.r_u32(0, "_npc_fire_burst");
    pause_left = in.r_fp32(0, "_npc_fire_pause");
}

void kulemet::save_active(u_archive& out)
{
    station::save_active(out);
    cshooting_object::save_active(out);
    const u8 flags = u8((overheated ? 0x01 : 0) | (aim_active ? 0x02 : 0) | (aim_pending ? 0x04 : 0) |
                        (aim_settled ? 0x08 : 0) | (first_update ? 0x10 : 0) | (not_firing ? 0x20 : 0) |
                        (player_gunner ? 0x40 : 0));
    out.w_bool8_bits(0, "flags0", "bool8", flags);
    out.w_fp32(0, "_yaw", "fp32", yaw);
    out.w_fp32(0, "_pitch", "fp32", pitch);
    out.w_fp32(0, "_temperature", "fp32", heat);
    out.w_fp32(0, "_temperature_smooth", "fp32", heat_smooth);
    out.w_u32(0, "_ch_yaw", "u32", channel_yaw);
    out.w_u32(0, "_ch_pitch", "u32", channel_pitch);
    out.w_u32(0, "_ammo_num", "u32", ammo);
    out.w_u32(0, "_ammo_to_reload", "u32", ammo_to_reload);
    out.w_u32(0, "_ammo_to_reload", "u32", ammo_to_reload);
    out.w_pose_43T(0, "_firepoint_xform", "pose, matrix_43T", matrix4::to_43T(fire_xform));
    out.w_pose_43T(0, "_shellpoint_xform", "pose, matrix_43T", matrix4::to_43T(shell_xform_));
    out.w_u16(0, "_target", "u16", id_or_none(target.get()));
    out.w_vec3f(0, "_target_center_offset", "vec3f", target_center_offset);
    out.w_fp32(0, "_target_feedforward_time", "fp32", target_feedforward_time);
    out.w_u32(0, "_state_npc", "u32", npc_state);
    out.w_u32(0, "_npc_fire_burst", "u32", burst_left);
    out.w_fp32(0, "_npc_fire_pause", "fp32", pause_left);
}

// The gun's own channels, camera track and steam are released before the two bases unload.
void kulemet::unload_dynamic()
{
    remove_channel(channel_yaw, 100);
    remove_channel(channel_pitch, 100);
    // Only an aim that is active has a track to stop, and the game or its cameras may already be
    // gone.
    if (aim_active && g_game && g_game->cameras)
        (void)g_game->cameras->stop_tracks(track_aim_idle, -1);
    steam.stop();
    station::unload_dynamic();
    cshooting_object::unload_dynamic();
}

// Starts the "arrow" sequence on the gauge, whose reading update_params then feeds through the
// "temperature" parameter. It needs the gauge object itself and not just its id. A gun without a
// gauge is normal and returns quietly; a gauge attached elsewhere is logged but still started.
void kulemet::on_first_update()
{
    uobject* shown = gauge.object().get();
    if (!shown)
        return;
    if (animated_planned* planned = shown->dcast_animated_planned()) {
        static const str_shared arrow("arrow");
        const int seq = planned->find_seq(arrow);
        // A negative index means that the gauge has no such sequence.
        if (seq >= 0)
            planned->dest_seq(u32(seq), 1, false, nullptr);
    }
    if (shown->parent.get() != static_cast<uobject*>(this))
        rlog("!G temperature gauge %s isn't attached to %s", shown->name().c_str(), name().c_str());
}

// Holds the object's owner lock while asking, and answers false for null, so a weak pointer's
// get() can be passed straight in. The lock takes a non-const object, hence the cast.
bool kulemet::live(const uobject* object)
{
    if (!object)
        return false;
    const gtl::intrusive_base::owner_lock hold(const_cast<uobject&>(*object));
    return object->is_alive();
}

// Copies the position out under the owner lock, so the caller goes on with a value and not with a
// reference into the other object.
_vec3<float> kulemet::position_of(const uobject& other)
{
    const gtl::intrusive_base::owner_lock hold(const_cast<uobject&>(other));
    return xyz(other.xform.c);
}

_vector kulemet::attp_position(u16 id) const { return attp_world(*this, id).c; }

// ---- the frame step ---------------------------------------------------------------------------

void kulemet::update_xform(u32 dt, _matrix& out)
{
    // The base goes first. A gun with a parent may be carried along by it, so the camera's pivots
    // are worked out anew on each call while in use; without a parent they stay as vs_station_mode
    // set them.
    station::update_xform(dt, out);
    if (parent.get() && in_use())
        update_pivots();
}

// Caches the world frames of the muzzle and the shell outlet for perform_shot. A missing
// attachment point gives the gun's own frame.
void kulemet::update_transforms()
{
    fire_xform = attp_world(*this, firepoint);
    shell_xform_ = attp_world(*this, shell_bone);
}

void kulemet::update_state(u32 dt)
{
    station::update_state(dt);
    if (first_update) {
        on_first_update();
        first_update = false;
    }
    // A running average in seconds that lets a new frame count for a tenth. From 0.05, a single
    // frame of 150 ms gives 0.045 + 0.015 = 0.06, so one hitch hardly jerks the aim, the fire rate
    // or the heat.
    smooth_dt = 0.9f * smooth_dt + 0.1f * (float(dt) / 1000.0f);
    update_npc();
    // The player's head gives pitch in x and yaw in y. An aim asked for before the state allowed
    // it was kept as pending and starts here.
    if (cplayer* player = player_user().get(); player && in_use() && (state & state_aim_allowed) != 0) {
        update_angles(player->head.x, player->head.y);
        if (aim_pending)
            aim_start();
    }
    // Refreshed before the shot below, which takes its origin and direction from fire_xform.
    update_transforms();
    // A negative timer means ready, and one update fires at most one shot. perform_shot sets the
    // timer from rps(), which thus acts as the gap in seconds. With 0.12 and steps of 0.05 it runs
    // 0.07, 0.02, -0.03, and the fourth update shoots. An idle gun stays below zero and is ready
    // at once.
    if (shot_timer < 0) {
        if (is_working())
            shoot();
    } else {
        shot_timer -= smooth_dt;
    }
    // The exact comparison matters: a gunner with the pausing bit set is not started here.
    if (npc_state == (npc_control | npc_firing) && !is_working()) {
        fire_start();
        npc_state = npc_control | npc_firing;
        new_burst();
    }
    // Runs after the shot, so this update's heat is already in the steam and in the gauge value
    // that update_params passes on.
    update_temperature();
    update_params();
    update_so(dt);
}

// ---- the fire cycle ---------------------------------------------------------------------------

bool kulemet::user_friend_idle() const
{
    // Without a player the answer is false, so this never holds back an NPC gunner.
    const cplayer* player = player_user().get();
    return player && player->is_friend_idle();
}

void kulemet::fire_start()
{
    // A player who is at the station but not yet its gunner cannot fire while the state forbids
    // aiming; the press is ignored without a signal.
    if (player_user().get() && (state & state_aim_allowed) == 0 && !player_gunner)
        return;
    if (is_working() || user_friend_idle())
        return;
    // An empty or overheated gun only clicks. This comes after the test for firing, so the click
    // can't sound in the middle of a burst.
    if (ammo == 0 || overheated) {
        signal(station_control::empty_click);
        return;
    }
    cshooting_object::fire_start();
    // Takes a second off the wait so that the trigger responds quickly. With 0.4 left the timer
    // becomes -0.6 and the next update that finds it negative shoots; with 1.2 left, 0.2 still has
    // to pass. A deeply negative value gives no extra shots, since perform_shot assigns the timer
    // anew.
    shot_timer -= 1;
    not_firing = false;
    signal(station_control::fire_start);
}

void kulemet::fire_end()
{
    // Makes repeated calls harmless. perform_shot may reach this method more than once for a
    // single shot, and the signal must go out once.
    if (!is_working())
        return;
    signal(station_control::fire_end);
    cshooting_object::fire_end();
    not_firing = true;
}

void kulemet::shoot()
{
    signal(station_control::on_shot);
    // Only a player uses up ammunition here; an NPC gunner's shots leave the count alone. It drops
    // before the shot because perform_shot tests for zero and works out the belt from the new
    // count.
    if (player_user().get() && ammo > 0)
        --ammo;
    perform_shot();
    if (ammo == 0)
        signal(station_control::no_ammo);
    if (overheated)
        signal(station_control::overheat);
}

// Fires a single shot outside the timed cycle and returns how many were fired. Unlike shoot(), it
// takes a round whoever is at the gun and sends no on_shot signal.
int kulemet::vs_one_shot(int, int)
{
    if (ammo == 0)
        return 0;
    --ammo;
    perform_shot();
    return 1;
}

float kulemet::shot_angle() const
{
    uobject* owner = parent.get();
    base_npc* body = owner ? owner->dcast_base_npc() : nullptr;
    // The gunner here is the NPC body that is the gun's parent. Without one the accuracy is 0, and
    // the power below then adds nothing for a positive exponent, but adds 1 for an exponent of 0.
    const float accuracy = body ? body->weapon_accuracy(0) : 0.0f;
    const float base = record().cartridge.k_disp * (aim_settled ? dispersion_aim : dispersion_base);
    // With k_disp 1, dispersion_base 0.02, accuracy 0.1 and a move factor of 2, the sum is 0.02 +
    // 0.01 plus the present dispersion. A settled aim swaps only the first term.
    float angle = float(double(base) + std::pow(double(accuracy), double(dispersion_move_factor))) + dispersion;
    if (body)
        angle *= body->dispersion_scale();
    return angle;
}

void kulemet::perform_shot()
{
    if (user_friend_idle())
        fire_end();
    const float angle = shot_angle();
    const _vector origin = fire_xform.c;
    _vector direction = fire_xform.k;
    if (const uobject* aimed = target.get(); live(aimed)) {
        const _vec3<float> to = minus(plus(position_of(*aimed), target_center_offset), xyz(origin));
        const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        // A target right at the muzzle has no direction, and dividing by its length would spoil
        // the vector.
        if (length >= 1e-7f) {
            // With the barrel along (0, 0, 1), a target at (1, 0, 5) gives 5 / 5.10 = 0.98 and the
            // shot goes straight at it. One at (2, 0, 5) gives 0.93 and the barrel's own direction
            // stays.
            const float cosine = (direction.x * to.x + direction.y * to.y + direction.z * to.z) / length;
            if (cosine >= snap_cosine)
                direction = {to.x / length, to.y / length, to.z / length, 0};
        }
    }
    const gtl::weak_ptr<uobject> initiator = hit_initiator();
    const gtl::weak_ptr<uobject> gun(static_cast<uobject*>(this));
    const ccartridge& cartridge = record().cartridge;
    weapon_params shot;
    on_get_shot_params(shot);
    // One bullet per pellet, all with the same origin, direction and angle. The count affects
    // neither the ammunition nor the heat.
    for (s32 i = 0; i < cartridge.buck_shot; ++i)
        fire_bullet(origin, direction, fire_xform.i, angle, cartridge, shot, initiator, gun, aim_settled, 0, true);
    // The counter is kept to eight bits and goes from 255 back to 0.
    if (human* owner = parent.get() ? parent.get()->dcast_human() : nullptr)
        owner->net_shots(u8(owner->net_shots() + 1));
    // Assigned and not added, so time overrun since the last shot isn't carried over.
    shot_timer = rps();
    start_shot_particles();
    start_flame_particles();
    start_smoke_particles();
    if (uskeleton::skeleton* bones = skeleton())
        bones->serial_update("kulemet::vs_one_shot");
    // Taken again after the skeleton's update, so that the shell drops from the new pose; the
    // bullets above have already used the earlier one.
    update_transforms();
    on_shell_drop(shell_xform_.c);
    light_start();
    if (ammo == 0)
        fire_end();
    heat = clamp01(heat + heat_boost);
    // The exact comparison works because clamp01 returns precisely 1 once the sum reaches or
    // passes it.
    if (heat == 1) {
        overheated = true;
        fire_end();
        if ((npc_state & npc_firing) != 0) {
            fire_end();
            // Swaps the firing bit for the pausing one. The burst check at the end of this method
            // then finds no firing bit and doesn't draw another pause over the zero set here.
            npc_state = (npc_state & ~(npc_firing | npc_pausing)) | npc_pausing;
            (void)urandom::primary.draw();
            pause_left = 0;
        }
    }
    if (ammo_visible > ammo) {
        // Cartridges vanish only once fewer are left than the belt shows. With 10 visible, the
        // shot that leaves 9 hides bone 0 and the one that leaves 0 hides bone 9. The condition
        // above keeps the unsigned subtraction from wrapping.
        const u32 index = ammo_visible - ammo - 1;
        uskeleton::skeleton* bones = skeleton();
        if (bones && index < patron_bones.size() && patron_bones[index] != no_id)
            bones->bone_visible(patron_bones[index], 0, 0);
    }
    // The order of the tests keeps a count of 0 from wrapping on the decrement. A burst of 3 ends
    // with its third shot, and a pause is then drawn from the level's range.
    if ((npc_state & npc_firing) != 0 && burst_left > 0 && --burst_left == 0) {
        fire_end();
        npc_state = (npc_state & ~(npc_firing | npc_pausing)) | npc_pausing;
        pause_left = urandom::primary.range(npc_pause_min, npc_pause_max);
    }
}

// The base fills the structure first, then the gun's level values replace these four. The player's
// factor scales the power alone.
void kulemet::on_get_shot_params(weapon_params& out) const
{
    cshooting_object::on_get_shot_params(out);
    out.power = player_user().get() ? blt_power * hit_factor_player : blt_power;
    out.impulse = blt_impulse;
    out.speed = blt_speed;
    out.fire_distance = blt_fire_distance;
}

// ---- heat, steam and the animation ----------------------------------------------------------

float kulemet::steam_level(float heat, float cooled)
{
    // A cooled level at or above 1 would divide by zero or less: no steam.
    if (!(cooled < 1))
        return 0;
    // Maps the range from the cooled level to 1 onto 0 to 1. With a cooled level of 0.5, heat 0.75
    // gives 0.5, and heat 0.504 gives 0.008, which counts as none. That cut-off returns an exact
    // 0, which update_temperature tests for.
    const float e = (heat - cooled) / (1 - cooled);
    return e > 0.01f ? e : 0;
}

void kulemet::update_temperature()
{
    const static_params& rec = record();
    heat = clamp01(heat - heat_fade * smooth_dt);
    // The weight is capped at 1, so a long frame can't carry the smoothed heat past the real one.
    // With an inertion of 2 and steps of 0.05 the weight is 0.1, and a jump from 0 to 1 shows as
    // 0.1 at first.
    const float a = std::min(1.0f, smooth_dt * rec.heat_inertion);
    heat_smooth = a * heat + (1 - a) * heat_smooth;
    // Overheating begins at 1 but ends only below the cooled level. The gap keeps the gun from
    // switching back and forth at the limit.
    if (overheated && heat < rec.heat_level_cooled) {
        overheated = false;
        signal(station_control::cooled_down);
    }
    const float e = steam_level(heat, rec.heat_level_cooled);
    if (e == 0) {
        steam.stop();
        return;
    }
    // A steam sound that is already playing only has its volume changed; the position is given
    // when it starts.
    if (steam.live()) {
        steam.feedback->volume(e);
    } else if (g_sound && steam.definition.get()) {
        usound::play_params play;
        play.position = xyz(xform.c);
        play.volume = e;
        g_sound->play(steam, play);
    }
}

void kulemet::update_params()
{
    static const str_shared yaw_name("kulemet_yaw"), pitch_name("kulemet_pitch"), firing_name("kulemet_firing");
    static const str_shared temperature("temperature");
    drezina_anim_param(yaw_name, yaw);
    drezina_anim_param(pitch_name, pitch);
    // With a player at the gun this method leaves the firing parameter alone.
    if (!player_user().get())
        drezina_anim_param(firing_name, is_working() ? 1.0f : 0.0f);
    uobject* shown = gauge.object().get();
    animated_channeled* gauge_anim = shown ? shown->dcast_animated_channeled() : nullptr;
    const uskeleton::skeleton* bones = shown ? shown->skeleton() : nullptr;
    if (!gauge_anim || !bones || !bones->model || !bones->model->skeleton)
        return;
    uskeleton::param_values* values = gauge_anim->param_values_ptr();
    const auto& names = bones->model->skeleton->params;
    // The names come from the model and the values from the player of the animation, so the index
    // is checked against both sizes. The gauge shows the smoothed heat, not the raw one.
    for (u32 i = 0; values && i < names.size() && i < values->size(); ++i)
        if (names[i].name == temperature)
            (*values)[i] = uskeleton::variant::number(heat_smooth);
}

// ---- the player's aim -------------------------------------------------------------------------

void kulemet::update_angles(float aim_pitch, float aim_yaw)
{
    // A peer's angles may be anything: non-finite ones leave the gun.
    if (!std::isfinite(aim_pitch) || !std::isfinite(aim_yaw))
        return;
    float rest_pitch = 0, rest_yaw = 0;
    get_angles(rest_pitch, rest_yaw);
    // The aim is measured from the gun's rest angles and turned into degrees, the unit in which
    // yaw and pitch are kept.
    const float dp = angle_difference_precise_signed(rest_pitch, aim_pitch) * to_degrees;
    const float dy = angle_difference_precise_signed(rest_yaw, aim_yaw) * to_degrees;
    float rate = inertion_kulemet;
    if (aim_active)
        rate *= inertion_fov_factor;
    // The rate itself is eased too, so that starting or ending the aim doesn't change the gun's
    // speed in one step.
    const float m = std::min(1.0f, 2 * smooth_dt);
    inertion_current = m * rate + (1 - m) * inertion_current;
    // The share of the remaining way covered in this update. At a rate of 4 and a step of 0.05 it
    // is 0.2: for a wanted pitch of 10 the gun goes from 0 to 2, then to 3.6. The cap stops it
    // from overshooting.
    const float w = std::min(1.0f, inertion_current * smooth_dt);
    // The gun turns less than the view: for dy = 22.2 the yaw settles at 20. yaw_max must not be
    // negative, as std::clamp needs its lower bound no higher than the upper.
    yaw = std::clamp(w * dy / 1.11f + (1 - w) * yaw, -yaw_max, yaw_max);
    pitch = w * dp + (1 - w) * pitch;
}

void kulemet::aim_start()
{
    // The press isn't lost: update_state starts the aim once the state allows it, unless aim_end
    // clears the request first.
    if ((state & state_aim_allowed) == 0) {
        aim_pending = true;
        return;
    }
    aim_active = true;
    aim_pending = false;
    if (g_game && g_game->cameras)
        (void)g_game->cameras->play_track(track_aim_idle, true, 0, gtl::weak_ptr<uobject>(this), 0,
                                          record().aim_accrue);
    // Removing the earlier call first means that pressing again restarts the wait and leaves one
    // call in the queue.
    cancel_call(1);
    // Seconds become milliseconds, so 0.25 gives 250. A negative time is raised to 0 first,
    // because converting a negative float to an unsigned type is undefined.
    call_later(1, u32(std::max(0.0f, record().aim_accrue) * 1000));
}

// Clears a pending request as well, so a key released before aiming was allowed doesn't start the
// aim later. Clearing aim_settled brings shot_angle back to dispersion_base.
void kulemet::aim_end()
{
    aim_active = false;
    aim_settled = false;
    if (g_game && g_game->cameras)
        (void)g_game->cameras->stop_tracks(track_aim_idle, record().aim_falloff);
    aim_pending = false;
}

bool kulemet::action(int kind, u32 flags, int key)
{
    // Bit 0 of the flags marks a press; anything without it counts as a release. The station's
    // handler stands first in the final expression, so it runs even when the gun has taken the
    // key.
    bool taken = false;
    if (kind == action_aim_kind) {
        (flags & 1) != 0 ? aim_start() : aim_end();
        taken = true;
    } else if (kind == action_fire_kind) {
        (flags & 1) != 0 ? fire_start() : fire_end();
        taken = true;
    }
    // The gun's own keys stay with it: the hands' weapon must not fire too.
    return station::action(kind, flags, key) || taken;
}

bool kulemet::net_fire(u8 fire_state)
{
    // States 1 to 4 count as a press; 0 and anything above 4 release the trigger. The flags passed
    // on are 1 or 2, and only the first has the press bit that action() tests.
    const bool press = fire_state >= 1 && fire_state <= 4;
    (void)action(action_fire_kind, press ? 1 : 2, 0);
    return press;
}

// Adds to what is left instead of filling up to a limit: 30 rounds and a reload of 100 give 130.
void kulemet::reload() { ammo += ammo_to_reload; }

// ---- taking and leaving -----------------------------------------------------------------------

void kulemet::vs_station_mode(station_control* mode, bool on)
{
    station::vs_station_mode(mode, on);
    cplayer* player = player_user().get();
    if (state == state_refuses_modes || !on || !in_use() || mode != vs_control || !player)
        return;
    // Reached only when the mode is switched on for the gun's own control, with a player present
    // and the gun in use.
    player->stop(true);
    update_pivots();
    if (base_npc_cameras* cameras = player->cameras())
        cameras->cam_switch_side_factor_off();
    player->override_mouse_inertion(inertion_mouse, mouse_blend_ms);
    // The player is the gun's crew only when it hangs on the gun, as a
    // script attaches it; the quick seating leaves it where it stands, and
    // the crew's rule would only refuse it.
    if (player->parent.get() == this)
        npc_plus(player);
    player_gunner = true;
    // Only the level's own player keeps the hands; for another player, or without a level, the
    // pointer is cleared.
    if (!g_level || g_level->player() != static_cast<uobject*>(player))
        hands = nullptr;
}

void kulemet::update_pivots()
{
    cplayer* player = player_user().get();
    base_npc_cameras* cameras = player ? player->cameras() : nullptr;
    // Without a horizontal pivot the camera is left as it is; a missing vertical one is passed as
    // zeros.
    if (!cameras || hpivot == no_id)
        return;
    const _vec3<float> h = xyz(attp_world(*this, hpivot).c);
    const bool has_v = vpivot != no_id;
    const _vec3<float> v = has_v ? xyz(attp_world(*this, vpivot).c) : _vec3<float>{0, 0, 0};
    // The distance is measured on the ground plane and leaves height out: a pivot at (3, 1, 4)
    // from a player at the origin gives 5.
    const float dx = h.x - player->xform.c.x, dz = h.z - player->xform.c.z;
    cameras->cam_set_pivot(h, v, std::sqrt(dx * dx + dz * dz), has_v ? vpivot_height : 0);
}

// Undoes what taking the gun set up. The station's part comes last, so the steps before it still
// run with the player and control they need.
void kulemet::deactivate()
{
    if (cplayer* player = player_user().get())
        player->restore_mouse_inertion(mouse_blend_ms);
    if (aim_active)
        aim_end();
    if (is_working())
        fire_end();
    // The counterpart of npc_plus in vs_station_mode.
    npc_minus();
    player_gunner = false;
    station::deactivate();
}

void kulemet::reset()
{
    station::reset();
    aim_active = aim_pending = false;
    // Calls the base directly, past the gun's own fire_end, so the control gets no signal and
    // not_firing keeps its value.
    cshooting_object::fire_end();
    target = nullptr;
}
