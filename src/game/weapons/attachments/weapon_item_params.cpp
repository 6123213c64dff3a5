/*
 * Reads and writes an attachment's record and answers what the attachment plays, shows and changes
 * on a given firearm. Loading runs from weapon_item_static_params down to one weapons_array per
 * firearm, then to its weapon states and their variants by kind; the saves write the fields in the
 * order the loads read them. After the modifiers are read, index_modifiers builds a sorted key
 * table, and the getters that take a firearm key go through current_modifier, which needs that
 * table to match the modifiers array. A firearm without a record gets a neutral answer such as
 * null, an empty string, -1 or a fixed flag.
 */
#include "game/weapons/attachments/weapon_item_params.h"

#include <algorithm>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/u_identifier.h"
#include "sound/sound_fields.h"
#include "uRender/front/server.h"

using weapon_motions_t = weapon_items::motions_t;
using weapon_items_model = weapon_items::model_ptr;
using weapon_items_left_hand = weapon_items::left_hand_record;

namespace {

constexpr const char* attachment_track_type = "camera_track, str_shared";
constexpr const char* attachment_record_format = "rec_%04d";

// The fewest bytes one record of each array takes in the most compact
// layout (its fixed-size fields), so that a count the data cannot hold is
// refused before anything is reserved.
constexpr u32 attachment_least_record_bytes = 48; // eleven fp32 and a u32
constexpr u32 attachment_least_state_bytes = 4;   // the "anim" count
constexpr u32 attachment_least_default_bytes = 4; // "id"
constexpr u32 attachment_least_left_hand_bytes = 4;
constexpr u32 attachment_least_variant_bytes = 4; // "id"

using attachment_array_ptr = u_archive::array_ptr;

// Whether the array's count fits in the data left; a "!" line when not
// (the caller then reads none of its records and keeps what it has).
bool attachment_count_fits(const attachment_array_ptr& records, u32 least_bytes, const char* what)
{
    // least_bytes is a lower bound for one record, so passing this test does not prove that the
    // records are complete; it stops a damaged count from driving a huge reservation.
    if (records->count_fits(least_bytes))
        return true;
    rlog("!G weapon item: %u \"%s\" records in %d bytes: not read", records->count(), what, records->data_left());
    return false;
}

// Walks the array `name`, reserving its records and reading each through
// `read` into a new element.
template <class Element, class Read>
void attachment_load_records(u_archive& in, const char* name, u32 least_bytes, u_vector<Element>& out, Read read)
{
    // Cleared before the array is opened, so a missing array or a refused count leaves an empty
    // list, not the records of an earlier load.
    out.clear();
    attachment_array_ptr records = in.r_array(0, name, attachment_record_format);
    if (!records || !attachment_count_fits(records, least_bytes, name))
        return;
    (void)out.reserve(records->count());
    // next() gives a pointer to a holder, and an empty holder ends the walk; that is why the
    // record is dereferenced twice when it is passed to read.
    for (auto* record = records->next(); *record; record = records->next()) {
        Element* added = out.emplace_back();
        // When no element can be added the walk stops, and the records read so far stay in the
        // list.
        if (!added)
            break;
        read(**record, *added);
    }
}

// The element count is handed to the archive before any record is written. An element for which
// the archive gives no record is skipped and the loop goes on, so write is not called on an empty
// holder.
template <class Element, class Write>
void attachment_save_records(u_archive& out, const char* name, const u_vector<Element>& elements, Write write)
{
    attachment_array_ptr records = out.w_array(0, name, attachment_record_format, elements.size());
    for (const Element& element : elements)
        if (auto* record = records->next(); *record)
            write(**record, element);
}

// The archive holds just the set's name; the motions themselves are resolved against the view
// model at load time. That is why the saves write nothing but the name, and why the view has to be
// created before this is called.
void attachment_r_motions(u_archive& in, const char* key, weapon_motions_t& set, const weapon_items_model& view)
{
    chud_item_container::load_motions(set, in.r_str(0, key), view);
}

// The type string is the same constant the saves pass when writing a track, so both sides describe
// the field alike.
str_shared attachment_r_track(u_archive& in, const char* key)
{
    return archive_fields::r_reference(in, 0, key, attachment_track_type);
}

// The firearm's view model with its skeleton animatable, so that motion
// names resolve against it.
weapon_items_model attachment_animated_model(const str_shared& name)
{
    // A record without a view model name gets a null model, and its motion sets are then loaded
    // with a null view.
    if (name.size() == 0)
        return weapon_items_model();
    weapon_items_model model = g_render->model_create(name, gtl::intrusive_ptr<vfs::ireader>(), 1);
    if (uskeleton::skeleton* control = model ? model->control() : nullptr)
        control->create_animated(nullptr);
    return model;
}

// The position in this table is the index into weapons_array::sounds, and sound() uses the
// item_sound value as that same index. The order is also the order of the fields in the record, so
// an entry can't be moved or inserted without changing both the enumeration and the data.
constexpr const char* attachment_sound_keys[weapons_array::sound_count] = {
    "snd_shot",      "snd_shot_golden", "snd_draw",     "snd_holster",   "snd_reload",
    "snd_deafening", "snd_echo",        "snd_dbl_echo", "snd_doubletap", "snd_charging",
};

// Pairs a field's key with a pointer to the member, so that load and save walk one table and can't
// drift apart in keys or order.
struct attachment_float_field {
    const char* key;
    float weapons_array::*value;
};
// Read and written in this order, between snd_shoot_ai_type and steam_particles. A new entry
// changes the record's layout for load and save together.
constexpr attachment_float_field attachment_record_floats[] = {
    {"aim_track_accrue", &weapons_array::aim_track_accrue},
    {"aim_track_falloff", &weapons_array::aim_track_falloff},
    {"pressure_shot_drop", &weapons_array::pressure_shot_drop},
    {"pressure_overpump_drop", &weapons_array::pressure_overpump_drop},
    {"pressure_rotation_drop", &weapons_array::pressure_rotation_drop},
    {"track_barrel_spin_modifier", &weapons_array::track_barrel_spin_modifier},
    {"track_barrel_spin_max", &weapons_array::track_barrel_spin_max},
    {"spin_sens", &weapons_array::spin_sens},
    {"speed_turn", &weapons_array::speed_turn},
    {"heating_speed", &weapons_array::heating_speed},
    {"after_shot_increase", &weapons_array::after_shot_increase},
};

struct attachment_bool_field {
    const char* key;
    bool weapons_array::*value;
};
// These flags follow the hud pose in the record. The getters differ in what they answer without a
// record: need_offset gives false, while need_echo and can_long_idle give true.
constexpr attachment_bool_field attachment_offset_flags[] = {
    {"need_offset", &weapons_array::need_offset},
    {"need_echo", &weapons_array::need_echo},
    {"can_long_idle", &weapons_array::can_long_idle},
};

struct attachment_motions_field {
    const char* key;
    weapon_motions_t weapons_array::*set;
};
// The load loop compares each entry's member pointer with long_idle to give that set an extra
// step, so the entry is recognised by its member and not by its position or key.
constexpr attachment_motions_field attachment_idle_motions[] = {
    {"jump_idle", &weapons_array::jump_idle},     {"long_idle", &weapons_array::long_idle},
    {"friend_idle", &weapons_array::friend_idle}, {"friend_idle_run", &weapons_array::friend_idle_run},
    {"lock_shoot", &weapons_array::lock_shoot},   {"lock_aim_shoot", &weapons_array::lock_aim_shoot},
};

// The id is what current_left_hand compares with the slot asked for.
void attachment_load_left_hand(u_archive& in, weapon_items_left_hand& out, const weapon_items_model& view)
{
    out.id = in.r_u32(0, "id");
    attachment_r_motions(in, "motions", out.motions, view);
}

void attachment_save_left_hand(u_archive& out, const weapon_items_left_hand& record)
{
    out.w_u32(0, "id", "u32", record.id);
    // Just the name is written, since the load resolves the motions from it again.
    out.w_str(0, "motions", "stringz", record.motions.name);
}

} // namespace

// ---- the state records ---------------------------------------------------------------------------

void weapon_items::item_data::load(u_archive& in, const weapon_items_model& view)
{
    // The view is the firearm's model, shared by all variants of the record; it is used to resolve
    // the motions and is not kept in this struct by the code here.
    attachment_r_motions(in, "animation", animation, view);
    track = attachment_r_track(in, "track");
    id = in.r_u32(0, "id");
}

void weapon_items::item_data::save(u_archive& out) const
{
    out.w_str(0, "animation", "stringz", animation.name);
    out.w_str(0, "track", attachment_track_type, track);
    out.w_u32(0, "id", "u32", id);
}

// The first variant with the wanted id decides. If its motion name is empty the answer is null,
// even when a later variant with the same id has a motion: with ids 0, 3, 3 and kind 3, the third
// entry is never looked at.
const weapon_motions_t* weapon_items::item_anims::current_motion(u32 kind) const
{
    for (const weapon_item_data& variant : anim)
        if (variant.id == kind)
            return variant.animation.name.size() ? &variant.animation : nullptr;
    return nullptr;
}

// Returns a reference into the record, so it must not be held across a reload. Unlike
// current_motion, a matching variant with no track gives its own empty name, which a caller can't
// tell from a missing variant.
const str_shared& weapon_items::item_anims::current_track(u32 kind) const
{
    for (const weapon_item_data& variant : anim)
        if (variant.id == kind)
            return variant.track;
    return str_shared::empty;
}

// The lambda holds the view by reference, which is enough because the records are read before this
// call returns.
void weapon_items::item_anims::load(u_archive& in, const weapon_items_model& view)
{
    weapon_state = in.r_str(0, "weapon_state");
    attachment_load_records(in, "anim", attachment_least_variant_bytes, anim,
                            [&](u_archive& record, weapon_item_data& variant) { variant.load(record, view); });
}

void weapon_items::item_anims::save(u_archive& out) const
{
    out.w_str(0, "weapon_state", "stringz", weapon_state);
    attachment_save_records(out, "anim", anim,
                            [](u_archive& record, const weapon_item_data& variant) { variant.save(record); });
}

void weapon_items::item_default_anims::load(u_archive& in)
{
    hturn_name = in.r_str(0, "hturn_name");
    hturn_aim_name = in.r_str(0, "hturn_aim_name");
    hturn_lh_name = in.r_str(0, "hturn_lh_name");
    id = in.r_u32(0, "id");
}

void weapon_items::item_default_anims::save(u_archive& out) const
{
    out.w_str(0, "hturn_name", "stringz", hturn_name);
    out.w_str(0, "hturn_aim_name", "stringz", hturn_aim_name);
    out.w_str(0, "hturn_lh_name", "stringz", hturn_lh_name);
    out.w_u32(0, "id", "u32", id);
}

// ---- the per-firearm record ----------------------------------------------------------------------

void weapons_array::load(u_archive& in)
{
    // Must come first: the lookup id is made from this text, and the section holding the view
    // model is named by it.
    weapon_sdata_key = in.r_str(0, "weapon_sdata_key");
    // Derived at load and not saved. An empty key becomes no_key, which current_modifier refuses,
    // so such a record is kept and saved but is not found by any firearm.
    lookup_id = weapon_sdata_key.size() ? u_identifier(weapon_sdata_key.c_str()).value() : weapon_items::no_key;
    weapon_items_model view;
    // Without this section the view stays null and hud_visual is left as it was; the fields after
    // it are read all the same.
    if (auto section = in.do_r_section(0, weapon_sdata_key.c_str())) {
        hud_visual = archive_fields::r_reference(*section, 0, "hud_visual", "ref_model");
        view = attachment_animated_model(hud_visual);
    }
    // From here on the motion sets resolve against the view created above, so this can't move
    // ahead of the section.
    attachment_load_records(in, "weapon_motions", attachment_least_state_bytes, weapon_motions,
                            [&](u_archive& record, weapon_item_anims& state) { state.load(record, view); });
    attachment_load_records(in, "default_anim", attachment_least_default_bytes, default_anim,
                            [](u_archive& record, weapon_item_default_anims& names) { names.load(record); });
    for (u32 i = 0; i < sound_count; ++i)
        sounds[i] = r_sound(in, 0, attachment_sound_keys[i]);
    snd_shoot_ai_type = in.r_u32(0, "snd_shoot_ai_type");
    for (const attachment_float_field& field : attachment_record_floats)
        this->*field.value = in.r_fp32(0, field.key);
    steam_particles = archive_fields::r_reference(in, 0, "steam_particles", "particles, str_shared");
    // The particle data sits in an optional section, while the flag that enables it is a separate
    // field read in either case. doubletap_particles(key) hands the data out just when the flag is
    // set.
    if (auto section = in.do_r_section(0, "doubletap_particles"))
        doubletap_particles.load(*section);
    need_doubletap_particles = in.r_bool(0, "need_doubletap_particles");
    hud = in.r_pose(0, "hud");
    for (const attachment_bool_field& field : attachment_offset_flags)
        this->*field.value = in.r_bool(0, field.key);
    for (const attachment_motions_field& field : attachment_idle_motions) {
        attachment_r_motions(in, field.key, this->*field.set, view);
        // Has to follow the load of the set, because the call takes the name and count that the
        // load fills in.
        if (field.set == &weapons_array::long_idle)
            chud_item_container::precache_track_prefix(long_idle.name, long_idle.count, "weapons\\%s%d");
    }
    lock_shoot_track = attachment_r_track(in, "lock_shoot_track");
    lock_aim_shoot_track = attachment_r_track(in, "lock_aim_shoot_track");
    // Left-hand motions resolve against the same firearm view as the states do. The view is a
    // local reference and is released when this load returns.
    attachment_load_records(
        in, "left_hand_stuff", attachment_least_left_hand_bytes, left_hand_stuff,
        [&](u_archive& record, weapon_items_left_hand& hand) { attachment_load_left_hand(record, hand, view); });
}

void weapons_array::save(u_archive& out) const
{
    // lookup_id is not written, since load computes it from this text.
    out.w_str(0, "weapon_sdata_key", "stringz", weapon_sdata_key);
    // Named by the key text, exactly as load looks it up; a fixed name here would make load miss
    // the view model.
    if (auto section = out.do_w_section(0, weapon_sdata_key.c_str(), "section"))
        section->w_str(0, "hud_visual", "ref_model", hud_visual);
    attachment_save_records(out, "weapon_motions", weapon_motions,
                            [](u_archive& record, const weapon_item_anims& state) { state.save(record); });
    attachment_save_records(out, "default_anim", default_anim,
                            [](u_archive& record, const weapon_item_default_anims& names) { names.save(record); });
    for (u32 i = 0; i < sound_count; ++i)
        out.w_str(0, attachment_sound_keys[i], "sound", sounds[i].name());
    out.w_u32(0, "snd_shoot_ai_type", "u32", snd_shoot_ai_type);
    for (const attachment_float_field& field : attachment_record_floats)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    out.w_str(0, "steam_particles", "particles, str_shared", steam_particles);
    if (auto section = out.do_w_section(0, "doubletap_particles", "section"))
        doubletap_particles.save(*section);
    out.w_bool(0, "need_doubletap_particles", "bool", need_doubletap_particles);
    out.w_pose(0, "hud", "pose, matrix", hud);
    for (const attachment_bool_field& field : attachment_offset_flags)
        out.w_bool(0, field.key, "bool", this->*field.value);
    // The long_idle count that load passes to the precache is not stored, nor is any other part of
    // a set except its name.
    for (const attachment_motions_field& field : attachment_idle_motions)
        out.w_str(0, field.key, "stringz", (this->*field.set).name);
    out.w_str(0, "lock_shoot_track", attachment_track_type, lock_shoot_track);
    out.w_str(0, "lock_aim_shoot_track", attachment_track_type, lock_aim_shoot_track);
    attachment_save_records(
        out, "left_hand_stuff", left_hand_stuff,
        [](u_archive& record, const weapon_items_left_hand& hand) { attachment_save_left_hand(record, hand); });
}

// A linear search in which the first entry with the state's name wins, so a duplicate state later
// in the record has no effect.
const weapon_item_anims* weapons_array::state(const str_shared& weapon_state) const
{
    for (const weapon_item_anims& entry : weapon_motions)
        if (entry.weapon_state == weapon_state)
            return &entry;
    return nullptr;
}

// Null has three causes that the caller can't tell apart: an unknown state, no variant of that
// kind, or a variant with an empty motion name.
const weapon_motions_t* weapons_array::current_motion(const str_shared& weapon_state, u32 kind) const
{
    const weapon_item_anims* entry = state(weapon_state);
    return entry ? entry->current_motion(kind) : nullptr;
}

// The shared empty string stands in for an unknown state, so the returned reference is valid in
// each case.
const str_shared& weapons_array::current_track(const str_shared& weapon_state, u32 kind) const
{
    const weapon_item_anims* entry = state(weapon_state);
    return entry ? entry->current_track(kind) : str_shared::empty;
}

// True from the second variant on: a state with one variant, or one the record lacks, gives false,
// and two variants give true whatever their ids are.
bool weapons_array::base_attach(const str_shared& weapon_state) const
{
    const weapon_item_anims* entry = state(weapon_state);
    return entry && entry->anim.size() > 1;
}

// Gives the first entry whose id equals the kind, or null. The three hturn getters below turn that
// null into the shared empty string, so their callers get a reference and need no null test.
const weapon_item_default_anims* weapons_array::default_anims(u32 kind) const
{
    for (const weapon_item_default_anims& names : default_anim)
        if (names.id == kind)
            return &names;
    return nullptr;
}

const str_shared& weapons_array::current_hturn(u32 kind) const
{
    const weapon_item_default_anims* names = default_anims(kind);
    return names ? names->hturn_name : str_shared::empty;
}

const str_shared& weapons_array::current_hturn_aim(u32 kind) const
{
    const weapon_item_default_anims* names = default_anims(kind);
    return names ? names->hturn_aim_name : str_shared::empty;
}

const str_shared& weapons_array::current_hturn_lh(u32 kind) const
{
    const weapon_item_default_anims* names = default_anims(kind);
    return names ? names->hturn_lh_name : str_shared::empty;
}

// The first record for the slot wins. The pointer leads into left_hand_stuff and is invalid once
// the record is loaded again.
const weapon_items_left_hand* weapons_array::current_left_hand(u32 slot) const
{
    for (const weapon_items_left_hand& hand : left_hand_stuff)
        if (hand.id == slot)
            return &hand;
    return nullptr;
}

const usound::sound* weapons_array::sound(weapon_items::item_sound which) const
{
    // The definition's name read in place: every attachment of a firearm
    // is asked this for every sound the firearm selects.
    const usound::sound& found = sounds[u32(which)];
    // Null covers both a sound with no definition and a definition with an empty name, so a
    // non-null result has a named definition behind it. The index is not checked here: the caller
    // must pass a value below sound_count.
    const usound::handle_def* bound = found.definition.get();
    return bound && bound->name.size() ? &found : nullptr;
}

// ---- the attachment's record ---------------------------------------------------------------------

void weapon_item_static_params::e_id::load(u_archive& in)
{
    // Stored as a u8 ahead of the id list; save writes the two in the same order.
    priority = in.r_u8(0, "priority");
    u_vector<u16> stored;
    in.r_u16_array(0, "id", stored);
    // Emptied before the reservation, so a failed reservation leaves no kinds instead of those
    // from an earlier load.
    id.clear();
    if (!id.reserve(stored.size()))
        return;
    for (u16 kind : stored)
        (void)id.push_back(kind);
}

// The kinds are narrowed to u16, the width the load reads. If the temporary list can't be
// reserved, an empty array is still written, which keeps the field in its place.
void weapon_item_static_params::e_id::save(u_archive& out) const
{
    out.w_u8(0, "priority", "u8", priority);
    u_vector<u16> stored;
    if (stored.reserve(id.size()))
        for (eweapon_item_id kind : id)
            (void)stored.push_back(u16(kind));
    out.w_u16_array(0, "id", "u16_array", stored);
}

namespace {

using attachment_item_params = weapon_item_static_params;

struct attachment_item_float {
    const char* key;
    float attachment_item_params::*value;
};
// These six follow the modifiers in the record and are read and written in table order.
constexpr attachment_item_float attachment_shot_weights[] = {
    {"track_shot_weight", &attachment_item_params::track_shot_weight},
    {"track_shot_weight_surv", &attachment_item_params::track_shot_weight_surv},
    {"shot_weight", &attachment_item_params::shot_weight},
    {"shot_weight_surv", &attachment_item_params::shot_weight_surv},
    {"aim_shot_weight", &attachment_item_params::aim_shot_weight},
    {"aim_shot_weight_surv", &attachment_item_params::aim_shot_weight_surv},
};
// Kept apart from the shot weights because these two come last in the record, after
// anim_mainspring_pos. The keys also occur in each weapons_array, where they belong to one
// firearm; here they fill the attachment's own values.
constexpr attachment_item_float attachment_aim_track_values[] = {
    {"aim_track_accrue", &attachment_item_params::aim_track_accrue_value},
    {"aim_track_falloff", &attachment_item_params::aim_track_falloff_value},
};

struct attachment_item_bool {
    const char* key;
    bool attachment_item_params::*value;
};
// Table order is field order, between max_bullets_in_burrel and anim_mainspring_pos, so adding or
// moving an entry changes the layout for load and save together.
constexpr attachment_item_bool attachment_item_flags[] = {
    {"update_bones", &attachment_item_params::update_bones},
    {"not_for_sale", &attachment_item_params::not_for_sale},
    {"default_color", &attachment_item_params::default_color},
    {"engine_mode", &attachment_item_params::engine_mode},
    {"need_update_ssss", &attachment_item_params::need_update_ssss},
    {"need_lock_shoot", &attachment_item_params::need_lock_shoot},
};

} // namespace

// The two base parts are read first, inventory item before hud container, and the version goes to
// them alone; the parts after them are read without it.
void weapon_item_static_params::load(u_archive& in, u16 version)
{
    inventory_item_object::static_params::load(in, version);
    chud_item_container::static_params::load(in, version);
    ui.load(in);
    if (auto section = in.do_r_section(0, "weapon_item_id"))
        kinds.load(*section);
    particles.load(in);
    light.load(in);
    weapon.load(in);
    attachment_load_records(in, "modifiers", attachment_least_record_bytes, modifiers,
                            [](u_archive& record, weapons_array& firearm) { firearm.load(record); });
    // Must follow the load of the modifiers, because the table stores indices into that array.
    // Code that changes the array later has to call this again, or lookups by key will reach the
    // wrong record or miss it.
    index_modifiers();
    for (const attachment_item_float& field : attachment_shot_weights)
        this->*field.value = in.r_fp32(0, field.key);
    magazine_size = in.r_u32(0, "magazine_size");
    max_bullets_in_burrel = in.r_u8(0, "max_bullets_in_burrel");
    for (const attachment_item_bool& field : attachment_item_flags)
        this->*field.value = in.r_bool(0, field.key);
    anim_mainspring_pos = r_anim_str(in, 0, "anim_mainspring_pos", archive_fields::model_control());
    for (const attachment_item_float& field : attachment_aim_track_values)
        this->*field.value = in.r_fp32(0, field.key);
}

// Mirrors load step by step, so a field added to one must be added at the same place in the other.
// The key table is left out, as load rebuilds it.
void weapon_item_static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    chud_item_container::static_params::save(out);
    ui.save(out);
    if (auto section = out.do_w_section(0, "weapon_item_id", "section"))
        kinds.save(*section);
    particles.save(out);
    light.save(out);
    weapon.save(out);
    attachment_save_records(out, "modifiers", modifiers,
                            [](u_archive& record, const weapons_array& firearm) { firearm.save(record); });
    for (const attachment_item_float& field : attachment_shot_weights)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    out.w_u32(0, "magazine_size", "u32", magazine_size);
    out.w_u8(0, "max_bullets_in_burrel", "u8", max_bullets_in_burrel);
    for (const attachment_item_bool& field : attachment_item_flags)
        out.w_bool(0, field.key, "bool", this->*field.value);
    out.w_str(0, "anim_mainspring_pos", "animation_str", anim_mainspring_pos);
    for (const attachment_item_float& field : attachment_aim_track_values)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
}

// Each entry packs the lookup id in the high 32 bits and the record's index in the low 32, so one
// integer sort orders by firearm and then by file order. Lookup ids 7, 3, 7 give (7,0), (3,1),
// (7,2), sorted as (3,1), (7,0), (7,2).
void weapon_item_static_params::index_modifiers()
{
    modifier_keys.clear();
    // If the reservation fails the table stays empty, and every lookup by key then answers as if
    // the attachment had no modifiers.
    if (modifier_keys.reserve(modifiers.size()))
        for (u32 i = 0; i < modifiers.size(); ++i)
            (void)modifier_keys.push_back(u64(modifiers[i].lookup_id) << 32 | i);
    std::sort(modifier_keys.begin(), modifier_keys.end());
}

// A binary search over the key table. The result points into modifiers, so it lasts until that
// array changes. When two records share a firearm, the earlier one in the file is returned.
const weapons_array* weapon_item_static_params::current_modifier(u32 firearm_key) const
{
    // Records with an empty key carry no_key as their id; without this test a caller with no
    // firearm would match one of them.
    if (firearm_key == weapon_items::no_key)
        return nullptr;
    // Keys sorted with each record's index in the low half: the first
    // entry at or above (key, 0) is the key's first record in file order.
    const u64* first = modifier_keys.data();
    u32 count = modifier_keys.size();
    const u64 wanted = u64(firearm_key) << 32;
    // Moves to first + half and not past it, so the loop may end on an entry still below the
    // wanted one. With (3,1), (7,0), (7,2) and key 7, neither step moves first, and count goes 3,
    // 2, 1, leaving first on (3,1).
    while (count > 1) {
        const u32 half = count / 2;
        first = first[half] < wanted ? first + half : first;
        count -= half;
    }
    // Steps over that last smaller entry: (3,1) is below (7,0), so first moves on to (7,0), which
    // is record 0. The count test keeps an empty table from being dereferenced.
    if (count == 1 && *first < wanted)
        ++first;
    // The end test has to come before the read, since first may now be one past the last entry.
    // The key comparison then rejects a neighbour: key 5 would land on (7,0).
    if (first == modifier_keys.data() + modifier_keys.size() || (*first >> 32) != firearm_key)
        return nullptr;
    // The cast drops the key half and leaves the index.
    return &modifiers[u32(*first)];
}

// Null means either no record for the firearm or no named sound in it.
const usound::sound* weapon_item_static_params::get_sound(u32 key, item_sound which) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->sound(which) : nullptr;
}

// All bits set marks a firearm without a record; otherwise the stored value is passed on
// unchanged.
u32 weapon_item_static_params::get_shot_sound_ai_type(u32 key) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->snd_shoot_ai_type : 0xFFFFFFFF;
}

// One lookup serves all float members, chosen by member pointer. -1 stands for no record, and a
// stored -1 looks the same to the caller.
float weapon_item_static_params::tuning(u32 key, float weapons_array::*value) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->*value : -1.0f;
}

// The string counterpart of tuning; an empty result may also be a field stored empty.
const str_shared& weapon_item_static_params::name(u32 key, str_shared weapons_array::*value) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->*value : str_shared::empty;
}

const _matrix& weapon_item_static_params::offset(u32 key) const
{
    // Static because a reference to it is returned and has to outlive the call.
    static const _matrix zero = {};
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->hud : zero;
}

bool weapon_item_static_params::need_offset(u32 key) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm && firearm->need_offset;
}

// True without a record, so an attachment with no entry for the firearm leaves the echo on; a
// record is needed to turn it off. can_long_idle follows the same rule.
bool weapon_item_static_params::need_echo(u32 key) const
{
    const weapons_array* firearm = current_modifier(key);
    return !firearm || firearm->need_echo;
}

bool weapon_item_static_params::can_long_idle(u32 key) const
{
    const weapons_array* firearm = current_modifier(key);
    return !firearm || firearm->can_long_idle;
}

// Needs both a record and its flag, so data stored with the flag off is not handed out.
const shooting_particles_data* weapon_item_static_params::doubletap_particles(u32 key) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm && firearm->need_doubletap_particles ? &firearm->doubletap_particles : nullptr;
}

// A set with an empty name counts as missing, so the caller gets either null or a set with a name.
const weapon_motions_t* weapon_item_static_params::motions(u32 key, weapon_motions_t weapons_array::*value) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm && (firearm->*value).name.size() ? &(firearm->*value) : nullptr;
}

// Here the key picks the firearm's record and the kind picks the entry inside it; a miss at either
// level gives the empty string. The two getters after it work the same way.
const str_shared& weapon_item_static_params::hturn_name(u32 key, u32 kind) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->current_hturn(kind) : str_shared::empty;
}

const str_shared& weapon_item_static_params::hturn_aim_name(u32 key, u32 kind) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->current_hturn_aim(kind) : str_shared::empty;
}

const str_shared& weapon_item_static_params::hturn_lh_name(u32 key, u32 kind) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->current_hturn_lh(kind) : str_shared::empty;
}

const weapon_items_left_hand* weapon_item_static_params::left_hand(u32 key, u32 slot) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->current_left_hand(slot) : nullptr;
}

// The lookup runs in three steps, firearm, weapon state, then kind, and a miss at any of them
// gives null.
const weapon_motions_t* weapon_item_static_params::state2_anim(u32 key, const str_shared& weapon_state, u32 kind) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->current_motion(weapon_state, kind) : nullptr;
}

// Runs the same steps as state2_anim but gives an empty string on a miss. The two are independent:
// a variant without a motion name can still give its track.
const str_shared& weapon_item_static_params::state2_track(u32 key, const str_shared& weapon_state, u32 kind) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm ? firearm->current_track(weapon_state, kind) : str_shared::empty;
}

// A firearm without a record gives false, the same answer as a state with fewer than two variants.
bool weapon_item_static_params::base_attach(u32 key, const str_shared& weapon_state) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm && firearm->base_attach(weapon_state);
}

bool weapon_item_static_params::base_attach_default(u32 key) const
{
    const weapons_array* firearm = current_modifier(key);
    return firearm && firearm->base_attach_default();
}
