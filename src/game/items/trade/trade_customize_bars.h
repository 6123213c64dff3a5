#pragma once
// The customisation bars of the weapon trade screen (cui_trade_deal,
// trade_screens.h), with which the player fits attachments to a weapon at
// the trader's workbench:
//
//   trade_bar_customizes  screen bar 2: one slot per attachment group that
//                         has something for the weapon
//   trade_bar_customize   screen bar 3: the attachments of one group, with
//                         their prices and the dialogs that buy, replace
//                         and uninstall (sell back) them
//
// So far they read and write their layout records and answer the group
// codes and the prices; opening them for a weapon comes with the
// workbench's visit.
//
// Prices are whole numbers computed in single precision and truncated: the
// cost of a slot is its price times the player's "weapon_cost" factor,
// its refund the price times "weapon_price" (the balance set of the
// current difficulty, stored as the factor times 128).
//
// Threads: the game thread, as the screen that owns them (trade_wpn_bar.h).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "game/items/trade/trade_confirm_dialog.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "game/items/trade/weapon_attach_codes.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/locale.h"

class trade_bar_customizes : public trade_wpn_bar {
public:
    // One attachment group of the layout.
    struct customize_item {
        // The group, 1 to 5.
        u8 id = 0;
        ui_item icon;
        locale slot_caption;
    };

    // The bar record, "customization_slots", "change_wpn_slot_pos"; the
    // trigger's selection is kept and no description panel is shown.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;

    u_vector16<customize_item> groups;
    trade_wpn_slot weapon_slot;
    _vec2<float> change_wpn_slot_pos{0, 0};
    // The weapon's inventory slot when customisation began (255: none).
    u32 item_slot = 255;
    u32 loaded_rounds = 0;
};

class trade_bar_customize : public trade_wpn_bar {
public:
    // pending_operation.
    static constexpr u8 operation_buy = 0, operation_replace = 1, operation_uninstall = 2;
    // Corner markers of a slot.
    static constexpr u8 mark_none = 0, mark_enabled = 1, mark_disabled = 2;

    // A group's caption and whether its attachments combine ("desc_array").
    struct description {
        u8 id = 0;
        locale caption;
        u8 mixed = 0;
    };
    // "change_def_att": without `att_check` installed, a default `att_set`
    // is put back (`att_flag` its attachment flag).
    struct default_rule {
        u32 att_check = 0;
        u32 att_set = 0;
        u32 att_flag = 0;
        u8 att_group = 0;
    };

    // The bar record, sections "buy_dialog", "replace_dialog",
    // "change_dialog", "desc_array", "change_wpn_slot_pos",
    // "change_def_att"; the trigger's selection is kept.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;

    // The code placed in `group`'s field of a weapon code: groups 1, 2, 3
    // take the low 4 bits shifted by 22, 18, 14; group 4 the low bit
    // shifted by 13; group 5 the low 10 bits shifted by 3; others 0.
    static u32 create_attach_code(u32 code, u8 group);
    // The bits of `group`'s field (0 for a group outside 1..5).
    static u32 group_mask(u8 group);
    // Clears the bar's group field in `code`.
    void clean_attach(u32& code) const;
    // Keeps only the bar's group field in `code` and returns it.
    u32 get_single_attach(u32& code) const;

    // The cost and the refund of a slot at the player's factors.
    static u32 cost_of(const trade_wpn_slot& slot);
    static u32 refund_of(const trade_wpn_slot& slot);
    // The refund of the installed slot, 0 with none.
    u32 refund_on_hand();
    // Whether `money` and `refund` pay `price`, summed in 64 bits.
    static bool affordable(u32 price, u32 money, u32 refund) { return u64(money) + refund >= price; }

    trade_confirm_dialog buy_dialog, change_dialog, replace_dialog;
    trade_wpn_slot weapon_slot;
    _vec2<float> change_wpn_slot_pos{0, 0};
    s32 installed_slot = -1;
    u8 mixed = 0;
    u8 pending_operation = operation_buy;
    u_vector16<description> descriptions;
    u8 group = 0;
    weapon_attaches committed_attaches = 0;
    u_vector16<default_rule> default_rules;
};
