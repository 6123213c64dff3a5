#pragma once
// The records of the type tables a level reads again each time it loads
// (level_tables.h): suit types ("suit_type"), multiplayer classes (a suit
// type with rules of play), the level weapon tables of the multiplayer
// modes and the user-interface weapon table.
//
// Each record reads its fields in the file order given with its type and
// writes the same fields in the same order, so that what save writes loads
// again equal. A record whose data ends early keeps its defaults
// (record_defaults.h); the table loader then leaves it out.
//
// Loading makes models through the renderer and, for level weapon
// records, spawns temporary objects through the entity registry: the
// level's loading thread only.

#include "core/containers/u_vector.h"
#include "core/fs/storage.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"
#include "uRender/models/model.h"
#include "vEdiroz/types/user_data_rec.h"

using model_ptr = gtl::intrusive_ptr<urender::model>;
using storage_ptr = gtl::intrusive_ptr<vfs::istorage>;

// What the player looks and sounds like in one suit: body, hands and
// first-person models, each with its name, and the sound types of
// movement, each with a variant for survival mode.
//
// File order: the head (user_data_rec); "third_model",
// "survival_third_model", "hud_model", "hands_model" (each tagged
// "ref_model" then "stringz"); "timer_locator" (stringz); "luminocity"
// (fp32); the seven "sound_type_<move>" (u32), then the seven
// "survival_sound_type_<move>" (u32).
struct suit_type_rec : user_data_rec {
    // The moves that have a sound type, in file order.
    enum move : u32 { walk, run, crouch, sprint, jump, landing, loud_landing, move_count };
    struct sound_pair {
        u32 normal = 0;
        u32 survival = 0;
    };

    model_ptr third;
    model_ptr survival_third;
    model_ptr hud;
    model_ptr hands;
    str_shared third_model;
    str_shared survival_third_model;
    str_shared hud_model;
    str_shared hands_model;
    // The locator at which the player's timer is placed.
    str_shared timer_locator;
    float luminocity = 0;
    // Keys of the game's "sound_type" table, by move.
    sound_pair sound_types[move_count];

    // An empty survival model takes the third-person model (name and
    // handle); a loud landing of 0 takes the landing; each survival sound
    // type of 0 takes its normal one.
    void load(u_archive& in);
    // Writes the values as resolved by load.
    void save(u_archive& out) const;
};

// One weapon step of a multiplayer class.
struct rank_wpn_data {
    u32 rank_id = 0;
    // The weapon's id in the level weapon table of its subclass.
    u32 wpn_id = 0;
    u32 bits_check = 0;
};

struct mp_ammo_restriction {
    s32 max_amount = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct mp_move_restriction {
    float base_speed = 0;
    float base_jump = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// A multiplayer class: a suit type with ammunition and item limits, ranger
// mode, a damage factor per hit type, movement base values, its network
// property ids and per weapon subclass the weapons that come with ranks.
//
// File order: the suit type part; per ammunition type of the game's table
// a section named after it holding "max_amount" (s32); "base_speed",
// "base_jump" (fp32); the ten "<item>_restrictions" (s32); "ranger_mode"
// (bool); the array "immunities" of {"id" u8, "value" fp32}; the section
// "net_props" with the eight property ids (u32); the section
// "wpn_rank_data" with the arrays "primary_weapon", "secondary_weapon",
// "devices", "perks" of {"rank_id", "wpn_id", "bits_check"} (u32).
struct mp_class_type_rec : suit_type_rec {
    static constexpr u32 item_count = 10;
    static constexpr u32 hit_type_count = 14;
    static constexpr u32 prop_count = 8;
    static constexpr u32 subclass_count = 4;

    // The ammunition types the limits are read and written for: the game's
    // "ammo_type" tokens (terminated). Set by the level around its loading
    // of the class table (level_tables::load); none while null.
    static const u_token* ammo_types;

    // One per ammunition type, in the order of ammo_types.
    u_vector<mp_ammo_restriction> ammo;
    // dynamite, sdynamite, fdynamite, ldynamite, arrow, knife, medkit,
    // filter, claymore, c4.
    s32 items[item_count] = {};
    bool ranger_mode = false;
    // The damage factor of each hit type.
    float immunities[hit_type_count] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    mp_move_restriction movement;
    // primary_wpn, secondary_wpn, devices, grenade, perks, unlocks, rank,
    // unlock_store (igame_level's prop_type order).
    u32 net_props[prop_count] = {};
    // Per weapon subclass, ascending rank_id.
    u_vector<rank_wpn_data> rank_weapons[subclass_count];

    // Immunities the file does not list stay 1.0; a hit type of 14 or more
    // is ignored.
    void load(u_archive& in);
    // Always 14 immunity elements, element i for hit type i.
    void save(u_archive& out) const;
};

// What a level weapon keeps of its stored spawns: the bytes of the simple
// (one record) and the complex (a spawn list) spawn and the models of the
// object they make, its preview (clevel::load_spawn, load_spawn_cmplx).
struct spawn_preview {
    storage_ptr simple_spawn;
    storage_ptr complex_spawn;
    model_ptr model;
    model_ptr hud_model;
};

// One weapon of a level weapon table (multiplayer modes other than 0 and
// 3): its id within the subclass table, its spawn count and the stored
// spawn of the weapon object with its preview. Key and name are not in the
// file: 0 and empty.
//
// File order: "id", "spawn_cnt" (u32); in those modes also the byte arrays
// "spawn_smpl" and "spawn_cmlx", then the sections "spawn_info" and
// "spawn_info_ex" (whose presence alone counts).
struct wpn_data {
    u32 key = 0;
    str_shared name;
    u32 id = 0;
    u32 spawn_cnt = 0;
    spawn_preview preview;

    void load(u_archive& in);
    // The spawns only in those modes; an absent one as an empty array.
    void save(u_archive& out) const;

    static bool less(const wpn_data& a, const wpn_data& b) { return a.id < b.id; }
};

// Which weapon data identifier belongs to which weapon, group and classes.
// Key and name are not in the file: 0 and empty.
//
// File order: "id", "data_id" (u32), "group" (u8), the array "classes" of
// {"id" u32}.
struct weapon_diff_data {
    static constexpr u32 max_classes = 8;

    u32 key = 0;
    str_shared name;
    u32 id = 0;
    u32 data_id = 0;
    u8 group = 0;
    u32 class_count = 0;
    u32 classes[max_classes] = {};

    // Classes beyond the eighth are read and ignored.
    void load(u_archive& in);
    void save(u_archive& out) const;

    static bool less(const weapon_diff_data& a, const weapon_diff_data& b) { return a.id < b.id; }
};
