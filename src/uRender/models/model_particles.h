#pragma once
// The render side of the particle models, made by the particle library.
//
// A particle effect (kind 11) is an item of the gatherer like a static
// mesh: its shader and material come from model_base, and the material-
// sorted drawing sets up its geometry before calling draw. The geometry is
// shared by every effect: vertex declaration 16, the scene constants'
// four-integer buffer (the corner numbers 0 to 3 of a quad) per vertex and
// the shared quad index buffer; draw binds its own particle records as the
// instance stream (64 bytes each) and records the instanced draw.
//
// A particle system (kind 12) is a container of effects: model_base's
// child_count and child list them, playing says whether the gatherer walks
// them, and children_lock guards the list while it does.
//
// Threads: draw runs on the recording (main) thread.

#include "uRender/models/model_base.h"

namespace urender {

class particle_effect_model : public model_base {
public:
    static constexpr u32 vertex_declaration = 16;

    // Records the effect's draw after draw_setup set the shared geometry.
    virtual void draw() = 0;
};

} // namespace urender
