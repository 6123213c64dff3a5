#pragma once
// player_items: the items the player always carries, owned by the player
// and made with it: the arms and the two watch kinds with their worn flags
// and view models, and each watch's face (game/items/timer/timer_face.h).
// The items add no fields to the player's class record yet; the player's
// two saved layers carry their parts (below).
//
// Threads: the game thread, with its player.

#include <memory>

#include "game/hud/items/chud_item_arms.h"
#include "game/items/timer/timer_face.h"

class human;
class u_archive;

class player_items {
public:
    // A watch worn at the suit's watch locator, and the face it shows.
    struct watch {
        bool worn = false;
        // The suit's locator the watch is worn at; empty for the model's
        // own place. A suit change puts it there again.
        str_shared locator;
        void reset_timer_loc(const str_shared& at) { locator = at; }
        // The watch's view model: borrowed with the arms (create_player_hands).
        player_watch_hud hud;
        // The plain watch's digits or the survival watch's hands; each
        // watch keeps time whether it is shown or not.
        std::unique_ptr<timer_face> face;
        // The filter time shown, forced (seconds): the face jumps there.
        void force_filter_time(u32 seconds) { face->force_filter_time(seconds); }
        // The light meter's level (0 to 3): true when the face's light
        // bone changed.
        bool update_lightmeter(u8 level) { return face->update_lightmeter(level); }
    };
    // The survival watch's hands and dial as its model's animation
    // parameters take them ("sec", "min", "hour", "timer").
    class watch_hands final : public player_timer_analog {
    public:
        void apply_world_time(u32 seconds, u32 minutes, u32 hours) override
        {
            shown = hands_of(seconds, minutes, hours);
        }
        void apply_filter_time(float minutes) override { dial = minutes; }

        hands shown = {0, 0, 0};
        float dial = 0;
    };

    explicit player_items(human* owner);

    // An input action offered to the arms, then to the watches; true when
    // one took it, and then the hand item does not see it. The watches
    // take none.
    bool action(u32 id, u32 flags, int key) { return m_arms.action(id, flags, u32(key)); }
    // The time both watches show this frame (`step`: the frame's ms), as
    // the player worked it out once for the frame.
    void set_time(u32 seconds, bool spend, u32 step, u32 mode);
    // The plain watch's digits.
    const player_timer_digital& digits() const { return static_cast<const player_timer_digital&>(*m_timer.face); }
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
    // The faces' parameters: the defaults until the player's record
    // carries the timers' records.
    player_timer_digital::static_params m_digital_params;
    player_timer_analog::static_params m_analog_params;
    watch m_timer;
    watch m_timer_oska;
    player_arms m_arms;
};
