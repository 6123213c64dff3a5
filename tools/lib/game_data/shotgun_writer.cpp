/*
 * Writes the weapon-specific fields of the duplet, uboynicheg and medved records into an archive,
 * and builds demo content for the first two: level entities, static data chunks and one shared
 * view model with its motions. The demo field functions are the common source: the static data
 * stores the reload animation names from them, and the motion list uses the same strings as file
 * names. In the same way one list of cartridge points gives both the model's locators and the bone
 * names in the duplet's fields. A renamed point or animation thus has to stay in step across data,
 * model and motions.
 */
#include "game_data/shotgun_writer.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// The type is only the label stored with the field; whatever it says, the value is written as a
// string through w_str.
void w_shotgun_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, str_shared(value.c_str()));
}

constexpr const char* shotgun_track_type = "camera_track, str_shared";

} // namespace

void write_duplet_part(u_archive& out, const duplet_fields& f)
{
    // The pairs hold pointers into f, so no string is copied, and the order of the list is the
    // order of the fields in the archive. Spelling out std::pair turns the literals into const
    // char*, which gives all entries one type; literals of different lengths could not share a
    // list otherwise.
    for (const auto& [key, value] :
         {std::pair{"event_reload_shell_left", &f.event_reload_shell_left},
          std::pair{"event_reload_shell_right", &f.event_reload_shell_right},
          std::pair{"event_reload_shell_dbl", &f.event_reload_shell_dbl},
          std::pair{"event_appear_shell_right", &f.event_appear_shell_right},
          std::pair{"event_attack_boy_left", &f.event_attack_boy_left},
          std::pair{"event_attack_boy_right", &f.event_attack_boy_right},
          std::pair{"event_attack_boy_dbl", &f.event_attack_boy_dbl},
          std::pair{"event_boy_reload", &f.event_boy_reload}, std::pair{"anim_reload_left", &f.anim_reload_left},
          std::pair{"anim_reload_right", &f.anim_reload_right}, std::pair{"anim_reload_end", &f.anim_reload_end},
          std::pair{"anim_reload_double", &f.anim_reload_double}, std::pair{"anim_doubletap", &f.anim_doubletap},
          std::pair{"anim_doubletap_wick", &f.anim_doubletap_wick}})
        w_shotgun_text(out, key, *value);
    for (const auto& [key, value] : {std::pair{"snd_reload_left_prefix", &f.snd_reload_left_prefix},
                                     std::pair{"snd_reload_right_prefix", &f.snd_reload_right_prefix},
                                     std::pair{"snd_reload_end_prefix", &f.snd_reload_end_prefix},
                                     std::pair{"snd_doubletap_prefix", &f.snd_doubletap_prefix},
                                     std::pair{"snd_dbl_shoot_echo_prefix", &f.snd_dbl_shoot_echo_prefix}})
        w_shotgun_text(out, key, *value, "sound");
    // These five go into the nested section and not into `out`. If no section is returned, they
    // are left out and the rest of the record is unaffected.
    if (auto section = out.do_w_section(0, "doubletap_particles", "section"))
        for (const auto& [key, value] : {std::pair{"flame_particles_hud", &f.doubletap_flame_hud},
                                         std::pair{"flame_particles", &f.doubletap_flame},
                                         std::pair{"smoke_particles_hud", &f.doubletap_smoke_hud},
                                         std::pair{"smoke_particles", &f.doubletap_smoke},
                                         std::pair{"shot_particles", &f.doubletap_shot}})
            w_shotgun_text(*section, key, *value, "particles, str_shared");
}

void write_duplet_hud_part(u_archive& out, const duplet_fields& f)
{
    for (const auto& [key, value] : {std::pair{"bone_part_patron_left", &f.bone_part_patron_left},
                                     std::pair{"bone_part_patron_right", &f.bone_part_patron_right},
                                     std::pair{"bone_part_boy_left", &f.bone_part_boy_left},
                                     std::pair{"bone_part_boy_right", &f.bone_part_boy_right}})
        w_shotgun_text(out, key, *value, "part_id");
    for (const auto& [key, value] :
         {std::pair{"anim_draw", &f.anim_draw}, std::pair{"anim_idle", &f.anim_idle},
          std::pair{"anim_idle_patron", &f.anim_idle_patron}, std::pair{"anim_attack_boy_left", &f.anim_attack_boy_left},
          std::pair{"anim_attack_boy_right", &f.anim_attack_boy_right},
          std::pair{"anim_attack_boy_dbl", &f.anim_attack_boy_dbl},
          std::pair{"anim_boy_idle_left", &f.anim_boy_idle_left},
          std::pair{"anim_boy_idle_right", &f.anim_boy_idle_right}})
        w_shotgun_text(out, key, *value, "animation_str");
    // The key order fixes the meaning of the indexes: camera_track_attack[2] is the track written
    // as "camera_track_attack_dbl".
    const char* attack[] = {"camera_track_attack_0", "camera_track_attack_1", "camera_track_attack_dbl"};
    for (u32 i = 0; i < 3; ++i)
        w_shotgun_text(out, attack[i], f.camera_track_attack[i], shotgun_track_type);
    const char* reload[] = {"camera_track_reload_0", "camera_track_reload_1", "camera_track_reload_2",
                            "camera_track_reload_3"};
    for (u32 i = 0; i < 4; ++i)
        w_shotgun_text(out, reload[i], f.camera_track_reload[i], shotgun_track_type);
    w_shotgun_text(out, "particles_smoke", f.particles_smoke, "particles, str_shared");
    // Index order is left d, right d, left u, right u, and the shells below use the same one.
    // shotgun_cartridge_points follows it too, so a change here must be made there as well.
    const char* patrons[] = {"patron_left_bone_d", "patron_right_bone_d", "patron_left_bone_u", "patron_right_bone_u"};
    for (u32 i = 0; i < 4; ++i)
        w_shotgun_text(out, patrons[i], f.patron_bones[i], "bone_id");
    const char* shells[] = {"shell_left_bone_d", "shell_right_bone_d", "shell_left_bone_u", "shell_right_bone_u"};
    for (u32 i = 0; i < 4; ++i)
        w_shotgun_text(out, shells[i], f.shell_bones[i], "bone_id");
}

void write_duplet_level_part(u_archive& out, u64 attaches)
{
    // Only bits 26 and 27 of the mask are looked at. The demo duplet's mask, 1 << 27, gives
    // "ad_grip_base" false and "ad_grip" true.
    out.w_bool(0, "ad_grip_base", "bool", ((attaches >> 26) & 1) != 0);
    out.w_bool(0, "ad_grip", "bool", ((attaches >> 27) & 1) != 0);
}

void write_uboynicheg_part(u_archive& out, const uboynicheg_fields& f)
{
    // The list order is the field order here as well, with "anim_reload_left_in" before
    // "anim_reload_right_in".
    for (const auto& [key, value] :
         {std::pair{"anim_reload_left_in", &f.anim_reload_left_in}, std::pair{"anim_reload_right_in", &f.anim_reload_right_in},
          std::pair{"anim_reload_right_to_left", &f.anim_reload_right_to_left},
          std::pair{"anim_reload_left_out", &f.anim_reload_left_out},
          std::pair{"anim_reload_right_out", &f.anim_reload_right_out},
          std::pair{"anim_reload_fast", &f.anim_reload_fast}, std::pair{"anim_shoot_empty", &f.anim_shoot_empty},
          std::pair{"anim_reload_shell", &f.anim_reload_shell}, std::pair{"event_reload_shell", &f.event_reload_shell},
          std::pair{"event_rotate_baraban", &f.event_rotate_baraban}})
        w_shotgun_text(out, key, *value);
    w_shotgun_text(out, "bone_patron_shoot", f.bone_patron_shoot, "bone_id");
    w_shotgun_text(out, "bone_patron_reload", f.bone_patron_reload, "bone_id");
    w_shotgun_text(out, "bone_part_baraban", f.bone_part_baraban, "part_id");
    w_shotgun_text(out, "bone_part_patron_shoot", f.bone_part_patron_shoot, "part_id");
    w_shotgun_text(out, "bone_part_mehanism", f.bone_part_mehanism, "part_id");
    w_shotgun_text(out, "anim_mehanism_shoot", f.anim_mehanism_shoot, "animation_str");
    // The three prefixes keep the default "stringz" type, unlike the complete animation name just
    // above, which is an "animation_str".
    w_shotgun_text(out, "anim_baraban_shoot_prefix", f.anim_baraban_shoot_prefix);
    w_shotgun_text(out, "anim_patron_shoot_prefix", f.anim_patron_shoot_prefix);
    w_shotgun_text(out, "anim_oboyma_idle_prefix", f.anim_oboyma_idle_prefix);
}

void write_uboynicheg_hud_part(u_archive& out, const uboynicheg_fields& f)
{
    w_shotgun_text(out, "bone_part_patron_reload", f.bone_part_patron_reload, "part_id");
    // The keys "anim_reload_shell" and "anim_shoot_empty" also occur in write_uboynicheg_part,
    // where they take f.anim_reload_shell and f.anim_shoot_empty. Here they take the separate hud_
    // fields, so setting one pair does not set the other.
    w_shotgun_text(out, "anim_reload_shell", f.hud_anim_reload_shell);
    w_shotgun_text(out, "anim_shoot_empty", f.hud_anim_shoot_empty, "animation_str");
}

void write_medved_part(u_archive& out, const medved_fields& f)
{
    for (const auto& [key, value] :
         {std::pair{"event_fire_dynamite", &f.event_fire_dynamite},
          std::pair{"anim_reload_dynamite", &f.anim_reload_dynamite}, std::pair{"anim_reload_out", &f.anim_reload_out},
          std::pair{"anim_holster_reload", &f.anim_holster_reload}, std::pair{"anim_clip_prefix", &f.anim_clip_prefix},
          std::pair{"bone_dulo_prefix", &f.bone_dulo_prefix},
          std::pair{"anim_oboyma_idle_prefix", &f.anim_oboyma_idle_prefix}})
        w_shotgun_text(out, key, *value);
}

void write_medved_hud_part(u_archive& out, const medved_fields& f)
{
    // Only this track carries the camera track type; "reload_out_track" is written with the
    // default "stringz".
    w_shotgun_text(out, "reload_dynamite_track", f.reload_dynamite_track, shotgun_track_type);
    w_shotgun_text(out, "reload_out_track", f.reload_out_track);
}

std::vector<entity_fields> demo_shotgun_entities()
{
    const float duplet_at[3] = {-6.5f, 0, -3}, uboynicheg_at[3] = {-6.5f, 0, -4};
    // Bit 27 is the one that write_duplet_level_part stores as "ad_grip". The uboynicheg gets no
    // attaches and stands one unit further along z, so the two do not share a spot.
    return {firearm_entity(demo_duplet_id, "demo_duplet", "WEAPON_DUPLET", duplet_at, 0, {.attaches = u64(1) << 27}),
            firearm_entity(demo_uboynicheg_id, "demo_uboynicheg", "WEAPON_UBOYNICHEG", uboynicheg_at, 0)};
}

void add_demo_shotgun_static_data(chunk_file& config)
{
    // One weapon record and one firearm record serve both guns. What is set before the first chunk
    // holds for both, including the view model.
    weapon_record_fields weapon = demo_weapon_record();
    weapon.version = 30;
    weapon.hud_model = demo_shotgun_view_model;
    // The demo's shells ("demo_shells"): a key no weapon record shares, so
    // that the player's inventory finds the box by it.
    firearm_fields firearm = {.ammo_class = demo_shells_static_id,
                              .cartridge = demo_ammo_record().cartridge,
                              .anim_reload = "reload_open",
                              .mag_size = demo_duplet_magazine};
    // The cartridge was copied from the demo ammo record, so changing its type and buck shot here
    // leaves that record as it is.
    firearm.cartridge.type = 2;
    firearm.cartridge.buck_shot = demo_shells_buck_shot;
    firearm.max_bullets_in_burrel = 0;
    firearm.anim_shoot = "shoot";
    // Both sets of fields are filled for both records; the class name passed to
    // firearm_static_record is what tells the guns apart.
    firearm.duplet = demo_duplet_fields();
    firearm.uboynicheg = demo_uboynicheg_fields();
    weapon.caption = "demo_duplet";
    const u32 duplet = class_id_of("WEAPON_DUPLET");
    // The weapon's class id goes in as both of the first two arguments of the chunk id. The record
    // has to be built here, before the lines below overwrite the magazine size and the caption.
    config.chunk(static_data_chunk_id(duplet, duplet, 0), firearm_static_record("WEAPON_DUPLET", weapon, firearm));
    // From here on only the magazine size, the caption and the class differ from the duplet;
    // everything else carries over.
    firearm.mag_size = demo_uboynicheg_magazine;
    weapon.caption = "demo_uboynicheg";
    const u32 drum = class_id_of("WEAPON_UBOYNICHEG");
    config.chunk(static_data_chunk_id(drum, drum, 0), firearm_static_record("WEAPON_UBOYNICHEG", weapon, firearm));
}

namespace {

// The first four are cartridges and the last four shells, each group in the order left d, right d,
// left u, right u. demo_duplet_fields relies on this split at index 4.
const char* const shotgun_cartridge_points[] = {"patron_left_d", "patron_right_d", "patron_left_u", "patron_right_u",
                                                "shell_left_d",  "shell_right_d",  "shell_left_u",  "shell_right_u"};

std::vector<std::string> shotgun_view_points()
{
    // The common weapon parts come first and the eight cartridge points after them. The length of
    // this list also sets the bone count of the model and its motions, so adding a point changes
    // both together.
    std::vector<std::string> points = weapon_hud_parts();
    points.insert(points.end(), std::begin(shotgun_cartridge_points), std::end(shotgun_cartridge_points));
    return points;
}

std::vector<std::pair<std::string, motion_file>> shotgun_view_motions()
{
    // The root, "fire", "shell" and one bone per locator.
    const u16 bones = u16(3 + shotgun_view_points().size());
    // At 30 frames a second, n frames span (n - 1) / 30 seconds, and the tag goes halfway. With 31
    // frames the motion would last 1 second and the tag would sit at 0.5.
    const float middle = float(demo_shotgun_frames - 1) / 30.0f * 0.5f;
    const auto still = [&](const char* tag) {
        motion_file file = still_root_motion(weapon_skeleton_crc, bones, demo_shotgun_frames);
        // Only a null pointer means no tag; an empty event name would still add one.
        if (tag)
            file.tags = {{.time = middle, .name = tag, .value = 1}};
        return file;
    };
    // demo_duplet_fields sets no event names, so the tags below use the defaults of duplet_fields,
    // the same values that the static data gets.
    const duplet_fields duplet = demo_duplet_fields();
    // The first string of each pair becomes the file name. The names written out here have to
    // match the static data by hand: "shoot" and "reload_open" are set in
    // add_demo_shotgun_static_data, and "draw", "idle", "boy_idle" and "patron_idle" in
    // demo_duplet_fields.
    std::vector<std::pair<std::string, motion_file>> motions = {
        {"draw", still("draw_done")},
        {"holster", still(nullptr)},
        {"aim_in", still(nullptr)},
        {"aim_out", still(nullptr)},
        {"idle", still(nullptr)},
        {"idle_aim", still(nullptr)},
        {"shoot", still(nullptr)},
        {"boy_idle", still(nullptr)},
        {"patron_idle", still(nullptr)},
        {duplet.anim_attack_boy_left, still(duplet.event_attack_boy_left.c_str())},
        {duplet.anim_attack_boy_right, still(duplet.event_attack_boy_right.c_str())},
        {duplet.anim_attack_boy_dbl, still(duplet.event_attack_boy_dbl.c_str())},
        {"reload_open", still(nullptr)},
        {duplet.anim_reload_left, still(duplet.event_reload_shell_left.c_str())},
        {duplet.anim_reload_right, still(duplet.event_reload_shell_right.c_str())},
        {duplet.anim_reload_double, still(duplet.event_reload_shell_dbl.c_str())},
        {duplet.anim_reload_end, still(nullptr)}};
    const uboynicheg_fields drum = demo_uboynicheg_fields();
    // These six carry no tag. Among the drum's motions, the shell event comes only from the fast
    // reload and the numbered shell motions below.
    for (const std::string* name : {&drum.anim_reload_right_in, &drum.anim_reload_left_in,
                                    &drum.anim_reload_right_to_left, &drum.anim_reload_left_out,
                                    &drum.anim_reload_right_out, &drum.anim_shoot_empty})
        motions.emplace_back(*name, still(nullptr));
    // An empty drum's fast reload brings its first cartridge in.
    motions.emplace_back(drum.anim_reload_fast, still(drum.event_reload_shell.c_str()));
    // The field is a prefix here: "drum_shell" gives the six motions "drum_shell0" to
    // "drum_shell5".
    for (u32 i = 0; i < 6; ++i)
        motions.emplace_back(drum.anim_reload_shell + std::to_string(i), still(drum.event_reload_shell.c_str()));
    return motions;
}

} // namespace

duplet_fields demo_duplet_fields()
{
    // Whatever is not set below, such as the doubletap animations and the sound prefixes, keeps
    // the default of duplet_fields.
    duplet_fields f;
    f.anim_reload_left = "reload_left";
    f.anim_reload_right = "reload_right";
    f.anim_reload_end = "reload_end";
    f.anim_reload_double = "reload_dbl";
    f.doubletap_smoke = f.doubletap_smoke_hud = demo_duplet_smoke;
    // These four names must equal the partitions that write_demo_shotgun_view_model gives the
    // skeleton, or the fields would name parts the model does not have.
    f.bone_part_patron_left = "patron_left";
    f.bone_part_patron_right = "patron_right";
    f.bone_part_boy_left = "boy_left";
    f.bone_part_boy_right = "boy_right";
    f.anim_draw = "draw";
    f.anim_idle = "idle";
    f.anim_idle_patron = "patron_idle";
    // Here "boy_left" is a motion name, while a few lines above it is a skeleton part; the two
    // happen to be spelled alike and can be changed separately.
    f.anim_attack_boy_left = "boy_left";
    f.anim_attack_boy_right = "boy_right";
    f.anim_attack_boy_dbl = "boy_dbl";
    // One motion serves both sides, so the motion list needs a single "boy_idle".
    f.anim_boy_idle_left = f.anim_boy_idle_right = "boy_idle";
    f.particles_smoke = demo_duplet_smoke;
    for (u32 i = 0; i < 4; ++i) {
        // For i = 1 this gives "b_patron_right_d", and the next line takes entry 5 and gives
        // "b_shell_right_d".
        f.patron_bones[i] = std::string("b_") + shotgun_cartridge_points[i];
        f.shell_bones[i] = std::string("b_") + shotgun_cartridge_points[4 + i];
    }
    return f;
}

uboynicheg_fields demo_uboynicheg_fields()
{
    // Only the animation names are set; the bones, parts and events keep the defaults of
    // uboynicheg_fields.
    uboynicheg_fields f;
    f.anim_reload_left_in = "drum_left_in";
    f.anim_reload_right_in = "drum_right_in";
    f.anim_reload_right_to_left = "drum_right_to_left";
    f.anim_reload_left_out = "drum_left_out";
    f.anim_reload_right_out = "drum_right_out";
    f.anim_reload_fast = "drum_fast";
    f.anim_shoot_empty = "drum_dry";
    f.anim_reload_shell = "drum_shell";
    return f;
}

// Writes the model files first and then one file per motion. The first failed write ends it with
// false, and files written before that stay on disk.
bool write_demo_shotgun_view_model(const std::filesystem::path& tree)
{
    std::vector<skeleton_partition> parts;
    // Must be the same count as in shotgun_view_motions, root, "fire" and "shell" plus one bone
    // per locator, since the motions are made for this skeleton.
    const size_t bones = 3 + shotgun_view_points().size();
    // Each part holds one byte per bone, all at the u8 maximum, so the four parts cover the whole
    // skeleton alike and differ only in name.
    for (const char* part : {"boy_left", "boy_right", "patron_left", "patron_right"})
        parts.push_back({.name = part, .infl = std::vector<u8>(bones, 255)});
    for (auto [path, data] :
         weapon_model_files(demo_shotgun_view_model, shotgun_view_points(), demo_shotgun_view_model, parts)) {
        // The path is a copy, so it can be changed. Where a backslash is not a separator, the
        // whole path would otherwise become one long file name instead of folders.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    // The motion "drum_fast", for example, ends up as "drum_fast.m2" in the folder named after the
    // view model.
    for (const auto& [name, motion] : shotgun_view_motions())
        if (!write_file(tree / "content" / "motions" / demo_shotgun_view_model / (name + ".m2"),
                        motion_file_bytes(motion)))
            return false;
    return true;
}

} // namespace vfx
