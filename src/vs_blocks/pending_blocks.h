/*
 * Gives block types without behaviour a class each; the classes differ in name and in the few
 * empty methods that callbacks name, and none adds a data member. Where a class overrides
 * on_call_slot, the slot value picks the empty method to run, and other slot values are dropped
 * without reaching the base. A class with a callback method but no such override is reached only
 * by naming that method. No class depends on another or on an order of calls.
 */
#pragma once
// Placeholders of the script block classes whose family is not built yet,
// each under the name its block type registers with. A placeholder reads
// and writes its settings as an opaque record (vs_opaque_block.h), so a
// graph that holds one keeps its data unchanged, or is refused where the
// data cannot be passed over; it has no pins and does nothing.
//
// The placeholders of blocks that hand the engine saveable callbacks carry
// the methods those callbacks name (call_targets.cpp), doing nothing, so
// that saved codes resolve before the families land; the virtual ones are
// reached through the block's call slots.
//
// They stand in a namespace of their own because some of these names are
// already the object model's listener interfaces (vs::trigger_die and
// kin). When a family lands, its classes replace their lines here and its
// rows in vs_register.cpp name the real classes.

#include "objects/vs/vs_opaque_block.h"

namespace vs::pending {

// The kinds of network property a property trigger watches.
struct net_prop_bit_trigger {};
// Empty tags, fit to be the Property argument of trigger_prop_t and trigger_team_prop_t below.
// Being separate types, they give separate classes even though none of them carries a value.
struct net_prop_data_trigger {};
struct net_prop_multi_trigger {};

class trigger_level_mental final : public opaque_block {
public:
    // A direct call and the activate slot both end here, so the two ways in have the same lack of
    // effect.
    void signal() {}
    void on_call_slot(call_slot slot) override
    {
        // The slot is all that is known here about the callback, so it is matched to its method by
        // hand. Any slot but activate returns with no effect, and the base's on_call_slot is not
        // called either.
        if (slot == call_slot::activate)
            signal();
    }
};
// A class with no method of its own behaves just as opaque_block does. These stay separate types,
// rather than one shared class, so that a registration row can change to a real class without
// touching its neighbours. For code inside this namespace, a name declared here hides the same
// name in vs, so the outer one must be written with its vs:: qualifier.
class trigger_navigation final : public opaque_block {};
class trigger_navi_use final : public opaque_block {};
class trigger_spectator final : public opaque_block {};
class trigger_coop_person final : public opaque_block {};
class trigger_cam_spectator final : public opaque_block {};
class trigger_menu final : public opaque_block {};
class trigger_weapon_state final : public opaque_block {};
class trigger_input final : public opaque_block {};
class trigger_change_difficulty final : public opaque_block {};
class trigger_can_lean final : public opaque_block {};
class trigger_player_state final : public opaque_block {};
class trigger_heap final : public opaque_block {};
class trigger_ladder final : public opaque_block {};
class trigger_has_target final : public opaque_block {};
// Not to be confused with vs::trigger_ammo_spend, which is built in weapon_blocks.h: this one
// subscribes to no human and reports no count.
class trigger_ammo_ready final : public opaque_block {};
class trigger_filters_spend final : public opaque_block {};
class trigger_gold_saved final : public opaque_block {};
class trigger_gold_spend final : public opaque_block {};
class trigger_weapon_customize final : public opaque_block {};
class trigger_die_assist final : public opaque_block {};
class trigger_avenger final : public opaque_block {};
class trigger_saviour final : public opaque_block {};
class trigger_payback final : public opaque_block {};
class trigger_nemesis final : public opaque_block {};
class trigger_net_base_used final : public opaque_block {};
class trigger_enemy_is_close final : public opaque_block {};
class trigger_auto_interest final : public opaque_block {};
class trigger_movement_hit final : public opaque_block {};
class trigger_pathfind_enemy final : public opaque_block {};
class trigger_npc_begin_end_dialog final : public opaque_block {};
class trigger_npc_in_cover final : public opaque_block {};
class trigger_movement_dir final : public opaque_block {};
class trigger_body_posture final : public opaque_block {};
class trigger_taran final : public opaque_block {};
class trigger_die_from final : public opaque_block {};
class trigger_vision final : public opaque_block {};
class trigger_hearing final : public opaque_block {};
class trigger_corpse final : public opaque_block {};
class trigger_cover_locking final : public opaque_block {};
class trigger_ai_map_clamping final : public opaque_block {};
class trigger_ai_map_leaving final : public opaque_block {};
class trigger_dialog_start final : public opaque_block {};
class trigger_debug_input final : public opaque_block {};
// Carries a callback method, unlike the classes around it, so it cannot be cut down to a bare line
// as long as a saved code may name on_finish.
class hfs_text_splash final : public opaque_block {
public:
    void on_finish() {}
    void on_call_slot(call_slot slot) override
    {
        // The slot does not fix the name of the method: action_throw_grenade and action_dialog
        // below map the same finish slot to methods of other names.
        if (slot == call_slot::finish)
            on_finish();
    }
};
class trigger_gamepad_input final : public opaque_block {};
class trigger_menu_event final : public opaque_block {};
class trigger_game_difficulty_check final : public opaque_block {};
class trigger_game_difficulty_change final : public opaque_block {};
class trigger_survival_mode_check final : public opaque_block {};
class trigger_time_in_game final : public opaque_block {};
class trigger_gamepad final : public opaque_block {};
// Without output pins this gives no answer of either kind, so a branch of the graph that waits for
// one is not entered through it.
class check_qorn_connect final : public opaque_block {};
class check_npc_enemy final : public opaque_block {};
class check_peer final : public opaque_block {};
class trigger_librarian_state final : public opaque_block {};
class trigger_lian_state final : public opaque_block {};
class trigger_aqua_male final : public opaque_block {};
class trigger_aqua_female final : public opaque_block {};
class trigger_group_role final : public opaque_block {};
class trigger_watchman_group final : public opaque_block {};
// The action placeholders name opaque_block as their base, not vs::action, and bring no execute or
// execute_detach of their own. Activating one therefore leaves its targets as they were.
class action_text_hud final : public opaque_block {};
class action_text_hud_multi final : public opaque_block {};
class action_luminocity final : public opaque_block {};
class action_friend final : public opaque_block {};
class action_static_combat final : public opaque_block {};
class action_static_combat_anchor final : public opaque_block {};
class action_take_cover final : public opaque_block {};
class action_set_turn_options final : public opaque_block {};
class action_check_threat final : public opaque_block {};
class action_unlock_cover final : public opaque_block {};
// Has a callback method but no on_call_slot override, so no slot is led to on_cover_failed here; a
// callback has to name the method to get there.
class action_find_cover final : public opaque_block {
public:
    // The const is part of the type of a pointer to this method. Dropping it would change that
    // type, and code that expects a pointer to a const method would no longer match.
    void on_cover_failed() const {}
};
// The class with the _old ending and the one after it are unrelated types. A record loaded by one
// stays with that one and is not converted for the other.
class action_set_interest_old final : public opaque_block {};
class action_set_interest final : public opaque_block {
public:
    // Resolving is all that is asked of it: the call returns at once and no output follows.
    void on_success() const {}
};
class action_set_speech_groups final : public opaque_block {};
class action_play_dialog final : public opaque_block {};
class action_play_delta final : public opaque_block {};
// A script that counts on an effect here runs on without it. No field of the target is written, in
// contrast to vs::action_hit_power, which sets hit_power_coef.
class action_make_immortal final : public opaque_block {};
class action_make_invul final : public opaque_block {};
class action_can_play_motion final : public opaque_block {};
class action_anim_state final : public opaque_block {};
class action_movement_type final : public opaque_block {};
class action_body_state final : public opaque_block {};
class action_obstacle final : public opaque_block {};
class action_cover_group final : public opaque_block {};
class action_feelings final : public opaque_block {};
class action_npc_group final : public opaque_block {};
class action_vision_params final : public opaque_block {};
class action_sound_params final : public opaque_block {};
class action_play_sequence final : public opaque_block {};
class action_voice final : public opaque_block {};
class action_set_sound_schema final : public opaque_block {};
class action_ik_update final : public opaque_block {};
class action_fall final : public opaque_block {};
// Separate from vs::action_dispersion, which does set an NPC's dispersion_override. This one only
// carries its record, so the override stays as other blocks left it.
class action_dispersion_props final : public opaque_block {};
class action_set_hide_cover final : public opaque_block {
public:
    // Not const, unlike on_cover_failed and on_success above. The difference shows in the type of
    // a pointer to the method, so the qualifiers must not be made uniform without looking at the
    // code that names them.
    void on_reached() {}
};
class action_lock_vs final : public opaque_block {};
class action_remove_from_level_mental final : public opaque_block {};
class action_gasmask_voice final : public opaque_block {};
class action_immunities final : public opaque_block {};
class action_group_free2go final : public opaque_block {};
class action_forbid_melee_kill final : public opaque_block {};
class action_allow_weapon_change final : public opaque_block {};
class action_weapon_change final : public opaque_block {};
class action_human_action final : public opaque_block {};
class action_property_human final : public opaque_block {};
class action_broadened_lian_attack final : public opaque_block {};
class action_dark_make_angry final : public opaque_block {};
class action_anim_speed final : public opaque_block {};
class action_set_lurkers_state final : public opaque_block {};
class action_set_librarian_aggro final : public opaque_block {};
class action_set_librarian_scripted_ex final : public opaque_block {};
// As with action_set_interest_old, this and the class after it share nothing but the base, so
// replacing one leaves the other a placeholder.
class action_aqua_monster_mode_old final : public opaque_block {};
class action_aqua_monster_mode final : public opaque_block {};
class action_aqua_female_state final : public opaque_block {};
class action_aqua_male_unhide final : public opaque_block {};
class action_aqua_female_sputum final : public opaque_block {};
class action_group_behaviour_allowed final : public opaque_block {};
class action_group_behaviour_params final : public opaque_block {};
class action_pathfind_collision final : public opaque_block {};
class action_ziruver_female_action final : public opaque_block {};
class action_ziruver_female_state final : public opaque_block {};
class action_ziruver_female_anchor final : public opaque_block {
public:
    // Reached by name only, since this class overrides no slot; the next class has its method
    // called through a slot.
    void on_failed() const {}
};
class action_ziruver_female_sleep final : public opaque_block {
public:
    void on_end() const {}
    void on_call_slot(call_slot slot) override
    {
        // This class answers to end and not to finish, so a finish call does nothing here. Testing
        // the wrong slot would go unnoticed while on_end is empty, and would lose the callback
        // once it does something.
        if (slot == call_slot::end)
            on_end();
    }
};
class action_watchman_get_reinforcements final : public opaque_block {};
class action_demon_ragdoll final : public opaque_block {};
class action_monster_passive final : public opaque_block {};
class action_slowmo final : public opaque_block {};
class action_start_timer final : public opaque_block {};
class action_wear_gasmask final : public opaque_block {};
class action_gasmask_effect final : public opaque_block {};
class action_gasmask_hit final : public opaque_block {};
class action_gasmask_spend_speed final : public opaque_block {};
class action_wear_nightvision final : public opaque_block {};
class action_set_filters_spend final : public opaque_block {};
class action_actor_movement final : public opaque_block {};
class action_crouch final : public opaque_block {};
class action_show_hands final : public opaque_block {};
class action_hide_hands final : public opaque_block {};
class action_show_subj final : public opaque_block {};
class action_hide_subj final : public opaque_block {};
class action_in_flames final : public opaque_block {};
class action_doctor final : public opaque_block {};
class action_unlimited_ammo final : public opaque_block {};
class action_rnd_ctrls final : public opaque_block {};
class action_visible_hud final : public opaque_block {};
class action_stop_player final : public opaque_block {};
class action_effect_switcher final : public opaque_block {};
class action_player_lean final : public opaque_block {};
class action_wear_suit final : public opaque_block {};
class action_fastdrop_switcher final : public opaque_block {};
class action_long_idle final : public opaque_block {};
class action_anim_movement final : public opaque_block {};
// Attach and detach are two classes with no state between them. Neither has to come first, and a
// detach without an attach does the same nothing.
class action_platform_attach final : public opaque_block {};
class action_platform_detach final : public opaque_block {};
class action_disable_all_use final : public opaque_block {};
// The add, remove and check classes share no store, so an add leaves no trace for a later check to
// find.
class action_data_add final : public opaque_block {};
class action_data_remove final : public opaque_block {};
class action_data_check final : public opaque_block {};
class action_points_data_add final : public opaque_block {};
class action_points_data_check final : public opaque_block {};
class action_check_slot final : public opaque_block {};
class action_way_point final : public opaque_block {};
class action_friend_mode_old final : public opaque_block {};
class action_friend_mode final : public opaque_block {};
class action_slot final : public opaque_block {};
class action_restrictor_obstacle final : public opaque_block {};
class action_player_luminocity final : public opaque_block {};
class action_play_dof final : public opaque_block {};
class action_show_crosshair final : public opaque_block {};
class action_purge_ammo final : public opaque_block {};
class action_property_player final : public opaque_block {};
class action_property_player_bit final : public opaque_block {};
class action_play_hud_anim final : public opaque_block {};
class action_disable_sprint_track final : public opaque_block {};
class action_gasmask_filters final : public opaque_block {};
class action_headquarter final : public opaque_block {};
class action_howl final : public opaque_block {};
class action_throw_dynamite final : public opaque_block {};
class action_throw_grenade final : public opaque_block {
public:
    void on_throw_fail() const {}
    void on_call_slot(call_slot slot) override
    {
        // In this class finish leads to the method for a failed throw, not to one for success. A
        // slot only tells which callback is meant; the class that receives it gives it its
        // meaning.
        if (slot == call_slot::finish)
            on_throw_fail();
    }
};
class action_cover_escape final : public opaque_block {};
class action_state final : public opaque_block {};
class action_lock_melee_attack final : public opaque_block {};
class action_stop_melee_attack final : public opaque_block {};
class action_slowdown final : public opaque_block {};
class action_cover_lock final : public opaque_block {};
class action_static_obstacle final : public opaque_block {};
class arahind_face_enemy final : public opaque_block {};
class aqua_female_face_enemy final : public opaque_block {};
class monster_face_enemy final : public opaque_block {};
class action_cover_type final : public opaque_block {};
class action_cover_flags final : public opaque_block {};
class action_cover_link final : public opaque_block {};
class action_force_free final : public opaque_block {};
class action_laser_control final : public opaque_block {};
class action_dialog final : public opaque_block {
public:
    // Runs for the finish slot, although its name speaks of activation, so the activate slot does
    // not lead here.
    void on_activate_no_choice() {}
    void on_call_slot(call_slot slot) override
    {
        if (slot == call_slot::finish)
            on_activate_no_choice();
    }
};
class action_menu_mode final : public opaque_block {};
class action_add_diary final : public opaque_block {};
class action_show_diary final : public opaque_block {};
class hfs_set_boss final : public opaque_block {};
class action_camera_lock final : public opaque_block {};
// The only class here that answers to two slots, which lets attaching and detaching each have a
// callback of its own.
class action_attach_camera final : public opaque_block {
public:
    void on_attach_end() const {}
    void on_detach_end() const {}
    void on_call_slot(call_slot slot) override
    {
        // The slot holds one value, so at most one of the two tests passes: finish gives
        // on_attach_end, detach_end gives on_detach_end. With one slot for both, the two ends
        // could not be told apart.
        if (slot == call_slot::finish)
            on_attach_end();
        if (slot == call_slot::detach_end)
            on_detach_end();
    }
};
class trade_test_weapon final : public opaque_block {};
class get_player_gold final : public opaque_block {};
class entity_mp_group_enemy final : public opaque_block {};
class entity_movement_hitter final : public opaque_block {};
class entity_killer final : public opaque_block {};
class best_cover_ref final : public opaque_block {};
class action_net_respawn final : public opaque_block {};
class action_net_activate_hq final : public opaque_block {};
class action_net_ready final : public opaque_block {};
class action_set_team final : public opaque_block {};
class action_check_team final : public opaque_block {};
class action_ui_clone final : public opaque_block {};
// The property actions are written out as single classes, one for each name, where the property
// triggers below take the kind as a template argument. The _bit ending selects no behaviour here.
class action_net_prop final : public opaque_block {};
class action_zone_prop final : public opaque_block {};
class action_net_prop_bit final : public opaque_block {};
class action_prop_players final : public opaque_block {};
class action_prop_bit_players final : public opaque_block {};
class action_team_prop final : public opaque_block {};
class action_team_prop_bit final : public opaque_block {};
class action_team_prop2 final : public opaque_block {};
class action_team_prop2_bit final : public opaque_block {};
// Property is not used in the body, so an empty type will do as the argument. Each argument makes
// a class of its own: net_prop_bit_trigger and net_prop_data_trigger give two types that can stand
// in two registration rows and are related only through the base.
template <class Property> class trigger_prop_t final : public opaque_block {};
class action_check_class final : public opaque_block {};
class action_check_class_multi final : public opaque_block {};
class action_set_class final : public opaque_block {};
class action_set_mp_activity final : public opaque_block {};
class action_check_teams final : public opaque_block {};
class action_check_teams_ex final : public opaque_block {};
class action_change_teams final : public opaque_block {};
class action_check_teams_prop final : public opaque_block {};
class action_money_back final : public opaque_block {};
class action_save_plr_stats final : public opaque_block {};
// A second template and not an alias of trigger_prop_t: given the same Property, the two still
// yield different types, so a row for one cannot stand for the other.
template <class Property> class trigger_team_prop_t final : public opaque_block {};
class trigger_team_size final : public opaque_block {};
class trigger_best_player final : public opaque_block {};
class trigger_vote final : public opaque_block {};
// A placeholder is complete once it is declared in this namespace with opaque_block as its base. A
// callback method is needed only where a saved code names one.
class trigger_mainmenu final : public opaque_block {};

} // namespace vs::pending
