#pragma once
// The demo player trades firearms and walks through the quiet zone.
//
// The swap: the player takes the spare rifle by the crates
// ("demo_crate_spare") so that its three weapon slots are full and the
// spare is in its hands, then stands before the rifle lying before the first
// crate ("demo_crate_rifle"), looks at it until the pickup names it (up to
// three looks of 300 frames), and
// holds the use key past the rifle's replace interval (the use of mode 3).
// The spare is put away and lands where the rifle lay; the rifle ends in
// the hands, in the spare's slot.
//
// The quiet walk: the player, its rifle in the hands and idle, walks along
// +x into the quiet zone (demo_quiet_zone_position) and stops inside until
// its civil mode has put the rifle away ("demo: civil on"), then walks on
// out of it until the rifle is back ("demo: civil off"); the level graph's
// echoes are counted.
//
// Tools code: the game thread of a running engine whose level has loaded;
// the player must be the level's controlled entity (its inventory exists
// only then). Frames are counted, never timed.

#include <string>

class cplayer;

namespace vfx {

struct demo_swap_report {
    bool spare_in_slot_16 = false;
    std::string nearest;
    // The hands were busy once the pickup had looked for the rifle.
    bool hands_busy = false;
    // How many times the player looked at the rifle for the pickup to name
    // it and, when a look did not, the rifle's usable mark, whether it could
    // be taken and for what reason, its holder and the player's ladder.
    int looks = 0;
    std::string rifle_state;
    int replace_uses = 0;
    // Where the crate rifle lay before the use and where the spare ended.
    float rifle_at[3] = {0, 0, 0}, spare_at[3] = {0, 0, 0};
    bool spare_dropped = false;
    bool rifle_in_hands = false;
    unsigned rifle_slot = 255;
};

// `key(down)` presses or releases the use key.
demo_swap_report demo_swap_rifle(cplayer& player, void (*frame)(), void (*key)(bool down));
// "demo_walk: swap: ..." lines; true when the spare went where the rifle
// lay and the rifle is in the hands.
bool print_demo_swap(const demo_swap_report& report);

struct demo_quiet_report {
    // The firearm in the hands before the zone, the frames it was away
    // while inside, and what the hands held once out of it.
    std::string before, after;
    bool put_away_inside = false;
    bool walked_through = false;
    int civil_on = 0, civil_off = 0;
};

demo_quiet_report demo_quiet_walk(cplayer& player, void (*frame)());
// "demo_walk: quiet: ..." lines; true when the rifle went away inside, came
// back after and each echo came once.
bool print_demo_quiet(const demo_quiet_report& report);

} // namespace vfx
