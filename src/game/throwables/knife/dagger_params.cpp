// The throwing knife's record and its view model: the record's keys in
// file order with the values derived from them, and the knife bone that
// shows how many knives the hands hold.

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/name_tables.h"
#include "game/throwables/knife/dagger.h"
#include "game/throwables/shooting_data.h"
#include "sound/sound_fields.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/game_material.h"

namespace {

using knife = dagger_static_params;

// Pairs a record key with the member holding its value. Load and save walk the same tables, so a
// row added or moved changes reading and writing together and the two orders can't drift apart.
struct knife_sound_field {
    const char* key;
    usound::sound knife::*value;
};
constexpr knife_sound_field sound_fields[] = {
    {"snd_draw", &knife::snd_draw},       {"snd_holster", &knife::snd_holster},
    {"snd_attack_0", &knife::snd_attack_0}, {"snd_attack_1", &knife::snd_attack_1},
    {"snd_fast", &knife::snd_fast},       {"snd_melee_attack", &knife::snd_melee_attack},
};

struct knife_name_field {
    const char* key;
    str_shared knife::*value;
};
constexpr knife_name_field event_fields[] = {
    {"event_throwing_hit", &knife::event_throwing_hit},
    {"event_melee_hit", &knife::event_melee_hit},
    {"event_throw_knife", &knife::event_throw_knife},
    {"show_knife", &knife::show_knife},
};
// Kept apart from event_fields although the row type is the same: these names are read through
// r_track, which also precaches them, and are written as track_type instead of "stringz".
constexpr knife_name_field track_fields[] = {
    {"track_throw_in", &knife::track_throw_in},
    {"track_throw_out", &knife::track_throw_out},
    {"track_melee", &knife::track_melee},
    {"track_fast", &knife::track_fast},
};

struct knife_float_field {
    const char* key;
    float knife::*value;
};
constexpr knife_float_field melee_fields[] = {
    {"melee_power", &knife::melee_power},
    {"melee_impulse", &knife::melee_impulse},
    {"melee_distance", &knife::melee_distance},
};

// A camera track's name, handed to the camera manager to be loaded before
// it is used.
str_shared r_track(u_archive& in, const char* key)
{
    str_shared name = archive_fields::r_reference(in, 0, key, knife::track_type);
    // An empty name means the knife has no such track, so nothing is asked of the camera manager
    // and the empty name is returned as it is.
    if (name.size())
        camera_manager::precache_track(name, false);
    return name;
}

constexpr const char* bone_type = "bone_id";

} // namespace

u16 dagger_static_params::knife_material() { return game_material::instance().find(materials()->knife); }

void dagger_static_params::load(u_archive& in, u16 version)
{
    weapon_static_params::load(in, version);
    missile_weapon_static_params::load(in, version);
    // The motions are looked up in hud_model, a member of the base records, so this has to stay
    // after the base loads.
    chud_item_container::load_motions(anim_fast_attack, in.r_str(0, "anim_fast_attack"), hud_model);
    for (const knife_sound_field& field : sound_fields)
        this->*field.value = r_sound(in, 0, field.key);
    for (const knife_name_field& field : event_fields)
        this->*field.value = in.r_str(0, field.key);
    dispersion = in.r_fp32(0, "dispersion");
    max_in_slot = in.r_u32(0, "max_in_slot");
    // A record of version 26 is read here as a name, one of version 27 as a u32.
    ammo_class = ccartridge::read_ammo_class(in, version, last_named_ammo_class);
    // The key names both the value above and this section. Without the section the cartridge keeps
    // the values it had, apart from the two set next.
    if (auto section = in.do_r_section(0, "ammo_class"))
        cartridge.load(*section);
    // These two are set after the section is read so that the record's own class and the current
    // library index win over whatever the section put there.
    cartridge.ammo_class = ammo_class;
    cartridge.material = knife_material();
    for (const knife_float_field& field : melee_fields)
        this->*field.value = in.r_fp32(0, field.key);
    for (const knife_name_field& field : track_fields)
        this->*field.value = r_track(in, field.key);
    fly_parts = r_particles(in, "fly_parts");
}

// The result has to be loaded with a version above 26: at 26 or below the reader would expect a
// name where this writes a u32.
void dagger_static_params::save(u_archive& out) const
{
    weapon_static_params::save(out);
    missile_weapon_static_params::save(out);
    // Only the name is written; load finds the motions again from it.
    out.w_str(0, "anim_fast_attack", "stringz", anim_fast_attack.name);
    for (const knife_sound_field& field : sound_fields)
        out.w_str(0, field.key, "sound", (this->*field.value).name());
    for (const knife_name_field& field : event_fields)
        out.w_str(0, field.key, "stringz", this->*field.value);
    out.w_fp32(0, "dispersion", "fp32", dispersion);
    out.w_u32(0, "max_in_slot", "u32", max_in_slot);
    out.w_u32(0, "ammo_class", "u32", ammo_class);
    // In the static-data layout the section is the record itself: the
    // cartridge stands in place.
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        cartridge.save(*section);
    for (const knife_float_field& field : melee_fields)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    for (const knife_name_field& field : track_fields)
        out.w_str(0, field.key, track_type, this->*field.value);
    w_particles(out, "fly_parts", fly_parts);
}

// ---- the view model ----------------------------------------------------------------------------

void dagger_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view,
                                          u16 version)
{
    weapon_hud_item::static_params::load(in, view, version);
    weapon_knife_bone = r_locator(in, 0, "weapon_knife_bone", view);
}

void dagger_hud_item::static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    weapon_hud_item::static_params::save(out, view);
    // The bone index belongs to one model, so this needs the same view that load resolved it
    // against.
    w_locator(out, 0, "weapon_knife_bone", bone_type, view, weapon_knife_bone);
}

void dagger_hud_item::set_knife_visible(bool visible)
{
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    // The params check comes first because own_params dereferences the pointer; an item without
    // params counts as having no bone and the call does nothing.
    const u16 bone = params ? own_params().weapon_knife_bone : no_bone;
    // A bone the view model lacks is never asked for.
    if (skeleton && bone != no_bone)
        (void)skeleton->attp_visible(bone, visible ? 1 : 0, 1);
}

// There is one bone for any count: with shown_count 3 it is hidden and then shown once, just as
// with 1, while with 0 it stays hidden.
void dagger_hud_item::update_visibility()
{
    set_knife_visible(false);
    if (shown_count != 0)
        set_knife_visible(true);
}

void dagger_hud_item::visible_items(u8 count)
{
    // Stored before the update, which reads it, and kept even when there is no skeleton to change
    // yet.
    shown_count = count;
    update_visibility();
}

// Leaves shown_count alone, so the hiding lasts only until the next update: with a count of 2,
// update_visibility shows the knife again.
void dagger_hud_item::hide_active_dagger() { set_knife_visible(false); }
