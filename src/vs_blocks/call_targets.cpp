/*
 * Builds constant tables that pair the name of a saveable callback with a function and a block
 * type, and enters them in the callback registry during static initialisation. The helpers plain
 * and slot make rows for ordinary methods and for shared call slots; register_rows turns the type
 * names into identifiers and appends the rows. s_registered runs this in a fixed order, and the
 * accessors at the end hand out four of the tables once it is set. Saves refer to functions
 * through these names, so names and row order belong to the save format.
 */
#include "vs_blocks/call_targets.h"

#include <array>
#include <iterator>

#include "core/strings/u_identifier.h"
#include "vEdiroz/console/variables.h"
#include "objects/vs/vs_action.h"
#include "objects/vs/vs_base_action.h"
#include "vs_blocks/actions/player/vs_civil_mode.h"
#include "vs_blocks/actions/vs_action_play_sound.h"
#include "vs_blocks/actions/vs_action_toggle.h"
#include "vs_blocks/ai/cover_path_blocks.h"
#include "vs_blocks/actions/station/vs_drezina_actions.h"
#include "vs_blocks/actions/station/vs_npc_state_action.h"
#include "vs_blocks/ai/ai_triggers.h"
#include "vs_blocks/motion/vs_attach_actions.h"
#include "vs_blocks/motion/vs_clone_action.h"
#include "vs_blocks/motion/vs_motion_actions.h"
#include "vs_blocks/npc/arahind_blocks.h"
#include "vs_blocks/npc/follow_block.h"
#include "vs_blocks/npc/lead_block.h"
#include "vs_blocks/npc/movement_blocks.h"
#include "vs_blocks/logic/vs_conditions.h"
#include "vs_blocks/logic/vs_delay.h"
#include "vs_blocks/logic/vs_locker.h"
#include "vs_blocks/pending_blocks.h"
#include "vs_blocks/player/vs_trade_items.h"
#include "vs_blocks/triggers/player/vs_player_state_triggers.h"
#include "vs_blocks/triggers/vs_cover_triggers.h"
#include "vs_blocks/triggers/vs_entity_event_triggers.h"
#include "vs_blocks/triggers/vs_trigger.h"
#include "vs_blocks/triggers/vs_world_triggers.h"

// Initialised with a constant, so the value 1 is in place before the console command below, or
// code in another unit's static initialisation, can look at it.
s32 g_quick_hints = 1;

namespace {

using vs::call_slot;

// The command works on g_quick_hints through its address, so the variable has to live as long as
// the command does. The last two arguments are the limits, 0 and 1.
uconsole::cmd_integer s_quick_hints("g_quick_hints", uconsole::command::flag_enabled, &g_quick_hints, 0, 1);
namespace pending = vs::pending;

// Makes the row of a method that is called directly. The method is a template argument, so
// function_of can give a function of its own for it, and the row needs to hold no object: the
// block comes with the callback, as in vs_block_step.
template <auto Method>
constexpr vs_call_target_row plain(const char* name, const char* block_type)
{
    return {name, serializable_callback::function_of<Method>(), block_type};
}

// Makes the row of a virtual target. The function depends on the slot alone, so rows with
// different names and block types can hold the same pointer; what then runs is decided by the
// block that receives the call.
template <call_slot Slot>
constexpr vs_call_target_row slot(const char* name, const char* block_type)
{
    return {name, &vs::call_slot_target<Slot>, block_type};
}

// Order matters where rows share a slot. Four rows use call_slot::finish, and
// "hfs_text_splash:on_finish" is the first, so a waiting "action_dialog:on_activate_no_choice" is
// saved under the splash's code. In the same way "trigger_level_mental:signal" is saved as
// "action_screen_texture_change:on_activate". A new row for a slot belongs after the existing
// ones, or new saves will carry another code.
constexpr vs_call_target_row rows[] = {
    plain<&vs::action_civil_mode::on_finished>("action_civil_mode:on_finished", "actions/player/civil mode"),
    slot<call_slot::finish>("hfs_text_splash:on_finish", "fun/text splash"),
    plain<&vs::action_play_path::on_failed>("action_play_path:on_failed", "actions/play path"),
    plain<&vs::action_follow::on_wait>("action_follow:on_wait", "actions/ai/follow"),
    plain<&vs::action_follow::on_leader_near>("action_follow:on_leader_near", "actions/ai/follow"),
    plain<&vs::action_follow::on_leader_far>("action_follow:on_leader_far", "actions/ai/follow"),
    plain<&vs::action_follow::on_leader_ok>("action_follow:on_leader_ok", "actions/ai/follow"),
    plain<&vs::action_lead::on_wait>("action_lead:on_wait", "actions/ai/lead"),
    plain<&vs::action_lead::on_succeed>("action_lead:on_succeed", "actions/ai/lead"),
    plain<&vs::action_lead::on_follower_lost>("action_lead:on_follower_lost", "actions/ai/lead"),
    plain<&vs::action_lead::on_follower_found>("action_lead:on_follower_found", "actions/ai/lead"),
    plain<&pending::action_find_cover::on_cover_failed>("action_find_cover:on_cover_failed", "actions/find_cover"),
    slot<call_slot::finish>("action_attach_camera:on_attach_end", "actions/camera attach"),
    slot<call_slot::detach_end>("action_attach_camera:on_detach_end", "actions/camera attach"),
    slot<call_slot::finish>("action_dialog:on_activate_no_choice", "actions/action_dialog"),
    slot<call_slot::activate>("action_screen_texture_change:on_activate", "actions/screen_texture"),
    slot<call_slot::deactivate>("action_screen_texture_change:on_deactivate", "actions/screen_texture"),
    plain<&vs::action_cut_scene::on_activate_input>("action_cut_scene:on_activate_input", "actions/engine/cut_scene"),
    plain<&vs::action_cut_scene::on_deactivate_input>("action_cut_scene:on_deactivate_input",
                                                     "actions/engine/cut_scene"),
    plain<&pending::action_set_interest::on_success>("action_set_interest:on_success",
                                                     "actions/action_set_interest_ex"),
    slot<call_slot::activate>("trigger_npc_pass_cover:signal", "triggers/pass cover"),
    slot<call_slot::activate>("trigger_level_mental:signal", "triggers/level_mental"),
    plain<&vs::entity_events::trigger_interest::trigger>("trigger_interest:trigger", "triggers/interest"),
    plain<&pending::action_ziruver_female_anchor::on_failed>("action_ziruver_female_anchor:on_failed",
                                                             "actions/monster/ziruver_female_anchor"),
    slot<call_slot::end>("action_ziruver_female_sleep:on_end", "actions/monster/ziruver_female_sleep"),
    plain<&vs::entity_events::trigger_die::on_begin>("trigger_die:on_begin", "triggers/die"),
    plain<&vs::trigger_milestone::on_check>("trigger_milestone:on_check", "triggers/is milestone"),
    plain<&vs::trigger_god_mode::on_check>("trigger_god_mode:on_check", "triggers/is god mode"),
    plain<&vs::trigger_active_item::on_check>("trigger_active_item:on_check", "triggers/active item"),
    plain<&vs::trigger_player_busy::on_check>("trigger_player_busy:on_check", "triggers/is player busy"),
    plain<&vs::trigger_weapon_taking::on_check>("trigger_weapon_taking:on_check", "triggers/weapon taking"),
    plain<&vs::trigger_gasmask_clear::on_check>("trigger_gasmask_clear:on_check", "triggers/gasmask clear"),
    plain<&vs::trigger_arahind_state::do_light_end>("trigger_arahind_state:do_light_end", "triggers/arahind state"),
    slot<call_slot::finish>("action_throw_grenade:on_throw_fail", "actions/dynamite/throw_grenade"),
    plain<&vs::trigger_npc_state::do_trigger>("trigger_npc_state:do_trigger", "triggers/npc mental state"),
    plain<&vs::action_goto_target_base::on_failed>("action_goto_target:on_failed", "actions/goto_target"),
    plain<&vs::action_fallback::on_failed>("action_fallback:on_failed", "actions/fallback"),
    plain<&vs::action_play_cover_path::on_failed>("action_play_cover_path:on_failed", "actions/play cover path"),
    plain<&vs::action_play_cover_path::on_canceled>("action_play_cover_path:on_canceled", "actions/play cover path"),
    plain<&pending::action_set_hide_cover::on_reached>("action_set_hide_cover:on_reached",
                                                       "actions/npc/set_hide_cover"),
    plain<&vs::trade_take_item::mt_take>("trade_take_item:mt_take", "trade/take item"),
};
// Stops the build when a row is added or dropped without the count being changed on purpose. A
// lost row would otherwise show only when a save that uses its name is loaded.
static_assert(std::size(rows) == 41);

// The station blocks' callbacks: the timer-queued stroke outputs, the
// go-to's and the stop's that the handcar keeps, and the NPC riding
// state's. The go-to's earlier names load the same methods; saves write the
// first name.
constexpr const char* hand_mode = "trolley/driver mode hand";
// Shared by the eight go-to rows, so the newer and the earlier names are bound to exactly the same
// block type.
constexpr const char* goto_target = "trolley/drezina goto target";
// The block type is spelled quite unlike the class in the callback names. Both spellings are data
// that saves and levels refer to, so neither can be changed just to match the other.
constexpr const char* npc_state = "actions/request transition";

// The four go-to methods stand here twice, which makes fourteen rows for ten functions. The "do_"
// rows come first and give the code that is written: do_finished is saved as
// "drezina_goto_target:do_finished", while "drezina_goto_target:on_finished" is there for loading.
// Swapping the two groups would change what new saves contain.
constexpr vs_call_target_row station_rows[] = {
    plain<&vs::drezina_driver_mode_hand::pin_pump_light_cb>("drezina_driver_mode_hand:pin_pump_light_cb", hand_mode),
    plain<&vs::drezina_driver_mode_hand::pin_pump_medium_cb>("drezina_driver_mode_hand:pin_pump_medium_cb",
                                                             hand_mode),
    plain<&vs::drezina_driver_mode_hand::pin_pump_hard_cb>("drezina_driver_mode_hand:pin_pump_hard_cb", hand_mode),
    plain<&vs::drezina_goto_target::do_finished>("drezina_goto_target:do_finished", goto_target),
    plain<&vs::drezina_goto_target::do_approached>("drezina_goto_target:do_approached", goto_target),
    plain<&vs::drezina_goto_target::do_acceling>("drezina_goto_target:do_acceling", goto_target),
    plain<&vs::drezina_goto_target::do_deceling>("drezina_goto_target:do_deceling", goto_target),
    plain<&vs::drezina_goto_target::do_finished>("drezina_goto_target:on_finished", goto_target),
    plain<&vs::drezina_goto_target::do_approached>("drezina_goto_target:on_approached", goto_target),
    plain<&vs::drezina_goto_target::do_acceling>("drezina_goto_target:on_acceling", goto_target),
    plain<&vs::drezina_goto_target::do_deceling>("drezina_goto_target:on_deceling", goto_target),
    plain<&vs::drezina_hand_stop::on_finish>("drezina_hand_stop:on_finish", "trolley/stop drezina hand"),
    plain<&vs::action_npc_state::on_blend_started>("action_npc_state:on_blend_started", npc_state),
    plain<&vs::action_npc_state::on_started>("action_npc_state:on_started", npc_state),
};

// A name is repeated for each block type that answers it. The five delay rows have one name and
// one function, hence one saved code, and differ only in the type they may be restored onto; a
// further delay type needs a row of its own. The locker has separate functions for passing once
// and passing twice, because a callback made by vs_block_step carries a block and a function but
// no count.
constexpr vs_call_target_row step_rows[] = {
    {"delay:on_timer", &vs::delay_on_timer, "logic/delay"},
    {"delay:on_timer", &vs::delay_on_timer, "logic/delay hud"},
    {"delay:on_timer", &vs::delay_on_timer, "logic/delay ex"},
    {"delay:on_timer", &vs::delay_on_timer, "logic/delay hq"},
    {"delay:on_timer", &vs::delay_on_timer, "logic/delay hq ex"},
    plain<&vs::trigger_after_cloned::on_after_cloned>("trigger_after_cloned:on_after_cloned",
                                                           "triggers/aftercloned"),
    {"base_action:on_activate", &vs::base_action_activate_target, nullptr},
    {"base_action:on_deactivate", &vs::base_action_deactivate_target, nullptr},
    {"trigger_abstract:defer_link", &vs::trigger_defer_link_target, nullptr},
    {"trigger_abstract:defer_unlink", &vs::trigger_defer_unlink_target, nullptr},
    {"locker:on_input_def", &vs::locker_pass_target, "logic/locker_base"},
    {"locker:on_input_def", &vs::locker_pass_target, "logic/locker"},
    {"locker:on_input_def", &vs::locker_pass_target, "logic/exposed_locker"},
    {"locker:on_input_def2", &vs::locker_pass_twice_target, "logic/locker_base"},
    {"locker:on_input_def2", &vs::locker_pass_twice_target, "logic/locker"},
    {"locker:on_input_def2", &vs::locker_pass_twice_target, "logic/exposed_locker"},
    {"condition_2:on_activate", &vs::condition_activate_target, "logic/and-2"},
    {"condition_2:on_activate", &vs::condition_activate_target, "logic/or-2"},
    {"condition_2:on_activate", &vs::condition_activate_target, "logic/xor-2"},
    {"condition_2:on_activate", &vs::condition_activate_target, "logic/adv/and-2-ext"},
    {"condition_2:on_activate", &vs::condition_activate_target, "logic/and-3"},
    {"condition_2:on_activate", &vs::condition_activate_target, "logic/or-3"},
    {"condition_2:on_activate", &vs::condition_activate_target, "logic/xor-3"},
    plain<&vs::trigger_take_cover::on_signal>("trigger_take_cover:on_signal", "triggers/game/take_cover"),
};

// The general actions' callbacks, which targets, the timer queue and the
// sound manager hold.
constexpr const char* motion_control = "actions/play motion control";
// The first row has no block type, so it is registered for any type, while the others are bound to
// one. The two sound rows at the end reuse both the names and the functions of the earlier pair,
// so the saved code is the same for either sound block and just the accepted type differs.
constexpr vs_call_target_row action_rows[] = {
    {"action:on_end", &vs::action_end_target, nullptr},
    plain<&vs::action_motion_control::on_fwd_end>("action_motion_control:on_fwd_end", motion_control),
    plain<&vs::action_motion_control::on_bwd_end>("action_motion_control:on_bwd_end", motion_control),
    plain<&vs::action_motion_control::on_pause_end>("action_motion_control:on_pause_end", motion_control),
    plain<&vs::action_motion_control::do_fwd>("action_motion_control:do_fwd", motion_control),
    plain<&vs::action_motion_control::do_pause>("action_motion_control:do_pause", motion_control),
    plain<&vs::action_motion_control::do_bwd>("action_motion_control:do_bwd", motion_control),
    plain<&vs::action_motion_control::do_stop>("action_motion_control:do_stop", motion_control),
    plain<&vs::action_play_sound::on_start>("action_play_sound:on_start", "actions/play sound"),
    {"action_play_sound:on_end", &vs::action_play_sound_end_target, "actions/play sound"},
    plain<&vs::action_toggle::on_toggle>("action_toggle:on_toggle", "actions/toggle"),
    plain<&vs::action_clone_base::cloned>("action_clone_base:cloned", "actions/engine/clone"),
    // The extended sound action answers the sound action's names.
    plain<&vs::action_play_sound::on_start>("action_play_sound:on_start", "actions/play sound ex"),
    {"action_play_sound:on_end", &vs::action_play_sound_end_target, "actions/play sound ex"},
};
// Twelve different names plus the two repeated sound names make 14. The rows for the other motion
// control types are built below and do not count here.
static_assert(std::size(action_rows) == 14);

// The motion control's commands and end notifications again, for the two
// other block types of its class.
template <const char* BlockType>
constexpr std::array<vs_call_target_row, 7> motion_control_rows()
{
    using mc = vs::action_motion_control;
    // The outer braces are those of std::array and the inner ones those of the array it wraps.
    // Names and functions match the seven motion control rows of action_rows, so a command added
    // there has to be added here too, with the array size raised from 7.
    return {{
        plain<&mc::on_fwd_end>("action_motion_control:on_fwd_end", BlockType),
        plain<&mc::on_bwd_end>("action_motion_control:on_bwd_end", BlockType),
        plain<&mc::on_pause_end>("action_motion_control:on_pause_end", BlockType),
        plain<&mc::do_fwd>("action_motion_control:do_fwd", BlockType),
        plain<&mc::do_pause>("action_motion_control:do_pause", BlockType),
        plain<&mc::do_bwd>("action_motion_control:do_bwd", BlockType),
        plain<&mc::do_stop>("action_motion_control:do_stop", BlockType),
    }};
}
// A named array is needed because a string literal cannot be a template argument. The
// motion_control pointer above would not do either, as it points at a literal.
constexpr char motion_control_ch[] = "actions/play motion control ch";
constexpr char gateway[] = "actions/gateway";
// These two tables serve registration only: no accessor returns them, so a caller that walks the
// action rows does not meet their block types.
constexpr auto motion_ch_rows = motion_control_rows<motion_control_ch>();
constexpr auto gateway_rows = motion_control_rows<gateway>();

// Appends the rows of a table in their order, which decides the name a shared function is saved
// under.
bool register_rows(std::span<const vs_call_target_row> table)
{
    callback_registry& registry = serializable_calltarget_registry_instance();
    // A null block type becomes any_type and never reaches u_identifier. "action:on_end" is thus
    // registered for every type, whereas "actions/toggle" is first turned into its identifier.
    for (const vs_call_target_row& each : table)
        registry.append(each.name, each.function, serializable_callback::kind_block,
                        each.block_type ? u_identifier(each.block_type).value() : callback_registry::any_type);
    // The result is always true. It exists so that calls can be chained with && in the initialiser
    // below.
    return true;
}

// The && operator runs the calls from left to right, and since each returns true none is skipped.
// This fixes the order across tables: the block steps first, then the rows with call slots, the
// general actions, the two further motion control types and the station blocks last.
const bool s_registered = register_rows(step_rows) && register_rows(rows) && register_rows(action_rows) &&
                          register_rows(motion_ch_rows) && register_rows(gateway_rows) &&
                          register_rows(station_rows);

} // namespace

// The flag is false until this unit's static initialisation has run, so a caller from another
// unit's static initialisation may get an empty span. Later the span covers the whole table, which
// is constant and lasts for the program's life.
std::span<const vs_call_target_row> vs_block_step_rows()
{
    return s_registered ? std::span<const vs_call_target_row>(step_rows) : std::span<const vs_call_target_row>();
}

// Gives the general actions' own table, with the extended sound rows but without those built by
// motion_control_rows.
std::span<const vs_call_target_row> vs_action_target_rows()
{
    return s_registered ? std::span<const vs_call_target_row>(action_rows) : std::span<const vs_call_target_row>();
}

// Rows of one call slot appear here with equal function pointers, so a search by function finds
// the first of them and cannot tell the block types apart.
std::span<const vs_call_target_row> vs_call_target_rows()
{
    return s_registered ? std::span<const vs_call_target_row>(rows) : std::span<const vs_call_target_row>();
}

// Includes both sets of go-to names, so a walk over the rows meets each of those four functions
// twice.
std::span<const vs_call_target_row> vs_station_target_rows()
{
    return s_registered ? std::span<const vs_call_target_row>(station_rows) : std::span<const vs_call_target_row>();
}
