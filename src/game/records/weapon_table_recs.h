#pragma once
// The records of the game's four weapon tables (types_load.h), which the
// menus, the HUD and the trade screens ask the game about:
//
//   class icons        "class_icons", tokens in id order: a multiplayer
//                      class's icon and screen name
//   weapon information "weapon_icons", tokens in id order: icons,
//                      descriptions and prices of a weapon
//   weapon attachments "weapon_attaches", no tokens, file order: the mask of
//                      each attachment on one weapon
//   trade presets      "trade_presets", no tokens, file order: which trade
//                      presets offer a weapon
//
// The last two hold no name or id in their files: every record keeps id 0,
// so the id sort leaves them in file order.
//
// A record whose data ends early keeps its defaults (record_defaults.h).

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/types/user_data_rec.h"

class u_archive;

// The head, the section "icon", then "screen_name" (stringz).
struct class_icon_rec : user_data_rec {
    ui_item icon;
    str_shared screen_name;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The head, the sections "icon" and "bw_icon", "id" (u32), the choice
// strings "description" and "long_description", "cost" and "mp_cost"
// (u32), "attach_group" (u8), "attach_prop" (u32).
struct weapon_info_rec : user_data_rec {
    ui_item icon;
    ui_item bw_icon;
    // A second identifier, kept with the record and saved again.
    u32 second_id = 0;
    // Single-player and multiplayer prices.
    u32 cost = 0;
    u32 mp_cost = 0;
    u32 attach_prop = 0;
    str_shared description;
    str_shared long_description;
    u8 attach_group = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// "wpn_id" (u32), then the array "attaches" of "rec_%04d" elements, each
// "att_id" then "mask" (u32).
struct weapon_attach_rec : user_data_rec {
    struct attach {
        u32 att_id = 0;
        u32 mask = 0;
    };

    u32 wpn_id = 0;
    u_vector<attach> attaches;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// "weapon_group" and "weapon_id" (u8), then "preset1".."preset32" (u16);
// trade preset index 0 is "preset1".
struct trade_preset_rec : user_data_rec {
    static constexpr u32 preset_count = 32;

    u8 weapon_group = 0;
    u8 weapon_id = 0;
    // Non-zero: the weapon is offered under that trade preset.
    u16 presets[preset_count] = {};

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// One weapon a trader offers, copied from a trade preset record.
struct weapon_trade_data {
    u8 weapon_group = 0;
    u8 weapon_id = 0;
};
