#pragma once
// Writer of the AI's saved records, as their loaders read them: a ground
// position ("x", "y", "cell", s32 each, save_ground_pos). Fixtures of the
// tests and the seeds of the AI state fuzz target.

#include <vector>

#include "animation/skeleton/ground_pos.h"
#include "core/types.h"

namespace ai_state {

// A root archive of the options holding the position.
std::vector<u8> ground_pos_record(const ground::pos& at, u8 options = 0);
// The fuzz target's seeds: good positions, one without its "cell" and one
// without every key, one whose keys carry floats (with the archive's debug
// information, which names the fields' types), and one followed by the
// covers' and a cover locker's active data.
std::vector<std::vector<u8>> fuzz_seeds();

} // namespace ai_state
