#pragma once
// player_items: the items the player always carries, owned by the player
// and made with it: the arms and the two watch kinds with their worn flags
// and view models. The items add no fields to the player's class record
// yet; the player's two saved layers carry their parts (below).
//
// Threads: the game thread, with its player.

#include "game/hud/items/chud_item_arms.h"

class human;
class u_archive;

class player_items {
public:
    // A watch worn at the suit's watch locator.
    struct watch {
        bool worn = false;
        // The filter time the watch shows, forced (ms; none until forced).
        void force_filter_time(u32 ms) { forced_filter_ms = ms; }
        u32 forced_filter_ms = 0xFFFFFFFF;
        // The light meter's level shown (0 to 3).
        u8 lightmeter = 0;
        // The suit's locator the watch is worn at; empty for the model's
        // own place. A suit change puts it there again.
        str_shared locator;
        void reset_timer_loc(const str_shared& at) { locator = at; }
        // The watch's view model: borrowed with the arms (create_player_hands).
        player_watch_hud hud;
        // True when the level shown changed.
        bool update_lightmeter(u8 level)
        {
            const bool changed = level != lightmeter;
            lightmeter = level;
            return changed;
        }
    };

    explicit player_items(human* owner) : m_owner(owner) {}

    // An input action for the map and the watches; true when one took it
    // (neither takes keys yet).
    bool action(u32 id, u32 flags, int key)
    {
        (void)id, (void)flags, (void)key;
        return false;
    }
    // The plain watch and the survival mode's.
    watch& timer() { return m_timer; }
    watch& timer_Oska() { return m_timer_oska; }
    // The bare arms: their view model shows while the player looks through
    // the hud.
    player_arms& arms() { return m_arms; }
    human* owner() const { return m_owner; }
    // The watch the hands show: the survival mode's while the network
    // core's survival flag is set, otherwise the plain one.
    watch& shown_watch();

    // The level data, in the player's placement after the human's part:
    // each item's section in turn ("arms", "timer", "timer_Oska"), read
    // through the archive's section reader and written inline. Only the
    // arms hold data ("suit_visual"); a section missing at the end of the
    // data leaves its item as it is.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // The hud state of the plain watch, then of the survival watch (each a
    // hud item container's, objects/base/chud_item.h), in the player's
    // active layer after "_survival_mode". The arms keep no saved state:
    // the first frame after a load borrows their item again.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

private:
    human* m_owner;
    watch m_timer;
    watch m_timer_oska;
    player_arms m_arms;
};
