#pragma once
// What the backend knows of a shader and its effect: the ordered list of
// techniques, each with its name and the texture set it carries (or none).
// The shader manager builds shaders; the recorder picks techniques by name
// (backend_layer::set_shader) and the device receives the shader with a
// technique index (cbackend_base::set_effect).
//
// Threads: a shader's technique list is fixed once the shader is made.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

class utextureset;

class rshader : public gtl::intrusive_base {
public:
    struct technique {
        str_shared name;
        utextureset* textures = nullptr;
    };

    virtual ~rshader() = default;

    u_vector<technique> techniques;

    // The technique the recorder and the device choose for a name: 0 for a
    // null name, else the position of the first technique whose name equals
    // it; a name no technique has gives 0 with a "!P" line.
    u32 choose_technique(const str_shared* name) const;
    // The texture set of technique `index`; null when it has none.
    utextureset* technique_textures(u32 index) const
    {
        return index < techniques.size() ? techniques[index].textures : nullptr;
    }
};
