/*
 * Builds the bytes and files of a test weapon: its static record, its level entity, its saved
 * state, and the skeletons, meshes and motions that its names refer to. Small helpers each write
 * one run of fields into an archive, and weapon_static_record() calls them one after another, so
 * the order of the calls is the layout of the record. The demo functions at the end fill the
 * record with the locator and motion names that the model and motion builders also use. A name
 * changed on one side must therefore be changed on the other.
 */
#include "weapon_data_writer.h"

#include <algorithm>

#include "animation/motion/motion_data.h"
#include "core/archive/u_archive.h"
#include "model_writer.h"
#include "static_data_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// The string passes through c_str(), so a value holding a zero byte is cut at that byte.
str_shared text(const std::string& value) { return str_shared(value.c_str()); }

// The type only labels the field; the value is written the same way for each. Callers override
// "stringz" where the field is a reference, such as a model, a locator or a camera track.
void w_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, text(value));
}

void write_particles(u_archive& out, const weapon_shot_fields& shot)
{
    // The table holds pointers into `shot`, which avoids copying the strings and is valid because
    // `shot` outlives the loop. Its rows are in record order.
    const std::pair<const char*, const std::string*> names[] = {
        {"flame_particles_hud", &shot.flame_particles_hud}, {"flame_particles", &shot.flame_particles},
        {"smoke_particles_hud", &shot.smoke_particles_hud}, {"smoke_particles", &shot.smoke_particles},
        {"shot_particles", &shot.shot_particles}};
    for (const auto& [key, value] : names)
        w_text(out, key, *value, "particles, str_shared");
}

// Three values come from the caller; the rest are constants, there only to fill their places in
// the record. The empty "light_coloranim" is written too, since leaving it out would shift what
// follows in an untagged record.
void write_light(u_archive& out, const weapon_shot_fields& shot)
{
    out.w_u16(0, "light_type", "u16", shot.light_type);
    out.w_fp32(0, "light_cone", "fp32", 0.5f);
    w_text(out, "light_proj", shot.light_proj);
    out.w_color_vec4f(0, "light_color", "color, vec4f", {1, 0.8f, 0.5f, 1});
    out.w_fp32(0, "light_range", "fp32", shot.light_range);
    for (const char* key : {"light_var_color", "light_var_range", "light_time"})
        out.w_fp32(0, key, "fp32", 0.1f);
    w_text(out, "light_coloranim", "");
}

// One record of the camera track array. Its five fields belong together: write_weapon_shots()
// calls this once for each array element it obtains.
void write_track(u_archive& out, const weapon_track_fields& track)
{
    w_text(out, "track", track.track);
    out.w_u32(0, "count", "u32", track.count);
    out.w_u8(0, "body", "u8", track.body);
    out.w_u8(0, "weapon", "u8", track.weapon);
    out.w_u8(0, "shot", "u8", track.shot);
}

void write_weapon_shots(u_archive& out, const weapon_shot_fields& shot)
{
    // Rows are in file order, with caller's values and constants mixed, so a row can't be moved to
    // group the two kinds.
    const std::pair<const char*, float> dispersion[] = {
        {"dispersion_base", shot.dispersion_base}, {"dispersion_base_surv", 2}, {"dispersion_aim", shot.dispersion_aim},
        {"dispersion_aim_surv", 0.5f}, {"dispersion_move_factor", 0.2f}, {"disp_rot_factor", 0.1f},
        {"dispersion_lh", 1.5f}, {"dispersion_inc", 0.01f}, {"dispersion_min", shot.dispersion_min},
        {"dispersion_max", shot.dispersion_max}, {"dispersion_max_npc", shot.dispersion_max_npc},
        {"dispersion_dec", 0.02f}, {"bullet_start_disp", 0.003f}};
    for (const auto& [key, value] : dispersion)
        out.w_fp32(0, key, "fp32", value);
    out.w_u32(0, "min_ammo_show", "u32", 5);
    out.w_u32(0, "num_shot_dispersed", "u32", 3);
    out.w_fp32(0, "rpm", "fp32", shot.rpm);
    const std::pair<const char*, float> bullet[] = {
        {"blt_power", shot.blt_power}, {"blt_impulse", 50}, {"blt_power_falloff", 0.1f}, {"blt_impulse_falloff", 0.1f},
        {"blt_speed", shot.blt_speed}, {"blt_head_coef", 2}, {"blt_fire_distance_min", 1},
        {"blt_fire_distance_max", 200}, {"blt_fire_distance", 150}, {"blt_pierce", 0.5f},
        {"blt_tracer_scale_xy", 1}, {"blt_tracer_scale_z", 1}, {"blt_tracer_min_dist", 5}};
    for (const auto& [key, value] : bullet)
        out.w_fp32(0, key, "fp32", value);
    w_text(out, "blt_material", shot.blt_material);
    out.w_bool(0, "blt_shoot_through", "bool", shot.blt_shoot_through);
    // A negative claimed_tracks means the true number of tracks. Zero or more is written as given,
    // which lets a caller make a record whose count disagrees with its content: claimed_tracks 3
    // with one track announces three elements and writes one.
    const u32 count = shot.claimed_tracks < 0 ? u32(shot.attack_tracks.size()) : u32(shot.claimed_tracks);
    auto records = out.w_array(0, "camera_track_attack_arr", "rec_%04d", count);
    // The loop runs over the tracks given, not over the announced count, and writes a track only
    // when the array yields an element for it.
    for (const weapon_track_fields& track : shot.attack_tracks)
        if (auto* record = records->next(); *record)
            write_track(**record, track);
}

// These thirteen keys are written twice in a record, first for the world model from `attach`, then
// for the HUD model from `hud_attach`. The index into this table is the index into both.
constexpr const char* attach_keys[13] = {"ad_scope",   "ad_silencer", "ad_barrel",     "ad_barrel_2",
                                         "ad_butt_1",  "ad_pivot",    "ad_bayonet",    "ad_laser",
                                         "ad_laser_2", "ad_magazine_1", "ad_magazine_2", "ad_kalimator",
                                         "ad_envg"};
// One shorter than attach_keys: "ad_envg" has a flag but no bone. The order is that of
// weapon_world_points(), so entry i of that list lands under key i here.
constexpr const char* point_keys[12] = {"ad_scope_bone",   "ad_silencer_bone", "ad_barrel_bone",   "ad_barrel_2_bone",
                                        "ad_butt_bone",    "ad_pivot_bone",    "ad_bayonet_bone",  "ad_laser_bone",
                                        "ad_laser_2_bone", "ad_magazine_bone", "ad_magazine_2_bone",
                                        "ad_kalimator_bone"};
// Runs parallel to point_keys and to weapon_hud_parts(); the three must keep the same order, or a
// part would be given another part's locator.
constexpr const char* hud_part_keys[12] = {"hud_scope_bone",   "hud_silencer_bone", "hud_barrel_bone",
                                           "hud_barrel_2_bone", "hud_butt_bone",     "hud_pivot_bone",
                                           "hud_bayonet_bone", "hud_laser_bone",    "hud_laser_2_bone",
                                           "hud_magazine_bone", "hud_magazine_2_bone", "hud_kalimator_bone"};

// A list shorter than the key table gives empty strings for the rest, so the record still holds
// all twelve fields when the caller names few or none.
std::string nth(const std::vector<std::string>& list, size_t i) { return i < list.size() ? list[i] : std::string(); }

// Looks a motion up by its record key. The first match wins if a key is listed twice, and a key
// not listed gives an empty name rather than an error, so a misspelt key in `motions` passes
// silently.
std::string motion(const weapon_record_fields& fields, const char* key)
{
    for (const auto& [name, value] : fields.motions)
        if (name == key)
            return value;
    return {};
}

// Takes the keys as a list because the motion fields don't stand together in the record: fields of
// other types come between them, and each run needs a call of its own.
void write_motions(u_archive& out, const weapon_record_fields& fields, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        w_text(out, key, motion(fields, key));
}

// Writes the weapon's own part of the record, after the shooting fields and before the HUD part.
// The calls alternate between motions, numbers and strings because the file order does; gathering
// calls of one kind would change the layout.
void write_weapon_own(u_archive& out, const weapon_record_fields& fields)
{
    for (u32 i = 0; i < 13; ++i)
        out.w_bool(0, attach_keys[i], "bool", fields.attach[i]);
    for (u32 i = 0; i < 12; ++i)
        w_text(out, point_keys[i], nth(fields.attach_points, i));
    // The section is written whether or not the "ad_scope" flag is set. Its fields go through
    // `scope`, not `out`, so that they land inside it.
    if (auto scope = out.do_w_section(0, "ad_scope_params", "section")) {
        scope->w_fp32(0, "holder_range_modifier", "fp32", 1.5f);
        scope->w_fp32(0, "holder_fov_modifier", "fp32", 0.5f);
        scope->w_fp32(0, "scope_zoom_factor", "fp32", fields.scope_zoom);
        scope->w_str(0, "scope_texture", "texture, str_shared", text(fields.scope_texture));
    }
    write_motions(out, fields, {"anim_aim_in", "anim_aim_out"});
    const std::pair<const char*, u32> types[] = {{"snd_ignore_ai_type", 7}, {"snd_fly_by_camera_type", 8},
                                                 {"deferred_action_interval", 250}, {"weapon_replace_interval", 400}};
    for (const auto& [key, value] : types)
        out.w_u32(0, key, "u32", value);
    write_motions(out, fields, {"anim_idle"});
    w_text(out, "seq_idle", fields.seq_idle);
    write_motions(out, fields,
                  {"anim_idle_aim", "anim_draw", "anim_holster", "anim_holster_lh", "anim_flame_in", "anim_flame_idle",
                   "anim_flame_out", "anim_gasmask_clear", "anim_lh2_fp", "anim_fast", "anim_special",
                   "anim_idle_friend", "anim_idle_friend_run", "anim_fast_drop"});
    out.w_u32(0, "delay_friend_on", "u32", 2000);
    out.w_u32(0, "delay_friend_off", "u32", 300);
    out.w_u16(0, "item_priority", "u16", fields.item_priority);
    write_motions(out, fields, {"anim_idle_long_prefix"});
    out.w_fp32(0, "time_before_long_idle", "fp32", fields.time_before_long_idle);
    // Each value is made from its own key, for example "prepare_hud" gets "prepare_hud_tag", so
    // the six are distinct and a reader that mixes two up can be noticed.
    for (const char* key :
         {"prepare_hud", "prepare_hud_drop", "action_hud_drop", "action_hud_deactivate", "special_on", "special_off"})
        w_text(out, key, std::string(key) + "_tag");
    out.w_bool(0, "can_lh_fire", "bool", true);
    out.w_u32(0, "cost", "u32", fields.cost);
    out.w_u32(0, "shell_snd_delay", "u32", 120);
    matrix_43T pose;
    // Three rows of four, copied with the indices unchanged; trade_offset must already be laid out
    // as the matrix is.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pose.m[r][c] = fields.trade_offset[r][c];
    out.w_pose_43T(0, "trade_offset", "pose, matrix_43T", pose);
    w_text(out, "trade_camera_track", fields.trade_camera_track, "camera_track, str_shared");
}

// Reuses keys the record already holds: the attachment flags, and "fire_bone" and "shell_bone",
// which weapon_static_record() has written from `shot`. In a tagged record these keys therefore
// occur twice, and only their position tells the HUD's from the world model's.
void write_hud_part(u_archive& out, const weapon_record_fields& fields)
{
    for (u32 i = 0; i < 13; ++i)
        out.w_bool(0, attach_keys[i], "bool", fields.hud_attach[i]);
    w_text(out, "fire_bone", fields.hud_fire_bone, "locator_id");
    w_text(out, "shell_bone", fields.hud_shell_bone, "locator_id");
    for (u32 i = 0; i < 12; ++i)
        w_text(out, hud_part_keys[i], nth(fields.hud_parts, i), "locator_id");
}

} // namespace

// Each helper continues where the one before it stopped, so a new field must be added at its exact
// place in the sequence. `options` goes on to archive_bytes(); the fields written don't depend on
// it.
bytes weapon_static_record(const weapon_record_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", fields.version);
        out.w_u32(0, "slot", "u32", fields.slot);
        out.w_u8(0, "priority", "u8", fields.priority);
        w_text(out, "attach_hud_loc", fields.attach_hud_loc);
        out.w_u32(0, "sprint2run_time", "u32", fields.sprint2run_time);
        out.w_u32(0, "run2sprint_time", "u32", fields.run2sprint_time);
        write_object_fields(out, {.caption = fields.caption, .collideable = true});
        write_entity_fields(out, {});
        write_particles(out, fields.shot);
        write_light(out, fields.shot);
        write_weapon_shots(out, fields.shot);
        out.w_bool(0, "one_shot_weapon", "bool", fields.shot.one_shot_weapon);
        w_text(out, "fire_bone", fields.shot.fire_bone);
        w_text(out, "shell_bone", fields.shot.shell_bone);
        w_text(out, "hud_model", fields.hud_model, "ref_model");
        out.w_bool(0, "disable_hud_anim", "bool", false);
        write_weapon_own(out, fields);
        write_hud_part(out, fields);
    });
}

// Starts from the common gameplay entity and adds two writers to it. They run later, when the
// entity itself is written, not in this call.
entity_fields weapon_entity(u16 id, const std::string& name, const std::string& visual, const float (&position)[3],
                            const weapon_level_fields& level, u32 static_id)
{
    entity_fields fields = gameplay_entity(id, name, visual, position, {}, "WEAPON");
    fields.spawn.static_id = static_id;
    // Both lambdas capture `level` by value, since they outlive this call; a reference to a
    // temporary argument, as demo_weapon_entity() passes, would dangle.
    fields.kind_head = [level](u_archive& out) {
        w_text(out, "dlc_model_name", level.dlc_model_name);
        w_text(out, "dlc_hud_model_name", level.dlc_hud_model, "ref_model");
    };
    fields.kind_data = [level](u_archive& out) {
        out.w_u8(0, "flags0", "u8", level.flags0);
        out.w_bool(0, "ignore_difficulty", "bool", level.ignore_difficulty);
    };
    return fields;
}

// The aiming flag comes before the states of the object, effect and entity, and the weapon's own
// flags come last.
bytes weapon_active_data(const weapon_active_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_bool(0, "_was_aiming", "bool", fields.was_aiming);
        write_object_state(out, fields.object);
        write_effect_state(out, fields.effect);
        write_entity_state(out, fields.entity);
        out.w_u32(0, "flags_active", "u32", fields.flags_active);
    });
}

// ---- models ----------------------------------------------------------------------------------

std::vector<std::string> weapon_world_points()
{
    return {"pt_scope",  "pt_silencer", "pt_barrel",   "pt_barrel_2",  "pt_butt",       "pt_pivot",
            "pt_bayonet", "pt_laser",   "pt_laser_2", "pt_magazine", "pt_magazine_2", "pt_kalimator"};
}

std::vector<std::string> weapon_hud_parts()
{
    return {"hud_scope",  "hud_silencer", "hud_barrel",   "hud_barrel_2",  "hud_butt",       "hud_pivot",
            "hud_bayonet", "hud_laser",   "hud_laser_2", "hud_magazine", "hud_magazine_2", "hud_kalimator"};
}

namespace {

// Puts "fire" and "shell" first, so their bones get indices 1 and 2 after the root whichever
// locators follow.
std::vector<std::string> with_fire_and_shell(const std::vector<std::string>& locators)
{
    std::vector<std::string> all = {"fire", "shell"};
    all.insert(all.end(), locators.begin(), locators.end());
    return all;
}

} // namespace

// Gives one bone more than there are locators: the root at index 0, then bone i + 1 for locator i.
skeleton_file weapon_skeleton(const std::vector<std::string>& locators)
{
    skeleton_file file;
    file.crc = weapon_skeleton_crc;
    file.bones = {{.name = "root", .parent = ""}};
    // Each locator hangs from a bone of its own, so that hiding one (its
    // bone) leaves the others shown.
    for (size_t i = 0; i < locators.size(); ++i) {
        skeleton_point bone{.name = "b_" + locators[i], .parent = "root"};
        // Spreads the bones along the third axis, 0.1 apart: the first is at 0.1 and the third at
        // 0.3. No two share a place, so a wrong locator shows as a wrong position.
        bone.t[2] = 0.1f * float(i + 1);
        file.bones.push_back(bone);
        file.locators.push_back({.name = locators[i], .parent = bone.name});
    }
    return file;
}

// Returns the skeleton, model and mesh as pairs of path and bytes and writes nothing itself. Paths
// have '\' separators, as content names do. An empty motion_folder leaves the skeleton without
// one.
std::vector<std::pair<std::string, bytes>> weapon_model_files(const std::string& name,
                                                              const std::vector<std::string>& locators,
                                                              const std::string& motion_folder)
{
    const std::vector<std::string> all = with_fire_and_shell(locators);
    skeleton_file skeleton = weapon_skeleton(all);
    skeleton.motions = motion_folder;
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    const float centre[3] = {0, 0, 0.3f};
    const render_model_file skin = skin_box_model({0}, 0.2f, centre);
    // The mesh carries the same checksum constant as the skeleton and the motions; all of them
    // have to change together.
    return {{"content\\meshes\\" + name + ".skeleton.bin", skeleton_bytes(skeleton)},
            {"content\\meshes\\" + name + ".model", model_bytes(model)},
            {"content\\meshes\\" + name + "_lod0.mesh", render_model_bytes(skin_mesh_file({skin}, weapon_skeleton_crc))}};
}

std::vector<std::pair<std::string, motion_file>> weapon_state_motions(u32 frames)
{
    // Counted from the same lists as the HUD skeleton, so the two stay equal: the root, "fire",
    // "shell" and twelve parts make 15 bones.
    const u16 bones = u16(1 + with_fire_and_shell(weapon_hud_parts()).size());
    auto still = [&](std::vector<motion_tag> tags) {
        motion_file file;
        file.crc = weapon_skeleton_crc;
        file.bone_count = bones;
        file.frames = frames;
        // Only the lowest bit is set in each mask, to go with the single set of three curves
        // below: rotation, position and scale, in that order.
        file.bone_mask[0] = 1;
        file.track_mask[0] = 1;
        motion_curve rotation;
        rotation.encoding = uskeleton::curve_identity;
        rotation.components = 4;
        rotation.rotation = true;
        motion_curve position;
        position.encoding = uskeleton::curve_identity;
        motion_curve scale;
        scale.encoding = uskeleton::curve_identity;
        file.curves = {rotation, position, scale};
        if (!tags.empty())
            file.tags = std::move(tags);
        return file;
    };
    // Length in seconds at 30 frames a second, counted between the first and last frame: 31 frames
    // give 1.0, which puts "draw_done" at 0.5. For 0 or 1 frames the length is taken as 1/30, so
    // the subtraction can't wrap round and the tag's time stays above zero.
    const float end = float(frames > 1 ? frames - 1 : 1) / 30.0f;
    return {{"draw", still({{.time = end * 0.5f, .name = "draw_done", .value = 1}})},
            {"holster", still({})},
            {"aim_in", still({})},
            {"aim_out", still({})},
            {"idle", still({})},
            {"idle_aim", still({})}};
}

// The motion values are the names weapon_state_motions() returns, and hud_model is the name
// write_demo_weapon() gives the second model. The two attachments switched on are the first two
// keys, the scope and the silencer.
weapon_record_fields demo_weapon_record()
{
    weapon_record_fields fields;
    fields.caption = "demo_weapon";
    fields.hud_model = "demo_weapon_hud";
    fields.attach_points = weapon_world_points();
    fields.hud_parts = weapon_hud_parts();
    fields.attach[0] = fields.attach[1] = true;
    fields.motions = {{"anim_idle", "idle"},         {"anim_draw", "draw"},       {"anim_holster", "holster"},
                      {"anim_aim_in", "aim_in"},     {"anim_aim_out", "aim_out"}, {"anim_idle_aim", "idle_aim"}};
    fields.seq_idle = "idle";
    fields.shot.attack_tracks = {{.track = "shot_kick", .count = 2}};
    return fields;
}

entity_fields demo_weapon_entity()
{
    return weapon_entity(demo_weapon_id, "demo_weapon", "demo_weapon", demo_weapon_position, {.flags0 = 0x04});
}

void add_demo_weapon_static_data(chunk_file& config)
{
    const u32 id = class_id_of("WEAPON");
    config.chunk(static_data_chunk_id(id, id, 0), weapon_static_record(demo_weapon_record()));
}

// Writes both models, then the motions, and stops at the first file that fails. Files written
// before that stay on disk.
bool write_demo_weapon(const std::filesystem::path& tree)
{
    for (const auto& [model, points] : {std::pair{"demo_weapon", weapon_world_points()},
                                        std::pair{"demo_weapon_hud", weapon_hud_parts()}}) {
        // Only the HUD model is given the motion folder. The comparison goes through std::string
        // because `model` is a plain pointer, and == on it would compare addresses.
        const std::string folder = std::string(model) == "demo_weapon_hud" ? demo_weapon_motion_folder : "";
        // Taken by value, because the path is changed in the next step: '\' is no separator on
        // Linux, where the whole name would otherwise become a single file name.
        for (auto [path, data] : weapon_model_files(model, points, folder)) {
            std::replace(path.begin(), path.end(), '\\', '/');
            if (!write_file(tree / path, data))
                return false;
        }
    }
    for (const auto& [name, motion] : weapon_state_motions())
        if (!write_file(tree / "content" / "motions" / demo_weapon_motion_folder / (name + ".m2"),
                        motion_file_bytes(motion)))
            return false;
    return true;
}

} // namespace vfx
