#pragma once
// player_items: the items the player always carries, owned by the player
// and made with it: the arms and the two timer kinds (timer/player_timer.h),
// each timer with its worn flag and its view model, which carries the face.
// Their records are part of the player's class record (static_params). The
// holder walks them in one list, always in this order: the arms, the
// digital timer, the analog one.
//
// Threads: the game thread, with its player; the records are read on the
// class registry's loading thread.

#include <array>

#include "game/hud/items/chud_item_arms.h"
#include "game/items/timer/player_timer.h"

class human;
class u_archive;

class player_items {
public:
    // The items' records, right after the human's part of the player's
    // class record: the sections "arms_params", "timer_params" and
    // "timer_Oska_params" read through the archive's section reader, each
    // with the record's version; written inline in that order. A missing
    // section leaves its record at the defaults (no view model).
    struct static_params {
        player_arms::record arms;
        player_timer::static_params timer;
        player_timer_Oska::static_params timer_Oska;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    explicit player_items(human* owner);
    player_items(const player_items&) = delete;
    player_items& operator=(const player_items&) = delete;

    // The player's record: each timer makes its view model on its own
    // record's model; the arms take theirs when it names a view model
    // (otherwise they keep reading their own configuration chunk, see
    // player_arms).
    void current_params(const static_params& params);
    const static_params* params() const { return m_params; }

    // Per frame, from the HUD's game update: each item's update in list
    // order: the arms (player_arms::update), then each timer's hud state:
    // the worn timer's view model is shown while `holder` sees through the
    // hud, the other one's given back.
    void update(uobject* holder);
    // An input action offered to each item in list order; true when one
    // took it, and then the hand item does not see it. The timers take
    // none.
    bool action(u32 id, u32 flags, int key);
    // The time both timers show this frame (`step`: the frame's ms), as
    // the player worked it out once for the frame.
    void set_time(u32 seconds, bool spend, u32 step, u32 mode);
    // The digital timer's digits.
    const player_timer_digital& digits() const { return m_timer.digits(); }
    player_timer& timer() { return m_timer; }
    player_timer_Oska& timer_Oska() { return m_timer_oska; }
    // The bare arms: their view model shows while the player looks through
    // the hud.
    player_arms& arms() { return m_arms; }
    human* owner() const { return m_owner; }
    // The timer the hands show: the survival mode's while the network
    // core's survival flag is set, otherwise the digital one.
    player_timer_base& shown_watch();

    // The level data, in the player's placement after the human's part:
    // each item's section (its section_name: "arms", "timer", "timer_Oska")
    // in list order, read through the archive's section reader and written
    // inline. Only the arms hold data ("suit_visual"); a section missing at
    // the end of the data leaves its item as it is.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
    // The state of the digital timer, then of the analog one (each its
    // operable part's record, then its hud item container's,
    // objects/base/chud_item.h, with a shown view model's state and its
    // face's pair), in the player's active layer after "_survival_mode".
    // The arms keep no saved state: the first frame after a load borrows
    // their item again.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;
    // The level ends: every item's view model goes, the timers are off
    // for good.
    void unload_dynamic();

private:
    human* m_owner;
    const static_params* m_params = nullptr;
    player_timer m_timer;
    player_timer_Oska m_timer_oska;
    player_arms m_arms;
    // The items above in list order.
    std::array<player_item*, 3> m_items;
};
