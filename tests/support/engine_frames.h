#pragma once
// Frames of the real engine run by a test in its own process, with what the
// parts not built yet will do in each (as the demo save tool does): the
// renderer's commit of finished streaming items, the warm-up count and the
// end of the loader's pause.
//
//   console()->execute_deferred("map 000");
//   ASSERT_TRUE(support::frames_until([] { return g_level != nullptr; }, 20000));

#include "core/fs/streaming.h"
#include "game/level/igame_level.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/entrypoint.h"

namespace support {

inline void engine_frame()
{
    vediroz_frame();
    if (g_streamer)
        g_streamer->commit(2);
    if (engine.warmup[0] > 0)
        --engine.warmup[0];
    if (engine.state() != cengine::state_running)
        return;
    for (const str_shared& reason : engine.pause_stack()) {
        if (reason == str_shared("loader")) {
            engine.pop_pause(reason);
            break;
        }
    }
}

inline void engine_frames(int count)
{
    for (int i = 0; i < count; ++i)
        engine_frame();
}

// Frames until `done` answers true; false after `limit` frames.
template <class Done>
bool frames_until(Done done, int limit)
{
    for (int count = 0; count < limit; ++count) {
        if (done())
            return true;
        engine_frame();
    }
    return done();
}

// The level exists and runs.
inline bool level_running()
{
    return g_level && engine.state() == cengine::state_running;
}

} // namespace support
