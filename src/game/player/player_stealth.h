#pragma once
// The stealth job's inputs and meters: the environment and the two queries
// (the player's own sphere, and the script's second point), taken on the
// game thread when the job is queued (cplayer::queue_stealth_update), and
// the two meters the job alone steps, which keep their smoothing from frame
// to frame.

#include "game/world/stealth_base.h"
#include "objects/base/cplayer.h"

struct cplayer::stealth_inputs {
    luminosity_env env;
    luminosity_query query[2];
    // The script's second point was given: else the second sample carries
    // over unmeasured.
    bool second = false;
    // The query was made (the player has a visual): else the meter keeps
    // what it measured last.
    bool measured[2] = {false, false};
    stealth_base meter[2];
};
