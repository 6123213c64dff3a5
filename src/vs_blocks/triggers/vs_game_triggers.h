#pragma once
// Game-flow triggers: the blocks that start script graphs at the moments of
// the game's own flow.
//
// Five kinds stand in one of the running level's trigger lists
// (igame_level), which the level or the game walks when the event happens:
// level start, game loaded, next level, any input and the main menu's
// autosave notifications. Each block stands in at most one list and says so
// in `registered`. The level-start and next-level triggers are in their
// list exactly when their level data was loaded active, and fire whatever
// their state; the game-loaded, any-input and autosave-info triggers join
// at construction and fire only while on. A clone is in the list exactly
// when its source was; a block leaves its list whenever it goes, whatever
// the flag says. A full list refuses the block with one "!" line and leaves
// `registered` clear.
//
// Four kinds answer a question when "activate" arrives: ranger mode, the
// multiplayer mode, nothing to load, nothing to continue.
//
// Link and unlink are the base's (nothing): activating or deactivating one
// of these blocks never changes its list membership.
//
// Threads: the game-frame thread, never while the level loads or unloads
// its blocks.

#include "core/containers/u_vector.h"
#include "game/cgame/itrigger_autosave_info.h"
#include "game/level/ilevel_trigger.h"
#include "vs_blocks/triggers/vs_trigger.h"

class igame_level;

namespace vs {

// A trigger standing in one of the level's lists of `Listener`s.
template <class Listener>
class level_list_member : public trigger_abstract, public Listener {
public:
    using trigger_list = u_vector<Listener*> igame_level::*;

    explicit level_list_member(trigger_list list) : m_list(list) {}
    // In the list exactly when the source is.
    level_list_member(const level_list_member& other);
    ~level_list_member() override;

    // Enters the level's list (no level: nothing); false, logged, when the
    // list is full.
    bool join();
    // Leaves the list wherever the block stands in it.
    void leave();
    // For the kinds listed by their level data: in the list exactly when
    // loaded active.
    void rejoin_when_active();

private:
    trigger_list m_list;
};

extern template class level_list_member<ilevel_trigger>;
extern template class level_list_member<itrigger_autosave_info>;

class level_listed_trigger : public level_list_member<ilevel_trigger> {
public:
    level_listed_trigger(trigger_list list, bool fires_when_off)
        : level_list_member(list), m_fires_when_off(fires_when_off)
    {
    }

    // Fires "Event" (only while on, for the kinds that ask it).
    void signal() override;

private:
    bool m_fires_when_off;
};

// Membership decided by the loaded "active".
class trigger_level_start : public level_listed_trigger {
public:
    trigger_level_start();
    // After the base fields: "flags" (bool8, bit 0 kept).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    u8 flags_bits = 0;
};

class trigger_level_next : public level_listed_trigger {
public:
    trigger_level_next();
    // After the base fields: "trigger_on_next_level" (bool).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    bool on_next_level = false;
};

class trigger_game_loaded : public level_listed_trigger {
public:
    trigger_game_loaded();
};

class trigger_any_input : public level_listed_trigger {
public:
    trigger_any_input();
};

// The main menu's offer: the game calls one notification for every block
// of the level's autosave-info list; each fires its output while on.
class trigger_autosave_info : public level_list_member<itrigger_autosave_info> {
public:
    pin_output continue_out;
    pin_output new_game;
    pin_output chapters;
    pin_output from_dashboard;

    trigger_autosave_info();

    // "continue", "new game", "chapters", "from dashboard"; the base's
    // "Event" is not offered.
    void enumerate_output_pins(output_enumerator each) override;
    itrigger_autosave_info* dcast_itrigger_autosave_info() override { return this; }

    void on_continue() override { fire_while_on(continue_out); }
    void on_newgame() override { fire_while_on(new_game); }
    void on_chapters() override { fire_while_on(chapters); }
    void on_start_from_dashboard() override { fire_while_on(from_dashboard); }
};

// Fires "Event" on "activate" when the player's difficulty is a ranger
// one, and only if the trigger is on by then: an off trigger has only
// started linking.
class trigger_ranger_mode : public trigger_abstract {
public:
    // Stands for the level it was made in; in no list.
    trigger_ranger_mode();
    void on_activate() override;
    void signal() override;
};

// Fires the output of the engine's multiplayer mode on "activate", whatever
// its state and without the base's activation; an unknown mode fires
// nothing, and "Event" never fires.
class trigger_game_type : public trigger_abstract {
public:
    static constexpr u32 mode_count = 7;
    // "Single", "Deathmatch", "Team deathmatch", "Cooperative", "Siege",
    // "Capture points", "Survival".
    pin_output modes[mode_count];

    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;
};

// After the base's activation, fires "Event" (whatever the state) when the
// game has no level to load.
class trigger_load_noavailable : public trigger_abstract {
public:
    trigger_load_noavailable() = default;
    // A copy is in no list.
    trigger_load_noavailable(const trigger_load_noavailable& other);
    void on_activate() override;
};

// After the base's activation, fires "Event" (whatever the state) when the
// game has no autosave to continue from.
class trigger_continue_noavailable : public trigger_abstract {
public:
    trigger_continue_noavailable() = default;
    // A copy is in no list.
    trigger_continue_noavailable(const trigger_continue_noavailable& other);
    void on_activate() override;
};

} // namespace vs
