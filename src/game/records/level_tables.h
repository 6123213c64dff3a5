#pragma once
// This folder, game/records/, holds the game's type records and tables: the
// records of the start-up tables (achievements, behaviours, diary, network
// properties, sounds, weapons), the extended token lists (type_tokens.h),
// and the tables a level reads with every load (below). Their loader is the
// shell's (vEdiroz/types/types_load.h).
//
// The type tables a level reads again with every load and the queries over
// them (records in level_table_recs.h): suit types, multiplayer classes,
// the four level weapon tables and the user-interface weapon table.
//
// The level holds one; its static load calls load() on the loading
// thread, after which the game's subsystems (network core, menus, trade,
// the player, script blocks) only read. The queries are plain lookups
// that answer a "not found" value (0xFFFFFFFF for ids and indices, 0 for
// flags and bits, null for records) instead of failing.
//
// Tables, each from "content\scripts\<file>.bin" of "content\config.bin":
//   "suit_type"                      always; tokens in key order
//   "mp_class_type" (file "mp_class_type_mp" in a multiplayer mode, else
//                   "mp_class_type_sgl")   always; tokens "none" = 255,
//                                    then the classes in key order
//   "_G.entities.primary_weapons", "_G.entities.secondary_weapons",
//   "_G.entities.devices", "_G.entities.perks"
//                                    multiplayer modes other than 3
//   "_G.entities.ui_weapons_data"    always

#include "core/containers/u_vector.h"
#include "core/strings/u_string.h"
#include "game/records/level_table_recs.h"
#include "vEdiroz/types/types_load.h"

class level_tables {
public:
    // Selects a level weapon table and a class's rank weapon list.
    enum wpn_subclass : u32 { primary = 0, secondary = 1, devices = 2, perks = 3 };
    // Index into a class record's network property ids.
    enum prop_type : u32 {
        prop_primary_wpn,
        prop_secondary_wpn,
        prop_devices,
        prop_grenade,
        prop_perks,
        prop_unlocks,
        prop_rank,
        prop_unlock_store,
    };
    static constexpr u32 not_found = 0xFFFFFFFF;
    // The class token that stands for no class.
    static constexpr u32 no_class = 255;

    // The suit types, then the classes, each closing its loading phase
    // ("suit_types", "mp_class_types"). `ammo_types` (the game's
    // "ammo_type" tokens, terminated; null for none) are the ammunition
    // types a class limits.
    void load_type_tables(const u_token* ammo_types);
    // The level weapon tables (their records spawn preview objects), then
    // the user-interface weapons.
    void load_weapon_tables();
    // Drops every table.
    void unload();

    // ---- suits ----
    u32 suit_type_count() const { return m_suit_types.size(); }
    // Null, with a "!P" line, for an index out of range.
    const suit_type_rec* suit_type(u32 index) const;
    const u_token* suit_type_tokens() const { return m_suit_type_tokens.data(); }
    // Gives the target model's skeleton the control kind of the source's
    // and lets its sequence precache follow the source's.
    static void update_suit_hud_model(const model_ptr& source, const model_ptr& target);
    // For every suit, its hud model follows `arms` and (when given) its
    // hands model follows `hands`.
    void update_suit_hud_models(const model_ptr& arms, const model_ptr& hands) const;

    // ---- multiplayer classes ----
    u32 mp_class_type_count() const { return m_mp_class_types.size(); }
    // Null, with a "!P" line, for an index out of range.
    const mp_class_type_rec* mp_class_type(u32 index) const;
    // The first class of the name; else the first class (null without any).
    const mp_class_type_rec* mp_class_type(const str_shared& name) const;
    const u_token* mp_class_type_tokens() const { return m_mp_class_type_tokens.data(); }
    u32 mp_class_prop_id(u32 class_index, prop_type prop) const;

    // ---- level weapon tables ----
    // Null for a subclass above 3.
    const u_vector<wpn_data>* get_wpn_array(wpn_subclass sub) const;
    // The first record of the id: its spawns and spawn count go to the
    // outputs given (each may be null). False when there is none.
    bool get_weapon_data(wpn_subclass sub, u32 id, storage_ptr* simple, storage_ptr* complex, u32* count) const;

    // ---- user-interface weapons (first match in table order) ----
    // The id of the first record with the data id (its group to `group`).
    u32 get_weapon_code(u32 data_id, u8& group) const;
    u32 get_weapon_data_uid(u32 data_id, u8& group) const { return get_weapon_code(data_id, group); }
    u32 get_weapon_data_id(u32 id, u8 group) const;
    // Whether any record of the data id lists the class.
    bool check_weapon_class(u32 data_id, u32 class_id) const;

    // ---- rank weapons of a class (a bad class index or subclass gives
    // the not-found value with a "!P" line) ----
    u32 get_available_weapons(u32 class_index, wpn_subclass sub) const;
    u32 get_rank_weapon_type(u32 class_index, wpn_subclass sub, u32 wpn_id) const;
    u32 get_weapon_check_bits(u32 class_index, wpn_subclass sub, u32 wpn_id) const;
    // Beyond the list's length: the last entry's weapon (`found` kept);
    // else `found` = 1 and the weapon of the first entry of that rank.
    u32 get_rank_weapon(u32 class_index, wpn_subclass sub, u32 rank, u32& found) const;

private:
    const u_vector<rank_wpn_data>* rank_list(u32 class_index, wpn_subclass sub) const;

    u_vector<suit_type_rec> m_suit_types;
    u_tokens m_suit_type_tokens;
    u_vector<mp_class_type_rec> m_mp_class_types;
    u_tokens m_mp_class_type_tokens;
    u_vector<wpn_data> m_weapons[mp_class_type_rec::subclass_count];
    u_tokens m_weapon_tokens[mp_class_type_rec::subclass_count];
    u_vector<weapon_diff_data> m_ui_weapons;
    u_tokens m_ui_weapon_tokens;
};
