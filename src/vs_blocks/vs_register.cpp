/*
 * Ties the type names that graph files store to the classes that implement them, and hands each
 * pair to the block registration. The table in rows() is built at compile time by the row helpers,
 * which combine a name, the vs_make_manager instance of a class and an editor path. vs_block_rows
 * gives callers a view of that table, and vs_register walks the same view, so what is listed and
 * what is registered cannot drift apart. Adding a block takes the header that declares its class,
 * a row and a new total in the check below the table.
 */
#include "vs_blocks/vs_register.h"

#include <iterator>

#include "vs_blocks/actions/engine/vs_hud_particle_actions.h"
#include "vs_blocks/ai/cover_path_blocks.h"
#include "vs_blocks/actions/engine/vs_session_actions.h"
#include "vs_blocks/actions/vs_action_force_field.h"
#include "vs_blocks/actions/entity/vs_effect_actions.h"
#include "vs_blocks/actions/entity/vs_place_actions.h"
#include "vs_blocks/actions/entity/vs_property_actions.h"
#include "vs_blocks/actions/player/vs_achievement_actions.h"
#include "vs_blocks/actions/player/vs_civil_mode.h"
#include "vs_blocks/actions/player/vs_milestone_actions.h"
#include "vs_blocks/actions/world/vs_hit_actions.h"
#include "vs_blocks/actions/station/vs_drezina_actions.h"
#include "vs_blocks/actions/station/vs_kulemet_actions.h"
#include "vs_blocks/actions/station/vs_npc_state_action.h"
#include "vs_blocks/actions/station/vs_station_mode.h"
#include "vs_blocks/actions/world/vs_lightning_actions.h"
#include "vs_blocks/actions/world/vs_look_actions.h"
#include "vs_blocks/actions/world/vs_physics_actions.h"
#include "vs_blocks/actions/world/vs_shell_actions.h"
#include "vs_blocks/actions/world/vs_surface_actions.h"
#include "vs_blocks/ai/ai_triggers.h"
#include "vs_blocks/ai/precond_blocks.h"
#include "vs_blocks/actions/vs_flow_actions.h"
#include "vs_blocks/motion/vs_attach_actions.h"
#include "vs_blocks/motion/vs_clone_action.h"
#include "vs_blocks/motion/vs_motion_actions.h"
#include "vs_blocks/motion/vs_move_actions.h"
#include "vs_blocks/motion/vs_net_respawn.h"
#include "vs_blocks/motion/vs_play_motion.h"
#include "vs_blocks/npc/alert_search_blocks.h"
#include "vs_blocks/npc/arahind_blocks.h"
#include "vs_blocks/npc/biomass_attack_block.h"
#include "vs_blocks/npc/combat_task_blocks.h"
#include "vs_blocks/npc/cover_evaluators.h"
#include "vs_blocks/npc/fire_blocks.h"
#include "vs_blocks/npc/follow_block.h"
#include "vs_blocks/npc/lead_block.h"
#include "vs_blocks/npc/movement_blocks.h"
#include "vs_blocks/npc/play_patrol_path.h"
#include "vs_blocks/npc/vs_zombie_triggers.h"
#include "vs_blocks/npc/set_enemy_block.h"
#include "vs_blocks/npc/weapon_blocks.h"
#include "vs_blocks/actions/vs_music_actions.h"
#include "vs_blocks/actions/vs_particle_actions.h"
#include "vs_blocks/actions/vs_action_play_sound.h"
#include "vs_blocks/actions/vs_action_toggle.h"
#include "vs_blocks/actions/vs_coloranim_action.h"
#include "vs_blocks/actions/vs_engine_actions.h"
#include "vs_blocks/actions/vs_entity_checks.h"
#include "vs_blocks/actions/vs_feedback_actions.h"
#include "vs_blocks/actions/vs_hint_actions.h"
#include "vs_blocks/actions/vs_marker_actions.h"
#include "vs_blocks/actions/vs_menu_actions.h"
#include "vs_blocks/actions/vs_sound_mix_actions.h"
#include "vs_blocks/actions/vs_world_text_actions.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/logic/vs_conditions.h"
#include "vs_blocks/logic/vs_counters.h"
#include "vs_blocks/logic/vs_delay.h"
#include "vs_blocks/logic/vs_delay_hq_ex.h"
#include "vs_blocks/logic/vs_delay_hud.h"
#include "vs_blocks/logic/vs_delay_net.h"
#include "vs_blocks/logic/vs_graph_path.h"
#include "vs_blocks/logic/vs_locker.h"
#include "vs_blocks/logic/vs_random.h"
#include "vs_blocks/logic/vs_random_selector.h"
#include "vs_blocks/logic/vs_selector.h"
#include "vs_blocks/logic/vs_switch.h"
#include "vs_blocks/pending_blocks.h"
#include "vs_blocks/refs/cover_refs.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/refs/item_refs.h"
#include "vs_blocks/refs/relation_refs.h"
#include "vs_blocks/triggers/vs_bomb_blocks.h"
#include "vs_blocks/triggers/vs_cover_triggers.h"
#include "vs_blocks/triggers/vs_entity_event_triggers.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"
#include "vs_blocks/triggers/vs_game_triggers.h"
#include "vs_blocks/triggers/vs_net_triggers.h"
#include "vs_blocks/triggers/player/vs_checkers.h"
#include "vs_blocks/triggers/player/vs_equipment_triggers.h"
#include "vs_blocks/triggers/player/vs_life_triggers.h"
#include "vs_blocks/triggers/player/vs_weapon_triggers.h"
#include "vs_blocks/triggers/player/vs_player_state_triggers.h"
#include "vs_blocks/triggers/player/vs_player_triggers.h"
#include "vs_blocks/triggers/vs_script_triggers.h"
#include "vs_blocks/triggers/vs_trigger_ctf.h"
#include "vs_blocks/triggers/vs_trigger_hq.h"
#include "vs_blocks/player/vs_trade_deal.h"
#include "vs_blocks/player/vs_trade_items.h"
#include "vs_blocks/player/vs_trigger_bullet_ex.h"
#include "vs_blocks/player/vs_trigger_trade.h"
#include "vs_blocks/triggers/vs_use_triggers.h"
#include "vs_blocks/triggers/vs_world_object_triggers.h"
#include "vs_blocks/triggers/vs_world_triggers.h"
#include "vs_blocks/triggers/vs_zone_filters.h"
#include "vs_blocks/triggers/vs_zone_triggers.h"

namespace vs::block_table {

// The editor path is the type name itself.
struct same_t {};
// An empty tag whose type alone selects the second row overload; it carries no text. Passing it
// instead of writing the name twice keeps the id and the menu path from differing by a typing
// slip.
inline constexpr same_t same;
// The type has no menu entry.
inline constexpr const char* none = nullptr;

// Takes the rows whose menu path differs from the id, and those without one: none has the type
// const char*, so it selects this overload and puts a null path into the row. The class cannot be
// deduced from the arguments and must be named, as in row<hub_type>(...). Being constexpr, the
// call can be evaluated while the table is compiled.
template <class T>
constexpr vs_block_row row(const char* type_name, const char* editor_path)
{
    // The values fill vs_block_row by position: the name, then the maker, then the path. Name and
    // path are both plain strings, so swapping them still compiles and would register the block
    // under its menu path. Taking the address of vs_make_manager<T> creates that function for T,
    // which is why the headers of all the listed classes are included above.
    return {type_name, &vs_make_manager<T>, editor_path};
}

// Chosen when the second argument is the tag. The tag parameter has no name because only its type
// matters, and neither a string nor a null pointer converts to it, so the two overloads do not
// compete.
template <class T>
constexpr vs_block_row row(const char* type_name, same_t)
{
    // One string serves as both id and path: row<hub>("logic/hub", same) gives a row with
    // "logic/hub" in both places. Editing that string to move the block in the menu would
    // therefore change the stored id too; to move it, leave the first string alone and replace the
    // tag with a path of its own.
    return {type_name, &vs_make_manager<T>, type_name};
}

// Names, blanks and capitals are part of the ids that graph files store:
// every name stays exactly as it is. Five classes stand in two rows each.
std::span<const vs_block_row> rows()
{
    // The first string of a row is the stored id, the second only the menu path, and they need not
    // agree: "triggers/engine/property_bit" is shown under "triggers/player/property bit". The
    // same text can even be the id of one row and the path of another:
    // "actions/monster/aqua_monster_mode" is the id of action_aqua_monster_mode_old, which has no
    // menu entry, and the path of action_aqua_monster_mode. A class in two rows has two ids with
    // one maker: action_play_motion answers to "actions/play animation" and "actions/play motion".
    // Look up a block by its id, not by its path.
    static constexpr vs_block_row rows[] = {
        // Zone, event, entity, game and engine triggers.
        row<trigger_zone>("triggers/generic", "triggers/zone/generic"),
        row<trigger_no_player>("triggers/generic-no-player", "triggers/zone/generic-no-player"),
        row<trigger_player>("triggers/player", "triggers/zone/player[Z]"),
        row<trigger_any_player>("triggers/any player", "triggers/zone/any player"),
        row<trigger_npc>("triggers/npc", "triggers/zone/npc"),
        row<trigger_object>("triggers/object", "triggers/zone/object[Shift+Z]"),
        row<trigger_ctf>("triggers/ctf", "triggers/zone/ctf"),
        row<trigger_hq>("triggers/hq", "triggers/zone/hq"),
        row<entity_events::trigger_zone_kill>("triggers/zone kill", "triggers/zone/kill"),
        row<trigger_player_npc_special>("triggers/player_special", "triggers/zone spec/player_npc"),
        row<trigger_any_player_special>("triggers/any_player_special", "triggers/zone spec/any_player_spec"),
        row<trigger_ae>("triggers/anim event", "triggers/event/anim"),
        row<trigger_ce>("triggers/camera-track event", "triggers/event/camera-track"),
        row<trigger_attach>("triggers/attach-detach", "triggers/entity/attach-detach"),
        row<entity_events::trigger_hit>("triggers/hit", "triggers/entity/hit[Shift+H]"),
        row<entity_events::trigger_die>("triggers/die", "triggers/entity/die[Shift+K]"),
        row<trigger_use>("triggers/use", "triggers/entity/use[Shift+U]"),
        row<trigger_use_bomb>("triggers/use_bomb", "triggers/entity/use bomb"),
        row<trigger_on_use>("triggers/on use", "triggers/entity/on use"),
        row<entity_events::trigger_interest>("triggers/interest", "triggers/entity/look at"),
        row<entity_events::trigger_velocity>("triggers/velocity", "triggers/entity/velocity"),
        row<trigger_after_cloned>("triggers/aftercloned", "triggers/entity/after cloned"),
        row<entity_events::trigger_collision>("triggers/collision", "triggers/entity/collision"),
        row<entity_events::trigger_ameba_die>("triggers/ameba_die", "triggers/entity/ameba_die"),
        row<entity_events::trigger_web_burn>("triggers/web_burn", "triggers/entity/web burn"),
        row<entity_events::trigger_lamp_die>("triggers/lamp_die", "triggers/entity/lamp die"),
        row<trigger_level_start>("triggers/startgame", "triggers/game/start[[]"),
        row<trigger_play_video>("triggers/playvideo", "triggers/game/play video"),
        row<trigger_stop_video>("triggers/stopvideo", "triggers/game/stop video"),
        row<trigger_level_next>("triggers/nextlevel", "triggers/game/next level"),
        row<trigger_game_type>("triggers/game_mode", "triggers/game/game mode"),
        row<pending::trigger_level_mental>("triggers/level_mental", "triggers/game/level mental"),
        row<trigger_load_noavailable>("triggers/load_no_available", "triggers/game/load no available"),
        row<trigger_continue_noavailable>("triggers/continue_no_available", "triggers/game/continue no available"),
        row<trigger_autosave_info>("triggers/auto_save_info", "triggers/game/auto save info"),
        row<trigger_game_loaded>("triggers/gameloaded", "triggers/game/loaded"),
        row<trigger_any_input>("triggers/any_input", "triggers/game/any input"),
        row<trigger_signal>("triggers/engine/signal", "triggers/engine/signal[Shift+S]"),
        row<pending::trigger_navigation>("triggers/game/navi trigger", same),
        row<pending::trigger_navi_use>("triggers/game/navi trigger use", "triggers/game/navi use trigger"),
        row<pending::trigger_spectator>("triggers/game/spectator trigger", same),
        row<pending::trigger_coop_person>("triggers/game/coop person trigger", same),
        row<pending::trigger_cam_spectator>("triggers/game/spectator cameras", same),
        row<pending::trigger_menu>("triggers/game/menu trigger", same),
        row<trigger_ranger_mode>("triggers/game/ranger mode", same),
        row<pending::trigger_weapon_state>("triggers/game/weapon_state", "triggers/game/weapon state"),
        row<trigger_take_cover>("triggers/game/take_cover", "triggers/game/take cover"),
        row<precond_checker>("triggers/ai/precond checker", "triggers/ai/ext/precond checker"),
        row<trigger_cover_invalid>("triggers/ai/cover invalid", same),
        // Player triggers.
        row<trigger_gasmask>("triggers/gasmask", "triggers/player/gasmask"),
        row<trigger_nightvision>("triggers/nightvision", "triggers/player/nightvision"),
        row<pending::trigger_input>("triggers/input", "triggers/player/input"),
        row<trigger_milestone>("triggers/is milestone", "triggers/player/is milestone"),
        row<trigger_god_mode>("triggers/is god mode", "triggers/player/is god mode"),
        row<trigger_active_item>("triggers/active item", "triggers/player/active item"),
        row<trigger_player_busy>("triggers/is player busy", "triggers/player/is player busy"),
        row<trigger_weapon_taking>("triggers/weapon taking", "triggers/player/weapon taking"),
        row<trigger_gasmask_clear>("triggers/gasmask clear", "triggers/player/gasmask clear"),
        row<trigger_is_fire>("triggers/is fire", "triggers/player/is fire"),
        row<trigger_in_flames>("triggers/in flames", "triggers/player/in flames"),
        row<trigger_charger>("triggers/charger", "triggers/player/charger"),
        row<trigger_torch>("triggers/torch", "triggers/player/torch"),
        row<trigger_player_die>("triggers/player die", "triggers/player/player die"),
        row<trigger_low_ammo>("triggers/low ammo", "triggers/player/low ammo"),
        row<trigger_out_of_filters>("triggers/out of filters", "triggers/player/out of filters"),
        row<trigger_ammo_absent>("triggers/ammo absent", "triggers/player/ammo absent"),
        row<trigger_money>("triggers/money", "triggers/player/money"),
        row<pending::trigger_change_difficulty>("triggers/change difficult", none),
        row<trigger_medkit>("triggers/medkit", "triggers/player/medkit"),
        row<trigger_pneumo>("triggers/pneumo", "triggers/player/pneumo"),
        row<trigger_nightvision_added>("triggers/nightvision_added", "triggers/player/nightvision_added"),
        row<trigger_object_is_close>("triggers/object_is_close", "triggers/player/object is close"),
        row<trigger_player_on_map>("triggers/player on ai map", "triggers/player/player on ai map"),
        row<pending::trigger_can_lean>("triggers/player can lean", "triggers/player/player can lean"),
        row<pending::trigger_player_state>("triggers/player's state", "triggers/player/state"),
        row<pending::trigger_heap>("triggers/heap", "triggers/player/heap"),
        row<pending::trigger_ladder>("triggers/ladder", "triggers/player/ladder"),
        row<trigger_revive>("triggers/revive", "triggers/player/revive"),
        row<pending::trigger_has_target>("triggers/has_target", "triggers/player/has target"),
        row<pending::trigger_ammo_ready>("triggers/ammo_ready", "triggers/player/golden ammo ready"),
        row<pending::trigger_filters_spend>("triggers/filters_time_spend", "triggers/player/filters time spend"),
        row<pending::trigger_gold_saved>("triggers/gold_saved", "triggers/player/gold saved"),
        row<pending::trigger_gold_spend>("triggers/gold_spend", "triggers/player/gold spend"),
        row<pending::trigger_weapon_customize>("triggers/weapon_customize", "triggers/player/weapon customize"),
        row<pending::trigger_die_assist>("triggers/net/die assist", "triggers/player/MP/assist"),
        row<pending::trigger_avenger>("triggers/net/mp/avenger", "triggers/player/MP/avenger"),
        row<pending::trigger_saviour>("triggers/net/mp/saviour", "triggers/player/MP/saviour"),
        row<pending::trigger_payback>("triggers/net/mp/payback", "triggers/player/MP/payback"),
        row<pending::trigger_nemesis>("triggers/net/mp/nemesis", "triggers/player/MP/nemesis"),
        row<pending::trigger_net_base_used>("triggers/net/base_used", "triggers/player/MP/base_used"),
        row<trigger_property_player>("triggers/engine/property_bit", "triggers/player/property bit"),
        // NPC, dialog, debug, menu and game-setting triggers.
        row<trigger_npc_state>("triggers/npc mental state", "triggers/npc[Shift+Q]/mental state"),
        row<trigger_npc_threat>("triggers/npc threat", "triggers/npc[Shift+Q]/threat"),
        row<trigger_npc_enemy>("triggers/npc enemy", "triggers/npc[Shift+Q]/enemy"),
        row<pending::trigger_enemy_is_close>("triggers/npc enemy is close", "triggers/npc[Shift+Q]/enemy is close"),
        row<pending::trigger_auto_interest>("triggers/auto interest", "triggers/npc[Shift+Q]/auto interest"),
        row<pending::trigger_movement_hit>("triggers/movement hit", "triggers/npc[Shift+Q]/movement hit"),
        row<pending::trigger_pathfind_enemy>("triggers/pathfind enemy", "triggers/npc[Shift+Q]/pathfind enemy"),
        row<trigger_npc_pass_cover>("triggers/pass cover", "triggers/npc[Shift+Q]/pass cover"),
        row<pending::trigger_npc_begin_end_dialog>("triggers/dialog begin or end", "triggers/npc[Shift+Q]/dialog begin or end"),
        row<trigger_zombie>("triggers/zombie", "triggers/npc[Shift+Q]/zombie"),
        row<trigger_ameba_zombie>("triggers/ameba zombie", "triggers/npc[Shift+Q]/ameba zombie"),
        row<trigger_alert_search>("triggers/alert_search", "triggers/npc[Shift+Q]/alert search"),
        row<pending::trigger_npc_in_cover>("triggers/npc_in_cover", "triggers/npc[Shift+Q]/npc in cover"),
        row<pending::trigger_movement_dir>("triggers/movement dir", "triggers/npc[Shift+Q]/movement dir"),
        row<pending::trigger_body_posture>("triggers/body_posture", "triggers/npc[Shift+Q]/body posture"),
        row<pending::trigger_taran>("triggers/taran", "triggers/npc[Shift+Q]/taran"),
        row<trigger_wounded>("triggers/wounded", "triggers/npc[Shift+Q]/wounded"),
        row<trigger_npc_illuminated>("triggers/illuminated", "triggers/npc[Shift+Q]/illuminated by player"),
        row<trigger_npc_illumination>("triggers/illumination", "triggers/npc[Shift+Q]/illumination"),
        row<pending::trigger_die_from>("triggers/npc_die_from", "triggers/npc[Shift+Q]/die from"),
        row<pending::trigger_vision>("trigger/vision", "triggers/npc[Shift+Q]/feel/vision"),
        row<pending::trigger_hearing>("trigger/hearing", "triggers/npc[Shift+Q]/feel/hearing"),
        row<pending::trigger_corpse>("trigger/corpse", "triggers/npc[Shift+Q]/feel/corpse"),
        row<pending::trigger_cover_locking>("trigger/cover locking", "triggers/npc[Shift+Q]/cover locking"),
        row<pending::trigger_ai_map_clamping>("trigger/ai map clamping", "triggers/npc[Shift+Q]/ai map clamping"),
        row<pending::trigger_ai_map_leaving>("trigger/ai map leaving", "triggers/npc[Shift+Q]/ai map leaving"),
        row<trigger_ammo_spend>("trigger/ammo spend", "triggers/npc[Shift+Q]/ammo spend"),
        row<trigger_mouse_interest>("triggers/mouse interest", "triggers/dialog/mouse interest"),
        row<pending::trigger_dialog_start>("triggers/dialog start", "triggers/dialog/dialog start"),
        row<pending::trigger_debug_input>("triggers/debug_input", "triggers/debug/input"),
        row<pending::hfs_text_splash>("fun/text splash", "debug/text splash"),
        row<pending::trigger_gamepad_input>("triggers/gamepad_input", "triggers/menu/input"),
        row<pending::trigger_menu_event>("triggers/menu event", "triggers/menu/menu event"),
        row<pending::trigger_game_difficulty_check>("triggers/game_difficulty", "triggers/game/difficulty check"),
        row<pending::trigger_game_difficulty_change>("triggers/game_difficulty_change", "triggers/game/difficulty change"),
        row<pending::trigger_survival_mode_check>("triggers/game_survival_mode", "triggers/game/survival mode check"),
        row<pending::trigger_time_in_game>("triggers/time_in_game", "triggers/game/time in game"),
        row<pending::trigger_gamepad>("triggers/gamepad", "triggers/game/gamepad"),
        // Checkers, entity blocks, entity and monster triggers, entity references.
        row<check_build_key>("checker/build_key", same),
        row<check_platform>("checker/platform", same),
        row<check_gamepad>("checker/gamepad", same),
        row<check_xbox_live>("checker/xbox_live", same),
        row<pending::check_qorn_connect>("checker/qorn_connect", none),
        row<check_velocity>("checker/entity/velocity", same),
        row<check_entity_state>("checker/entity/state", same),
        row<pending::check_npc_enemy>("checker/npc/enemy", same),
        row<pending::check_peer>("checker/net/peer", same),
        row<check_np_trophy>("checker/np/trophy", same),
        row<entity_active_weapon>("entities/active weapon", same),
        row<entity_dialogs_actor>("entities/entity dialog's actor", "entities/dialog's actor"),
        row<entity_target_npc>("entities/target_npc", same),
        row<entity_events::trigger_health_threshold>("triggers/entity/health threshold", same),
        row<entity_events::trigger_health_threshold2>("triggers/entity/health threshold2", same),
        row<trigger_move>("triggers/entity/move", same),
        row<trigger_orientation>("triggers/entity/orientation", same),
        row<pending::trigger_librarian_state>("triggers/monster/librarian state", same),
        row<pending::trigger_lian_state>("triggers/lian_state", "triggers/monster/lian state"),
        row<pending::trigger_aqua_male>("triggers/aqua male", "triggers/monster/aqua male"),
        row<pending::trigger_aqua_female>("triggers/aqua female", "triggers/monster/aqua female"),
        row<trigger_arahind_state>("triggers/arahind state", "triggers/monster/arahind state"),
        row<pending::trigger_group_role>("triggers/group role", "triggers/monster/group role"),
        row<pending::trigger_watchman_group>("triggers/watchman group", "triggers/monster/watchman group"),
        row<entity_ref>("entities/entity ref", "entities/ref"),
        row<entity_self>("entities/entity self", "entities/self[E]"),
        row<entity_player_self>("entities/entity player self", "entities/player self[W]"),
        row<entity_self_not_player>("entities/entity self not player", "entities/self not player"),
        row<entity_parent>("entities/entity parent", "entities/parent"),
        row<entity_player>("entities/entity player", "entities/player"),
        row<entity_level_player>("entities/entity level player", "entities/player on start"),
        row<entity_labeled>("entities/entity labeled", "entities/labeled"),
        row<entity_user>("entities/entity user", "entities/user"),
        row<entity_name>("entities/entity name", "entities/name"),
        row<entity_kulemet>("entities/entity kulemet", "entities/kulemet"),
        row<entity_kulemet_hands>("entities/entity kulemet hands", "entities/kulemet hands"),
        row<entity_players_hands>("entities/entity player's hands", "entities/player's hands"),
        row<entity_players_knife>("entities/entity player's knife", "entities/player's knife"),
        row<entity_players_torch>("entities/entity player's torch", "entities/player's torch"),
        row<entity_players_heap>("entities/entity player's heap", "entities/player's heap"),
        row<entity_players_timer>("entities/entity player's timer", "entities/player's timer"),
        // Logic.
        row<locker>("logic/locker_base", "logic/lockers[^L]/easy"),
        row<locker_ex>("logic/locker", "logic/lockers[^L]/heavy"),
        row<exposed_locker>("logic/exposed_locker", "logic/lockers[^L]/outer"),
        row<hub>("logic/hub", same),
        row<delay>("logic/delay", "logic/delay[D]"),
        row<delay_hud>("logic/delay hud", same),
        row<delay_ex>("logic/delay ex", same),
        row<delay_hq>("logic/delay hq", same),
        row<delay_hq_ex>("logic/delay hq ex", same),
        row<and_2>("logic/and-2", "logic/BOOL OPS[O]/and-2[A]"),
        row<or_2>("logic/or-2", "logic/BOOL OPS[O]/or-2"),
        row<xor_2>("logic/xor-2", "logic/BOOL OPS[O]/xor-2"),
        row<and_3>("logic/and-3", "logic/BOOL OPS[O]/and-3[Shift+A]"),
        row<or_3>("logic/or-3", "logic/BOOL OPS[O]/or-3"),
        row<xor_3>("logic/xor-3", "logic/BOOL OPS[O]/xor-3"),
        row<random_param>("logic/random", "logic/random[R]/random"),
        row<random_chooser_param>("logic/random-chooser", "logic/random[R]/random-chooser"),
        row<random_ex_param>("logic/adv/randomex", "logic/random[R]/randomex"),
        row<random<2>>("logic/random-2", none),
        row<random<3>>("logic/random-3", none),
        row<random<4>>("logic/random-4", none),
        row<random<5>>("logic/random-5", none),
        row<random_chooser<2>>("logic/random-chooser-2", none),
        row<random_chooser<3>>("logic/random-chooser-3", none),
        row<random_chooser<4>>("logic/random-chooser-4", none),
        row<random_chooser<5>>("logic/random-chooser-5", none),
        row<random_ex<2>>("logic/adv/randomex-2", none),
        row<random_ex<3>>("logic/adv/randomex-3", none),
        row<random_ex<4>>("logic/adv/randomex-4", none),
        row<random_ex<5>>("logic/adv/randomex-5", none),
        row<switch_<2>>("logic/switch-2", "logic/switch[]]/2"),
        row<switch_<3>>("logic/switch-3", "logic/switch[]]/3"),
        row<switch_<4>>("logic/switch-4", "logic/switch[]]/4"),
        row<switch_<5>>("logic/switch-5", "logic/switch[]]/5"),
        row<switch_param>("logic/switch_param", "logic/switch[]]/switch"),
        row<selector<2>>("logic/select-2", "logic/select[]]/2"),
        row<selector<3>>("logic/select-3", "logic/select[]]/3"),
        row<selector<4>>("logic/select-4", "logic/select[]]/4"),
        row<selector<5>>("logic/select-5", "logic/select[]]/5"),
        row<selector_param>("logic/select_param", "logic/select[]]/select"),
        row<counter>("logic/counter", "logic/counter[C]/counter"),
        row<counter_sel>("logic/counter sel", "logic/counter[C]/sel"),
        row<counter_ref<true>>("logic/counter ref", "logic/counter[C]/ref[Shift+C]"),
        row<random_selector_2>("logic/adv/random_selector_2", same),
        row<and_2_ext>("logic/adv/and-2-ext", same),
        row<counter_ref<false>>("logic/adv/counter ref no touch", "logic/counter[C]/ref_no_touch"),
        // Actions: physics, logic, engine and HUD.
        row<action_force>("actions/p-force", "actions/physics/p-force"),
        row<action_force_field>("actions/force_field", "actions/physics/force_field"),
        row<action_attraction>("actions/attraction", "actions/physics/attraction"),
        row<action_collision_group>("actions/collision_group", "actions/physics/collision_group"),
        row<action_block_breacking>("actions/block breaking", none),
        row<action_kinematic>("actions/kinematic", none),
        row<action_change_physics>("actions/set physics props", "actions/physics/set physics props"),
        row<action_link>("actions/link", "actions/physics/link"),
        row<action_graph_path>("actions/graph_path", "actions/logic/graph path"),
        row<action_console_cmd>("actions/console command", "actions/engine/console command"),
        row<action_console_echo>("actions/console echo", "actions/engine/console echo"),
        row<action_light_scale>("actions/light scale", "actions/engine/light scale"),
        row<action_viewentity>("actions/level/viewentity", "actions/engine/view entity"),
        row<action_move2camera>("actions/action_move2camera", "actions/engine/move2camera"),
        row<action_signal>("actions/engine/signal", "actions/engine/signal[S]"),
        row<action_netsignal>("actions/engine/net-signal", "actions/engine/net-signal[']"),
        row<action_logical_volume>("actions/engine/volume", same),
        row<action_disable_save>("actions/engine/disable_save", "actions/engine/disable save"),
        row<action_clone>("actions/engine/clone", same),
        row<action_scale>("actions/engine/scale", same),
        row<action_pause>("actions/engine/pause", same),
        row<action_measure_fps>("actions/engine/measure fps", same),
        row<action_start_cut_scene>("actions/engine/start_cut_scene", none),
        row<action_end_cut_scene>("actions/engine/end_cut_scene", none),
        row<action_cut_scene>("actions/engine/cut_scene", "actions/engine/cut scene"),
        row<action_quick_save>("actions/engine/quick_save", same),
        row<action_quick_load>("actions/engine/quick_load", same),
        row<action_game_context>("actions/engine/presence", "actions/engine/presence_context"),
        row<action_mp_info>("actions/engine/mp_info", "actions/engine/multiplayer info"),
        row<action_make_ghost>("actions/engine/make_ghost", "actions/engine/make ghost"),
        row<action_set_shadowcast>("actions/engine/shadowcast", "actions/engine/cast shadow"),
        row<action_game_achievement>("actions/engine/achievement", same),
        row<action_achievement>("actions/engine/check_achievement", "actions/engine/check achievement"),
        row<action_leaderboard>("actions/engine/leaderboard", same),
        row<action_capture_video>("actions/engine/capture_video", same),
        row<action_show_menu>("actions/engine/show_menu", "actions/engine/show menu"),
        row<action_show_death_menu>("actions/engine/show_death_menu", "actions/engine/show death menu"),
        row<action_screen_texture_change>("actions/screen_texture", "actions/engine/screen texture"),
        row<action_object_texture_change>("actions/object_texture", "actions/engine/object texture"),
        row<action_water_blend>("actions/water_blend", "actions/engine/water blend"),
        row<action_water_move>("actions/water_move", "actions/engine/water move"),
        row<action_swap_model>("actions/engine/replace model", "actions/engine/swap model"),
        row<action_apply_texture_preset>("actions/engine/replace tpreset", "actions/engine/apply tpreset"),
        row<action_aura>("actions/engine/auramode", "actions/engine/aura mode"),
        row<action_change_env_layer>("actions/engine/set env layer", same),
        row<action_change_envmap>("actions/engine/set env cubemap", same),
        row<action_change_environment>("actions/engine/set environment", same),
        row<action_change_back_music>("actions/engine/set background music", same),
        row<action_portal_throughput>("actions/engine/portal throughput", same),
        row<action_lightning>("actions/engine/lightning", same),
        row<action_discharge>("actions/engine/discharge", same),
        row<action_play_video>("actions/engine/play video", same),
        row<action_view_distance>("actions/engine/view distance", same),
        row<action_3d_text>("actions/engine/3d_text", "actions/hud/3D text"),
        row<action_wpn_price>("actions/engine/weapon_price", "actions/hud/weapon price"),
        row<action_3d_leaderboard>("actions/engine/3d_leaderboard", "actions/hud/3d_leaderboard"),
        row<action_text_hud_ind>("actions/engine/text_hud_ind", "actions/hud/text independent"),
        row<pending::action_text_hud>("actions/engine/text_hud", "actions/hud/text"),
        row<pending::action_text_hud_multi>("actions/engine/text_hud_multi", "actions/hud/text multi"),
        row<action_marker>("actions/engine/team_marker", "actions/hud/team marker"),
        row<action_comm_marker>("actions/engine/comm_marker", "actions/hud/communication marker"),
        row<action_game_news>("actions/engine/game news", "actions/hud/game news"),
        row<action_hints_available>("actions/engine/hints available", "actions/hud/hints available"),
        // Actions: NPC, human and monster.
        row<action_fire>("actions/open fire", "actions/npc[Q]/open fire"),
        row<action_one_shot>("actions/one shot", "actions/npc[Q]/one shot"),
        row<pending::action_luminocity>("actions/luminocity", "actions/npc[Q]/luminocity"),
        row<action_scripted_fire>("actions/scripted fire", "actions/npc[Q]/scripted fire"),
        row<action_freegun>("actions/freegun", "actions/npc[Q]/freegun"),
        row<action_animated_gunmode>("actions/animated_gunmode", "actions/npc[Q]/animated_gunmode"),
        row<action_set_enemy>("actions/set enemy", "actions/npc[Q]/set enemy"),
        row<pending::action_friend>("actions/make friend", "actions/npc[Q]/make friend"),
        row<action_scripted>("actions/make scripted", "actions/npc[Q]/make scripted"),
        row<pending::action_static_combat>("actions/static_combat", "actions/npc[Q]/static combat"),
        row<pending::action_static_combat_anchor>("actions/static_combat_anchor", "actions/npc[Q]/static combat anchor"),
        row<action_cover_combat>("actions/cover_combat", "actions/npc[Q]/cover combat"),
        row<action_common_combat>("actions/common_combat", "actions/npc[Q]/common combat"),
        row<action_cover_task_params>("actions/cover_task_params", "actions/npc[Q]/cover task params"),
        row<action_alert_search>("actions/alert search enable", "actions/npc[Q]/alert search enable"),
        row<pending::action_take_cover>("actions/take_cover", "actions/npc[Q]/take cover"),
        row<action_no_combat>("actions/no_combat", "actions/npc[Q]/no combat"),
        row<pending::action_set_turn_options>("actions/set_turn_options", "actions/npc[Q]/set turn options"),
        row<pending::action_check_threat>("actions/check_threat", "actions/npc[Q]/check threat"),
        row<action_goto_target>("actions/goto_target", "actions/npc[Q]/goto target[G]"),
        row<action_fallback>("actions/fallback", "actions/npc[Q]/fallback"),
        row<pending::action_unlock_cover>("actions/unlock_cover", "actions/npc[Q]/unlock cover"),
        row<pending::action_find_cover>("actions/find_cover", "actions/npc[Q]/find cover"),
        row<pending::action_set_interest_old>("actions/action_set_interest", none),
        row<pending::action_set_interest>("actions/action_set_interest_ex", "actions/npc[Q]/set interest mode"),
        row<pending::action_set_speech_groups>("actions/set_speech_groups", "actions/npc[Q]/set speech groups"),
        row<pending::action_play_dialog>("actions/play dialog", "actions/npc[Q]/play dialog"),
        row<action_play_path>("actions/play path", "actions/npc[Q]/play path"),
        row<action_play_patrol_path>("actions/play patrol path", "actions/npc[Q]/play patrol path"),
        row<action_play_cover_path>("actions/play cover path", "actions/npc[Q]/play cover path"),
        row<action_play_cover_path_ex>("actions/play cover path ex", "actions/npc[Q]/play cover path ex"),
        row<pending::action_play_delta>("actions/entity/add gesture", "actions/npc[Q]/play delta"),
        row<pending::action_make_immortal>("actions/make immortal", "actions/npc[Q]/make/immortal"),
        row<pending::action_make_invul>("actions/make invul", "actions/npc[Q]/make/invulnerable"),
        row<pending::action_can_play_motion>("actions/npc can play motion", "actions/npc[Q]/can play motion"),
        row<action_change_ground_holder>("actions/change ground holder", none),
        row<pending::action_anim_state>("actions/min mental state", "actions/npc[Q]/anim state"),
        row<pending::action_movement_type>("actions/movement type", "actions/npc[Q]/movement type"),
        row<pending::action_body_state>("actions/body state", "actions/npc[Q]/body state"),
        row<pending::action_obstacle>("actions/npc/obstacle", "actions/npc[Q]/obstacle"),
        row<pending::action_cover_group>("actions/npc/cover group", "actions/npc[Q]/cover group"),
        row<action_dispersion>("actions/npc/dispersion", "actions/npc[Q]/dispersion"),
        row<pending::action_feelings>("actions/npc/action feelings", "actions/npc[Q]/action feelings"),
        row<pending::action_npc_group>("actions/npc/group", "actions/npc[Q]/group"),
        row<pending::action_vision_params>("actions/vision params", "actions/npc[Q]/vision params"),
        row<pending::action_sound_params>("actions/sound params", "actions/npc[Q]/sound params"),
        row<pending::action_play_sequence>("actions/npc/play seq", "#actions/npc/play seq"),
        row<pending::action_voice>("actions/voice", none),
        row<pending::action_set_sound_schema>("actions/scound_schema", "actions/npc[Q]/set sound schema"),
        row<pending::action_ik_update>("actions/update ik", "actions/npc[Q]/update ik"),
        row<pending::action_fall>("actions/fall", "actions/npc[Q]/fall"),
        row<pending::action_dispersion_props>("actions/npc/dispersion_props", "actions/npc[Q]/dispersion_props"),
        row<action_wounded>("actions/npc/wounded", "actions/npc[Q]/wounded"),
        row<action_check_movement>("actions/npc/check_movement", "actions/npc[Q]/check movement"),
        row<pending::action_set_hide_cover>("actions/npc/set_hide_cover", "actions/npc[Q]/set hide cover"),
        row<pending::action_lock_vs>("actions/npc/lock_vs", "actions/npc[Q]/lock VS"),
        row<action_clear_flinch>("actions/npc/flinch_clear", "actions/npc[Q]/flinch_clear"),
        row<pending::action_remove_from_level_mental>("actions/npc/remove_from_lvl_mental", "actions/npc[Q]/remove from level mental"),
        row<pending::action_gasmask_voice>("actions/npc/gasmask_voice", "actions/npc[Q]/gasmask voice"),
        row<pending::action_immunities>("actions/npc/immunities", "actions/npc[Q]/immunities"),
        row<pending::action_group_free2go>("actions/npc/free2go", "actions/npc[Q]/free2go group"),
        row<pending::action_forbid_melee_kill>("actions/npc/forbid_melee_kill", "actions/npc[Q]/forbid melee kill"),
        row<action_hit_power>("actions/npc/hit_power", "actions/npc[Q]/hit power"),
        row<action_npc_reload>("actions/npc/reload", "actions/npc[Q]/reload"),
        row<pending::action_allow_weapon_change>("actions/human/allow weapon change", same),
        row<pending::action_weapon_change>("actions/human/weapon change", same),
        row<pending::action_human_action>("actions/human/action", same),
        row<pending::action_property_human>("actions/human/property", same),
        row<action_biomass_attack>("actions/npc/biomass_attack", "actions/monster/biomass_attack"),
        row<pending::action_broadened_lian_attack>("actions/npc/broadened_lian_attack", "actions/monster/broadened_lian_attack"),
        row<pending::action_dark_make_angry>("actions/npc/dark_make_angry", "actions/monster/dark/make_angry"),
        row<pending::action_anim_speed>("actions/npc/anim_speed", "actions/monster/dark/anim_speed"),
        row<pending::action_set_lurkers_state>("actions/monster/set_lurkers_state", same),
        row<pending::action_set_librarian_aggro>("actions/monster/set_librarian_aggro", same),
        row<pending::action_set_librarian_scripted_ex>("actions/monster/set_librarian_scripted_ex", same),
        row<pending::action_aqua_monster_mode_old>("actions/monster/aqua_male_mode", none),
        row<pending::action_aqua_monster_mode_old>("actions/monster/aqua_monster_mode", none),
        row<pending::action_aqua_monster_mode>("actions/monster/aqua_monster_mode_new", "actions/monster/aqua_monster_mode"),
        row<pending::action_aqua_female_state>("actions/monster/aqua_female_state", same),
        row<pending::action_aqua_male_unhide>("actions/monster/aqua_male_unhide", same),
        row<pending::action_aqua_female_sputum>("actions/monster/aqua_female_sputum", same),
        row<action_arahind_state>("actions/monster/arahind_state", same),
        row<pending::action_group_behaviour_allowed>("actions/monster/group_behaviour_allowed", same),
        row<pending::action_group_behaviour_params>("actions/monster/group_behaviour_params", same),
        row<pending::action_pathfind_collision>("actions/monster/action_pathfind_collision", "actions/monster/pathfind collision disable"),
        row<pending::action_ziruver_female_action>("actions/monster/ziruver_female_action", "actions/monster/ziruver_female/action"),
        row<pending::action_ziruver_female_state>("actions/monster/ziruver_female_state", "actions/monster/ziruver_female/state"),
        row<pending::action_ziruver_female_anchor>("actions/monster/ziruver_female_anchor", "actions/monster/ziruver_female/anchor"),
        row<pending::action_ziruver_female_sleep>("actions/monster/ziruver_female_sleep", "actions/monster/ziruver_female/sleep"),
        row<pending::action_watchman_get_reinforcements>("actions/monster/watchman_get_reinforcements", "actions/monster/watchman/get_reinforcements"),
        row<pending::action_demon_ragdoll>("actions/monster/demon_ragdoll", "actions/monster/harpy/ragdoll"),
        row<pending::action_monster_passive>("actions/monster/monster_passive", "actions/monster/passive"),
        // Actions: player.
        row<pending::action_slowmo>("actions/engine/slowmo", "actions/player/slowmo"),
        row<action_play_cameraeffect>("actions/play camera-effect", "actions/player/play camera-effect"),
        row<pending::action_start_timer>("actions/start timer", "actions/player/start timer"),
        row<pending::action_wear_gasmask>("actions/wear gasmask", "actions/player/wear gasmask"),
        row<pending::action_gasmask_effect>("actions/gasmask effect", "actions/player/gasmask effect"),
        row<pending::action_gasmask_hit>("actions/gasmask hit", "actions/player/gasmask hit"),
        row<pending::action_gasmask_spend_speed>("actions/gasmask_spend_speed", "actions/player/gasmask spend speed"),
        row<pending::action_wear_nightvision>("actions/wear nightvision", "actions/player/wear nightvision"),
        row<action_milestone_change>("actions/milestone", none),
        row<action_milestone_text>("actions/map_text", "actions/player/map text"),
        row<pending::action_set_filters_spend>("actions/set_filters_spend", "actions/player/filters_spend"),
        row<pending::action_actor_movement>("actions/actor movement", "actions/player/movement"),
        row<pending::action_crouch>("actions/force actor state", "actions/player/crouch"),
        row<pending::action_show_hands>("actions/player/show hands", "actions/player/hands show"),
        row<pending::action_hide_hands>("actions/player/hide hands", "actions/player/hands hide"),
        row<pending::action_show_subj>("actions/player/show subj", "actions/player/subj show"),
        row<pending::action_hide_subj>("actions/player/hide subj", "actions/player/subj hide"),
        row<pending::action_in_flames>("actions/player/in flames", same),
        row<action_civil_mode>("actions/player/civil mode", same),
        row<pending::action_doctor>("actions/player/doctor", same),
        row<pending::action_unlimited_ammo>("actions/player/unlimited ammo", same),
        row<pending::action_rnd_ctrls>("actions/player/random controls", same),
        row<pending::action_visible_hud>("actions/player/visible hud", same),
        row<pending::action_stop_player>("actions/player/slow stop", same),
        row<pending::action_effect_switcher>("actions/player/effect switcher", same),
        row<pending::action_player_lean>("actions/player/player lean", same),
        row<action_play_vibration>("actions/play vibration", "actions/player/play vibration"),
        row<pending::action_wear_suit>("actions/wear_suit", "actions/player/wear suit"),
        row<pending::action_fastdrop_switcher>("actions/player/fastdrop switcher", same),
        row<pending::action_long_idle>("actions/long idle", "actions/player/long idle"),
        row<action_player_savepos>("actions/savepos", "actions/player/savepos"),
        row<pending::action_anim_movement>("actions/anim_movement", "actions/player/anim movement"),
        row<pending::action_platform_attach>("actions/platform_attach", "actions/player/platform_attach"),
        row<pending::action_platform_detach>("actions/platform_deattach", "actions/player/platform_detach"),
        row<pending::action_disable_all_use>("actions/disable_all_use", "actions/player/disable all use"),
        row<pending::action_data_add>("actions/action_data_add", "actions/player/data/add"),
        row<pending::action_data_remove>("actions/action_data_remove", "actions/player/data/remove"),
        row<pending::action_data_check>("actions/action_data_check", "actions/player/data/check"),
        row<pending::action_points_data_add>("actions/action_pd_add", "actions/player/points/add"),
        row<pending::action_points_data_check>("actions/action_pd_check", "actions/player/points/check"),
        row<pending::action_check_slot>("actions/action_check_slot", "actions/player/check slot"),
        row<pending::action_way_point>("actions/player/way_point", "actions/player/way point"),
        row<pending::action_friend_mode_old>("actions/player/friend_mode", none),
        row<pending::action_friend_mode>("actions/player/friend_mode_target", "actions/player/friend mode"),
        row<pending::action_slot>("actions/player/active_slot", "actions/player/action slot"),
        row<pending::action_restrictor_obstacle>("actions/player/restrictor_obstacle", "actions/player/restrictor obstacle"),
        row<pending::action_player_luminocity>("actions/player/luminocity correction", same),
        row<pending::action_play_dof>("actions/player/play dof", same),
        row<pending::action_show_crosshair>("actions/player/show crosshair", same),
        row<pending::action_purge_ammo>("actions/player/purge_ammo", "actions/player/purge ammo"),
        row<pending::action_property_player>("actions/engine/property", "actions/player/property"),
        row<pending::action_property_player_bit>("actions/engine/property_bit", "actions/player/property bit"),
        row<pending::action_play_hud_anim>("actions/player/play_hud_anim", "actions/player/play hud anim"),
        row<pending::action_disable_sprint_track>("actions/player/disable sprint track", same),
        row<pending::action_gasmask_filters>("actions/player/gasmask filter limits", same),
        // Actions: sound, music, motion, particles and entity.
        row<action_play_sound>("actions/play sound", "actions/entity/play[P]/sound"),
        row<action_play_sound_ex>("actions/play sound ex", "actions/entity/play[P]/sound ex"),
        row<action_sound_control_ex>("actions/play sound ex control", "actions/entity/play[P]/sound ex control"),
        row<action_set_music_scheme>("actions/set music scheme", "actions/music/set scheme"),
        row<action_play_music_theme>("actions/play music theme", "actions/music/play theme"),
        row<action_stop_music>("actions/stop music", "actions/music/stop"),
        row<action_texture_prestream>("actions/engine/texture prestream", same),
        row<action_play_motion>("actions/play animation", none),
        row<action_play_motion>("actions/play motion", "actions/entity/play[P]/motion"),
        row<action_play_motion_ex>("actions/play motion ex", "actions/entity/play[P]/motion ex"),
        row<action_motion_control>("actions/play motion control", "actions/entity/play[P]/motion control"),
        row<action_motion_control_ch>("actions/play motion control ch", "actions/entity/play[P]/motion control CHEAT"),
        row<action_play_particles>("actions/play particles", "actions/entity/play[P]/particles"),
        row<action_particles_color>("actions/particles color", "actions/entity/play[P]/particles color"),
        row<action_skeleton_smooth>("actions/skeleton smooth", none),
        row<action_play_particle_modifier>("actions/play modifier", "actions/entity/play[P]/modifier"),
        row<action_play_coloranim>("actions/play coloranim", "actions/entity/play[P]/coloranim"),
        row<action_move>("actions/move", "actions/entity/move[M]"),
        row<action_move_cover>("actions/move2cover", "actions/entity/move2cover"),
        row<action_hit>("actions/hit", "actions/entity/hit[H]"),
        row<action_explode>("actions/explode", "actions/entity/explode"),
        row<action_destroy>("actions/destroy", "actions/entity/destroy[D]"),
        row<action_destroy_keepsakes>("actions/destroy-keepsakes", "actions/entity/destroy keepsakes"),
        row<action_scheduler_register>("actions/activate-deactivate", same),
        row<action_clear_user>("actions/clear_user", "actions/entity/clear user"),
        row<action_toggle>("actions/toggle", "actions/toggle[T]"),
        row<action_attach>("actions/attach", "actions/entity/attach"),
        row<action_detach>("actions/detach", "actions/entity/detach"),
        row<action_detach_all>("actions/detach_all", "actions/entity/detach all"),
        row<action_attach_vs>("actions/attach vs", "actions/entity/attach vs"),
        row<action_HUD_attach>("actions/attach to HUD", "actions/entity/attach to HUD"),
        row<action_set_useful>("actions/entity/useful for player", same),
        row<action_savepos_move>("actions/entity/move_restore", "actions/entity/move restore"),
        row<action_blink>("actions/entity/blink", same),
        row<action_set_dao_value>("actions/entity/set dao value", same),
        row<action_set_aux_value>("actions/entity/set aux value", same),
        row<action_override_material>("actions/entity/override-material", same),
        row<action_show_hitmark>("actions/show_hitmark", "actions/entity/show hitmark"),
        row<action_cap_health>("actions/cap_health", "actions/entity/death protection"),
        row<action_stretchy_man>("actions/stretchy_man", "actions/entity/stretchy man"),
        row<action_break_ice>("actions/break_ice", "actions/entity/break ice"),
        row<action_shadowed>("actions/entity/shadowed", "actions/lamp/shadowed"),
        row<action_arm_seige_bomb>("actions/arm_seige_bomb", "actions/entity/arm seige bomb"),
        row<pending::action_headquarter>("actions/headquarter", none),
        row<action_zone_type>("actions/zone type", "actions/zone/type"),
        row<action_show_bone>("actions/entity/show bone", same),
        row<pending::action_howl>("actions/howl", "actions/npc/howl"),
        row<pending::action_throw_dynamite>("actions/dynamite/throw", same),
        row<pending::action_throw_grenade>("actions/dynamite/throw_grenade", same),
        row<action_turn_light>("actions/turn light", "actions/entity/turn light"),
        row<action_turn_ladder>("actions/turn ladder", "actions/entity/turn ladder"),
        row<action_motion_control>("actions/gateway", none),
        row<action_play_hud_particles>("actions/engine/play_hud_particles", "actions/engine/play hud particles"),
        row<action_stop_hud_particles>("actions/engine/stop_hud_particles", "actions/engine/stop hud particles"),
        row<action_wipe_hud_particles>("actions/engine/wipe_hud_particles", "actions/engine/wipe hud particles"),
        row<action_play_particles_ex>("actions/ext/play_particles_ex", same),
        row<action_play_cc>("actions/play color cube", same),
        // Actions: AI, and cover evaluators.
        row<pending::action_cover_escape>("actions/ai/cover escape", same),
        row<action_lead>("actions/ai/lead", same),
        row<action_follow>("actions/ai/follow", same),
        row<pending::action_state>("actions/ai/state", same),
        row<action_cover_combat>("actions/ai/cover combat", "actions/ai/cover_combat"),
        row<pending::action_lock_melee_attack>("actions/ai/lock_melee_attack", "actions/ai/melee/lock attack"),
        row<pending::action_stop_melee_attack>("actions/ai/stop_melee_attack", "actions/ai/melee/stop attack"),
        row<pending::action_slowdown>("actions/ai/slowdown", same),
        row<pending::action_cover_lock>("actions/ai/cover lock", same),
        row<pending::action_static_obstacle>("actions/ai/static_obstacle", "actions/ai/static obstacle"),
        row<pending::arahind_face_enemy>("actions/ai/arahind face enemy", none),
        row<pending::aqua_female_face_enemy>("actions/ai/aqua_female face enemy", none),
        row<pending::monster_face_enemy>("actions/ai/monster face enemy", "actions/ai/CHEAT force rotate"),
        row<pending::action_cover_type>("actions/cover type", "actions/ai/cover type"),
        row<pending::action_cover_flags>("actions/cover flags", "actions/ai/cover flags"),
        row<pending::action_cover_link>("actions/cover link", "actions/ai/cover link"),
        row<pending::action_force_free>("actions/force_free", "actions/ai/force free"),
        row<pending::action_laser_control>("actions/weapon/laser control", same),
        row<vs_cover_evaluator_nearest>("logic/ai/cover/nearest", same),
        row<vs_cover_evaluator_dirrandom>("logic/ai/cover/dirrandom", same),
        row<vs_cover_evaluator_nearenemy>("logic/ai/cover/near enemy", same),
        row<vs_cover_evaluator_nearplayer>("logic/ai/cover/near player", same),
        row<vs_cover_evaluator_hide>("logic/ai/cover/hide", same),
        row<vs_cover_evaluator_escape>("logic/ai/cover/escape", same),
        row<vs_cover_evaluator_random>("logic/ai/cover/random", same),
        row<vs_cover_evaluator_mp_near>("logic/ai/cover/mp/near", same),
        row<vs_cover_evaluator_mp_far>("logic/ai/cover/mp/far", same),
        row<vs_cover_evaluator_mp_dm>("logic/ai/cover/mp/dm", same),
        row<vs_cover_evaluator_mp_equidistant>("logic/ai/cover/mp/equidistant", same),
        // Actions: user interface; station, trade and script blocks; entity and cover references.
        row<pending::action_dialog>("actions/action_dialog", none),
        row<action_hint>("actions/hint", "actions/ui/hint"),
        row<pending::action_menu_mode>("actions/menu_mode", "actions/ui/menu mode"),
        row<pending::action_add_diary>("actions/add_diary", "actions/ui/add_diary"),
        row<pending::action_show_diary>("actions/show_diary", "actions/ui/show_diary"),
        row<drezina_start_drezina>("trolley/start drezina", "station/drezina/start drezina"),
        row<drezina_add_accel>("trolley/add accel", "station/drezina/add accel"),
        row<drezina_driver_mode_moto>("trolley/driver mode moto", "station/drezina/driver mode moto"),
        row<drezina_driver_mode_hand>("trolley/driver mode hand", "station/drezina/driver mode hand"),
        row<drezina_driver_params>("trolley/drezina params", "station/drezina/drezina params"),
        row<drezina_debug_speed>("trolley/drezina debug", "station/drezina/debug speed"),
        row<drezina_check_pumping>("trolley/check pumping", "station/drezina/check pumping"),
        row<drezina_hand_stop>("trolley/stop drezina hand", "station/drezina/stop drezina hand"),
        row<drezina_goto_target>("trolley/drezina goto target", "station/drezina/drezina goto target"),
        row<action_npc_state>("actions/request transition", "station/drezina/npc state"),
        row<kulemet_mode>("trolley/kulemet mode", "station/kulemet/kulemet mode"),
        row<station_stand_mode>("trolley/station stand mode", "station/kulemet/station stand mode"),
        row<kulemet_one_shot>("trolley/kulemet one shot", "station/kulemet/kulemet one shot"),
        row<kulemet_lock_target>("trolley/lock on target", "station/kulemet/lock on target"),
        row<pending::hfs_set_boss>("fun/set boss", same),
        row<pending::action_camera_lock>("actions/player/lock camera", same),
        row<pending::action_attach_camera>("actions/camera attach", "actions/player/attach camera"),
        row<pending::trade_test_weapon>("trade/test my weapon", same),
        row<trade_purge_slot>("trade/purge slot", same),
        row<trade_take_item>("trade/take item", same),
        row<trade_deal>("trade/deal", same),
        row<pending::get_player_gold>("trade/get player gold", same),
        row<trigger_trade>("trade/trade trigger", same),
        row<trigger_bullet_ex>("trade/bullet exchange", none),
        row<trigger_start_script>("triggers/start_script", "scripts/triggers/start script"),
        row<trigger_stop_script>("triggers/stop_script", "scripts/triggers/stop script"),
        row<entity_player_enemy>("entities/player_enemy", "scripts/entities/player enemy"),
        row<entity_player_enemy_mp>("entities/player_enemy_mp", "scripts/entities/player enemy mp"),
        row<entity_npc_enemy>("entities/npc_enemy", "scripts/entities/npc enemy"),
        row<entity_monster_enemy>("entities/monster_enemy", "scripts/entities/monster enemy"),
        row<pending::entity_mp_group_enemy>("entities/mp_group_enemy", "scripts/entities/mp group enemy"),
        row<pending::entity_movement_hitter>("entities/movement_hitter", "scripts/entities/movement pusher"),
        row<pending::entity_killer>("entities/killer", "scripts/entities/killer"),
        row<cover_ref>("covers/ref", same),
        row<cover_name>("covers/covers name", "covers/name"),
        row<pending::best_cover_ref>("covers/best_cover_ref", "covers/best"),
        // Network.
        row<pending::action_net_respawn>("actions/net/respawn", same),
        row<action_net_respawn_ex>("actions/net/respawn_ex", same),
        row<action_net_respawn_multi>("actions/net/respawn_multi", same),
        row<pending::action_net_activate_hq>("actions/net/activate_hq", same),
        row<pending::action_net_ready>("actions/net/make_ready", "actions/net/make ready"),
        row<pending::action_set_team>("actions/net/change_team", "actions/net/set team"),
        row<pending::action_check_team>("actions/net/check_team", "actions/net/check team"),
        row<pending::action_ui_clone>("actions/net/ui_clone", "actions/net/ui clone"),
        row<pending::action_net_prop>("actions/net/net_prop", "actions/net-player/prop"),
        row<pending::action_zone_prop>("actions/net/zone_prop", "actions/net-player/zone_prop"),
        row<pending::action_net_prop_bit>("actions/net/net_prop_bit", "actions/net-player/bit"),
        row<pending::action_prop_players>("actions/net/net_prop_players", "actions/net-player/prop players"),
        row<pending::action_prop_bit_players>("actions/net/net_prop_bit_players", "actions/net-player/bit players"),
        row<pending::action_team_prop>("actions/net/team_prop", "actions/net-team/prop"),
        row<pending::action_team_prop_bit>("actions/net/team_prop_bit", "actions/net-team/bit"),
        row<pending::action_team_prop2>("actions/net/team_prop2", "actions/net-team/prop2"),
        row<pending::action_team_prop2_bit>("actions/net/team_prop2_bit", "actions/net-team/prop2 bit"),
        row<pending::trigger_prop_t<pending::net_prop_data_trigger>>("actions/net/check_prop", none),
        row<pending::action_check_class>("actions/net/check_class", "actions/net/check class"),
        row<pending::action_check_class_multi>("actions/net/check_class_multi", "actions/net/check class multi"),
        row<pending::action_set_class>("actions/net/set_class", "actions/net/set class"),
        row<pending::action_set_mp_activity>("actions/net/set_mp_activity", "actions/net/set activity"),
        row<pending::action_check_teams>("actions/net/check_teams", "actions/net-team/check teams"),
        row<pending::action_check_teams_ex>("actions/net/check_teams_ex", "actions/net-team/check teams ex"),
        row<pending::action_change_teams>("actions/net/change_teams", "actions/net-team/change teams"),
        row<pending::action_check_teams_prop>("actions/net/check_teams_prop", "actions/net-team/check prop"),
        row<pending::action_money_back>("actions/net/money_back", "actions/net-team/money back"),
        row<pending::action_save_plr_stats>("actions/net/save_player_stats", "actions/net-player/save stats"),
        row<pending::trigger_prop_t<pending::net_prop_data_trigger>>("triggers/net/check_prop", "triggers/net-player/prop"),
        row<pending::trigger_prop_t<pending::net_prop_multi_trigger>>("triggers/net/check_prop_multi", "triggers/net-player/prop multi"),
        row<pending::trigger_prop_t<pending::net_prop_bit_trigger>>("triggers/net/check_prop_bit", "triggers/net-player/bit"),
        row<pending::trigger_team_prop_t<pending::net_prop_data_trigger>>("triggers/net/team_prop", "triggers/net-team/prop"),
        row<pending::trigger_team_prop_t<pending::net_prop_bit_trigger>>("triggers/net/team_prop_bit", "triggers/net-team/bit"),
        row<pending::trigger_team_size>("triggers/net/team_size", "triggers/net-team/size"),
        row<trigger_net>("triggers/net/state", same),
        row<trigger_xbox_session>("triggers/net/xbox_session", same),
        row<trigger_net_signin>("triggers/net/net_signin", "triggers/net/signin"),
        row<trigger_net_log_start_game>("triggers/net/log_start_game", "triggers/game_stats/start_game"),
        row<trigger_net_log_win_game>("triggers/net/log_win_game", "triggers/game_stats/win_game"),
        row<trigger_net_log_spawn>("triggers/net/log_spawn", "triggers/game_stats/spawn"),
        row<pending::trigger_best_player>("triggers/net/best_player", "triggers/net/best player"),
        row<pending::trigger_vote>("triggers/net/vote", same),
        row<pending::trigger_mainmenu>("triggers/game/main_menu", "triggers/main menu"),
    };
    // Here rows means the array, which hides the function of the same name. The count stops the
    // build when a row is lost or added without updating the number, as after a careless merge:
    // 595 or 597 rows do not compile. It checks the count alone, so one row removed and another
    // added still passes, and so do a changed id and an id used twice; those need a look at the
    // rows themselves.
    static_assert(std::size(rows) == 596);
    // The array converts to a span that holds only its address and its length. This is valid after
    // the return because the array is static; as an ordinary local it would be gone and the span
    // would point at dead storage.
    return rows;
}

} // namespace vs::block_table

// The way into the table from outside its namespace, which keeps short names such as same, none
// and row out of the wider scope. Each call yields a view of the same 596 rows, in the order they
// are written, and needs no earlier call to vs_register.
std::span<const vs_block_row> vs_block_rows()
{
    // Copies no rows: the returned span refers to the static table, so a caller may keep it for
    // the life of the program but cannot change a row through it.
    return vs::block_table::rows();
}

// Passes every row of the table to vs_register_block, in table order. It keeps no record of having
// run, so each call asks for the room and hands over all the rows again.
void vs_register()
{
    // The call targets register themselves before main; naming them keeps
    // their unit in every program that registers the blocks.
    (void)vs_call_target_rows();
    // Done before the loop, so that the room for all the rows is asked for once. The current size
    // is added because the factory may already hold entries, and asking for the row count alone
    // would leave those out: with 10 entries present the request is for 606. The cast brings the
    // span's size_t length to the u32 used for the sum, which a table of this size fits easily.
    vs_object_factory().reserve(vs_object_factory().size() + u32(vs_block_rows().size()));
    // The arguments go in the order name, path, maker, while a row stores name, maker, path, so
    // they are passed by member name and not by position. For rows made with none the path arrives
    // as a null pointer, which vs_register_block has to accept as a block without a menu entry. A
    // class with two rows is registered once under each of its ids.
    for (const vs_block_row& each : vs_block_rows())
        vs_register_block(each.type_name, each.editor_path, each.make);
}
