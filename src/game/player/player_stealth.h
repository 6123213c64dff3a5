#pragma once
// The stealth job's inputs and meters. The job's sun and lamp rays meet
// other objects' collision forms, whose transforms and bones the frame's
// object updates write on other threads, so the job is not queued from the
// player's update: it waits for the perception safe point
// (ai/memory/perception_world.h), where, on the game thread with no object
// updating, the environment and the two queries (the player's own sphere,
// and the script's second point) are taken and the job is queued holding a
// share of the registry's serial-job claim, which the next frame's updates
// wait out. The two meters, which keep their smoothing from frame to frame,
// are stepped by the job alone.

#include "ai/memory/perception_world.h"
#include "game/world/stealth_base.h"
#include "objects/base/cplayer.h"

struct cplayer::stealth_inputs final : safe_point_job {
    explicit stealth_inputs(cplayer& player) : owner(player) {}
    void at_safe_point() override;
    void start_job() override;

    cplayer& owner;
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
