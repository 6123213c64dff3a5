#pragma once
// game_material::library: the game materials, by 16-bit id.
//
// The interface every layer below the game reads: the material records,
// their names, the pair table of collisions, the bullet, melee and step
// collections and the wall marks' atlas. instance() is the installed
// library: the game's (game/world/materials) from application start to
// its end, and otherwise a default one without materials, which answers
// "none" to every lookup.
//
// Every lookup by id checks the id against the library's count: an id of
// data made for a larger library answers none (null, no_material), never
// a record past the tables.
//
// Threads: install on the main thread at application start and end; the
// lookups from any thread while levels run (the library is read-only then).

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace game_material {

inline constexpr u16 no_id = 0xFFFF;

// One surface material; its id is its index in the library.
struct material {
    str_shared name;
    float ph_friction = 1.0f;
    float ph_damping = 1.0f;
    float ph_spring = 1.0f;
    // Multiplies the power of collision hits on objects of the material.
    float cl_dmg_factor = 1.0f;
    float vs_transp_factor = 0.0f;
    u16 id = no_id;
};

// The effect records (game/world/materials/game_material_desc.h): the
// game's, which alone reads them.
struct collide_desc;
struct bullet_desc;
struct melee_desc;
struct step_desc;

class library {
public:
    virtual ~library() = default;
    // The material's record; null when no material has the id.
    virtual const material* record(u16 id) const
    {
        (void)id;
        return nullptr;
    }
    // The material's "cl_dmg_factor"; false when no material has the index.
    virtual bool cl_dmg_factor(u16 index, float& factor) const
    {
        const material* found = record(index);
        if (found)
            factor = found->cl_dmg_factor;
        return found != nullptr;
    }
    // The damage factor of a hit by material `hitter` on a bone of material
    // `target`: no pair of the library gives one, so 1.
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
        const material* found = record(index);
        return found ? found->name : str_shared();
    }
    // The material names in library order.
    virtual void names(u_vector<str_shared>& out) const { (void)out; }

    // What a collision of the two materials produces (either order); null
    // when either id names no material.
    virtual const collide_desc* pair(u16 a, u16 b) const
    {
        (void)a, (void)b;
        return nullptr;
    }
    // The collections by name: the first of that name, or -1 (bullets) and
    // no_material (melee, steps) when none has it.
    virtual s32 bullet_collection(const str_shared& name) const
    {
        (void)name;
        return -1;
    }
    virtual u16 melee_collection(const str_shared& name) const
    {
        (void)name;
        return no_material;
    }
    virtual u16 step_collection(const str_shared& name) const
    {
        (void)name;
        return no_material;
    }
    // The description of a material in a collection; null when either
    // index names none.
    virtual const bullet_desc* bullet(s32 collection, u16 material) const
    {
        (void)collection, (void)material;
        return nullptr;
    }
    virtual const melee_desc* melee(u16 collection, u16 material) const
    {
        (void)collection, (void)material;
        return nullptr;
    }
    virtual const step_desc* step(u16 collection, u16 material) const
    {
        (void)collection, (void)material;
        return nullptr;
    }

    // The wall marks' atlas ("marks_texture") and the size of one of its
    // cells in texels ("marks_frame_width", "marks_frame_height"). Until
    // the world's library is installed: the atlas "effects\wallmarks" of
    // 64 x 64 texel cells.
    virtual str_shared marks_texture() const { return str_shared("effects\\wallmarks"); }
    virtual float marks_frame_width() const { return 64.0f; }
    virtual float marks_frame_height() const { return 64.0f; }

    static constexpr u16 no_material = no_id;
    // "default_object", interned once and kept until exit: the material of
    // what names none (a restrictor's steps, a water surface, a body
    // without material).
    static const str_shared& default_material_name();
};

library& instance();
// Installs a library (null: the default one again). Main thread, at start-up.
void install(library* installed);

} // namespace game_material
