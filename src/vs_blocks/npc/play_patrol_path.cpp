/*
 * Loads and saves the patrol block's own data behind the play-path part: first the walk state,
 * then the switch bits, in the same order both ways.
 */
#include "vs_blocks/npc/play_patrol_path.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace vs {

namespace {

constexpr u8 known_switches = action_play_patrol_path::flag_state_from_first |
                              action_play_patrol_path::flag_match_exact_goal |
                              action_play_patrol_path::flag_fire_while_move;

} // namespace

void action_play_patrol_path::load_dynamic(u_archive& in, u16 version)
{
    action_play_path::load_dynamic(in, version);
    // The play-path part has told of damage already.
    if (in.failed())
        return;
    // State and switches are read into locals and stored together only when both reads succeed, so
    // damage in either keeps both old values.
    patrol_state read;
    const bool state_read = read.load(in);
    const u8 bits = in.r_bool8(0, "flags0");
    if (!state_read || in.failed()) {
        rlog("!G script [%s]: damaged play patrol path, defaults kept", dbg_script());
        return;
    }
    walk_state = read;
    // The mask is 1 | 2 | 4 = 7, so a stored 13 loads as 5: bit 3 is dropped, bits 0 and 2 stay.
    switches = bits & known_switches;
}

void action_play_patrol_path::save_dynamic(u_archive& out) const
{
    action_play_path::save_dynamic(out);
    walk_state.save(out);
    out.w_bool8_bits(0, "flags0", "bool8", u8(switches & known_switches));
}

} // namespace vs
