#pragma once
// A texture of the renderer, made by name (urender::server::create_texture)
// and held through counted handles: material textures, HUD pictures,
// fonts, render targets. Implemented by the render backend's rtexture.
//
// Threads: textures are made and bound on the main thread; handles may be
// released on any thread (atomic counts).

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace urender {

class texture : public gtl::intrusive_base {
public:
    virtual ~texture() = default;
    // The name the texture was made under (aliases applied).
    virtual const str_shared& surface_name() const = 0;
    // The name of its description: the name its files are found under.
    virtual const str_shared& handle_name() const = 0;
    // The described size and the size now resident (0: none).
    virtual void get_bounds(u32& width, u32& height, u32& resident) = 0;
    // Shows `other` in place of this texture from now on; null changes
    // nothing, and the texture itself makes it show its own surface again.
    virtual void copy_surface(texture* other) = 0;
    // False for a name that no texture description knows (the texture
    // then shows a placeholder).
    virtual bool described() const { return true; }
    // 0xAARRGGBB.
    virtual u32 average_color() const = 0;
    // A use with priority p: loads the texture first when needed.
    virtual void force_priority(float p) = 0;
};

using texture_ptr = gtl::intrusive_ptr<texture>;

// Replaces what the handle holds by the render server's texture of that
// name (through g_render).
void create_as_file(texture_ptr& handle, const char* name);

} // namespace urender
