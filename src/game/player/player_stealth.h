#pragma once
// The stealth job's inputs: the light that reaches the player's own
// position and the script's second point, taken on the game thread when
// the job is queued (cplayer::queue_stealth_update) and read by the job.

#include "game/world/stealth_base.h"
#include "objects/base/cplayer.h"

struct cplayer::stealth_inputs {
    stealth_base::input light[2];
    // The second point was given (its x below the largest-float mark).
    bool second = false;
};
