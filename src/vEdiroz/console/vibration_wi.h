#pragma once
// The work item behind the console's "vibration" test pulse; its own header
// so that the includers of engine_commands.h do without the streaming
// server's.

#include "core/fs/streaming.h"
#include "core/types.h"

// The test pulse of "vibration": switches the input manager's option
// vibration off once the engine's uptime clock reaches `due_ms`. It waits
// on the streaming server's IO-process thread, and on the uptime clock
// rather than the game time, which stands still while the game is paused.
class vibration_wi final : public streaming::wi {
public:
    explicit vibration_wi(u32 due_ms);

    void _download() override {}
    void _decompress() override {}
    bool need_ooo_process() override { return true; }
    void process() override;
    void commit() override;

private:
    u32 m_due_ms;
};
