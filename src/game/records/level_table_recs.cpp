/*
 * Reads and writes the records of suits, multiplayer classes, level weapons and weapon-to-class
 * assignments. A class loads its suit part first, then adds its limits, immunities, property ids
 * and rank weapon lists, partly through the helpers at the top. Suits also create their models
 * during load, and level weapons spawn previews, so the renderer and the level code must be ready
 * by then. ammo_types and the network mode are shared inputs that decide which fields are expected
 * in the data; both must be the same for a save and for the load that reads it back.
 */
#include "game/records/level_table_recs.h"

#include <cstring>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/log/log.h"
#include "game/level/clevel.h"
#include "network/net_core.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/types/record_defaults.h"

namespace {

// Indexed by suit_type_rec::move, so the order here has to follow that enum as well as the file;
// survival_sound_keys runs in step with it.
constexpr const char* sound_keys[suit_type_rec::move_count] = {
    "sound_type_walk",  "sound_type_run",     "sound_type_crouch",      "sound_type_sprint",
    "sound_type_jump",  "sound_type_landing", "sound_type_loud_landing"};
constexpr const char* survival_sound_keys[suit_type_rec::move_count] = {
    "survival_sound_type_walk",    "survival_sound_type_run",     "survival_sound_type_crouch",
    "survival_sound_type_sprint",  "survival_sound_type_jump",    "survival_sound_type_landing",
    "survival_sound_type_loud_landing"};
constexpr const char* item_keys[mp_class_type_rec::item_count] = {
    "dynamite_restrictions", "sdynamite_restrictions", "fdynamite_restrictions", "ldynamite_restrictions",
    "arrow_restrictions",    "knife_restrictions",     "medkit_restrictions",    "filter_restrictions",
    "claymore_restrictions", "c4_restrictions"};
constexpr const char* prop_keys[mp_class_type_rec::prop_count] = {
    "primary_wpn", "secondary_wpn", "devices", "grenade", "perks", "unlocks", "rank", "unlock_store"};
constexpr const char* subclass_keys[mp_class_type_rec::subclass_count] = {"primary_weapon", "secondary_weapon",
                                                                          "devices", "perks"};

str_shared read_model_name(u_archive& in, const char* key)
{
    return archive_fields::r_reference(in, 0, key, "ref_model");
}

void write_model_name(u_archive& out, const char* key, const str_shared& name)
{
    out.w_str(0, key, "ref_model", name);
}

model_ptr make_model(const str_shared& name)
{
    // A record without a model name gets a null handle, and the renderer is not asked.
    if (name.size() == 0)
        return model_ptr();
    return g_render->model_create(name, gtl::intrusive_ptr<vfs::ireader>(), 1);
}

// The level weapon tables and their spawns exist in the multiplayer modes
// other than 3.
bool weapon_tables_mode()
{
    const s32 mode = net_core::mp();
    return mode != 0 && mode != 3;
}

u32 ammo_type_count()
{
    u32 count = 0;
    // The list ends at the entry whose name is null. A null list counts as 0, so the loops in load
    // and save run zero times and do not touch the pointer.
    if (const u_token* types = mp_class_type_rec::ammo_types)
        while (types[count].name)
            ++count;
    return count;
}

void load_rank_weapons(u_archive& in, u_vector<rank_wpn_data>& list, const char* key)
{
    list.release();
    auto rows = in.r_array(0, key, "rec_%04d");
    if (!rows)
        return;
    grown(list.reserve(rows->count()), "class rank weapons");
    for (auto* row = rows->next(); *row; row = rows->next()) {
        rank_wpn_data entry;
        entry.rank_id = (*row)->r_u32(0, "rank_id");
        entry.wpn_id = (*row)->r_u32(0, "wpn_id");
        entry.bits_check = (*row)->r_u32(0, "bits_check");
        if (!grown(list.push_back(entry), "class rank weapons"))
            break;
    }
    // Brings the entries into ascending rank_id order whatever order the rows had: ranks 5, 1, 3
    // become 1, 3, 5. Entries of equal rank have no promised order among themselves.
    _shell_sort(list.data(), list.size(),
                [](const rank_wpn_data& a, const rank_wpn_data& b) { return a.rank_id < b.rank_id; });
}

void save_rank_weapons(u_archive& out, const u_vector<rank_wpn_data>& list, const char* key)
{
    auto rows = out.w_array(0, key, "rec_%04d", list.size());
    for (const rank_wpn_data& entry : list) {
        u_archive& row = **rows->next();
        row.w_u32(0, "rank_id", "u32", entry.rank_id);
        row.w_u32(0, "wpn_id", "u32", entry.wpn_id);
        row.w_u32(0, "bits_check", "u32", entry.bits_check);
    }
}

void load_immunities(u_archive& in, float (&immunities)[mp_class_type_rec::hit_type_count])
{
    // The factors all start at 1, so a hit type that is not listed stays neutral. Rows {2, 0.5}
    // and {14, 3.0} leave 0.5 at index 2, and 14 is dropped because the last index is 13; when an
    // id repeats, the later row wins.
    for (float& immunity : immunities)
        immunity = 1.0f;
    auto rows = in.r_array(0, "immunities", "");
    if (!rows)
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        const u8 hit_type = (*row)->r_u8(0, "id");
        const float value = (*row)->r_fp32(0, "value");
        if (hit_type < mp_class_type_rec::hit_type_count)
            immunities[hit_type] = value;
    }
}

void save_immunities(u_archive& out, const float (&immunities)[mp_class_type_rec::hit_type_count])
{
    auto rows = out.w_array(0, "immunities", "rec_%04d", mp_class_type_rec::hit_type_count);
    for (u32 i = 0; i < mp_class_type_rec::hit_type_count; ++i) {
        u_archive& row = **rows->next();
        row.w_u8(0, "id", "u8", u8(i));
        row.w_fp32(0, "value", "fp32", immunities[i]);
    }
}

void write_spawn(u_archive& out, const char* key, const storage_ptr& spawn)
{
    // An absent spawn still writes its key with zero bytes, so the fields after it keep their
    // places.
    if (spawn)
        out.w_u8_array(0, key, "u8_array", spawn->begin(), u32(spawn->size()));
    else
        out.w_u8_array(0, key, "u8_array", nullptr, 0);
}

} // namespace

const u_token* mp_class_type_rec::ammo_types = nullptr;

void suit_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    third_model = read_model_name(in, "third_model");
    survival_third_model = read_model_name(in, "survival_third_model");
    hud_model = read_model_name(in, "hud_model");
    hands_model = read_model_name(in, "hands_model");
    third = make_model(third_model);
    // The handle is shared instead of a second model being made, which is why the third-person
    // model is created before this test. The name is copied too, so save writes it out in place of
    // the empty one.
    if (survival_third_model.size() == 0) {
        survival_third_model = third_model;
        survival_third = third;
    } else {
        survival_third = make_model(survival_third_model);
    }
    hud = make_model(hud_model);
    hands = make_model(hands_model);
    timer_locator = in.r_str(0, "timer_locator");
    luminocity = in.r_fp32(0, "luminocity");
    for (u32 m = 0; m < move_count; ++m)
        sound_types[m].normal = in.r_u32(0, sound_keys[m]);
    // Has to precede the survival loop, which copies from normal. With landing 7 and both loud
    // landing values 0, normal becomes 7 here and survival takes 7 from it below.
    if (sound_types[loud_landing].normal == 0)
        sound_types[loud_landing].normal = sound_types[landing].normal;
    for (u32 m = 0; m < move_count; ++m) {
        sound_types[m].survival = in.r_u32(0, survival_sound_keys[m]);
        if (sound_types[m].survival == 0)
            sound_types[m].survival = sound_types[m].normal;
    }
    keep_defaults_if_cut(*this, in);
}

void suit_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    write_model_name(out, "third_model", third_model);
    write_model_name(out, "survival_third_model", survival_third_model);
    write_model_name(out, "hud_model", hud_model);
    write_model_name(out, "hands_model", hands_model);
    out.w_str(0, "timer_locator", "stringz", timer_locator);
    out.w_fp32(0, "luminocity", "fp32", luminocity);
    for (u32 m = 0; m < move_count; ++m)
        out.w_u32(0, sound_keys[m], "u32", sound_types[m].normal);
    for (u32 m = 0; m < move_count; ++m)
        out.w_u32(0, survival_sound_keys[m], "u32", sound_types[m].survival);
}

void mp_ammo_restriction::load(u_archive& in)
{
    max_amount = in.r_s32(0, "max_amount");
}

void mp_ammo_restriction::save(u_archive& out) const
{
    out.w_s32(0, "max_amount", "s32", max_amount);
}

void mp_move_restriction::load(u_archive& in)
{
    base_speed = in.r_fp32(0, "base_speed");
    base_jump = in.r_fp32(0, "base_jump");
}

void mp_move_restriction::save(u_archive& out) const
{
    out.w_fp32(0, "base_speed", "fp32", base_speed);
    out.w_fp32(0, "base_jump", "fp32", base_jump);
}

void mp_class_type_rec::load(u_archive& in)
{
    suit_type_rec::load(in);
    ammo.release();
    const u32 ammo_count = ammo_type_count();
    // Gives ammo one slot per type in ammo_types order; a type with no section keeps its
    // max_amount of 0. A failed resize skips the sections altogether.
    if (grown(ammo.resize(ammo_count), "class ammunition limits"))
        for (u32 i = 0; i < ammo_count; ++i)
            if (const u_archive::ptr section = in.do_r_section(0, ammo_types[i].name))
                ammo[i].load(*section);
    movement.load(in);
    for (u32 i = 0; i < item_count; ++i)
        items[i] = in.r_s32(0, item_keys[i]);
    ranger_mode = in.r_bool(0, "ranger_mode");
    load_immunities(in, immunities);
    // Without this section the ids keep the values the record already has, 0 in a fresh one; the
    // rank lists below are likewise left alone when their section is absent.
    if (const u_archive::ptr props = in.do_r_section(0, "net_props"))
        for (u32 i = 0; i < prop_count; ++i)
            net_props[i] = props->r_u32(0, prop_keys[i]);
    if (const u_archive::ptr ranks = in.do_r_section(0, "wpn_rank_data"))
        for (u32 sub = 0; sub < subclass_count; ++sub)
            load_rank_weapons(*ranks, rank_weapons[sub], subclass_keys[sub]);
    keep_defaults_if_cut(*this, in);
}

void mp_class_type_rec::save(u_archive& out) const
{
    suit_type_rec::save(out);
    const u32 ammo_count = ammo_type_count();
    const mp_ammo_restriction none;
    // ammo can be shorter than the current type list, for example in a record that was not loaded;
    // the default entry then writes 0 for the remaining types.
    for (u32 i = 0; i < ammo_count; ++i)
        (i < ammo.size() ? ammo[i] : none).save(*out.do_w_section(0, ammo_types[i].name, "section"));
    movement.save(out);
    for (u32 i = 0; i < item_count; ++i)
        out.w_s32(0, item_keys[i], "s32", items[i]);
    out.w_bool(0, "ranger_mode", "bool", ranger_mode);
    save_immunities(out, immunities);
    {
        // The inner block releases this section's handle before wpn_rank_data is opened.
        const u_archive::ptr props = out.do_w_section(0, "net_props", "section");
        for (u32 i = 0; i < prop_count; ++i)
            props->w_u32(0, prop_keys[i], "u32", net_props[i]);
    }
    const u_archive::ptr ranks = out.do_w_section(0, "wpn_rank_data", "section");
    for (u32 sub = 0; sub < subclass_count; ++sub)
        save_rank_weapons(*ranks, rank_weapons[sub], subclass_keys[sub]);
}

void wpn_data::load(u_archive& in)
{
    id = in.r_u32(0, "id");
    spawn_cnt = in.r_u32(0, "spawn_cnt");
    // In these modes the record ends at spawn_cnt, so the spawn fields are not asked for and
    // preview stays as it was.
    if (!weapon_tables_mode()) {
        keep_defaults_if_cut(*this, in);
        return;
    }
    u_vector32<u8> simple, complex;
    in.r_u8_array(0, "spawn_smpl", simple);
    in.r_u8_array(0, "spawn_cmlx", complex);
    // Comes before the spawning, so a record cut short returns without making objects and without
    // touching engine.serialization.
    keep_defaults_if_cut(*this, in);
    if (in.failed())
        return;
    // Set only around the two spawn calls and put back to 0 after them; a return added in between
    // would leave it at 2.
    engine.serialization = 2;
    // The section's content is not read here, only whether it exists; the bytes handed on come
    // from the arrays read above.
    if (in.do_r_section(0, "spawn_info"))
        clevel::load_spawn(preview, simple);
    if (in.do_r_section(0, "spawn_info_ex"))
        clevel::load_spawn_cmplx(preview, complex);
    engine.serialization = 0;
}

void wpn_data::save(u_archive& out) const
{
    out.w_u32(0, "id", "u32", id);
    out.w_u32(0, "spawn_cnt", "u32", spawn_cnt);
    if (!weapon_tables_mode())
        return;
    write_spawn(out, "spawn_smpl", preview.simple_spawn);
    write_spawn(out, "spawn_cmlx", preview.complex_spawn);
}

void weapon_diff_data::load(u_archive& in)
{
    id = in.r_u32(0, "id");
    data_id = in.r_u32(0, "data_id");
    group = in.r_u8(0, "group");
    class_count = 0;
    if (auto rows = in.r_array(0, "classes", "rec_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            const u32 class_id = (*row)->r_u32(0, "id");
            // Rows past the limit are still walked but not stored: with ten rows, classes holds
            // the first eight and class_count stops at 8, which also bounds the loop in save.
            if (class_count < max_classes)
                classes[class_count++] = class_id;
        }
    keep_defaults_if_cut(*this, in);
}

void weapon_diff_data::save(u_archive& out) const
{
    out.w_u32(0, "id", "u32", id);
    out.w_u32(0, "data_id", "u32", data_id);
    out.w_u8(0, "group", "u8", group);
    auto rows = out.w_array(0, "classes", "rec_%04d", class_count);
    for (u32 i = 0; i < class_count; ++i)
        (*rows->next())->w_u32(0, "id", "u32", classes[i]);
}
