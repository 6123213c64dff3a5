#pragma once
// The two parameter parts every magazine firearm's record carries (the
// record is the class registry's object_manager_hud record, one per class
// id and static-data id):
//
//   weapon_magazined_static_params   after the weapon part: the default
//                                    cartridge, barrel and magazine, the
//                                    reload motion sets, animation event and
//                                    view-model channel names, attachment
//                                    bones and spawners
//   magazined_hud_static_params      after the view model's part: reload
//                                    camera tracks, the rangefinder, the
//                                    grenade textures, aim tracks and bones
//
// Before a load every member is zero, null or empty, except the motion ids
// "anim_mainspring_pos", "anim_bolt_shoot" and "anim_bolt_reload" (0xFFFF,
// none). Motion sets, bones and motion ids are resolved on the record's
// view model. Members are destroyed last to first, so a record that was
// never loaded releases nothing.
//
// Loaded on the class registry's loading thread; read-only afterwards.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/ccartridge.h"
#include "game/weapons/weapons_stuff.h"
#include "uRender/front/texture.h"

class u_archive;

struct weapon_magazined_static_params : weapons_stuff_static_params {
    using motions_t = chud_item_container::motions_t;

    static constexpr u16 none = 0xFFFF;
    // Static-data keys are names up to this version, identifiers after.
    static constexpr u16 last_named_keys = 26;

    // An attachment this firearm may carry: "att_sdata_key".
    struct spawn_record {
        u32 att_sdata_key = 0xFFFFFFFF;
    };
    // The motions of the left-hand item of a slot ("id", "motions"); a
    // left-hand item may be used only when its slot is listed.
    struct left_hand_record {
        u32 id = 0;
        motions_t motions;
    };
    // The cartridge bones: "s_bone_format" over "bone_patron_prefix" and 0
    // to 54.
    static constexpr u32 patron_bone_count = 55;

    // The section "ammo_class", whose ammo_class is the key "ammo_class".
    ccartridge cartridge;
    u8 max_bullets_in_burrel = 0;
    u32 snd_shoot_ai_type = 0;
    u32 snd_reload_ai_type = 0;
    motions_t anim_reload, anim_reload_empty, anim_shoot, anim_gc_shoot, anim_shoot_aim, anim_reload_short,
        anim_short_reload_empty;
    u16 anim_mainspring_pos = none;
    bool auto_reload = false;
    bool auto_spawn_ammo = false;
    bool need_clip_out = false;
    u32 mag_size = 0;
    u32 delay_soft_destroy = 0;
    float shot_weight = 0, shot_weight_surv = 0, aim_shot_weight = 0, aim_shot_weight_surv = 0,
          track_shot_weight = 0, track_shot_weight_surv = 0;
    str_shared start_mech_reload, start_oboyma_reload, shells_reload, finish_reload, bolt, bolt_reload, clip_in,
        clip_out, mech_up, hturn_name, hturn_aim_name, hturn_lh_name;
    u32 reload_special_interval = 0;
    u32 activate_addon_interval = 0;
    // A shot of this record asked for more than shot_bullet_cap bullets and
    // was told so once (written by the firing weapon's update thread).
    mutable bool pellets_capped_told = false;
    u16 bone_part_clip = 0;
    str_shared bone_patron_prefix;
    u16 bone_optika = 0;
    u16 bone_laser = 0;
    str_shared s_anim_format, s_bone_format;
    u_vector<spawn_record> weapon_items_spawner;
    u_vector<left_hand_record> left_hand_stuff;
    // Derived by the load: the view model's bone of each cartridge bone
    // name, 0xFFFF when absent or when "s_bone_format" is no format of one
    // string and then one integer.
    u16 patron_bones[patron_bone_count];

    weapon_magazined_static_params();

    // The weapon part, then the 60 keys of the firearm in file order (see
    // weapon_magazined_params.cpp); the cartridge bones last.
    void load(u_archive& in, u16 version);
    // The same fields in the same order, "ammo_class" as its identifier;
    // the cartridge bones are not written.
    void save(u_archive& out) const;
    // The cartridge bones on the view model (the end of load); a format
    // taken from data that is not one string then one integer gives a
    // "!G" line and none.
    void derive_patron_bones();
};

// A static-data key: a name up to version 26 (its identifier; an empty
// name is invalid), the identifier itself after.
u32 read_static_data_key(u_archive& in, const char* key, u16 version);

// Whether `format` is a printf format that takes one string and then one
// integer (flags and a width allowed, "%%" anywhere): the only kind the
// name formats of the firearm data may be.
bool string_then_integer_format(const char* format);

struct magazined_hud_static_params : weapons_stuff_hud_item::static_params {
    static constexpr u16 none = 0xFFFF;

    str_shared reload_camera_track, reload_empty_camera_track, short_reload_camera_track;
    // Not read by this part's loader.
    str_shared further_name;
    // The names the six grenade textures were loaded from (written back as
    // they stand), in key order.
    str_shared grenade_texture_names[6];
    bool rangefinder_available = false;
    _vec2<float> rangefinder_position = {0, 0};
    u8 rangefinder_h_alignment = 0;
    u8 rangefinder_v_alignment = 0;
    float rangefinder_font_size = 0;
    // 0xAARRGGBB from the file's four channels (r, g, b, a).
    u32 rangefinder_font_color = 0;
    str_shared rangefinder_font_name;
    // Made from the names "_bomb" and "_patron_bump" by the load.
    urender::texture_ptr bomb_texture, patron_bump_texture;
    urender::texture_ptr dynamite_texture, dynamite_bump, sticky_texture, sticky_bump, flame_texture, flame_bump;
    str_shared aim_idle_camera_track, aim_idle_comp_camera_track, aim_noobe_camera_track;
    float aim_track_accrue = 0, aim_track_falloff = 0, noobe_aim_track_accrue = 0, noobe_aim_track_falloff = 0;
    str_shared gasmask_clear_track, gasmask_clear_track_lighter;
    // Bones, except the two muzzles, which are locators.
    u16 bone_clip = 0, fire_bone_launcher = 0, fire_bone_shotgun = 0, bone_patron_bomb = 0;
    u16 anim_bolt_shoot = none;
    u16 anim_bolt_reload = none;
    u16 bone_part_bolt = 0;

    // The view model's part, then this part in file order: the aim tracks
    // and their times, the reload and gas-mask tracks, the rangefinder,
    // the grenade textures, the bones, locators and bolt motions; an empty
    // "reload_empty_camera_track" takes "reload_camera_track".
    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};
