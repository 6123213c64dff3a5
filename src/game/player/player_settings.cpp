/*
 * Binds the player's tunable data to the archive, the callback registry and the console. Call
 * targets are registered during static initialisation, before any explicit call, while the console
 * variables wait for player_register_settings. Balance sets and speed records are read and written
 * through paired functions that must agree on names and order. The console variables write
 * straight into the globals defined here, which other code reads through the header.
 */
#include "game/player/player_settings.h"

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "game/player/cplayer_look.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/variables.h"

// These initial values hold until the console changes them, and each lies inside the range given
// at registration, such as 1.25 within 1 to 2.
float p_speed_mul = 1.0f;
float p_player_speed_scale = 1.25f;
float p_auto_aim_time = 200.0f;
float p_auto_aim_speed = 15.0f;
float p_auto_aim_border = 0.22f;

namespace {

using record = cplayer::static_params::balance_set_rec;
using uconsole::command;

constexpr u8 plain_variable = command::flag_enabled | command::flag_lower_case;
// Differs from the plain set only by the saved flag.
constexpr u8 saved_variable = plain_variable | command::flag_saved;

// ---- the saved call targets ----

template <auto Method>
bool register_target(const char* name)
{
    // The address of this instantiation is the one player_callback stores for the same method, so
    // both sides refer to one function. The result feeds an && chain, where a false return skips
    // every later registration.
    return serializable_calltarget_registry_instance().append(
        name, &call_on_player<Method>, serializable_callback::kind_object);
}

// In this order: a save names each by its name's code.
const bool s_targets_registered =
    register_target<&cplayer::activate_addon>("cplayer:activate_addon") &&
    register_target<&cplayer::replace_gasmask>("cplayer:replace_gasmask") &&
    register_target<&cplayer::new_nearest_item>("cplayer:new_nearest_item") &&
    register_target<&cplayer::action_charger>("cplayer:action_charger") &&
    register_target<&cplayer::popup_devices_delay>("cplayer:popup_devices_delay") &&
    register_target<&cplayer::popup_weapons_delay>("cplayer:popup_weapons_delay") &&
    register_target<&cplayer::show_fast_drop>("cplayer:show_fast_drop") &&
    register_target<&cplayer::action_nightvision>("cplayer:action_nightvision") &&
    register_target<&cplayer::action_gasmask>("cplayer:action_gasmask") &&
    register_target<&cplayer::action_map>("cplayer:action_map") &&
    register_target<&cplayer::show_throwing_wpn>("cplayer:show_throwing_wpn") &&
    register_target<&cplayer::do_update_textures>("cplayer:do_update_textures") &&
    register_target<&cplayer::vs_actor_movement_reset_cb>("cplayer:vs_actor_movement_reset_cb") &&
    register_target<&cplayer::global_play_callback>("player_new:global_play_callback") &&
    register_target<&cplayer::serial_update_suit>("cplayer:serial_update_suit");

} // namespace

// ---- balance sets ----

void load_balance_set(u_archive& in, std::vector<record>& set, const char* name)
{
    // Clearing before the lookup means an absent array also ends in the single default record
    // below.
    set.clear();
    if (auto rows = in.r_array(0, name, "rec_%04d")) {
        u32 dropped = 0;
        for (auto* row = rows->next(); *row; row = rows->next()) {
            // A record past the limit is still read: records in place have
            // no size to skip them by.
            if (set.size() >= balance_set_max_records) {
                // With 65537 rows, the first 65535 are stored and the last two are read into
                // temporaries, leaving dropped at 2.
                record{}.load(**row);
                ++dropped;
                continue;
            }
            set.emplace_back().load(**row);
        }
        if (dropped)
            rlog("!G player: %s holds %u records past the %u a balance set keeps; they are dropped", name, dropped,
                 balance_set_max_records);
    }
    // Callers can rely on at least one record after a load.
    if (set.empty())
        set.emplace_back();
}

void save_balance_set(u_archive& out, const std::vector<record>& set, const char* name)
{
    // The count is given up front, so the loop must take exactly one row per record.
    auto rows = out.w_array(0, name, "rec_%04d", u32(set.size()));
    for (const record& each : set)
        each.save(**rows->next());
}

// ---- the script speed records ----

namespace {
// The position here is the index into factors, and the text is the archive key: factors[0] is
// "walk", factors[6] is "brake". Load and save share the table, so renaming an entry changes both.
const char* const speed_names[7] = {"walk", "run", "sprint", "crouch", "jump", "accel", "brake"};
}

void cplayer::vs_speed::load(u_archive& in)
{
    for (u32 i = 0; i < 7; ++i)
        factors[i] = in.r_fp32(0, speed_names[i]);
}

void cplayer::vs_speed::save(u_archive& out) const
{
    for (u32 i = 0; i < 7; ++i)
        out.w_fp32(0, speed_names[i], "fp32", factors[i]);
}

// ---- console variables ----

void player_register_settings()
{
    // Function-local statics are built on the first call only and outlive it, keeping the command
    // objects alive for the console.
    static uconsole::cmd_float speed_mul("speed_mul", plain_variable, &p_speed_mul, 0, 100);
    static uconsole::cmd_float speed_scale("g_player_speed_scale", plain_variable, &p_player_speed_scale, 1, 2);
    static uconsole::cmd_float aim_time("auto_aim_time", plain_variable, &p_auto_aim_time, 0, 10000);
    static uconsole::cmd_float aim_speed("auto_aim_speed", plain_variable, &p_auto_aim_speed, 0, 100);
    // The only one of the five registered with the saved flag.
    static uconsole::cmd_float aim_border("auto_aim_border", saved_variable, &p_auto_aim_border, 0, 1);
    player_register_look_settings();
    base_npc_cameras::register_settings();
    player_register_pickup_settings();
    (void)s_targets_registered;
}
