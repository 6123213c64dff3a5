/*
 * Writes the pneumatic weapons' keys into archives and builds demo weapons that use them. The part
 * writers append to an archive the caller has already positioned, so their call order is the key
 * order of the record. The demo functions supply two halves that must agree: entities placed in
 * the level, and static records in the configuration file, joined by class and static-data id. The
 * arrows' model files are produced separately from the same name constant that their entity uses.
 */
#include "game_data/pneumo_writer.h"

#include "core/archive/u_archive.h"
#include "formats/static_data_writer.h"
#include "game_data/throwable_writer.h"
#include "game_data/weapon_data_writer.h"
#include "graphics/material_writers.h"
#include "models/model_writer.h"
#include "models/skeleton_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// Entry i names the key for pneumo_fields::sounds[i], so reordering this list moves each sound to
// another key without any compile error.
constexpr const char* sound_keys[] = {
    "snd_pump_in_prefix",   "snd_pump_out_prefix",      "snd_pump_low_prefix",      "snd_pump_normal_prefix",
    "snd_pump_high_prefix", "snd_overpump_drop_prefix", "snd_overpump_shot_prefix", "snd_empty_shot_prefix",
    "snd_empty_prefix",     "snd_nopressure_prefix",
};
// Catches a key added or dropped without resizing pneumo_fields::sounds, since both must hold 10
// entries. It checks the count alone, not the pairing.
static_assert(std::size(sound_keys) == sizeof(pneumo_fields::sounds) / sizeof(std::string));

// The type argument is the label stored with the key, and it varies by use ("sound", "part_id",
// "animation_str"). The text passes through as a C string, so it ends at the first zero byte.
void w_pneumo_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, str_shared(value.c_str()));
}

} // namespace

// Shared by every pneumatic class; the class-specific parts below follow it in a record. Keys are
// written even when their text is empty, so the layout doesn't depend on the values.
void write_pneumo_part(u_archive& out, const pneumo_fields& f)
{
    w_pneumo_text(out, "event_pumpout_ready", f.event_pumpout_ready);
    w_pneumo_text(out, "anim_pump_in", f.anim_pump_in);
    w_pneumo_text(out, "anim_pump_out", f.anim_pump_out);
    w_pneumo_text(out, "anim_pumping", f.anim_pumping);
    w_pneumo_text(out, "anim_pump_idle", f.anim_pump_idle);
    out.w_u32(0, "snd_pump_ai_type", "u32", f.snd_pump_ai_type);
    out.w_fp32(0, "snd_ssss_max_volume", "fp32", f.snd_ssss_max_volume);
    for (size_t i = 0; i < std::size(sound_keys); ++i)
        w_pneumo_text(out, sound_keys[i], f.sounds[i], "sound");
    // An ordered array rather than a map, because the loop below writes the keys in exactly this
    // sequence.
    const std::pair<const char*, float> pressures[] = {
        {"pressure_minimal", f.pressure_minimal},
        {"pressure_low", f.pressure_low},
        {"pressure_normal", f.pressure_normal},
        {"pressure_max", f.pressure_max},
        {"pressure_shot_drop", f.pressure_shot_drop},
        {"pressure_overpump_drop", f.pressure_overpump_drop},
        {"pressure_overpump_boost", f.pressure_overpump_boost},
        {"pressure_pump_raise", f.pressure_pump_raise},
    };
    for (const auto& [key, value] : pressures)
        out.w_fp32(0, key, "fp32", value);
    out.w_u32(0, "pump_delay", "u32", f.pump_delay);
}

void write_pneumo_hud_part(u_archive& out, const pneumo_hud_fields& f)
{
    // One label for all four tracks: the reader's hint that the text names a camera track held as
    // a shared string.
    constexpr const char* track = "camera_track, str_shared";
    w_pneumo_text(out, "pump_in_track", f.pump_in_track, track);
    w_pneumo_text(out, "pump_idle_track", f.pump_idle_track, track);
    w_pneumo_text(out, "pumping_track", f.pumping_track, track);
    w_pneumo_text(out, "pump_out_track", f.pump_out_track, track);
}

// Takes the whole gatling_fields but leaves out the view model's members, which
// write_gatling_hud_part writes into the other part.
void write_gatling_part(u_archive& out, const gatling_fields& f)
{
    w_pneumo_text(out, "event_fire", f.event_fire);
    out.w_fp32(0, "rpm_fire", "fp32", f.rpm_fire);
    out.w_fp32(0, "acceleration", "fp32", f.acceleration);
    out.w_fp32(0, "deceleration", "fp32", f.deceleration);
    w_pneumo_text(out, "snd_turn", f.snd_turn, "sound");
    out.w_bool(0, "allow_turn_change", "bool", f.allow_turn_change);
    out.w_bool(0, "allow_turn_crouch", "bool", f.allow_turn_crouch);
    out.w_bool(0, "allow_turn_sprint", "bool", f.allow_turn_sprint);
    out.w_bool(0, "allow_turn_jump", "bool", f.allow_turn_jump);
    out.w_fp32(0, "speed_turn", "fp32", f.speed_turn);
    out.w_fp32(0, "snd_turn_volume", "fp32", f.snd_turn_volume);
    w_pneumo_text(out, "anim_turn", f.anim_turn);
    out.w_fp32(0, "pressure_rotation_drop", "fp32", f.pressure_rotation_drop);
    out.w_fp32(0, "spin_sens", "fp32", f.spin_sens);
    out.w_fp32(0, "track_barrel_spin_modifier", "fp32", f.track_barrel_spin_modifier);
    out.w_fp32(0, "track_barrel_spin_max", "fp32", f.track_barrel_spin_max);
    w_pneumo_text(out, "bone_part_barrel", f.bone_part_barrel, "part_id");
    // The element count is fixed here, before any element is written, so it has to match the
    // number of passes of the loop below.
    auto array = out.w_array(0, "anim_turn_barrel_arr", "rec_%04d", u32(f.barrels.size()));
    for (const gatling_barrel_fields& barrel : f.barrels)
        if (auto* element = array->next(); *element) {
            // next() yields a pointer to an optional-like handle: the first star reaches the
            // handle, the second the element's archive. An empty handle skips that barrel.
            w_pneumo_text(**element, "anim", barrel.anim, "animation_str");
            (*element)->w_fp32(0, "rpm", "fp32", barrel.rpm);
        }
}

void write_gatling_hud_part(u_archive& out, const gatling_fields& f)
{
    w_pneumo_text(out, "track_barrel_spin", f.track_barrel_spin);
    out.w_u32(0, "track_barrel_spin_count", "u32", f.track_barrel_spin_count);
    out.w_u32(0, "track_barrel_spin_adjust_time", "u32", f.track_barrel_spin_adjust_time);
    w_pneumo_text(out, "anim_lenta_attack", f.anim_lenta_attack, "animation_str");
}

// The cartridge callback must hold a callable, since it is invoked without a check once the
// section opens; an empty std::function would throw.
void write_hellbreath_part(u_archive& out, const hellbreath_fields& f, u16 version,
                           const std::function<void(u_archive&)>& cartridge)
{
    w_pneumo_text(out, "event_fatality", f.event_fatality);
    out.w_fp32(0, "fatality_distance", "fp32", f.fatality_distance);
    out.w_fp32(0, "fatality_pressure_drop", "fp32", f.fatality_pressure_drop);
    w_pneumo_text(out, "anim_fatality", f.anim_fatality);
    w_pneumo_text(out, "snd_fatality", f.snd_fatality, "sound");
    out.w_u32(0, "snd_fatality_ai_type", "u32", f.snd_fatality_ai_type);
    // The same key changes type with the version: 26 writes the class name as text, 27 writes the
    // u32 key. The caller therefore fills the field that suits its version.
    if (version > 26)
        out.w_u32(0, "melee_ammo_class", "u32", f.melee_ammo_class);
    else
        w_pneumo_text(out, "melee_ammo_class", f.melee_ammo_class_name);
    // The section reuses the key of the value just written, so the two stand next to each other
    // under one name. If no section is opened, the callback isn't run.
    if (auto section = out.do_w_section(0, "melee_ammo_class", "section"))
        cartridge(*section);
    out.w_fp32(0, "shot_overdrop", "fp32", f.shot_overdrop);
    out.w_fp32(0, "after_shot_increase", "fp32", f.after_shot_increase);
    out.w_fp32(0, "min_pover_coeff", "fp32", f.min_pover_coeff);
    w_pneumo_text(out, "snd_charging", f.snd_charging, "sound");
}

void write_hellbreath_hud_part(u_archive& out, const hellbreath_fields& f)
{
    w_pneumo_text(out, "fatality_particles", f.fatality_particles, "particles, str_shared");
    w_pneumo_text(out, "camera_track_fatality", f.camera_track_fatality, "camera_track, str_shared");
}

void write_helsing_part(u_archive& out, const helsing_fields& f)
{
    w_pneumo_text(out, "event_fire_arrow", f.event_fire_arrow);
    out.w_fp32(0, "over_pump_koef", "fp32", f.over_pump_koef);
    w_pneumo_text(out, "anim_reload_out", f.anim_reload_out);
    w_pneumo_text(out, "anim_clip_prefix", f.anim_clip_prefix);
    w_pneumo_text(out, "anim_oboyma_idle_prefix", f.anim_oboyma_idle_prefix);
}

// The key and the mainspring motion arrive as arguments because flamethrower_fields has no members
// for them.
void write_flamethrower_part(u_archive& out, const flamethrower_fields& f, u32 flame_sdata_key,
                             const std::string& anim_mainspring_up)
{
    out.w_u32(0, "flame_sdata_key", "u32", flame_sdata_key);
    w_pneumo_text(out, "event_down", f.event_down);
    w_pneumo_text(out, "event_full_up", f.event_full_up);
    w_pneumo_text(out, "event_blend_down", f.event_blend_down);
    w_pneumo_text(out, "anim_mainspring_up", anim_mainspring_up, "animation_str");
    w_pneumo_text(out, "burner_particles", f.burner_particles, "particles, str_shared");
    w_pneumo_text(out, "snd_burner_prefix", f.snd_burner, "sound");
    // Laid out like the gatling's barrel array: a count taken from the vector, then one record per
    // entry with its text before its rate.
    auto records = out.w_array(0, "burn_particles_arr", "rec_%04d", u32(f.burn_particles.size()));
    for (const flamethrower_burn_fields& record : f.burn_particles)
        if (auto* element = records->next(); *element) {
            w_pneumo_text(**element, "particles", record.particles, "particles, str_shared");
            (*element)->w_fp32(0, "rpm", "fp32", record.rpm);
        }
}

void write_flamethrower_hud_part(u_archive& out, const flamethrower_fields& f)
{
    w_pneumo_text(out, "bone_burner", f.bone_burner, "locator_id");
    // Runs the same four keys for each light, so all of "burner_..." comes before all of
    // "flame_...". For the first pass the names are burner_color_anim, burner_light_radius,
    // burner_light_brightness and burner_light_color.
    for (const auto& [prefix, light] :
         {std::pair{std::string("burner"), &f.burner_light}, std::pair{std::string("flame"), &f.flame_light}}) {
        // The joined name is a temporary that lives until the end of this statement, so its
        // c_str() is valid for the call but must not be kept in a variable.
        w_pneumo_text(out, (prefix + "_color_anim").c_str(), light->color_anim, "ref_coloranim");
        out.w_fp32(0, (prefix + "_light_radius").c_str(), "fp32", light->radius);
        out.w_fp32(0, (prefix + "_light_brightness").c_str(), "fp32", light->brightness);
        out.w_color_vec4f(0, (prefix + "_light_color").c_str(), "color, vec4f",
                          {light->color[0], light->color[1], light->color[2], light->color[3]});
    }
}

// Both names also appear in pneumatic_class, so a class accepted here is accepted there too; keep
// that true when adding one.
bool gatling_class(const std::string& class_name)
{
    return class_name == "WEAPON_GATLING" || class_name == "WEAPON_FLAMETHROWER";
}

// Compares whole names with case, so a variant with a suffix isn't matched. A new pneumatic weapon
// has to be added to this list.
bool pneumatic_class(const std::string& class_name)
{
    for (const char* name : {"WEAPON_TIHAR", "WEAPON_HELSING", "WEAPON_HELLBREATH", "WEAPON_GATLING",
                             "WEAPON_FLAMETHROWER"})
        if (class_name == name)
            return true;
    return false;
}

void write_tihar_level_part(u_archive& out, const tihar_level_fields& f)
{
    out.w_fp32(0, "pressure", "fp32", f.pressure);
    out.w_bool(0, "ad_tank", "bool", f.tank);
    out.w_bool(0, "ad_tank_2", "bool", f.tank_2);
}

// ---- the demo level's pneumatic weapons ---------------------------------------------------------

namespace {

// The demo's pneumatic part: the pump's motions are the demo view model's
// state motions (a fifth of a second each: a stroke raises 0.4).
pneumo_fields demo_pneumo()
{
    // Just the four motions are replaced; the pressures keep their defaults (minimal 0.2, low 1,
    // normal 2, max 3), which the level pressures below are chosen against.
    pneumo_fields pneumo;
    pneumo.anim_pump_in = "aim_in";
    pneumo.anim_pump_out = "aim_out";
    pneumo.anim_pumping = "reload";
    pneumo.anim_pump_idle = "idle_aim";
    return pneumo;
}

} // namespace

std::vector<entity_fields> demo_pneumatic_entities()
{
    const float tihar_at[3] = {-4.5f, 0, -3}, flame_at[3] = {-4.5f, 0, -4}, helsing_at[3] = {-4.5f, 0, -5},
                arrows_at[3] = {-4.5f, 0, -6};
    entity_fields tihar = firearm_entity(demo_tihar_id, "demo_tihar", "WEAPON_TIHAR", tihar_at, 0);
    // The init-capture copies the old writer before the assignment replaces it. Calling
    // tihar.kind_data inside the lambda instead would not reach that saved writer. The copy runs
    // first, which keeps the magazine weapon's data ahead of the pressure.
    tihar.kind_data = [magazined = tihar.kind_data](u_archive& out) {
        magazined(out);
        // 2.75 lies between the normal pressure 2 and the maximum 3, and both tanks stay false by
        // default.
        write_tihar_level_part(out, {.pressure = demo_tihar_pressure});
    };
    entity_fields flame = firearm_entity(demo_flamethrower_id, "demo_flamethrower", "WEAPON_FLAMETHROWER", flame_at, 0);
    flame.kind_data = [magazined = flame.kind_data](u_archive& out) {
        magazined(out);
        // The flamethrower doesn't use write_tihar_level_part: after the same pressure key come
        // three flags of its own in place of the two tank flags.
        out.w_fp32(0, "pressure", "fp32", 2);
        for (const char* key : {"ad_engine", "ad_engine_2", "ad_stabilizer"})
            out.w_bool(0, key, "bool", false);
    };
    // This static-data id must equal the one add_demo_pneumatic_static_data uses for the
    // crossbow's record; the other two weapons use 0.
    entity_fields helsing = firearm_entity(demo_helsing_id, "demo_helsing", "WEAPON_HELSING", helsing_at,
                                            demo_helsing_static_id);
    helsing.kind_data = [magazined = helsing.kind_data](u_archive& out) {
        magazined(out);
        write_tihar_level_part(out, {.pressure = 2});
    };
    entity_fields arrows =
        gameplay_entity(demo_arrows_id, "demo_arrows", demo_arrow_model, arrows_at, {}, "HELSING_ARROW");
    put_item_level_part(arrows, {.flags0 = 0x46});
    // Replaces the writer outright instead of wrapping it as the weapons above do, so the count is
    // all this callback writes.
    arrows.kind_data = [](u_archive& out) {
        out.w_u16(0, "count", "u16", demo_arrow_count);
    };
    // The same id is the crossbow's ammo_class and the key of the arrow record, so all three
    // places change together.
    arrows.spawn.static_id = demo_arrow_static_id;
    return {tihar, flame, helsing, arrows};
}

void add_demo_pneumatic_static_data(chunk_file& config)
{
    weapon_record_fields weapon = demo_weapon_record();
    weapon.version = 30;
    firearm_fields firearm = {.cartridge = demo_ammo_record().cartridge, .mag_size = 10};
    firearm.pneumo = demo_pneumo();
    const std::pair<const char*, const char*> rifles[] = {{"WEAPON_TIHAR", "demo_tihar"},
                                                          {"WEAPON_HELSING", "demo_helsing"}};
    // The caption is overwritten on each pass, but the firearm is copied into own first. That
    // keeps the crossbow's ammo_class out of the shared firearm, which the flamethrower's record
    // is built from afterwards.
    for (const auto& [class_name, caption] : rifles) {
        const u32 id = class_id_of(class_name);
        const bool crossbow = id == class_id_of("WEAPON_HELSING");
        weapon.caption = caption;
        firearm_fields own = firearm;
        if (crossbow)
            own.ammo_class = demo_arrow_static_id;
        // The Tihar is filed under (id, id, 0) and the crossbow under (id, id, 726), matching the
        // static-data ids given to their entities.
        config.chunk(static_data_chunk_id(id, id, crossbow ? demo_helsing_static_id : 0),
                     firearm_static_record(class_name, weapon, own));
    }
    // Changes the shared firearm only now that both rifles are written, so they keep a magazine of
    // 10 and have no burn table.
    firearm.mag_size = 100;
    firearm.flamethrower.burn_particles = {{"demo\\flame", 1000}};
    weapon.caption = "demo_flamethrower";
    const u32 flame = class_id_of("WEAPON_FLAMETHROWER");
    config.chunk(static_data_chunk_id(flame, flame, 0), firearm_static_record("WEAPON_FLAMETHROWER", weapon, firearm));
    const u32 arrow = class_id_of("HELSING_ARROW");
    // The arrows are not a firearm: their record is built from its own type and shares nothing
    // with the weapon fields above.
    arrow_record arrows;
    arrows.caption = "demo_arrow";
    arrows.missile.material = demo_arrow_bullet_collection;
    config.chunk(static_data_chunk_id(arrow, arrow, demo_arrow_static_id), arrow_static_record(arrows));
}

render_model_file demo_arrow_mesh()
{
    // The centre at z = -0.35 with a half length of 0.35 makes the box run from z = -0.7 to 0, so
    // the point sits at the origin. Changing demo_arrow_length moves the tail end alone.
    const float centre[3] = {0, 0, -demo_arrow_length * 0.5f};
    const float half[3] = {0.035f, 0.035f, demo_arrow_length * 0.5f};
    return skin_mesh_file({stretched_skin_box(0, centre, half)}, weapon_skeleton_crc);
}

// Returns true only if all three files are written. The && chain stops at the first failure and
// leaves the files already written in place.
bool write_demo_arrow(const std::filesystem::path& tree)
{
    const std::filesystem::path meshes = tree / "content" / "meshes";
    const std::string name = demo_arrow_model;
    model_file model;
    // References inside the model carry no file extension of their own: "demo_arrow.skeleton" is
    // saved with ".bin" added, and "demo_arrow_lod0" with ".mesh". Each name here must match its
    // file below.
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    return write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(weapon_skeleton({"fire", "shell"}))) &&
           write_file(meshes / (name + ".model"), model_bytes(model)) &&
           write_file(meshes / (name + "_lod0.mesh"), render_model_bytes(demo_arrow_mesh()));
}

} // namespace vfx
