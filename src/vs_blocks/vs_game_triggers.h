#pragma once
// Game-flow triggers that the running level signals from one of its
// trigger lists (igame_level): level start, game loaded, next level and any
// input.
//
// Each block stands in at most one list and says so in `registered`. The
// level-start and next-level triggers are in their list exactly when their
// level data was loaded active, and fire whatever their state; the
// game-loaded and any-input triggers join at construction and fire only
// while on. A clone is in the list exactly when its source was; a block
// leaves its list whenever it goes, whatever the flag says. A full list
// refuses the block with one "!" line and leaves `registered` clear.
//
// Link and unlink are the base's (nothing): activating or deactivating one
// of these blocks never changes its list membership.
//
// Threads: the game-frame thread, never while the level loads or unloads
// its blocks.

#include "core/containers/u_vector.h"
#include "game/level/ilevel_trigger.h"
#include "vs_blocks/vs_trigger.h"

class igame_level;

namespace vs {

class level_listed_trigger : public trigger_abstract, public ilevel_trigger {
public:
    using trigger_list = u_vector<ilevel_trigger*> igame_level::*;

    level_listed_trigger(trigger_list list, bool fires_when_off);
    level_listed_trigger(const level_listed_trigger& other);
    ~level_listed_trigger() override;

    // Fires "Event" (only while on, for the kinds that ask it).
    void signal() override;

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

} // namespace vs
