#pragma once
// game_material::manager: the game's one material library, the table of
// surface materials of the whole game, by 16-bit id.
//
// For each material it holds the record (physics surface, collision-damage
// factor, sight transparency); for each pair of materials what their
// collision produces (collide_pairs.h); and in named collections what a
// bullet, a blow or a foot step produces on each material
// (material_collections.h). It also holds the wall marks' atlas.
//
// The game's start-up loads it first of all (the configuration chunk
// "content\scripts\materials.bin"), installs it as game_material::instance()
// and lets the engine material factory register every name; the
// application end unloads it. Loading also points the
// model loader's name lookups (uskeleton::g_material_lookup) at the
// library; unloading points them back at "unknown".
//
// The material file: the "common" section (marks_texture, marks_frame_width,
// marks_frame_height), the arrays "materials" (name, ph_friction,
// ph_damping, ph_spring, cl_dmg_factor, vs_transp_factor), "pairs",
// "bullets", "melees" and "steps". A damaged file keeps what was read
// before the damage, consistently: each material read keeps its id, the
// pairs and collections are sized to them.
//
// Threads: load, unload, append and remove on the main thread while no
// level runs; every lookup from any thread, without locks, in between.

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "game/world/materials/collide_pairs.h"
#include "game/world/materials/material_collections.h"
#include "vEdiroz/game/game_material.h"

namespace game_material {

class manager final : public library {
public:
    manager() = default;
    ~manager() override;
    manager(const manager&) = delete;
    manager& operator=(const manager&) = delete;

    // Reads "content\scripts\materials.bin" and installs the model loader's
    // lookups; a missing file is logged and leaves the library empty.
    bool load();
    // Reads the file's fields; false (after a "!" line) when the file is
    // damaged or a table cannot be had. The library is emptied first.
    bool load_internal(u_archive& in);
    // Writes the named materials (ids closing the gaps of removed ones),
    // the pairs and the collections.
    void save_internal(u_archive& out) const;
    // Frees everything but the atlas; the name map is emptied too, so no
    // name answers an id that is gone.
    void unload();

    // Binary search of the name map (by interned identity); 0xFFFF when no
    // material has the name.
    u16 material_index(const str_shared& name) const
    {
        const str_shared* found = std::lower_bound(m_names.begin(), m_names.end(), name);
        return found != m_names.end() && *found == name ? m_name_ids[u32(found - m_names.begin())] : no_id;
    }
    // The number of materials; with `named_only`, of those with a name.
    u16 material_count(bool named_only) const;
    // True when no material (collection) bears the name yet.
    bool valid_material_name(const str_shared& name) const { return material_index(name) == no_id; }
    bool valid_bullet_name(const str_shared& name) const { return m_bullets.collection_index(name) == 0xFFFF; }
    bool valid_melee_name(const str_shared& name) const { return m_melees.collection_index(name) == 0xFFFF; }
    bool valid_step_name(const str_shared& name) const { return m_steps.collection_index(name) == 0xFFFF; }
    // Adds a material, a copy of `source_id`'s fields (the defaults when it
    // names none), with pairs and collection entries copied the same way;
    // the name now answers the new id. Returns the id; 0xFFFF, after a "!"
    // line, when the library is full or cannot grow.
    u16 append_material(const str_shared& name, u16 source_id);
    // Gives the material the empty name: it stays with its id, pairs and
    // collection entries, and is left out when the library is written.
    void remove_material(u16 id);

    const mark_data& marks() const { return m_marks; }
    const collide_pairs& pairs() const { return m_pairs; }
    const collections<bullet_desc>& bullets() const { return m_bullets; }
    const collections<melee_desc>& melees() const { return m_melees; }
    const collections<step_desc>& steps() const { return m_steps; }

    // ---- library ----
    const material* record(u16 id) const override { return id < m_materials.size() ? m_materials[id] : nullptr; }
    u16 find(const str_shared& name) const override { return material_index(name); }
    void names(u_vector<str_shared>& out) const override;
    const collide_desc* pair(u16 a, u16 b) const override { return m_pairs.get(a, b); }
    s32 bullet_collection(const str_shared& name) const override;
    u16 melee_collection(const str_shared& name) const override { return m_melees.collection_index(name); }
    u16 step_collection(const str_shared& name) const override { return m_steps.collection_index(name); }
    const bullet_desc* bullet(s32 collection, u16 material) const override;
    const melee_desc* melee(u16 collection, u16 material) const override { return m_melees.get(collection, material); }
    const step_desc* step(u16 collection, u16 material) const override { return m_steps.get(collection, material); }
    str_shared marks_texture() const override { return m_marks.marks_texture; }
    float marks_frame_width() const override { return m_marks.marks_frame_width; }
    float marks_frame_height() const override { return m_marks.marks_frame_height; }

private:
    struct name_entry {
        str_shared name;
        u16 id;
        bool operator<(const name_entry& other) const { return name < other.name; }
    };

    bool load_materials(u_archive& in);
    void load_material(u_archive& in, material& out);
    // Sorts the queued names into the map, keeping the first of each.
    bool commit_names(u_vector<name_entry>& queued);
    bool load_tables(u_archive& in);
    void save_materials(u_archive& out) const;

    mark_data m_marks;
    // Each record on its own, so that the descriptions' references stay
    // put when the list grows.
    u_vector<material*> m_materials;
    // The name map: the names sorted by identity, and the id of each at
    // the same index (apart, so that the search walks only the names).
    u_vector<str_shared> m_names;
    u_vector<u16> m_name_ids;
    collide_pairs m_pairs;
    collections<bullet_desc> m_bullets;
    collections<melee_desc> m_melees;
    collections<step_desc> m_steps;
};

// The one library of the game, empty until load.
manager& global_manager();

} // namespace game_material
