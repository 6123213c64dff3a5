#pragma once
// The small types every brain, task and memory of the AI shares: the
// mental, animation and movement states a brain stores as bytes, the
// preconditions as a bit set, the brain's network word and the AI's
// saturating deadlines.
//
// Threads: plain values, copied by whoever holds them.

#include "ai/scripts/ai_preconds.h"
#include "core/types.h"

namespace ai {

// A mental state: the three named ones select the free, alert and danger
// parameter sets of the memory; 10 and 20 lean toward alert, 40 toward
// danger.
enum emental_state : u8 { mental_free = 0, mental_10 = 10, mental_20 = 20, mental_alert = 30, mental_40 = 40,
                          mental_danger = 50 };
enum eanim_state : u8 { anim_free = 0, anim_alert = 1, anim_danger = 2 };
// The kind of a hit as the body's animation hears it (the hit record's
// type): 0 burning, 0 to 13 the regular kinds, 100 to 102 the scripts'.
// Every value is valid: the graph gets it as a float.
enum eanim_hit_type : u32 { hit_burning = 0 };
enum emovement_type : u8 { move_stand = 0, move_walk_slowly = 1, move_walk = 2, move_run_slowly = 3, move_run = 4,
                           move_sprint = 5, move_in_cover = 6, move_none = 255 };

// The brain's 64-bit network word, bit 0 lowest. The brain writes the
// task index (bits 0-4, 31 none), the part counter (21-25), the movement
// type (32-33, 2 during a jump), the jump counter (34-38), the jump link's
// flags or the wounded flag (39-40), whether bits 48-63 carry a target
// entity (41), the mental state code (42-43) and the human brains' weapon
// (44-46); the tasks write the script id (5-12), the part code (13-20),
// the part's data (26-31, 63 none) and may put an action index in 48-63.
// Every field is fixed-width, so every word reads as valid values.
struct state_data {
    u64 word = 0;

    // -1 for no task.
    s32 extract_task() const { return field(0, 5) == 31 ? -1 : s32(field(0, 5)); }
    u32 extract_scr() const { return field(5, 8); }
    u32 extract_part() const { return field(13, 8); }
    // -1 for no data.
    s32 extract_data0() const { return field(26, 6) == 63 ? -1 : s32(field(26, 6)); }
    u32 extract_mov_type() const { return field(32, 2); }
    // The mental state of the code in bits 42-43: 0, 30, 40 or 50.
    u32 extract_mstate() const
    {
        constexpr u32 states[4] = {mental_free, mental_alert, mental_40, mental_danger};
        return states[field(42, 2)];
    }

    // The part and jump counters (each wraps at 32) and whether bits 48-63
    // name a target entity instead of an action.
    u32 extract_part_counter() const { return field(21, 5); }
    u32 extract_jump_counter() const { return field(34, 5); }
    bool carries_target() const { return field(41, 1) != 0; }

private:
    u32 field(u32 first, u32 bits) const { return u32(word >> first) & ((1u << bits) - 1); }
};

// now + ms, held at the largest u32 instead of wrapping to an early time.
constexpr u32 deadline(u32 now, u32 ms)
{
    return ms > 0xFFFFFFFFu - now ? 0xFFFFFFFFu : now + ms;
}

} // namespace ai
