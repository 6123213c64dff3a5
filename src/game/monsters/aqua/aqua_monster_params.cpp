/*
 * Keeps the state a water monster carries beside its body: the climb in progress, the health lost
 * since the last climb change, the linked head and the splash at the water line. load_dynamic
 * resets the climb and the head health, so load_active has to run after it or the saved values are
 * lost. climb() zeroes both health deltas along with the mode, which is why load_active calls it
 * before it reads them. The tuning values sit apart in static_params, and play_splash is handed
 * that record by its caller.
 */
#include "game/monsters/aqua/aqua_monster_params.h"

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "objects/kinds/centity.h"
#include "objects/vs/entity_link_field.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/level/igame_level.h"

// ---- the record -----------------------------------------------------------------------

namespace {

constexpr const char* particles_kind = "particles, str_shared";
// The archive field flag the splash effects are read and written with, as
// the content tracer of particle systems is told.
constexpr u32 particles_key = 0x200000;

// The field is read and reported under the same key, and the name goes to the tracer just as the
// archive gave it, an empty one included.
str_shared read_particles(u_archive& in, const char* name)
{
    str_shared value = archive_fields::r_reference(in, particles_key, name, particles_kind);
    vfs_trace_particle_system(value, int(particles_key));
    return value;
}

} // namespace

void aqua_monster_params::static_params::load(u_archive& in)
{
    crit_headshot = in.r_fp32(0, "crit_headshot");
    crit_headshot_anim = archive_fields::r_reference(in, 0, "crit_headshot_anim", "animation_str");
    // The headshot crit is played at once when it comes: its motion is
    // fetched ahead.
    if (crit_headshot_anim.size() != 0 && g_skeleton)
        g_skeleton->mpf_request(crit_headshot_anim);
    climb_crit_head_health = in.r_fp32(0, "climb_crit_head_health");
    in.do_r_str_array(0, "normal_crit_bones", normal_crit_bones, 0);
    // A list that breaks off is dropped whole, so no half-read set of bones stays in the record.
    // The fields after it are still read.
    if (in.failed()) {
        rlog("!G aqua monster record: the list \"normal_crit_bones\" runs past the record, read as empty");
        normal_crit_bones.clear();
    }
    water_crit_head_health = in.r_fp32(0, "water_crit_head_health");
    slow_speed_mov_type = in.r_u8(0, "slow_speed_mov_type");
    splash_particle_bone = archive_fields::r_reference(in, 0, "splash_particle_bone", "bone_str");
    splash_in_particle = read_particles(in, "splash_in_particle");
    splash_out_particle = read_particles(in, "splash_out_particle");
}

// Names and kinds have to match those in load. The two splash effects need particles_key, while
// the other fields use 0.
void aqua_monster_params::static_params::save(u_archive& out) const
{
    out.w_fp32(0, "crit_headshot", "fp32", crit_headshot);
    out.w_str(0, "crit_headshot_anim", "animation_str", crit_headshot_anim);
    out.w_fp32(0, "climb_crit_head_health", "fp32", climb_crit_head_health);
    out.do_w_str_array(0, "normal_crit_bones", "str_array16", normal_crit_bones);
    out.w_fp32(0, "water_crit_head_health", "fp32", water_crit_head_health);
    out.w_u8(0, "slow_speed_mov_type", "u8", slow_speed_mov_type);
    out.w_str(0, "splash_particle_bone", "bone_str", splash_particle_bone);
    out.w_str(particles_key, "splash_in_particle", particles_kind, splash_in_particle);
    out.w_str(particles_key, "splash_out_particle", particles_kind, splash_out_particle);
}

// ---- the climb and the head -------------------------------------------------------------

void aqua_monster_params::climb(u8 mode)
{
    // The test looks at the mode being left, so it must come before the new one is stored. A climb
    // crit survives the turn from 0 (out of the water) to 1 (into it) and is cleared by the next
    // call, for instance from 1 to 255.
    if (climb_mode == climb_into_water)
        climb_crit = false;
    // The mode is stored unchecked; a byte from a save is filtered by known_climb before it gets
    // here.
    climb_mode = mode;
    // This happens even when the mode stays the same. climb_hit_was is not touched.
    clear_deltas();
}

// A missing head, an object that is no centity and an entity at zero health all give 0;
// has_head_entity tells the first case from the others.
float aqua_monster_params::head_entity_health() const
{
    const uobject* object = const_cast<u_link&>(head_link).object().get();
    const centity* entity = object ? const_cast<uobject*>(object)->dcast_centity() : nullptr;
    return entity ? entity->health : 0.0f;
}

bool aqua_monster_params::has_head_entity() const
{
    // Any linked object counts here, also one that is no centity and whose health therefore reads
    // as 0.
    return const_cast<u_link&>(head_link).object().get() != nullptr;
}

void aqua_monster_params::correct_head_health()
{
    // The unread mark is -999, and a limit of -990 catches it without testing floats for equality;
    // a health of -20 is kept. Once the mark is replaced, even by the 0 of a missing head, this
    // method leaves the value alone until a load sets the mark again.
    if (head_health < -990.0f)
        head_health = head_entity_health();
}

// ---- the splash and the links -------------------------------------------------------------

u16 aqua_monster_params::find_splash_attp(const uskeleton::skeleton* bones, const str_shared& bone)
{
    // A null skeleton, model or definition ends in no_attp, which play_splash takes as having no
    // splash.
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    return def ? def->attp_id(bone) : no_attp;
}

void aqua_monster_params::play_splash(bool in, const _vector& at, const _vec3<float>& velocity,
                                      const static_params& record) const
{
    if (splash_attp == no_attp || !g_level)
        return;
    _matrix pose = matrix4::identity();
    // The height comes from water_level and not from the attachment point: for a point at (3, 7,
    // 5) over water at 2 the effect plays at (3, 2, 5).
    pose.c = {at.x, water_level, at.z, 1};
    g_level->play_particles(matrix4::to_43T(pose), velocity, in ? record.splash_in_particle : record.splash_out_particle,
                            {}, {}, 0xFFFFFFFFu);
}

void aqua_monster_params::correct_head_link(const void* id_map)
{
    // The cast cannot check the type, so the caller must pass a u_map of u16 to u16.
    if (id_map)
        centity::correct_link(head_link, *static_cast<const u_map<u16, u16>*>(id_map));
}

// ---- level data and saves ---------------------------------------------------------------

void aqua_monster_params::load_dynamic(u_archive& in)
{
    // Set directly and not through climb(), so no override reacts during the level load, and the
    // deltas and flags keep their values.
    climb_mode = climb_none;
    head_link = vs::read_entity_link(in, "head");
    water_level = in.r_fp32(0, "water_level");
    head_health = head_health_unread;
    // The kind finds the attachment point again once its model is loaded.
    splash_attp = no_attp;
}

void aqua_monster_params::save_dynamic(u_archive& out)
{
    // The climb and the head health are not part of the level data; save_active writes them.
    vs::write_entity_link(out, "head", head_link);
    out.w_fp32(0, "water_level", "fp32", water_level);
}

void aqua_monster_params::load_dynamic_dhps(u_archive& in)
{
    water_damage_preset = in.r_u32(0, "water_damage_handle_preset");
    climb_damage_preset = in.r_u32(0, "climb_damage_handle_preset");
}

void aqua_monster_params::save_dynamic_dhps(u_archive& out) const
{
    out.w_u32(0, "water_damage_handle_preset", "u32", water_damage_preset);
    out.w_u32(0, "climb_damage_handle_preset", "u32", climb_damage_preset);
}

namespace {

bool known_climb(u8 mode)
{
    // Only 0, 1 and 255 pass; 2 to 254 are refused.
    return mode == aqua_monster_params::climb_out_of_water || mode == aqua_monster_params::climb_into_water ||
           mode == aqua_monster_params::climb_none;
}

// A stored amount that is no number counts as nothing.
float finite_or_zero(float value)
{
    // NaN fails the first test. Infinity passes it, but infinity minus itself is NaN and fails the
    // second; 12.5 gives 0 and is kept. A build that lets the compiler assume finite math could
    // fold both tests away.
    return value == value && value - value == 0 ? value : 0.0f;
}

} // namespace

void aqua_monster_params::load_active(u_archive& in, const char* owner)
{
    const float stored_head = in.r_fp32(0, "_head_health");
    // A broken amount becomes the unread mark and not 0, because correct_head_health would keep a
    // 0 as a real health.
    head_health = stored_head == stored_head && stored_head - stored_head == 0 ? stored_head : head_health_unread;
    u8 mode = in.r_u8(0, "_climb");
    if (!known_climb(mode)) {
        rlog("! aqua monster '%s': saved climb %u is not one, read as none", owner, mode);
        mode = climb_none;
    }
    // Through the kind's climb, which tells its brain; the deltas read
    // below are the saved ones.
    climb(mode);
    head_health_delta = finite_or_zero(in.r_fp32(0, "_head_health_delta"));
    body_health_delta = finite_or_zero(in.r_fp32(0, "_body_health_delta"));
    climb_hit_was = finite_or_zero(in.r_fp32(0, "_climb_hit_was"));
    const u8 flags = in.r_bool8(0, "_flags");
    // Assigned after climb(mode), since that call can clear the flag.
    climb_crit = (flags & 1) != 0;
    // A climb crit saved before its climb turned back to the water ends
    // that way now (which clears the deltas again).
    if (climb_crit && climb_mode == climb_out_of_water)
        climb(climb_into_water);
    crit_taken = (flags & 2) != 0;
    hide_request = (flags & 4) != 0;
    died_in_climb_crit = (flags & 8) != 0;
}

void aqua_monster_params::save_active(u_archive& out) const
{
    out.w_fp32(0, "_head_health", "fp32", head_health);
    out.w_u8(0, "_climb", "u8", climb_mode);
    out.w_fp32(0, "_head_health_delta", "fp32", head_health_delta);
    out.w_fp32(0, "_body_health_delta", "fp32", body_health_delta);
    out.w_fp32(0, "_climb_hit_was", "fp32", climb_hit_was);
    // The bit places are the save format: a climb crit with a hide request is 1 + 4 = 5. Moving a
    // bit would change what existing saves mean.
    const u8 flags = u8((climb_crit ? 1 : 0) | (crit_taken ? 2 : 0) | (hide_request ? 4 : 0) |
                        (died_in_climb_crit ? 8 : 0));
    out.w_bool8_bits(0, "_flags", "bool8", flags);
}
