#pragma once
// The saved state of a hud item container, written key by key: the motion
// times (as saved times), "flags0", the current motion and its mark, the
// parameter values (a count, then that many fp32 values, or fewer for a
// damaged save) and the script callback (type 0, none, or a world
// object's with the code of a call target's name).
//
//   vfx::bytes state = vfx::hud_container_state_bytes({.flags0 = 0x10, .values = {1, 2}});

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/content_writers.h"

class u_archive;

namespace vfx {

struct hud_container_state {
    u32 anim_time = 0xFFFFFFFE;
    u32 anim_end_time = 0xFFFFFFFE;
    // Bit 0 running, 1 notify, 2 hud mode, 3 activated, 4 an item borrowed.
    u8 flags0 = 0;
    std::string anim = "idle";
    u32 anim_mark = 0xFFFFFFFF;
    std::vector<float> values = {};
    // The count written before the values; their number when not given.
    std::optional<u32> value_count = {};
    // The script callback's call target name and object; none when empty.
    std::string finish_target = {};
    std::string finish_object = "weapon";
    u16 finish_entity = 1;
    // The borrowed item's own state, written last (flags0 bit 4 says it
    // follows); nothing when empty.
    std::function<void(u_archive&)> item_state = {};
};

bytes hud_container_state_bytes(const hud_container_state& state, u8 options = 0);
// The same state written into `out`, as a holder's layer carries it.
void write_hud_container_state(u_archive& out, const hud_container_state& state);

// The timer motions every hand item's hud part carries after its view
// model: "anim_time_in", "anim_time", "anim_time_out",
// "anim_lighter_time_in", "anim_lighter_time", "anim_lighter_time_out",
// "anim_lighter_time_out_fast" (empty: none).
struct hud_time_motions {
    std::string names[7];
};
void write_hud_time_motions(u_archive& out, const hud_time_motions& motions);

} // namespace vfx
