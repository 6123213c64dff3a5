#pragma once
// game_material::library: the game materials, by 16-bit index.
//
// Only what the object model and the renderer read is here: the collision
// damage factors, the names of the materials and the wall marks' atlas.
// library() is the installed library, or a default one without materials
// until the world subsystem installs its own.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace game_material {

class library {
public:
    virtual ~library() = default;
    // The material's "cl_dmg_factor"; false when no material has the index.
    virtual bool cl_dmg_factor(u16 index, float& factor) const
    {
        (void)index, (void)factor;
        return false;
    }
    // The damage factor of a hit by material `hitter` on a bone of material
    // `target`.
    virtual float hit_factor(u16 hitter, u16 target) const
    {
        (void)hitter, (void)target;
        return 1.0f;
    }
    // The index of the material of that (interned) name; no_material when
    // the library has none.
    virtual u16 find(const str_shared& name) const
    {
        (void)name;
        return no_material;
    }
    // The name of the material at `index`; empty for an index the library
    // does not hold.
    virtual str_shared name(u16 index) const
    {
        (void)index;
        return {};
    }
    // The material names in library order.
    virtual void names(u_vector<str_shared>& out) const { (void)out; }
    // The wall marks' atlas ("marks_texture") and the size of one of its
    // cells in texels ("marks_frame_width", "marks_frame_height"). Until
    // the world's library is installed: the atlas "effects\wallmarks" of
    // 64 x 64 texel cells.
    virtual str_shared marks_texture() const { return str_shared("effects\\wallmarks"); }
    virtual float marks_frame_width() const { return 64.0f; }
    virtual float marks_frame_height() const { return 64.0f; }

    static constexpr u16 no_material = 0xFFFF;
    static const char* default_material_name() { return "default"; }
};

library& instance();
// Installs a library (null: the default one again). Main thread, at start-up.
void install(library* installed);

} // namespace game_material
