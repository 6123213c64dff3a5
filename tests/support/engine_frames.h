#pragma once
// Frames of the real engine driven by a test in its own process, with what
// the parts not built yet will do in each: the renderer's commit of finished
// streaming items (the packing of a save among them), the warm-up count and
// the end of the loader's pause.
//
//   console()->execute_deferred("map 000");
//   ASSERT_TRUE(support::frames_until([] { return g_level != nullptr; }, 20000));

#include "core/fs/streaming.h"
#include "core/strings/str_shared.h"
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
    if (engine.state() == cengine::state_running) {
        for (const str_shared& reason : engine.pause_stack()) {
            if (reason == str_shared("loader")) {
                engine.pop_pause(reason);
                break;
            }
        }
    }
}

// Frames until `done` answers true; false after `limit` frames.
template <class Done>
bool engine_frames_until(Done done, int limit)
{
    for (int count = 0; count < limit; ++count) {
        if (done())
            return true;
        engine_frame();
    }
    return done();
}

} // namespace support
