#pragma once
// aux_data: the record that animates the three render aux values of one
// world object (uobject::vs_aux_value starts it, uobject::aux_calculate
// runs it when the renderer commits the object). Each channel blends
// linearly to a target over a time or follows a colour curve. Records come
// from one process-wide pool of 256-record chunks that are never returned;
// an object holds at most one, and only while a channel is animated.
//
// Threads: the pool is guarded by its spin lock; a record is guarded by its
// object's aux lock (uobject::aux_lock).

#include "core/types.h"
#include "vEdiroz/engine/serializable_callback.h"

class coloranim;

class aux_data {
public:
    struct channel {
        u32 active = 0;
        // Engine milliseconds of the current animation.
        u32 start = 0;
        u32 end = 0;
        float target = 0;
        // Null in blend mode.
        const coloranim* curve = nullptr;
        u8 looped = 1;
        serializable_callback callback;
    };

    virtual ~aux_data() = default;
    // Returns the record to the pool.
    virtual void destroy_me();

    // A fresh record from the pool (every channel idle); null when no chunk
    // can be had.
    static aux_data* create();

    bool any_active() const { return channels[0].active || channels[1].active || channels[2].active; }

    channel channels[3];
};
