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
enum emovement_type : u8 { move_stand = 0, move_walk_slowly = 1, move_walk = 2, move_run_slowly = 3, move_run = 4,
                           move_sprint = 5, move_in_cover = 6, move_none = 255 };

// The brain's 64-bit network word (its bits come with the network state).
struct state_data {
    u64 word = 0;
    // The carried script id (bits 5-12) and movement type (bits 32-33).
    u32 extract_scr() const { return u32(word >> 5) & 0xFF; }
    u32 extract_mov_type() const { return u32(word >> 32) & 3; }
};

// now + ms, held at the largest u32 instead of wrapping to an early time.
constexpr u32 deadline(u32 now, u32 ms)
{
    return ms > 0xFFFFFFFFu - now ? 0xFFFFFFFFu : now + ms;
}

} // namespace ai
