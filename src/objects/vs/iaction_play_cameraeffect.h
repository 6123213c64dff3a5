#pragma once
// vs::iaction_play_cameraeffect: the script action that plays a camera
// track on its targets (uobject::vs_play_cameraeffect and its detach,
// increase and decrease), and what they read of it: the track's name, its
// value and the steps by which it rises and falls, the distance over which
// it fades, and the object where it is strongest.
//
// Level data after the editor position (load_fields, save_fields):
// "cameraeffect" stringz, "value", "accrue", "falloff", "inc_delta",
// "inc_speed", "dec_delta", "dec_speed", "max_dist", "min_fade" fp32,
// "flags0" bool8, "max_value_point" entity link (the id of the object it
// finds, else the id it holds; 0xFFFF for none).
// Damaged data keeps the record as it was; the caller names the script in
// its "!G" line.
//
// Threads: the game thread, which runs the owning graph.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "objects/base/u_link.h"
#include "objects/vs/vs_action.h"

namespace vs {

class iaction_play_cameraeffect : public action {
public:
    // The object where the effect is strongest; may be empty.
    virtual gtl::weak_ptr<uobject> max_value_point() const = 0;

    // False (the record unchanged) when the data is damaged.
    bool load_fields(u_archive& in);
    void save_fields(u_archive& out) const;

    str_shared cameraeffect;
    float value = 1.0f;
    float inc_delta = 1.0f;
    float inc_speed = 1.0f;
    float dec_delta = -1.0f;
    float dec_speed = 1.0f;
    float max_dist = 10.0f;
    float min_fade = 0.0f;
    float accrue = -1.0f;
    float falloff = -1.0f;
    // Finds its object again by id after a load.
    mutable u_link max_value_link;
    // Four switches, bits 0 to 3; bit 3 set by default.
    u8 flags0 = 1u << 3;
};

} // namespace vs
