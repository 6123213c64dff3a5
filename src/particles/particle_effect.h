#pragma once
// The particle control of a particle model (urender::model::p_control()):
// one running effect of the particle system, placed by the game each update.
//
// Until the particle library lands, nothing makes these; game code drives
// whatever the renderer's model_create_particles hands out. Transforms are
// the transposed 4x3 form; `time_limit` is the effect's own duration in ms.
//
// Threads: the thread that updates the owning object.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class coloranim;
class uobject;

namespace upapi {
struct effect_def;
struct system_def;
struct modif_def;
} // namespace upapi

namespace rparticles {

class effect {
public:
    virtual ~effect() = default;

    virtual void move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale) = 0;
    virtual void update(int detached) = 0;
    virtual void play(const matrix_43T& transform, const _vec3<float>& velocity, int local, int reserved) = 0;
    virtual void rewind() = 0;
    // With `keep`, the particles already emitted live on.
    virtual void stop(int keep) = 0;
    virtual bool playing() const = 0;
    virtual bool stopping() const = 0;
    virtual bool looped() const = 0;
    // The effect's bounding box is fixed by its definition.
    virtual bool forced_bb() const = 0;
    virtual u32 time_limit() const = 0;
    virtual void compile(upapi::effect_def* definition) = 0;
    virtual void compile(upapi::system_def* first, upapi::system_def* second) = 0;
    virtual void append_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object,
                                 const str_shared& name, const _matrix& transform) = 0;
    virtual void update_modifier(const _matrix& transform) = 0;
    virtual void remove_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object) = 0;
    virtual void parent_color(const _vec4<float>& color) = 0;
    virtual void parent_ca(const coloranim* animation, u32 start) = 0;
};

} // namespace rparticles
