#pragma once
// The game's environment: the sky, fog and light descriptors of the level
// and the blend from one descriptor to the next.
//
// Only what the console's "environment" command asks of it is declared
// here yet; the world subsystem fills in the rest. g_environment is null
// until the world subsystem makes the environment: callers check it.
//
// Threads: the console's lines run on the main thread, between frame halves.

#include "core/strings/str_shared.h"
#include "vEdiroz/objects/serializable_callback.h"

class cenvironment {
public:
    virtual ~cenvironment() = default;

    // Whether a descriptor of that name exists.
    virtual bool desc_exist(const str_shared& name) const = 0;
    // Starts blending to the descriptor over `blend_seconds`; `done` (may be
    // empty) is called when the blend ends.
    virtual void set_desc(str_shared name, float blend_seconds, bool force, serializable_callback done) = 0;

    // The descriptor shown, the one blended to, and how far the blend is
    // (0 to 1).
    str_shared current;
    str_shared target;
    float blend = 0;
};

extern cenvironment* g_environment;
