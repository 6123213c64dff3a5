#pragma once
// engine_material_factory: the engine material ids of mesh surfaces.
//
// Meshes and collision meshes name each surface by a shader, a texture list
// and a game material, per sector; every distinct combination becomes one
// record and its index is the engine material id. A record keeps the game
// material (for impacts and sounds) and the average colour of the first
// texture (read through the shell's render interface, g_shell_render). The
// engine object owns one factory; the game fills it with the game materials
// at start-up (initialize), so the first ids follow the material library's
// order.
//
// Threads: the loader thread maps the materials of a level's meshes while
// the collision-mesh cache maps those of its meshes on the loader or a
// task-pool thread, and the physics, the sectors and the movement read
// records on theirs. Every call takes the factory's lock
// ("engine_material_factory"), and a record is read as a copy, since a
// map may move the table. The lock is not held while a new record's
// texture is read for its colour (texture loading takes locks of its own);
// two threads mapping the same new names meanwhile get the one record.
// Records are never removed, so an id below size() stays valid.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class engine_material_factory {
public:
    struct record {
        str_shared shader;
        str_shared textures; // comma-separated, at most max_textures characters
        str_shared material;
        // The material name as asked: differs from `material` when that was
        // unknown and became "default", so that the same ask finds the record.
        str_shared asked_material;
        u16 game_material = 0xFFFF; // index in game_material::library
        u16 sector = 0xFFFF;
        u32 color = 0xFFFFFFFF; // average colour of the first texture; all ones: none
    };

    static constexpr u16 no_material = 0xFFFF;
    static constexpr u32 max_textures = 255;

    // `limit` bounds the table (at most 65,535 records; lower only in tests).
    explicit engine_material_factory(u32 limit = 65535);

    // One record per material of the installed library, in library order.
    void initialize();
    // The id of the record with exactly these names (interned handles) and
    // sector, made when new. A material the library lacks is logged and
    // replaced by "default"; when the table is full the id of a "default"
    // record is returned (no_material without one) after a "!" line.
    u16 map(const str_shared& shader, const str_shared& textures, const str_shared& material, u16 sector);

    u32 size() const;
    // A copy of the record `id` (below size()).
    record operator[](u16 id) const;
    // The game material of record `id`, 0xFFFF beyond the table: one lock
    // and no copy of the record's names, for the per-step and per-contact
    // lookups of surfaces.
    u16 game_material(u16 id) const;

    // The id table that collision-mesh files index directly: the level's
    // loader appends the ids of its materials in its file's order.
    bool add_table_id(u16 id);
    void clear_table();
    u32 table_size() const;
    // The id at `index`; no_material beyond the table.
    u16 table_id(u32 index) const;

private:
    using hold = threading::scoped_lock<threading::mutex>;

    u16 find(const str_shared& shader, const str_shared& textures, const str_shared& material, u16 sector) const;
    u16 find_default() const;
    u16 add(const str_shared& shader, const str_shared& textures, const str_shared& material, u16 sector, u32 color);

    mutable threading::mutex m_lock{"engine_material_factory"};
    u_vector<record> m_records;
    u_vector<u16> m_table;
    u32 m_limit;
};
