#pragma once
// A texture set: the textures one technique of a shader variation binds,
// each with the sampler uniform it feeds, and the two surface vectors the
// device writes into "surf_params" and "surf_color" when it binds the set.
//
// The shader manager builds and shares sets; the OpenGL device binds them
// (backend_OGL.h): loaders in order, each texture to a unit, its uniform
// set to that unit.
//
// Threads: a set does not change once it is shared; counts are atomic.

#include "core/containers/u_hvector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "uRender/backend/textures/rtexture.h"

struct utexture_loader {
    // The sampler uniform's location with bit 31 set (effect_maphandles).
    u64 handle = 0;
    rtexture_ref texture;

    s32 location() const { return s32(handle & 0x7FFFFFFFu); }
};

class utextureset : public gtl::intrusive_base {
public:
    // Sorted by handle, ascending.
    u_hvector<utexture_loader, 8> loaders;
    // The surface-parameter and surface-colour vectors.
    _vector surface[2] = {};
    u32 identifier = 0;
};

using utextureset_ref = gtl::intrusive_ptr<utextureset>;
