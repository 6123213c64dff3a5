/*
 * Fills, writes back and queries the parameter record of a grenade kind. Loading runs the three
 * base parts first and then walks the grenade's own keys, with runs of like-typed fields driven by
 * small tables of key and member pointer that load and save share, so the two directions stay in
 * step. Names of tracks and colour animations are turned into usable resources while reading, but
 * the names are what gets saved. The queries at the end map an explosion's angle to a screen
 * sector, then to a direction set and a world point, relying on the sorted sector table and on
 * load leaving at least one direction set.
 */
#include "game/throwables/grenades/dynamite_params.h"

#include <algorithm>
#include <cfloat>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/throwables/shooting_data.h"
#include "sound/sound_fields.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/coloranim_library.h"

namespace {

using grenade = dynamite_static_params;
using motions_t = grenade::motions_t;

// Pairs an archive key with a motion set of the record through a pointer to member, so a single
// loop can serve all the sets in the table below.
struct grenade_motions_field {
    const char* key;
    motions_t grenade::*set;
};
// The table's order is the order in which the keys are read and written. Moving, adding or
// removing an entry therefore changes the layout in load and save together.
constexpr grenade_motions_field grenade_motion_fields[] = {
    {"anim_prepare_attack", &grenade::anim_prepare_attack},
    {"anim_attack_idle", &grenade::anim_attack_idle},
    {"anim_attack_0", &grenade::anim_attack_0},
    {"anim_attack_1", &grenade::anim_attack_1},
    {"anim_fast_attack", &grenade::anim_fast_attack},
};

struct grenade_sound_field {
    const char* key;
    usound::sound grenade::*value;
};
constexpr grenade_sound_field grenade_sound_fields[] = {
    {"snd_attack_0", &grenade::snd_attack_0},
    {"snd_attack_1", &grenade::snd_attack_1},
    {"snd_prepare_attack", &grenade::snd_prepare_attack},
    {"snd_burn", &grenade::snd_burn},
};

struct grenade_name_field {
    const char* key;
    str_shared grenade::*value;
};
constexpr grenade_name_field grenade_event_fields[] = {
    {"event_lighter_sparks", &grenade::event_lighter_sparks},
    {"event_lighter_start", &grenade::event_lighter_start},
    {"event_lighter_end", &grenade::event_lighter_end},
    {"event_fire", &grenade::event_fire},
    {"event_throw", &grenade::event_throw},
};

// The type string is written out with the value, and its first letter also picks the accessor: 'a'
// for angles ("ang3f"), anything else for a plain vector ("vec3f").
struct grenade_vec3_field {
    const char* key;
    const char* type;
    _vec3<float> grenade::*value;
};
constexpr grenade_vec3_field orient_fields[] = {
    {"key_top_point", "vec3f", &grenade::key_top_point},
    {"key_bottom_point", "vec3f", &grenade::key_bottom_point},
    {"throw1_orient", "ang3f", &grenade::throw1_orient},
    {"throw2_orient", "ang3f", &grenade::throw2_orient},
    {"throw3_orient", "ang3f", &grenade::throw3_orient},
};
// Kept apart from orient_fields because throw1_velocity and throw2_velocity sit between the two
// groups in the file order; merging the tables would move those keys.
constexpr grenade_vec3_field spin_fields[] = {
    {"throw1_ang_vel", "vec3f", &grenade::throw1_ang_vel},
    {"throw2_ang_vel", "vec3f", &grenade::throw2_ang_vel},
    {"throw3_ang_vel", "vec3f", &grenade::throw3_ang_vel},
};

// The test must match the one in w_grenade_vec3, or a field would be read through one
// representation and written through the other.
_vec3<float> r_grenade_vec3(u_archive& in, const grenade_vec3_field& field)
{
    return field.type[0] == 'a' ? in.r_ang3f(0, field.key) : in.r_vec3f(0, field.key);
}

void w_grenade_vec3(u_archive& out, const grenade_vec3_field& field, const _vec3<float>& v)
{
    if (field.type[0] == 'a')
        out.w_ang3f(0, field.key, field.type, v);
    else
        out.w_vec3f(0, field.key, field.type, v);
}

// Replaces whatever the vector held, so loading into a used record doesn't pile up sets. An absent
// array and an array without records end the same way, in the fallback below.
void load_dir_sets(u_archive& in, u_vector<explosion_dir_sets_rec>& out)
{
    out.clear();
    if (auto records = in.r_array(0, "explosion_dir_sets", "rec_%04d"))
        for (auto* record = records->next(); *record; record = records->next()) {
            // A null result means no element could be added; reading stops there and the sets
            // already added are kept.
            explosion_dir_sets_rec* added = out.emplace_back();
            if (!added)
                break;
            added->load(**record);
        }
    // The fallback keeps the vector non-empty for explosion_dir_set. A record that took it is
    // later saved with one set of empty names rather than with none.
    if (out.empty()) {
        rlog("#!explosion dir is empty.");
        (void)out.emplace_back();
    }
}

void save_dir_sets(u_archive& out, const u_vector<explosion_dir_sets_rec>& sets)
{
    auto array = out.w_array(0, "explosion_dir_sets", "rec_%04d", sets.size());
    for (const explosion_dir_sets_rec& set : sets)
        if (auto* element = array->next(); *element)
            set.save(**element);
}

} // namespace

// The result is null too while the library itself doesn't exist, so a record loaded before
// canim_lib is created keeps the name but has no animation.
const coloranim* dynamite_static_params::find_color_anim(const str_shared& name)
{
    return name.size() == 0 || !canim_lib ? nullptr : canim_lib->get_animation(name);
}

str_shared dynamite_static_params::r_track(u_archive& in, const char* key)
{
    str_shared name = archive_fields::r_reference(in, 0, key, track_type);
    if (name.size())
        camera_manager::precache_track(name, false);
    return name;
}

// Sectors are 45 degrees wide and centred on multiples of 45, hence the bounds at odd multiples of
// 22.5. Set 2, for example, covers angles above 67.5 up to 112.5 and points at (1, 0), the middle
// of the right edge in clip space. The direction behind straddles the jump from 180 to -180, so
// set 4 appears twice, as first and last entry. Entries must stay sorted by bound, since sector_of
// does a binary search.
const dynamite_static_params::hit_sector dynamite_static_params::hit_sectors[sector_count] = {
    {-157.5f, 4, 0, -1}, {-112.5f, 5, -1, -1}, {-67.5f, 6, -1, 0}, {-22.5f, 7, -1, 1}, {22.5f, 0, 0, 1},
    {67.5f, 1, 1, 1},    {112.5f, 2, 1, 0},    {157.5f, 3, 1, -1}, {FLT_MAX, 4, 0, -1},
};

void explosion_dir_sets_rec::load(u_archive& in)
{
    particles_ground = r_particles(in, "particles_ground");
    particles_ground_gm = r_particles(in, "particles_ground_gm");
    particles_water = r_particles(in, "particles_water");
    particles_water_gm = r_particles(in, "particles_water_gm");
}

void explosion_dir_sets_rec::save(u_archive& out) const
{
    w_particles(out, "particles_ground", particles_ground);
    w_particles(out, "particles_ground_gm", particles_ground_gm);
    w_particles(out, "particles_water", particles_water);
    w_particles(out, "particles_water_gm", particles_water_gm);
}

void dynamite_static_params::load(u_archive& in, u16 version)
{
    // The weapon part has to come first: the motion sets below are loaded against hud_model, which
    // belongs to it.
    weapon_static_params::load(in, version);
    missile_weapon_static_params::load(in, version);
    cexplosive::static_params::load(in, version);
    // The archive holds a name for a motion set; load_motions fills the set from that name and the
    // view model.
    for (const grenade_motions_field& field : grenade_motion_fields)
        chud_item_container::load_motions(this->*field.set, in.r_str(0, field.key), hud_model);
    for (const grenade_sound_field& field : grenade_sound_fields)
        this->*field.value = r_sound(in, 0, field.key);
    for (const grenade_name_field& field : grenade_event_fields)
        this->*field.value = in.r_str(0, field.key);
    burn_particles = r_particles(in, "burn_particles");
    burn_particles_constr = r_particles(in, "burn_particles_constr");
    // Both the name and the pointer are kept: the pointer is for use in play, the name is what
    // save writes, so a name the library lacks still survives a load and save.
    burn_color_anim_name = archive_fields::r_reference(in, 0, "burn_color_anim", "ref_coloranim");
    burn_color_anim = find_color_anim(burn_color_anim_name);
    burn_light_radius = in.r_fp32(0, "burn_light_radius");
    burn_light_brightness = in.r_fp32(0, "burn_light_brightness");
    burn_light_color = in.r_color_vec4f(0, "burn_light_color");
    burn_light_bone = archive_fields::r_reference(in, 0, "burn_light_bone", "bone_str");
    burn_light_shadow = in.r_bool(0, "burn_light_shadow");
    need_rnd_frags = in.r_bool(0, "need_rnd_frags");
    use_player_throw_pos = in.r_bool(0, "use_player_throw_pos");
    for (const grenade_vec3_field& field : orient_fields)
        this->*field.value = r_grenade_vec3(in, field);
    throw1_velocity = in.r_fp32(0, "throw1_velocity");
    throw2_velocity = in.r_fp32(0, "throw2_velocity");
    for (const grenade_vec3_field& field : spin_fields)
        this->*field.value = r_grenade_vec3(in, field);
    explode_prob = in.r_fp32(0, "explode_prob");
    explode_min_dist = in.r_fp32(0, "explode_min_dist");
    // The sets are a nested array in the middle of the flat keys, so this call must stay between
    // explode_min_dist and explosion_dir_addpos, as in save.
    load_dir_sets(in, explosion_dir_sets);
    explosion_dir_addpos = in.r_bool(0, "explosion_dir_addpos");
    explosion_particles_cooldown = in.r_u32(0, "explosion_particles_cooldown");
    dist_exp_particles = in.r_fp32(0, "dist_exp_particles");
    dist_exp_particles_msec = in.r_u32(0, "dist_exp_particles_msec");
    bound_particles = in.r_bool(0, "bound_particles");
    collision_exp = in.r_bool(0, "collision_exp");
    water_collision_exp = in.r_bool(0, "water_collision_exp");
    can_burn = in.r_bool(0, "can_burn");
    track_throw0 = r_track(in, "track_throw0");
    track_explosion = r_track(in, "track_explosion");
    track_explosion_dist = in.r_fp32(0, "track_explosion_dist");
    track_explosion_target = in.r_fp32(0, "track_explosion_target");
    track_explosion_single_inst = in.r_bool(0, "track_explosion_single_inst");
    explosive.load(in);
    snd_fly_ai_type = in.r_u32(0, "snd_fly_ai_type");
    motion_5m = archive_fields::r_reference(in, 0, "motion_5m", "animation_str");
    motion_5m_up = archive_fields::r_reference(in, 0, "motion_5m_up", "animation_str");
    motion_up = in.r_fp32(0, "motion_up");
    obstacle_test_dist = in.r_fp32(0, "obstacle_test_dist");
    ff_power = in.r_fp32(0, "ff_power");
    ff_velocity = in.r_fp32(0, "ff_velocity");
    ff_lifetime = in.r_u32(0, "ff_lifetime");
}

// Takes no version, unlike load: it writes one fixed layout. A key added here needs its read at
// the same place in load.
void dynamite_static_params::save(u_archive& out) const
{
    weapon_static_params::save(out);
    missile_weapon_static_params::save(out);
    cexplosive::static_params::save(out);
    // Just the set's name goes out; the motions themselves are found again from the view model on
    // the next load.
    for (const grenade_motions_field& field : grenade_motion_fields)
        out.w_str(0, field.key, "stringz", (this->*field.set).name);
    for (const grenade_sound_field& field : grenade_sound_fields)
        out.w_str(0, field.key, "sound", (this->*field.value).name());
    for (const grenade_name_field& field : grenade_event_fields)
        out.w_str(0, field.key, "stringz", this->*field.value);
    w_particles(out, "burn_particles", burn_particles);
    w_particles(out, "burn_particles_constr", burn_particles_constr);
    out.w_str(0, "burn_color_anim", "ref_coloranim", burn_color_anim_name);
    out.w_fp32(0, "burn_light_radius", "fp32", burn_light_radius);
    out.w_fp32(0, "burn_light_brightness", "fp32", burn_light_brightness);
    out.w_color_vec4f(0, "burn_light_color", "color, vec4f", burn_light_color);
    out.w_str(0, "burn_light_bone", "bone_str", burn_light_bone);
    out.w_bool(0, "burn_light_shadow", "bool", burn_light_shadow);
    out.w_bool(0, "need_rnd_frags", "bool", need_rnd_frags);
    out.w_bool(0, "use_player_throw_pos", "bool", use_player_throw_pos);
    for (const grenade_vec3_field& field : orient_fields)
        w_grenade_vec3(out, field, this->*field.value);
    out.w_fp32(0, "throw1_velocity", "fp32", throw1_velocity);
    out.w_fp32(0, "throw2_velocity", "fp32", throw2_velocity);
    for (const grenade_vec3_field& field : spin_fields)
        w_grenade_vec3(out, field, this->*field.value);
    out.w_fp32(0, "explode_prob", "fp32", explode_prob);
    out.w_fp32(0, "explode_min_dist", "fp32", explode_min_dist);
    save_dir_sets(out, explosion_dir_sets);
    out.w_bool(0, "explosion_dir_addpos", "bool", explosion_dir_addpos);
    out.w_u32(0, "explosion_particles_cooldown", "u32", explosion_particles_cooldown);
    out.w_fp32(0, "dist_exp_particles", "fp32", dist_exp_particles);
    out.w_u32(0, "dist_exp_particles_msec", "u32", dist_exp_particles_msec);
    out.w_bool(0, "bound_particles", "bool", bound_particles);
    out.w_bool(0, "collision_exp", "bool", collision_exp);
    out.w_bool(0, "water_collision_exp", "bool", water_collision_exp);
    out.w_bool(0, "can_burn", "bool", can_burn);
    // Uses the same type string that r_track reads with, so the tag can't drift between reading
    // and writing.
    out.w_str(0, "track_throw0", track_type, track_throw0);
    out.w_str(0, "track_explosion", track_type, track_explosion);
    out.w_fp32(0, "track_explosion_dist", "fp32", track_explosion_dist);
    out.w_fp32(0, "track_explosion_target", "fp32", track_explosion_target);
    out.w_bool(0, "track_explosion_single_inst", "bool", track_explosion_single_inst);
    explosive.save(out);
    out.w_u32(0, "snd_fly_ai_type", "u32", snd_fly_ai_type);
    out.w_str(0, "motion_5m", "animation_str", motion_5m);
    out.w_str(0, "motion_5m_up", "animation_str", motion_5m_up);
    out.w_fp32(0, "motion_up", "fp32", motion_up);
    out.w_fp32(0, "obstacle_test_dist", "fp32", obstacle_test_dist);
    out.w_fp32(0, "ff_power", "fp32", ff_power);
    out.w_fp32(0, "ff_velocity", "fp32", ff_velocity);
    out.w_u32(0, "ff_lifetime", "u32", ff_lifetime);
}

// The search covers the first eight entries; when none fits, lower_bound returns its end, which is
// the ninth entry and so still valid to dereference. Angle 0 stops at bound 22.5 (set 0), -170 at
// -157.5 (set 4), and 170 passes 157.5 and lands on the last entry (set 4 again).
const dynamite_static_params::hit_sector& dynamite_static_params::sector_of(float angle_degrees)
{
    const hit_sector* found =
        std::lower_bound(hit_sectors, hit_sectors + sector_count - 1, angle_degrees,
                         [](const hit_sector& sector, float angle) { return sector.bound < angle; });
    return *found;
}

// The returned reference points into this record's vector or at a shared empty set, so it must not
// outlive a reload of the record. At 90 degrees, for instance, the sector gives set 2 and the clip
// point (1, 0, near_plane, 1).
const explosion_dir_sets_rec& dynamite_static_params::explosion_dir_set(float angle_degrees,
                                                                        const _matrix& view_hud_projection,
                                                                        float near_plane, _vector& out) const
{
    const hit_sector& sector = sector_of(angle_degrees);
    const _vector clip = {sector.x, sector.y, near_plane, 1};
    const _vector world = transform4(clip, matrix4::inverse(view_hud_projection));
    // Dividing by w undoes the perspective scaling that the inverse projection leaves in the
    // point. With w at 0 the point is passed on undivided, which avoids infinities, but its w is
    // then 0 and not 1.
    out = world.w != 0 ? _vector{world.x / world.w, world.y / world.w, world.z / world.w, 1} : world;
    // Loaded records may hold fewer than the eight sets the sectors name
    // (a load leaves at least one; a record never loaded has none).
    static const explosion_dir_sets_rec no_set;
    // This check must precede the clamp below: the size is unsigned, so 0 - 1 would wrap to a huge
    // value and the clamp would let an index into an empty vector through.
    if (explosion_dir_sets.empty())
        return no_set;
    // With three sets loaded, set 6 becomes index 2; with the single fallback set, each sector
    // ends up at index 0.
    return explosion_dir_sets[std::min(sector.set, explosion_dir_sets.size() - 1)];
}
