#pragma once
// The AI engine as the engine shell sees it: its debug options.
//
// Only what the console's AI switches ask of it is declared here yet; the AI
// subsystem fills in the rest. g_uai_server is null until the AI engine
// exists: callers check it.
//
// Threads: the console's lines run on the main thread, between frame halves.

#include "core/types.h"

namespace uai {

enum option_ids : u32 {
    option_vision_debug = 0,
    option_vision_debug_ex = 1,
};

class engine_singleton {
public:
    virtual ~engine_singleton() = default;
    virtual void option(const option_ids& id, const float& value) = 0;
};

} // namespace uai

extern uai::engine_singleton* g_uai_server;
