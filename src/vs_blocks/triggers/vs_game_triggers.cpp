/*
 * Ties script blocks to the game's flow in two ways. Listed kinds hold a pointer to themselves in
 * one of the level's vectors, chosen by the member pointer m_list, and are signalled from there;
 * join() and leave() keep that entry and the registered flag in step. The other kinds are in no
 * list: their on_activate looks at the game or engine and signals at once if the answer fits. The
 * level-start and next-level kinds settle their membership again after each load_dynamic.
 */
#include "vs_blocks/triggers/vs_game_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

// ---- the level's lists ----

template <class Listener>
level_list_member<Listener>::level_list_member(const level_list_member& other)
    : trigger_abstract(other), Listener(other), m_list(other.m_list)
{
    // The base copy can bring the source's flag along. It has to be cleared first, or join() would
    // return early and the clone would count as listed without an entry of its own.
    registered = false;
    if (other.registered)
        join();
}

template <class Listener>
level_list_member<Listener>::~level_list_member()
{
    // Without this the level would keep a pointer to a destroyed block.
    leave();
}

template <class Listener>
bool level_list_member<Listener>::join()
{
    if (!g_level || registered)
        return registered;
    if (!(g_level->*m_list).push_back(this)) {
        rlog("! script [%s]: the level's trigger list is full, the trigger is left out", dbg_script());
        return false;
    }
    registered = true;
    return true;
}

template <class Listener>
void level_list_member<Listener>::leave()
{
    // Cleared before the level is checked, so the flag ends up false even when there is no level
    // to search.
    registered = false;
    if (!g_level)
        return;
    u_vector<Listener*>& list = g_level->*m_list;
    // The list stores addresses of the Listener part, which under multiple inheritance can differ
    // from the address of the block itself.
    const Listener* self = this;
    // The test runs before the decrement, so the unsigned index never wraps: size 3 visits 2, 1,
    // 0, and an empty list visits nothing.
    for (u32 i = list.size(); i-- > 0;)
        if (list[i] == self) {
            list.erase_fast(i);
            return;
        }
}

template <class Listener>
void level_list_member<Listener>::rejoin_when_active()
{
    // Leaving first removes any earlier entry and clears the flag, which would otherwise make
    // join() do nothing.
    leave();
    if (state != state_off)
        join();
}

// The member bodies live in this file, so a new Listener type needs its own instantiation here.
template class level_list_member<ilevel_trigger>;
template class level_list_member<itrigger_autosave_info>;

void level_listed_trigger::signal()
{
    if (m_fires_when_off || is_on())
        trigger_abstract::signal();
}

// ---- the kinds ----

trigger_level_start::trigger_level_start() : level_listed_trigger(&igame_level::level_start_triggers, true) {}

void trigger_level_start::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    // Only bit 0 survives: a stored 3 is kept as 1, a stored 2 as 0.
    const u8 read = in.r_bool8(0, "flags");
    if (in.failed())
        rlog("!G script [%s]: damaged level-start trigger, defaults kept", dbg_script());
    else
        flags_bits = read & 1;
    // Runs after damaged data as well, and needs the state that the base load has set.
    rejoin_when_active();
}

void trigger_level_start::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool8_bits(0, "flags", "bool8", flags_bits);
}

trigger_level_next::trigger_level_next() : level_listed_trigger(&igame_level::level_next_triggers, true) {}

void trigger_level_next::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const bool read = in.r_bool(0, "trigger_on_next_level");
    if (in.failed())
        rlog("!G script [%s]: damaged next-level trigger, defaults kept", dbg_script());
    else
        on_next_level = read;
    rejoin_when_active();
}

void trigger_level_next::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool(0, "trigger_on_next_level", "bool", on_next_level);
}

trigger_game_loaded::trigger_game_loaded() : level_listed_trigger(&igame_level::game_loaded_triggers, false)
{
    join();
}

trigger_any_input::trigger_any_input() : level_listed_trigger(&igame_level::any_input_triggers, false)
{
    join();
}

trigger_autosave_info::trigger_autosave_info() : level_list_member(&igame_level::autosave_info_triggers)
{
    join();
}

void trigger_autosave_info::enumerate_output_pins(output_enumerator each)
{
    each(continue_out, "continue");
    each(new_game, "new game");
    each(chapters, "chapters");
    each(from_dashboard, "from dashboard");
}

// ---- the kinds that answer on "activate" ----

trigger_ranger_mode::trigger_ranger_mode()
{
    registered = g_level != nullptr;
}

void trigger_ranger_mode::on_activate()
{
    // The base goes first because signal() below tests is_on(), which must reflect this
    // activation.
    trigger_abstract::on_activate();
    if (g_game && g_game->is_ranger_mode_active())
        signal();
}

void trigger_ranger_mode::signal()
{
    if (is_on())
        trigger_abstract::signal();
}

void trigger_game_type::enumerate_output_pins(output_enumerator each)
{
    static constexpr const char* names[mode_count] = {
        "Single", "Deathmatch", "Team deathmatch", "Cooperative", "Siege", "Capture points", "Survival",
    };
    for (u32 i = 0; i < mode_count; ++i)
        each(modes[i], names[i]);
    each(event, "Event");
}

void trigger_game_type::on_activate()
{
    const s32 mode = engine.network_mode;
    // The mode is the index into modes, in the order of the names above: 3 signals "Cooperative",
    // while -1 and 7 fall outside and signal nothing.
    if (mode >= 0 && u32(mode) < mode_count)
        modes[mode].signal();
}

trigger_load_noavailable::trigger_load_noavailable(const trigger_load_noavailable& other) : trigger_abstract(other)
{
    registered = false;
}

void trigger_load_noavailable::on_activate()
{
    trigger_abstract::on_activate();
    // Without a game object nothing fires; an unknown answer is not taken as "no levels".
    if (g_game && g_game->opened_levels.empty())
        trigger_abstract::signal();
}

trigger_continue_noavailable::trigger_continue_noavailable(const trigger_continue_noavailable& other)
    : trigger_abstract(other)
{
    registered = false;
}

void trigger_continue_noavailable::on_activate()
{
    trigger_abstract::on_activate();
    if (g_game && g_game->autosave_level_name().size() == 0)
        trigger_abstract::signal();
}

} // namespace vs
