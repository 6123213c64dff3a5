#pragma once
// The render server: the renderer behind g_render, which hands out counted
// render resources by name. g_render is null until the renderer exists.

#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "uRender/front/font.h"
#include "uRender/front/shader.h"
#include "uRender/models/model.h"

namespace urender {

class server {
public:
    virtual ~server() = default;

    // The model of that name, read through `reader` when one is given;
    // null when it cannot be made. `flags` 1: an ordinary object's model.
    virtual gtl::intrusive_ptr<model> model_create(const str_shared& name,
                                                   const gtl::intrusive_ptr<vfs::ireader>& reader,
                                                   u32 flags) = 0;
    // A counted handle of the named font (null when it cannot be made).
    virtual gtl::intrusive_ptr<font> create_font(const str_shared& name) = 0;
    // A counted handle of the shader with the texture bound (null when it
    // cannot be made). `defines` may be null; `tag` names the requester.
    virtual gtl::intrusive_ptr<shader> create_shader(const char* shader, const char* texture,
                                                     const char* defines, u32 flags,
                                                     const char* tag) = 0;
};

} // namespace urender

extern urender::server* g_render;
