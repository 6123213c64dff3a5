#pragma once
// collections<T>: named sets of descriptions, one per game material, of
// what a kind of bullet (bullet_desc), blow (melee_desc) or foot
// (step_desc) produces on each surface. A caller finds a collection by
// name once (collection_index) and then takes the description of the
// touched material by its id (get).
//
// In the material file the arrays "bullets", "melees" and "steps" hold one
// element per collection: "name", then the array "descs" with one element
// per material: "id" (the material's name) and the description's fields.
// A bullet's exit side ("back_effect", "back_mark") follows only when it is
// "penetrable"; a step holds "snd_pitch_min", "snd_pitch_max" and one
// effect per step type, in sections named after the types.
//
// Threads: built at application start (and by append_material), freed at
// its end, on the main thread; the lookups from any thread in between.

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "game/world/materials/game_material_desc.h"

namespace game_material {

class manager;

template <class T>
class collections {
public:
    struct collection {
        str_shared name;
        // By material id.
        u_vector<T> descs;

        void load(u_archive& in, const manager& library);
        void save(u_archive& out, u32 material_count, const manager& library) const;
    };

    // Reads the array `key`; an absent one leaves the list as it is. False,
    // with the list emptied, when a collection cannot be sized.
    bool load(u_archive& in, const char* key, const manager& library);
    // Writes the array `key`: the collections with a name, each with the
    // descriptions of the `material_count` named materials.
    void save(u_archive& out, const char* key, u32 material_count, const manager& library) const;
    void unload() { m_list = u_vector<collection>(); }
    // Gives every collection a description for the library's newest
    // material `added`: a copy of `source`'s, or an empty one. False, with
    // nothing added, when a collection cannot grow.
    bool on_append_material(const material& added, const material* source);

    // The first collection of that name; 0xFFFF when none has it.
    u16 collection_index(const str_shared& name) const;
    // Null when either index names none.
    const T* get(u32 collection, u16 material) const
    {
        if (collection >= m_list.size() || material >= m_list[collection].descs.size())
            return nullptr;
        return &m_list[collection].descs[material];
    }
    u32 size() const { return m_list.size(); }
    const collection& operator[](u32 index) const { return m_list[index]; }

private:
    u_vector<collection> m_list;
};

extern template class collections<bullet_desc>;
extern template class collections<melee_desc>;
extern template class collections<step_desc>;

} // namespace game_material
