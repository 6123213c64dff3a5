#pragma once
// The milestone actions: the blocks by which level graphs write the
// objectives onto the player's map.
//
// vs::action_milestone_text ("actions/map_text", editor "actions/player/map
// text"): its activation adds its text to the level player's map
// (player_map::add_wm_text with its "type" and "order": the map keeps its
// texts sorted by order) and, with "notify" set, announces the change
// (vs_set_milestone: the map's milestone sounds, its camera track while
// aimed, the HUD's milestone icon), then fires "finish". Its deactivation
// removes every text of its key from the map, whichever block added it,
// and fires nothing. Without a level player or with no map in the
// player's map slot (6) it does nothing and does not finish.
//
// vs::action_milestone_change ("actions/milestone", no editor path): the
// older milestone action, kept so that old graphs load: with a level
// player it says it is deprecated; it finishes in any case.
//
// Level data after the block's: map text "key" (the text's string-table
// key, kind "choose"), "type" (u8), "order" (u8), "notify" (bool);
// milestone "milestone" (stringz). Damaged or short data keeps every
// default, with one "!G" line. Pins: "activate" (and "deactivate" for the map
// text), output "finish" alone: the base's "target" is not offered. Save
// data: the base's "finish_sig".
//
// Threads: the game thread (the thread that runs the graph).

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/vs_action.h"
#include "vEdiroz/services/locale.h"

class player_map;

namespace vs {

class action_milestone_text final : public action {
public:
    action_milestone_text() : action(true) {}
    action_milestone_text(const action_milestone_text& other) = default;

    void enumerate_output_pins(output_enumerator each) override { base_action::enumerate_output_pins(each); }
    void on_activate() override;
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The level player's map, or null.
    static player_map* player_map_of_level();

    locale key;
    u8 type = 1;
    u8 order = 1;
    bool notify = true;
};

class action_milestone_change final : public action {
public:
    void enumerate_output_pins(output_enumerator each) override { base_action::enumerate_output_pins(each); }
    void on_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    str_shared milestone;
};

} // namespace vs
