/*
 * Turns plain records of grenades, charges, arrows, throwing knives, the mounted gun, the trip
 * mine, loot bundles and the siege bomb into archive bytes. The write_* functions append a block
 * to an archive the caller has open, and bigger blocks are built by calling smaller ones in turn,
 * so the order of calls is the layout of the result. Most functions returning bytes open the
 * archive through archive_bytes and run those blocks inside its callback. Field counts, versions,
 * charge kinds and flag bits decide which optional keys appear. No state is kept between calls.
 */
#include "game_data/throwable_writer.h"

#include <initializer_list>
#include <utility>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/strings/str_shared.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "game_data/device_writer.h"
#include "game_data/hud_container_writer.h"
#include "level/station_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

// Writes the leading part of a run of eight keys, six floats and then two strings, with
// record.fields as its length. A count of 7 keeps the floats and death_wallmark_material but drops
// whine_sounds; 0 writes no keys, and 8 or more writes them all.
bytes bullet_manager_bytes(const bullet_manager_record& record, bool tagged)
{
    // The same choice as options_of makes, spelled out because that helper is declared further
    // down.
    const u8 options = tagged ? archive_def::debug_info : 0;
    return archive_bytes(options, [&](u_archive& out) {
        // Rows are written in table order, and the count cuts the table from its end. A row
        // inserted in the middle would change which keys an existing value of record.fields lets
        // through.
        const std::pair<const char*, float> floats[] = {
            {"gravity_const", record.gravity_const},
            {"cancel_on_death", record.cancel_on_death},
            {"tracer_radius", record.tracer_radius},
            {"min_offset", record.min_offset},
            {"collision_energy_min", record.collision_energy_min},
            {"collision_energy_max", record.collision_energy_max},
        };
        // Counts the keys looked at, not the keys written, since the increment also runs for a
        // skipped key. With record.fields at 3 the tests see 0, 1 and 2 and pass, then 3, 4 and so
        // on and fail, so the result is a prefix without gaps.
        u32 written = 0;
        for (const auto& [key, value] : floats)
            if (written++ < record.fields)
                out.w_fp32(0, key, "fp32", value);
        // The two strings go on with the same counter, so they see 6 and 7 and need counts of at
        // least 7 and 8.
        if (written++ < record.fields)
            out.w_str(0, "death_wallmark_material", "stringz", str_shared(record.death_wallmark_material.c_str()));
        if (written++ < record.fields)
            out.w_str(0, "whine_sounds", "stringz", str_shared(record.whine_sounds.c_str()));
    });
}

// The id is derived from the config's path alone. The doubled backslashes are C++ escapes, so the
// text handed on holds single ones.
u32 bullet_manager_chunk_id()
{
    return config_chunk_id("content\\scripts\\bullet_manager.bin");
}

namespace {

// Goes through c_str(), so a value with a zero character inside it is cut there; an empty string
// is passed on as "" and not as a null pointer.
str_shared shared_text(const std::string& value)
{
    return str_shared(value.c_str());
}

// Maps the tagged switch of the public functions to archive options: debug_info alone, or no
// option bits at all.
u8 options_of(bool tagged)
{
    return tagged ? archive_def::debug_info : 0;
}

} // namespace

// Writes up to 22 steps in a fixed order and stops after r.fields of them, which lets a caller
// produce a shorter record. The steps are six blast floats, two type bytes, four u32 values, four
// fragment floats, the frag_ammo section, hit_frag and four light and duration keys. With a count
// of 13, for instance, the last key out is frags_radius. This block is also embedded in the
// grenade record and in the explosion's level part, where a short count shortens just this block
// and the keys after it still follow.
void write_explosive_data(u_archive& out, const explosive_data_record& r)
{
    u32 left = r.fields;
    // Spends one unit of the count and tells whether there was one to spend. The left > 0 test
    // comes first so that an unsigned zero is not decremented: it would wrap to a huge number, and
    // the next call would start letting keys through again.
    auto next = [&left] { return left > 0 && left-- > 0; };
    const std::pair<const char*, float> blast[] = {
        {"blast_radius_min", r.blast_radius_min},   {"blast_radius_max", r.blast_radius_max},
        {"blast_hit_min", r.blast_hit_min},         {"blast_hit_max", r.blast_hit_max},
        {"blast_up_throw_factor", r.blast_up_throw_factor}, {"blast_hit_impulse_factor", r.blast_hit_impulse_factor},
    };
    for (const auto& [key, value] : blast)
        if (next())
            out.w_fp32(0, key, "fp32", value);
    // The two type bytes are steps 7 and 8, so a count of 6 ends the record with the blast floats.
    if (next())
        out.w_u8(0, "blast_hit_type", "u8", r.blast_hit_type);
    if (next())
        out.w_u8(0, "blast_raycast_type", "u8", r.blast_raycast_type);
    // These are whole numbers written as u32, which is why they have a table of their own between
    // the two float tables. They take steps 9 to 12.
    const std::pair<const char*, u32> times[] = {
        {"delay", r.delay}, {"flame_time", r.flame_time}, {"flame_interval", r.flame_interval}, {"frags_num", r.frags_num}};
    for (const auto& [key, value] : times)
        if (next())
            out.w_u32(0, key, "u32", value);
    const std::pair<const char*, float> frags[] = {{"frags_radius", r.frags_radius},
                                                   {"frag_hit", r.frag_hit},
                                                   {"frag_hit_impulse", r.frag_hit_impulse},
                                                   {"frag_speed", r.frag_speed}};
    for (const auto& [key, value] : frags)
        if (next())
            out.w_fp32(0, key, "fp32", value);
    // The whole section costs one step, however many values the cartridge holds. It is filled from
    // a default cartridge_fields, not from the record, so a caller cannot set the fragments'
    // ammunition through r. If do_w_section yields nothing the body is skipped, but the step is
    // spent all the same.
    if (next())
        if (auto section = out.do_w_section(0, "frag_ammo", "section"))
            write_cartridge(*section, cartridge_fields{});
    if (next())
        out.w_u8(0, "hit_frag", "u8", r.hit_frag);
    // Step 19, counted as one although it holds four components.
    if (next())
        out.w_color_vec4f(0, "light_color", "color, vec4f",
                          {r.light_color[0], r.light_color[1], r.light_color[2], r.light_color[3]});
    if (next())
        out.w_fp32(0, "light_range", "fp32", r.light_range);
    if (next())
        out.w_u32(0, "light_time_max", "u32", r.light_time_max);
    // Step 22 and the last: a larger r.fields changes nothing.
    if (next())
        out.w_u32(0, "explode_duration_max", "u32", r.explode_duration_max);
}

// Standalone form of the block, with no version key in front, so whoever reads the bytes has to
// know the layout from elsewhere.
bytes explosive_data_bytes(const explosive_data_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) { write_explosive_data(out, record); });
}

// Unlike write_explosive_data this block has no field count, so its keys are all written on each
// call. An unset name still takes its place as an empty string, which keeps the later keys at the
// same position.
void write_explosive_params(u_archive& out, const explosive_params_record& r)
{
    out.w_u32(0, "sound_explode_ai_type", "u32", r.sound_explode_ai_type);
    out.w_str(0, "coloranim", "ref_coloranim", shared_text(r.coloranim));
    out.w_str(0, "water_coloranim", "ref_coloranim", shared_text(r.water_coloranim));
    out.w_bool(0, "hide_on_explosion", "bool", r.hide_on_explosion);
    out.w_fp32(0, "light_deviation", "fp32", r.light_deviation);
    out.w_fp32(0, "wallmark_size", "fp32", r.wallmark_size);
    out.w_str(0, "sound_explode", "sound", shared_text(r.sound_explode));
    out.w_str(0, "sound_explode_echo", "sound", shared_text(r.sound_explode_echo));
    out.w_str(0, "water_sound", "sound", shared_text(r.water_sound));
    out.w_str(0, "water_surface_sound", "sound", shared_text(r.water_surface_sound));
    out.w_str(0, "explode_particles", "particles, str_shared", shared_text(r.explode_particles));
    out.w_str(0, "water_particles", "particles, str_shared", shared_text(r.water_particles));
    out.w_str(0, "water_surface_particles", "particles, str_shared", shared_text(r.water_surface_particles));
    out.w_u16(0, "light_type_explosive", "u16", r.light_type_explosive);
    out.w_bool(0, "mul_by_ao", "bool", r.mul_by_ao);
    out.w_fp32(0, "dangerous_radius_coef", "fp32", r.dangerous_radius_coef);
}

// Wraps the block in an archive of its own. As with explosive_data_bytes, no version is written.
bytes explosive_params_bytes(const explosive_params_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) { write_explosive_params(out, record); });
}

// Puts the label directly after the blast block. The label does not count towards blast.fields and
// is written even when that count is 0.
void write_explosion_level_part(u_archive& out, const explosive_data_record& blast, const std::string& label)
{
    write_explosive_data(out, blast);
    out.w_str(0, "label", "stringz", shared_text(label));
}

// Writes the saved state of an explosive. Two things vary its layout: the water zone depends on a
// value inside the record, and the form of the weapon class depends on the version argument.
void write_explosive_state(u_archive& out, const explosive_state_record& r, u16 version)
{
    out.w_u16(0, "_source", "u16", r.source);
    out.w_bool8_bits(0, "flags0", "bool8", r.flags0);
    out.w_u8(0, "_in_water_state", "u8", r.in_water_state);
    // The zone is present just when the state byte before it is not zero, so that byte has to be
    // written first for a reader to know whether a u16 follows. With in_water_state at 0,
    // r.water_zone is ignored.
    if (r.in_water_state)
        out.w_u16(0, "_water_zone", "u16", r.water_zone);
    out.w_s32(0, "_light_time", "s32", r.light_time);
    out.w_u32(0, "_explode_time", "u32", r.explode_time_age);
    out.w_vec3f(0, "_expl_normal", "vec3f", {r.expl_normal[0], r.expl_normal[1], r.expl_normal[2]});
    // One key with two encodings: from version 26 on it is a numeric id, up to and including 25 it
    // is the class name as text. The record carries both, and the one not chosen is ignored, so a
    // caller that writes several versions has to fill in weapon_clsid and weapon_class alike.
    // write_missile_state splits at the same version, and the two should change together.
    if (version > 25)
        out.w_u32(0, "_weapon_clsid", "u32", r.weapon_clsid);
    else
        out.w_str(0, "_weapon_clsid", "stringz", shared_text(r.weapon_class));
}

// The version shapes the content but is not stored in these bytes, so a reader must be given the
// same number. missile_state_bytes differs in this: it writes the version first.
bytes explosive_state_bytes(const explosive_state_record& record, u16 version, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) { write_explosive_state(out, record, version); });
}

// ---- hand grenades ----

namespace {

// Takes the array by reference, so passing one of any length but three does not compile.
_vec3<float> vec3_of(const float (&v)[3])
{
    return {v[0], v[1], v[2]};
}

// Writes a run of string keys that share one type name, in list order. The list holds pointers to
// the caller's strings, so no text is copied to build it, but a null pointer would be
// dereferenced: pass addresses of record members, as the callers here do.
void w_names(u_archive& out, const char* type, std::initializer_list<std::pair<const char*, const std::string*>> names)
{
    for (const auto& [key, value] : names)
        out.w_str(0, key, type, shared_text(*value));
}

// Writes the particle sets of an explosion as an array whose elements are named from the pattern
// "rec_%04d".
void write_dir_sets(u_archive& out, const grenade_own_record& r)
{
    // A negative claimed_dir_sets means the real number of sets. Zero or more replaces the
    // declared count without touching the elements: with two sets and a claim of 5 the array is
    // opened for 5 while the loop below still runs twice. Leave the claim negative for a
    // consistent array.
    const u32 count = r.claimed_dir_sets < 0 ? u32(r.dir_sets.size()) : u32(r.claimed_dir_sets);
    auto array = out.w_array(0, "explosion_dir_sets", "rec_%04d", count);
    for (const grenade_dir_set& set : r.dir_sets)
        if (auto* element = array->next(); *element)
            w_names(**element, "particles, str_shared",
                    {{"particles_ground", &set.ground},
                     {"particles_ground_gm", &set.ground_gm},
                     {"particles_water", &set.water},
                     {"particles_water_gm", &set.water_gm}});
}

// First of the three blocks of the grenade's own keys: throw motions, sounds, motion events and
// the burning fuse with its light. write_grenade_params calls the hand, throws and blast blocks in
// that order. The runs are split by type name, because w_names takes a single type for a whole
// run.
void write_grenade_hand(u_archive& out, const grenade_own_record& r)
{
    w_names(out, "stringz",
            {{"anim_prepare_attack", &r.anim_prepare_attack},
             {"anim_attack_idle", &r.anim_attack_idle},
             {"anim_attack_0", &r.anim_attack_0},
             {"anim_attack_1", &r.anim_attack_1},
             {"anim_fast_attack", &r.anim_fast_attack}});
    w_names(out, "sound",
            {{"snd_attack_0", &r.snd_attack_0},
             {"snd_attack_1", &r.snd_attack_1},
             {"snd_prepare_attack", &r.snd_prepare_attack},
             {"snd_burn", &r.snd_burn}});
    // Back to the "stringz" type after the sounds. Joining this run to the first one would move
    // the sounds behind the events and change the key order.
    w_names(out, "stringz",
            {{"event_lighter_sparks", &r.event_lighter_sparks},
             {"event_lighter_start", &r.event_lighter_start},
             {"event_lighter_end", &r.event_lighter_end},
             {"event_fire", &r.event_fire},
             {"event_throw", &r.event_throw}});
    w_names(out, "particles, str_shared",
            {{"burn_particles", &r.burn_particles}, {"burn_particles_constr", &r.burn_particles_constr}});
    out.w_str(0, "burn_color_anim", "ref_coloranim", shared_text(r.burn_color_anim));
    out.w_fp32(0, "burn_light_radius", "fp32", r.burn_light_radius);
    out.w_fp32(0, "burn_light_brightness", "fp32", r.burn_light_brightness);
    const float* c = r.burn_light_color;
    out.w_color_vec4f(0, "burn_light_color", "color, vec4f", {c[0], c[1], c[2], c[3]});
    out.w_str(0, "burn_light_bone", "bone_str", shared_text(r.burn_light_bone));
    out.w_bool(0, "burn_light_shadow", "bool", r.burn_light_shadow);
    out.w_bool(0, "need_rnd_frags", "bool", r.need_rnd_frags);
    out.w_bool(0, "use_player_throw_pos", "bool", r.use_player_throw_pos);
}

// Second block of the grenade's own keys. The orientations use w_ang3f and the angular velocities
// w_vec3f, so the two sets of three floats are not interchangeable even though both come from
// float[3]. There are three orientations and three angular velocities but just two throw
// velocities.
void write_grenade_throws(u_archive& out, const grenade_own_record& r)
{
    out.w_vec3f(0, "key_top_point", "vec3f", vec3_of(r.key_top_point));
    out.w_vec3f(0, "key_bottom_point", "vec3f", vec3_of(r.key_bottom_point));
    out.w_ang3f(0, "throw1_orient", "ang3f", vec3_of(r.throw1_orient));
    out.w_ang3f(0, "throw2_orient", "ang3f", vec3_of(r.throw2_orient));
    out.w_ang3f(0, "throw3_orient", "ang3f", vec3_of(r.throw3_orient));
    out.w_fp32(0, "throw1_velocity", "fp32", r.throw1_velocity);
    out.w_fp32(0, "throw2_velocity", "fp32", r.throw2_velocity);
    out.w_vec3f(0, "throw1_ang_vel", "vec3f", vec3_of(r.throw1_ang_vel));
    out.w_vec3f(0, "throw2_ang_vel", "vec3f", vec3_of(r.throw2_ang_vel));
    out.w_vec3f(0, "throw3_ang_vel", "vec3f", vec3_of(r.throw3_ang_vel));
    out.w_fp32(0, "explode_prob", "fp32", r.explode_prob);
    out.w_fp32(0, "explode_min_dist", "fp32", r.explode_min_dist);
}

// Third block of the grenade's own keys. It opens with the array of particle sets and has the
// shared blast block in its middle.
void write_grenade_blast(u_archive& out, const grenade_own_record& r)
{
    write_dir_sets(out, r);
    out.w_bool(0, "explosion_dir_addpos", "bool", r.explosion_dir_addpos);
    out.w_u32(0, "explosion_particles_cooldown", "u32", r.explosion_particles_cooldown);
    out.w_fp32(0, "dist_exp_particles", "fp32", r.dist_exp_particles);
    out.w_u32(0, "dist_exp_particles_msec", "u32", r.dist_exp_particles_msec);
    out.w_bool(0, "bound_particles", "bool", r.bound_particles);
    out.w_bool(0, "collision_exp", "bool", r.collision_exp);
    out.w_bool(0, "water_collision_exp", "bool", r.water_collision_exp);
    out.w_bool(0, "can_burn", "bool", r.can_burn);
    w_names(out, "camera_track, str_shared",
            {{"track_throw0", &r.track_throw0}, {"track_explosion", &r.track_explosion}});
    out.w_fp32(0, "track_explosion_dist", "fp32", r.track_explosion_dist);
    out.w_fp32(0, "track_explosion_target", "fp32", r.track_explosion_target);
    out.w_bool(0, "track_explosion_single_inst", "bool", r.track_explosion_single_inst);
    // Governed by r.blast.fields, so a reduced count there leaves a shorter stretch in the middle
    // of the grenade record, directly followed by snd_fly_ai_type.
    write_explosive_data(out, r.blast);
    out.w_u32(0, "snd_fly_ai_type", "u32", r.snd_fly_ai_type);
    w_names(out, "animation_str", {{"motion_5m", &r.motion_5m}, {"motion_5m_up", &r.motion_5m_up}});
    out.w_fp32(0, "motion_up", "fp32", r.motion_up);
    out.w_fp32(0, "obstacle_test_dist", "fp32", r.obstacle_test_dist);
    out.w_fp32(0, "ff_power", "fp32", r.ff_power);
    out.w_fp32(0, "ff_velocity", "fp32", r.ff_velocity);
    out.w_u32(0, "ff_lifetime", "u32", r.ff_lifetime);
}

} // namespace

// A default weapon record with the two values a grenade changes, its caption and its item slot.
// Callers can adjust the returned copy before placing it in a grenade_record.
weapon_record_fields grenade_weapon()
{
    weapon_record_fields fields;
    fields.caption = "grenade";
    fields.item.slot = 4;
    return fields;
}

// Default blast data with three values replaced; the rest, including the field count, stays as
// explosive_data_record initialises it.
explosive_data_record grenade_blast()
{
    explosive_data_record blast;
    blast.delay = 3000;
    blast.flame_interval = 256;
    blast.explode_duration_max = 1024;
    return blast;
}

// The flight and impact keys shared by the grenade, the arrow, the throwing knife, the trip mine
// and the loot bundle. A change of order or a new key here alters all five records at once.
void write_missile_params(u_archive& out, const missile_params_record& r)
{
    out.w_str(0, "using_action", "stringz", shared_text(r.using_action));
    out.w_bool(0, "can_attach", "bool", r.can_attach);
    // The floats are in two tables because throw_ang_vel, a vector, has its place between them.
    // Merging the tables would move that vector.
    const std::pair<const char*, float> flight[] = {
        {"msl_power", r.msl_power},         {"msl_impulse", r.msl_impulse},
        {"msl_fire_distance", r.msl_fire_distance}, {"msl_speed", r.msl_speed},
        {"fire_dispersion", r.fire_dispersion}, {"fly_damp", r.fly_damp},
        {"ang_damp", r.ang_damp},           {"not_fly_speed", r.not_fly_speed},
    };
    for (const auto& [key, value] : flight)
        out.w_fp32(0, key, "fp32", value);
    out.w_vec3f(0, "throw_ang_vel", "vec3f", vec3_of(r.throw_ang_vel));
    // The key wallmark_size also occurs in write_explosive_params. A grenade record holds both at
    // the same level, the missile's first, so there the name alone does not tell which value is
    // meant.
    const std::pair<const char*, float> impact[] = {
        {"throw_parent_vel_coef", r.throw_parent_vel_coef},
        {"throw_parent_attached_vel_coef", r.throw_parent_attached_vel_coef},
        {"penetrate_depth", r.penetrate_depth},
        {"wallmark_size", r.wallmark_size},
        {"fade_impulse_coef", r.fade_impulse_coef},
    };
    for (const auto& [key, value] : impact)
        out.w_fp32(0, key, "fp32", value);
    out.w_str(0, "material", "stringz", shared_text(r.material));
}

// Builds the grenade's parameters from the general to the special: weapon, missile, explosive, the
// three blocks of its own keys and then the extras of a placed charge. The version is left to the
// callers, which write it before calling this.
void write_grenade_params(u_archive& out, const grenade_record& record)
{
    write_weapon_part(out, record.weapon);
    write_missile_params(out, record.missile);
    write_explosive_params(out, record.explosive);
    write_grenade_hand(out, record.own);
    write_grenade_throws(out, record.own);
    write_grenade_blast(out, record.own);
    const charge_own_record& charge = record.charge;
    // The kinds are compared by rank, not by equality. A kind that reaches both thresholds gets
    // both pairs of keys, one that reaches just charge_sticky gets the first pair, and one below
    // it gets neither. The place of a new kind in the enumeration therefore decides which keys it
    // writes.
    if (charge.kind >= charge_sticky) {
        out.w_str(0, "anim_blank_throw", "stringz", shared_text(charge.anim_blank_throw));
        out.w_str(0, "event_blank_throw", "stringz", shared_text(charge.event_blank_throw));
    }
    if (charge.kind >= charge_remote) {
        out.w_str(0, "on_explode", "stringz", shared_text(charge.on_explode));
        out.w_str(0, "anim_control_panel", "stringz", shared_text(charge.anim_control_panel));
    }
}

// The version and the parameters without the view part; grenade_static_data is the same start with
// the view appended. The version comes from the weapon record.
bytes grenade_record_bytes(const grenade_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) {
        out.w_u16(0, "version", "u16", record.weapon.version);
        write_grenade_params(out, record);
    });
}

// Writes one flame under either of two sets of key names, with the same order and types for both.
// With hud_names false the radius goes out as "lighter_light_radius", with true as
// "burn_light_radius_hud". write_grenade_view uses it once each way, so a key added here appears
// in both flames.
void write_grenade_flame(u_archive& out, const grenade_flame_record& f, bool hud_names)
{
    // The argument order is lighter name first, burn name second. Swapping the two in a call would
    // still compile and would write the wrong key.
    const auto key = [hud_names](const char* lighter, const char* burn) { return hud_names ? burn : lighter; };
    out.w_str(0, key("lighter_bone", "burn_bone_hud"), "bone_id", shared_text(f.bone));
    out.w_str(0, key("lighter_particles", "burn_particles_hud"), "particles, str_shared", shared_text(f.particles));
    out.w_str(0, key("lighter_particles_constr", "burn_particles_constr_hud"), "particles, str_shared",
              shared_text(f.particles_constr));
    out.w_str(0, key("lighter_color_anim", "burn_color_anim_hud"), "ref_coloranim", shared_text(f.color_anim));
    out.w_fp32(0, key("lighter_light_radius", "burn_light_radius_hud"), "fp32", f.light_radius);
    out.w_fp32(0, key("lighter_light_brightness", "burn_light_brightness_hud"), "fp32", f.light_brightness);
    out.w_color_vec4f(0, key("lighter_light_color", "burn_light_color_hud"), "color, vec4f",
                      {f.light_color[0], f.light_color[1], f.light_color[2], f.light_color[3]});
    out.w_vec3f(0, key("lighter_light_offset", "burn_light_offset_hud"), "vec3f", vec3_of(f.light_offset));
    out.w_bool(0, key("lighter_light_shadow", "burn_light_shadow_hud"), "bool", f.light_shadow);
}

// The grenade's view part, which follows its parameters in grenade_static_data. The weapon's view
// block comes first, then the lighter flame and the burning flame.
void write_grenade_view(u_archive& out, const grenade_record& record)
{
    const grenade_view_record& v = record.view;
    write_weapon_hud_part(out, record.weapon);
    write_grenade_flame(out, v.lighter, false);
    write_grenade_flame(out, v.burn, true);
    out.w_str(0, "bone_grenade", "bone_id", shared_text(v.bone_grenade));
    // std::pair deduces decayed types here, so literals of different lengths all become const
    // char* and the braced list has one element type. The key track_throw0 is also written by
    // write_grenade_blast, from record.own and not from the view, so the full record holds it
    // twice with independent values.
    for (const auto& [key, name] : {std::pair{"track_throw0", &v.track_throw0}, std::pair{"track_throw1", &v.track_throw1},
                                    std::pair{"track_burn", &v.track_burn}})
        out.w_str(0, key, "camera_track, str_shared", shared_text(*name));
    out.w_str(0, "key_top_bone", "bone_id", shared_text(v.key_top_bone));
    out.w_vec3f(0, "key_top_offset", "vec3f", vec3_of(v.key_top_offset));
    out.w_str(0, "key_bottom_bone", "bone_id", shared_text(v.key_bottom_bone));
    out.w_vec3f(0, "key_bottom_offset", "vec3f", vec3_of(v.key_bottom_offset));
}

// The complete static record: version, parameters, view. The view must stay behind the parameters,
// since its layout starts where theirs ends.
bytes grenade_static_data(const grenade_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) {
        out.w_u16(0, "version", "u16", record.weapon.version);
        write_grenade_params(out, record);
        write_grenade_view(out, record);
    });
}

// ---- the crossbow's arrow ----

bytes arrow_static_record(const arrow_record& r, u8 options)
{
    // Takes the archive options ready-made instead of a tagged flag, so a caller may pass option
    // bits other than debug_info.
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.version);
        // The arrow is built on the plain item part, not on the weapon part that the grenade and
        // the knife start with.
        write_item_part(out, r.caption, 17);
        write_missile_params(out, r.missile);
        write_ui_entity(out, r.ui);
        out.w_str(0, "arrow_bone", "bone_str", shared_text(r.arrow_bone));
        out.w_str(0, "bullet_particles", "particles, str_shared", shared_text(r.bullet_particles));
        out.w_fp32(0, "direct_hit_distance", "fp32", r.direct_hit_distance);
        out.w_fp32(0, "k_speed", "fp32", r.k_speed);
        out.w_u32(0, "type", "u32", r.type);
        out.w_u16(0, "magazine_sell", "u16", r.magazine_sell);
    });
}

// ---- thrown-object saved state ----

void write_missile_state(u_archive& out, const missile_state_record& r, u16 version)
{
    out.w_vec3f(0, "_throw_pos", "vec3f", vec3_of(r.throw_pos));
    out.w_vec3f(0, "_throw_dir", "vec3f", vec3_of(r.throw_dir));
    out.w_vec3f(0, "_throw_right", "vec3f", vec3_of(r.throw_right));
    out.w_u16(0, "_initiator", "u16", r.initiator);
    // The same split as in write_explosive_state: 25 still gives the text name, 26 gives the
    // numeric id, and the unused one of the two record values is ignored.
    if (version > 25)
        out.w_u32(0, "_weapon_clsid", "u32", r.weapon_clsid);
    else
        out.w_str(0, "_weapon_clsid", "stringz", shared_text(r.weapon_class));
    out.w_fp32(0, "_fly_speed", "fp32", r.fly_speed);
    out.w_u32(0, "_timer", "u32", r.timer_left);
    out.w_fp32(0, "_hit_coef", "fp32", r.hit_coef);
    out.w_u8(0, "_missile_state", "u8", r.missile_state);
    out.w_bool(0, "_throwing", "bool", r.throwing);
}

// Writes the data of a pin that is still due. The flag is a constant true and is not taken from
// the record, so a caller that has no pin to store should not call this.
void write_wall_pin(u_archive& out, const wall_pin_record& r)
{
    out.w_bool(0, "_pin_due", "bool", true);
    out.w_fp32(0, "_pin_flown", "fp32", r.flown);
    out.w_fp32(0, "_pin_range", "fp32", r.range);
    out.w_vec3f(0, "_pin_origin", "vec3f", vec3_of(r.origin));
    out.w_vec3f(0, "_pin_direction", "vec3f", vec3_of(r.direction));
    out.w_vec3f(0, "_pin_normal", "vec3f", vec3_of(r.normal));
}

// Stores the version ahead of the state and passes the same number on, so the key a reader sees
// first matches the form chosen for _weapon_clsid.
bytes missile_state_bytes(const missile_state_record& record, u16 version, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        write_missile_state(out, record, version);
    });
}

// ---- the throwing knife ----

weapon_record_fields dagger_weapon()
{
    weapon_record_fields fields;
    fields.caption = "dagger";
    fields.item.slot = 0;
    return fields;
}

// The knife's parameters: weapon and missile blocks as for a grenade, but no explosive block, then
// its own keys. The ammunition sits between the throwing keys and the melee keys.
void write_dagger_params(u_archive& out, const dagger_record& record)
{
    const dagger_own_record& r = record.own;
    // Needed further on by write_data_key, and the same number that dagger_static_data writes at
    // the front, so key and header cannot disagree.
    const u16 version = record.weapon.version;
    write_weapon_part(out, record.weapon);
    write_missile_params(out, record.missile);
    out.w_str(0, "anim_fast_attack", "stringz", shared_text(r.anim_fast_attack));
    w_names(out, "sound",
            {{"snd_draw", &r.snd_draw},
             {"snd_holster", &r.snd_holster},
             {"snd_attack_0", &r.snd_attack_0},
             {"snd_attack_1", &r.snd_attack_1},
             {"snd_fast", &r.snd_fast},
             {"snd_melee_attack", &r.snd_melee_attack}});
    w_names(out, "stringz",
            {{"event_throwing_hit", &r.event_throwing_hit},
             {"event_melee_hit", &r.event_melee_hit},
             {"event_throw_knife", &r.event_throw_knife},
             {"show_knife", &r.show_knife}});
    out.w_fp32(0, "dispersion", "fp32", r.dispersion);
    out.w_u32(0, "max_in_slot", "u32", r.max_in_slot);
    // The name ammo_class is used twice in a row, first for the key that refers to the ammunition
    // and then for a section with the cartridge's values. Keep this order: the trip mine writes
    // the two the other way round.
    write_data_key(out, "ammo_class", r.ammo_class, r.ammo_class_name, version);
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        write_cartridge(*section, r.cartridge);
    out.w_fp32(0, "melee_power", "fp32", r.melee_power);
    out.w_fp32(0, "melee_impulse", "fp32", r.melee_impulse);
    out.w_fp32(0, "melee_distance", "fp32", r.melee_distance);
    w_names(out, "camera_track, str_shared",
            {{"track_throw_in", &r.track_throw_in},
             {"track_throw_out", &r.track_throw_out},
             {"track_melee", &r.track_melee},
             {"track_fast", &r.track_fast}});
    out.w_str(0, "fly_parts", "particles, str_shared", shared_text(r.fly_parts));
}

// The weapon's view block plus one bone. The bone's name is taken from the record itself, not from
// record.own like the knife's other keys.
void write_dagger_view(u_archive& out, const dagger_record& record)
{
    write_weapon_hud_part(out, record.weapon);
    out.w_str(0, "weapon_knife_bone", "bone_id", shared_text(record.weapon_knife_bone));
}

// Same frame as grenade_static_data: version, parameters, view, all inside one archive.
bytes dagger_static_data(const dagger_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) {
        out.w_u16(0, "version", "u16", record.weapon.version);
        write_dagger_params(out, record);
        write_dagger_view(out, record);
    });
}

// ---- the mounted gun ----

void write_kulemet_params(u_archive& out, const kulemet_record& r)
{
    write_entity_fields(out, {});
    write_shooting_part(out, r.shot);
    // Reference first and cartridge section second, as for the throwing knife. The version comes
    // from the record and must match the one in the header.
    write_data_key(out, "ammo_class", r.ammo_class, r.ammo_class_name, r.version);
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        write_cartridge(*section, r.cartridge);
    out.w_fp32(0, "heat_inertion", "fp32", r.heat_inertion);
    out.w_fp32(0, "heat_level_cooled", "fp32", r.heat_level_cooled);
    out.w_str(0, "snd_steam_prefix", "sound", shared_text(r.snd_steam_prefix));
    out.w_fp32(0, "snd_steam_volume", "fp32", r.snd_steam_volume);
    out.w_str(0, "type_kulemet", "stringz", shared_text(r.type_kulemet));
    out.w_str(0, "type_idle", "stringz", shared_text(r.type_idle));
    out.w_u32(0, "weapon_class", "u32", r.weapon_class);
    out.w_fp32(0, "aim_accrue", "fp32", r.aim_accrue);
    out.w_fp32(0, "aim_falloff", "fp32", r.aim_falloff);
}

// The object fields are fixed here, so the caption and the collideable flag do not depend on the
// record. There is no view part, unlike in the grenade's and the knife's records.
bytes kulemet_static_data(const kulemet_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) {
        out.w_u16(0, "version", "u16", record.version);
        write_object_fields(out, {.caption = "kulemet", .collideable = true});
        write_kulemet_params(out, record);
    });
}

// The mounted gun's per-placement settings, with no condition in them: the layout is the same
// whatever the record holds. The aiming limits and pivots come first, then ammunition, spread and
// bullet values, camera tracks, heat and the timing of fire by an npc.
void write_kulemet_level_part(u_archive& out, const kulemet_level_record& r)
{
    out.w_str(0, "locator_forward", "stringz", shared_text(r.locator_forward));
    out.w_bool(0, "locator_reverse", "bool", r.locator_reverse);
    out.w_fp32(0, "inertion_mouse", "fp32", r.inertion_mouse);
    out.w_fp32(0, "inertion_kulemet", "fp32", r.inertion_kulemet);
    out.w_fp32(0, "inertion_fov_factor", "fp32", r.inertion_fov_factor);
    out.w_str(0, "bone_hpivot", "locator_id", shared_text(r.bone_hpivot));
    out.w_str(0, "bone_vpivot", "locator_id", shared_text(r.bone_vpivot));
    out.w_fp32(0, "vpivot_height", "fp32", r.vpivot_height);
    out.w_fp32(0, "yaw", "fp32", r.yaw);
    out.w_fp32(0, "pitch", "fp32", r.pitch);
    out.w_fp32(0, "yaw_max", "fp32", r.yaw_max);
    out.w_str(0, "locator_firepoint", "stringz", shared_text(r.locator_firepoint));
    out.w_u32(0, "ammo_num", "u32", r.ammo_num);
    out.w_u32(0, "ammo_visible", "u32", r.ammo_visible);
    out.w_bool(0, "show_ammo", "bool", r.show_ammo);
    // Twelve floats in a row, written in table order. The hit and bullet values belong to the
    // placed gun here, while write_kulemet_params writes the shooting part and cartridge of the
    // static record.
    const std::pair<const char*, float> fire[] = {
        {"dispersion_base", r.dispersion_base}, {"dispersion_aim", r.dispersion_aim},
        {"dispersion_move_factor", r.dispersion_move_factor}, {"dispersion_inc", r.dispersion_inc},
        {"dispersion_min", r.dispersion_min}, {"dispersion_max", r.dispersion_max},
        {"dispersion_dec", r.dispersion_dec}, {"hit_factor_player", r.hit_factor_player},
        {"blt_power", r.blt_power}, {"blt_impulse", r.blt_impulse},
        {"blt_fire_distance", r.blt_fire_distance}, {"blt_speed", r.blt_speed},
    };
    for (const auto& [key, value] : fire)
        out.w_fp32(0, key, "fp32", value);
    out.w_str(0, "bone_patron_prefix", "stringz", shared_text(r.bone_patron_prefix));
    out.w_str(0, "track_aim_in", "camera_track, str_shared", shared_text(r.track_aim_in));
    out.w_str(0, "track_aim_idle", "camera_track, str_shared", shared_text(r.track_aim_idle));
    out.w_str(0, "track_aim_out", "camera_track, str_shared", shared_text(r.track_aim_out));
    // Refers to another entity, so it goes through w_entity_link and not through the plain u16
    // writer that _target uses in the saved state.
    out.w_entity_link(0, "gauge", "entity_link", r.gauge);
    out.w_fp32(0, "heat_boost", "fp32", r.heat_boost);
    out.w_fp32(0, "heat_fade", "fp32", r.heat_fade);
    out.w_u32(0, "npc_fire_burst_min", "u32", r.npc_fire_burst_min);
    out.w_u32(0, "npc_fire_burst_max", "u32", r.npc_fire_burst_max);
    out.w_fp32(0, "npc_fire_pause_min", "fp32", r.npc_fire_pause_min);
    out.w_fp32(0, "npc_fire_pause_max", "fp32", r.npc_fire_pause_max);
    out.w_fp32(0, "target_feedforward_time", "fp32", r.target_feedforward_time);
    out.w_fp32(0, "cannot_fire_distance", "fp32", r.cannot_fire_distance);
    out.w_u32(0, "cannot_fire_time", "u32", r.cannot_fire_time);
}

// Saved state of the mounted gun. The station's part has to come first, and the gun's own values
// follow it; five values of the flat record are regrouped by name into the station's record for
// that.
void write_kulemet_state_part(u_archive& out, const kulemet_state_record& r)
{
    write_station_state_part(out, {.state = r.station_state, .in_use = r.in_use, .player = r.player, .hands = r.hands,
                                   .npc = r.npc});
    out.w_bool8_bits(0, "flags0", "bool8", r.flags0);
    out.w_fp32(0, "_yaw", "fp32", r.yaw);
    out.w_fp32(0, "_pitch", "fp32", r.pitch);
    out.w_fp32(0, "_temperature", "fp32", r.temperature);
    out.w_fp32(0, "_temperature_smooth", "fp32", r.temperature_smooth);
    out.w_u32(0, "_ch_yaw", "u32", r.ch_yaw);
    out.w_u32(0, "_ch_pitch", "u32", r.ch_pitch);
    out.w_u32(0, "_ammo_num", "u32", r.ammo_num);
    out.w_u32(0, "_ammo_to_reload", "u32", r.ammo_to_reload);
    out.w_u32(0, "_ammo_to_reload", "u32", r.ammo_to_reload);
    out.w_pose_43T(0, "_firepoint_xform", "pose, matrix_43T", r.firepoint);
    out.w_pose_43T(0, "_shellpoint_xform", "pose, matrix_43T", r.shellpoint);
    out.w_u16(0, "_target", "u16", r.target);
    out.w_vec3f(0, "_target_center_offset", "vec3f",
                {r.target_center_offset[0], r.target_center_offset[1], r.target_center_offset[2]});
    out.w_fp32(0, "_target_feedforward_time", "fp32", r.target_feedforward_time);
    out.w_u32(0, "_state_npc", "u32", r.state_npc);
    out.w_u32(0, "_npc_fire_burst", "u32", r.npc_fire_burst);
    out.w_fp32(0, "_npc_fire_pause", "fp32", r.npc_fire_pause);
}

// ---- the trip mine and its zone ---------------------------------------------------------------

namespace {

// Copies three rows of four index for index, without transposing, so the record's arrays must
// already be in the layout of matrix_43T::m.
matrix_43T pose_43T_of(const float (&rows)[3][4])
{
    matrix_43T pose;
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c)
            pose.m[r][c] = rows[r][c];
    return pose;
}

// Fixes the sound type name so that the calls below differ just in key and value;
// write_particles_key does the same for particles.
void write_sound_key(u_archive& out, const char* key, const std::string& name)
{
    out.w_str(0, key, "sound", shared_text(name));
}

void write_particles_key(u_archive& out, const char* key, const std::string& name)
{
    out.w_str(0, key, "particles, str_shared", shared_text(name));
}

} // namespace

// The trip mine's parameters, assembled from item, interface, device, shooting, missile and laser
// blocks before its own keys. The view motions are written with defaults and disable_hud_anim is a
// constant, so neither can be set through the record.
void write_claymore_params(u_archive& out, const claymore_record& r)
{
    write_item_object_part(out, r.item, {.caption = r.caption, .collideable = true});
    out.w_str(0, "hud_model", "ref_model", shared_text(r.hud_model));
    write_hud_time_motions(out, {});
    out.w_bool(0, "disable_hud_anim", "bool", false);
    write_ui_entity(out, r.ui);
    write_device_part(out, r.device);
    write_shooting_part(out, r.shot);
    write_missile_params(out, r.missile);
    write_laser_world_part(out, r.laser);
    out.w_u32(0, "delay_destroy", "u32", r.delay_destroy);
    out.w_u32(0, "delay_exp", "u32", r.delay_exp);
    out.w_fp32(0, "claymore_offset", "fp32", r.claymore_offset);
    out.w_fp32(0, "claymore_v_offset", "fp32", r.claymore_v_offset);
    // Here the cartridge section comes before the ammunition reference, the reverse of the
    // throwing knife and the mounted gun. Both carry the name ammo_class, so their order matters
    // if this is ever moved into a shared helper.
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        write_cartridge(*section, r.cartridge);
    write_data_key(out, "ammo_class", r.ammo_class, r.ammo_class_name, r.version);
    out.w_u32(0, "sound_explode_ai_type", "u32", r.sound_explode_ai_type);
    write_sound_key(out, "snd_exp", r.snd_exp);
    write_sound_key(out, "snd_exp_echo", r.snd_exp_echo);
    write_sound_key(out, "snd_water_exp", r.snd_water_exp);
    write_sound_key(out, "snd_trigger", r.snd_trigger);
    write_particles_key(out, "water_flame_particles", r.water_flame_particles);
    write_particles_key(out, "water_smoke_particles", r.water_smoke_particles);
    write_particles_key(out, "water_surface_particles", r.water_surface_particles);
    out.w_str(0, "track_explosion", "camera_track, str_shared", shared_text(r.track_explosion));
    out.w_fp32(0, "track_explosion_dist", "fp32", r.track_explosion_dist);
    out.w_fp32(0, "track_explosion_target", "fp32", r.track_explosion_target);
    out.w_fp32(0, "recoil_power", "fp32", r.recoil_power);
    out.w_fp32(0, "ff_power", "fp32", r.ff_power);
    out.w_fp32(0, "ff_velocity", "fp32", r.ff_velocity);
    out.w_u32(0, "ff_lifetime", "u32", r.ff_lifetime);
}

// A device view made entirely of defaults, which is why it takes no record. claymore_static_data
// puts it after the parameters.
void write_claymore_view(u_archive& out)
{
    write_device_view(out, {});
}

bytes claymore_static_data(const claymore_record& record, bool tagged)
{
    return archive_bytes(options_of(tagged), [&](u_archive& out) {
        out.w_u16(0, "version", "u16", record.version);
        write_claymore_params(out, record);
        write_claymore_view(out);
    });
}

// The device's level keys lead, then the number of mines and the trigger's size and offset. The
// offset is converted from the record's plain rows by pose_43T_of.
void write_claymore_level_part(u_archive& out, const claymore_level_record& r)
{
    write_device_level_part(out, r.silent_mode);
    out.w_u16(0, "count", "u16", r.count);
    out.w_vec3f(0, "trigger_size", "vec3f", vec3_of(r.trigger_size));
    out.w_pose_43T(0, "trigger_offset", "pose, matrix_43T", pose_43T_of(r.trigger_offset));
    out.w_bool(0, "active_on_level", "bool", r.active_on_level);
}

// The trip mine's saved state, in which the flags byte decides the length. With flags at 0 the
// record ends after the firepoint; 1 adds the water zone before it; 4 adds the two form values
// after it; 5 does both.
void write_claymore_state_part(u_archive& out, const claymore_state_record& r, u16 version)
{
    out.w_u8(0, "_device_state", "u8", r.device_state);
    write_missile_state(out, r.missile, version);
    // Has to precede the optional keys, because a reader needs these bits to know which of them
    // follow.
    out.w_bool8_bits(0, "flags", "bool8", r.flags);
    // Bit 0. When it is clear, r.water_zone is not written, whatever it holds.
    if (r.flags & 1)
        out.w_u16(0, "_water_zone", "u16", r.water_zone);
    out.w_pose_43T(0, "_firepoint_xform", "pose, matrix_43T", pose_43T_of(r.firepoint));
    // Bit 2. Leaving here drops both form values together, so any key that should be written in
    // all cases belongs above this test.
    if (!(r.flags & 4))
        return;
    out.w_bool(0, "is_dynamic", "bool", r.form_dynamic);
    out.w_bool(0, "is_obstacle", "bool", r.form_obstacle);
}

// Builds a seven-byte record: three 16-bit values, low byte first, and the yaw byte. A half of
// 0x1234 becomes 0x34, 0x12. Splitting by mask and shift keeps the byte order independent of the
// machine. These are bare bytes without an archive, key names or a version.
bytes claymore_net_record_raw(const u16 (&halves)[3], u8 yaw)
{
    bytes out;
    for (u16 h : halves) {
        out.push_back(u8(h & 0xFF));
        out.push_back(u8(h >> 8));
    }
    out.push_back(yaw);
    return out;
}

// Packs the offset's three components to 16 bits each, which loses precision, and leaves the
// layout to claymore_net_record_raw. The yaw is passed through as the byte it already is, so
// scaling an angle is up to the caller.
bytes claymore_net_record(const float (&offset)[3], u8 yaw)
{
    const u16 halves[3] = {compression::compress::float2half(offset[0]), compression::compress::float2half(offset[1]),
                           compression::compress::float2half(offset[2])};
    return claymore_net_record_raw(halves, yaw);
}

void write_claymore_zone_state_part(u_archive& out, bool active) { out.w_bool(0, "_active", "bool", active); }


// ---- the loot bundle, its zone and the objective bomb ----

bytes heap_static_data(const heap_record& r, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.version);
        write_item_part(out, r.caption, 15);
        out.w_str(0, "hud_model", "ref_model", shared_text(r.hud_model));
        write_hud_time_motions(out, {});
        out.w_bool(0, "disable_hud_anim", "bool", r.disable_hud_anim);
        write_missile_params(out, r.missile);
        write_ui_entity(out, r.ui);
        out.w_u32(0, "delay_drop", "u32", r.delay_drop);
        out.w_str(0, "anim_heap", "stringz", shared_text(r.anim_heap));
        out.w_fp32(0, "heap_offset", "fp32", r.heap_offset);
        out.w_ang3f(0, "throw_orient", "ang3f", vec3_of(r.throw_orient));
        out.w_fp32(0, "throw_velocity", "fp32", r.throw_velocity);
        out.w_vec3f(0, "throw_ang_vel", "vec3f", vec3_of(r.throw_ang_vel));
        // From here to hud_anim_speed the view settings are constants: an identity pose, no
        // inertia, zeros for the two tend values and a speed of 1. They hold the places of these
        // keys before spawn_attp, so removing one would shift the layout.
        out.w_pose(0, "hud", "pose", m4f_identity);
        out.w_bool(0, "allow_inertion", "bool", false);
        out.w_fp32(0, "tend_to_speed", "fp32", 0);
        out.w_fp32(0, "fov_coef_tend", "fp32", 0);
        out.w_fp32(0, "hud_anim_speed", "fp32", 1);
        out.w_str(0, "spawn_attp", "locator_id", shared_text(r.spawn_attp));
    });
}

void write_heap_level_part(u_archive& out, const heap_level_record& r)
{
    // Indexed by kind, in the same numbering as r.counts: kind 0 is the knife and kind 9 is c4.
    static const char* const keys[10] = {"knife",    "filter", "dynamite", "sdynamite", "fdynamite",
                                         "ldynamite", "arrow", "medkit",   "claymore",  "c4"};
    // The sequence in which the kinds are written, which differs from their numbering. The first
    // entry, 2, writes "dynamite" with counts[2]; the fifth, 7, writes "medkit" with counts[7];
    // the knife comes seventh. The ten entries name each kind once. A new kind needs a key, a
    // count and an entry here.
    static constexpr u32 order[10] = {2, 3, 4, 5, 7, 1, 0, 6, 8, 9};
    out.w_u32(0, "ammo_loaded", "u32", r.ammo_loaded);
    for (u32 kind : order)
        out.w_u32(0, keys[kind], "u32", r.counts[kind]);
    out.w_u8(0, "heap_type", "u8", r.heap_type);
    out.w_u32(0, "auto_delivery_timer", "u32", r.auto_delivery_timer);
    out.w_bool(0, "active_on_level", "bool", r.active_on_level);
    out.w_u32(0, "money_stor", "u32", r.money_stor);
    out.w_u32(0, "killer_idx", "u32", r.killer_idx);
    out.w_u32(0, "victim_idx", "u32", r.victim_idx);
    out.w_u32(0, "money_prop_id", "u32", r.money_prop_id);
    out.w_u32(0, "resp_prop_id", "u32", r.resp_prop_id);
    out.w_vec4f(0, "sphere", "vec4f", {r.sphere[0], r.sphere[1], r.sphere[2], r.sphere[3]});
}

// Builds the level entity for a loot bundle: spawn ids, name, position and a callback that writes
// the kind's own data.
entity_fields heap_entity(const heap_entity_record& r)
{
    entity_fields fields;
    fields.spawn = {.class_id = CLSID_HEAP, .static_id = r.static_id, .id = r.id, .parent_id = r.parent_id};
    fields.object.name = r.name;
    for (u32 axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = r.position[axis];
    fields.is_effect = true;
    fields.is_entity = true;
    // Copied out of r because the callback below outlives this call inside the returned fields.
    // Capturing r by reference would leave it dangling once the caller's record is gone.
    const heap_level_record level = r.heap;
    const u16 count = r.count;
    // Taken with its holder, and the player may take it.
    put_item_level_part(fields, {.flags0 = (1u << 6) | (1u << 1)});
    // Holds its own copies of both values. The count is written ahead of the bundle's level keys,
    // so write_heap_level_part does not contain it.
    fields.kind_data = [level, count](u_archive& out) {
        out.w_u16(0, "count", "u16", count);
        write_heap_level_part(out, level);
    };
    return fields;
}

// Static record of the objective bomb: object fields with the record's caption, default entity
// fields, then its own keys. The icon is a nested section, and its body is skipped if the section
// cannot be opened.
bytes siege_bomb_static_data(const siege_bomb_record& r, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", r.version);
        write_object_fields(out, {.caption = r.caption, .collideable = true});
        write_entity_fields(out, {});
        out.w_str(0, "hr_class", "stringz", shared_text(r.hr_class));
        out.w_str(0, "using_action", "stringz", shared_text(r.using_action));
        if (auto section = out.do_w_section(0, "icon", "section"))
            write_ui_item_record(*section, r.icon);
        out.w_vec2f(0, "font_pos", "vec2f", {r.font_pos[0], r.font_pos[1]});
    });
}

// Saved state of the objective bomb: the sappers' ids, the destroyer and the state byte.
void write_siege_bomb_state(u_archive& out, const siege_bomb_state_record& r)
{
    // w_u16_array is given a u_vector, so the ids are copied over in order, duplicates included.
    // With no sappers the _sappers key is still written, with an empty list.
    u_vector<u16> ids;
    for (u16 id : r.sappers)
        (void)ids.push_back(id);
    out.w_u16_array(0, "_sappers", "u16_array", ids);
    out.w_u32(0, "_destroyer", "u32", r.destroyer);
    out.w_u8(0, "_bomb_state", "u8", r.bomb_state);
}

} // namespace vfx
