#pragma once
// The colour-animation library, reached through canim_lib, which is never
// null: the renderer's start-up loads it and the engine's shut-down unloads
// it. The library itself is the game's (game/player/ccoloranim_library.h:
// it reads "content\scripts\color_anim_lib.bin" and installs itself in
// canim_lib at start-up); until it does, a library without animations
// stands in.
//
// Filled once on the main thread; read-only between load and unload, so
// the animations it hands out may be kept and evaluated from any thread
// until then.

#include "core/strings/str_shared.h"

class coloranim;

class coloranim_library {
public:
    virtual ~coloranim_library() = default;
    virtual void load() {}
    virtual void unload() {}
    // The first animation of that name, or null (also for an empty name).
    virtual const coloranim* get_animation(const str_shared& name) const
    {
        (void)name;
        return nullptr;
    }
    const coloranim* get_animation(const char* name) const
    {
        return name && *name ? get_animation(str_shared(name)) : nullptr;
    }
};

extern coloranim_library* canim_lib;
