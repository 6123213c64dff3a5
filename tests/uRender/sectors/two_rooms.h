/*
 * Builds a small level in memory and loads it through the real mesh and sector servers, so that
 * tests can ask which room a point is in and what is seen through the door. `load` packs the
 * level's chunks, loads the meshes, then the sectors that refer to them, and last puts up walls
 * whose materials name the sectors. Detection rays go through the global world pointers to the
 * fixture's own world, which answers them from those walls. The constructor replaces the globals
 * and the destructor restores them, so a test must be done with the servers before its fixture
 * ends.
 */
#pragma once
// The two-room level of the sector tests (tools: two_room_level): packed
// content with its "level", geometry and portals, the mesh server's level
// models, and a stand-in physics world whose static mesh is the rooms'
// walls, each side tagged with the engine material of its room's sector.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/animation_fixtures.h"
#include "level/level_render_writer.h"
#include "physics/forms/cform.h"
#include "physics/world/physics_world.h"
#include "physics/world/ray_query.h"
#include "uRender/front/crender.h"
#include "uRender/front/world_queries.h"
#include "uRender/models/mesh_server.h"
#include "uRender/sectors/sector_server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"

namespace sectors_test {

// Axis-aligned rectangles; a ray meets the side it comes from, which has
// the material of the room on that side.
class room_walls final : public icform {
public:
    // A rectangle in the plane where coordinate `axis` equals `at`. The entries of `lo` and `hi`
    // on that axis are filled in but not tested.
    struct wall {
        int axis;
        float at;
        float lo[3], hi[3];
        u16 below, above; // the material seen from below `at`, from above
    };
    std::vector<wall> walls;

    void destroy(bool) override {}
    bool valid() override { return true; }
    void setup_as_dynamic(bool) override {}
    bool is_not_empty() const override { return true; }
    void save_active(u_archive&) const override {}
    // Box and overlap queries report nothing; only rays meet the walls.
    void _box_query(const uspatial::box_defs&, const ray_receiver&) override {}
    void _overlap_query(const overlap_receiver&) const override {}
    bool _ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver) override
    {
        // Copied into arrays so that a wall's axis can be used as an index.
        const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z}, d[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
        bool hit = false;
        for (const wall& w : walls) {
            // A ray parallel to the wall never crosses its plane, and the division below would be
            // by zero.
            if (d[w.axis] == 0)
                continue;
            // The distance in lengths of `ray.dir`, so it is in metres only for a unit direction.
            // From x = -3 along +x the wall at x = 10 gives 13.
            const float t = (w.at - o[w.axis]) / d[w.axis];
            if (t < 0 || t > ray.range)
                continue;
            bool inside = true;
            // The crossing point is tested on the two other axes, edges included. For a ray
            // through the door at (0, 1, 0) none of the three pieces around the opening holds the
            // point, so it passes into the next room.
            for (int a = 0; a < 3; ++a)
                if (a != w.axis && (o[a] + d[a] * t < w.lo[a] || o[a] + d[a] * t > w.hi[a]))
                    inside = false;
            if (!inside)
                continue;
            uspatial::rq_result result;
            result.distance = t;
            result.material = o[w.axis] < w.at ? w.below : w.above;
            // Every wall that is met is reported, in list order and not by distance, so the
            // receiver has to pick the nearest itself.
            receiver(result);
            hit = true;
        }
        return hit;
    }
};

class walls_world final : public cphysics_world {
public:
    icform* get_super_static() override { return &form; }
    room_walls form;
};

// Room 0: x -12..0, room 1: x 0..10; y 0..4, z -5..5; the door in x = 0.
inline void add_room_walls(room_walls& f, u16 room0, u16 room1)
{
    const float w = vfx::room_door_half_width, h = vfx::room_door_height;
    using wall = room_walls::wall;
    // Floor, ceiling and the two side walls of each room, with the room's own material on both
    // sides.
    for (const auto& [x0, x1, m] : {std::tuple{-12.0f, 0.0f, room0}, std::tuple{0.0f, 10.0f, room1}}) {
        f.walls.push_back(wall{1, 0, {x0, 0, -5}, {x1, 0, 5}, m, m});
        f.walls.push_back(wall{1, 4, {x0, 4, -5}, {x1, 4, 5}, m, m});
        f.walls.push_back(wall{2, -5, {x0, 0, -5}, {x1, 4, -5}, m, m});
        f.walls.push_back(wall{2, 5, {x0, 0, 5}, {x1, 4, 5}, m, m});
    }
    f.walls.push_back(wall{0, -12, {-12, 0, -5}, {-12, 4, 5}, room0, room0});
    f.walls.push_back(wall{0, 10, {10, 0, -5}, {10, 4, 5}, room1, room1});
    // The wall between the rooms is left open at the door: one piece on each side of it and one
    // above. Seen from x below 0 it has room 0's material, from the other side room 1's.
    f.walls.push_back(wall{0, 0, {0, 0, -5}, {0, 4, -w}, room0, room1});
    f.walls.push_back(wall{0, 0, {0, 0, w}, {0, 4, 5}, room0, room1});
    f.walls.push_back(wall{0, 0, {0, h, -w}, {0, 4, w}, room0, room1});
}

inline urender::reader_ptr reader_of(const vfx::bytes& data)
{
    // At least one byte is requested, so empty data still gets a block, while the reader is told
    // the true size of 0. The block is handed to the reader and not freed here.
    void* copy = memory().main_realloc(nullptr, u32(data.size() ? data.size() : 1), 16, "test");
    if (!data.empty())
        std::memcpy(copy, data.data(), data.size());
    return urender::reader_ptr(new vfs::autofree_reader(copy, s32(data.size())));
}

inline constexpr const char* folder = "content\\maps\\rooms\\";

class two_rooms : public animation_test::packed_content {
protected:
    two_rooms()
    {
        meshes()._construct(4096 * 32, 8192 * 2);
        // Saved so that tests outside this fixture find their own world again.
        m_saved_world = g_physics_world;
        g_physics_world = &m_world;
        m_saved_queries = g_world_queries;
        g_world_queries = &m_world;
    }
    ~two_rooms() override
    {
        // Sectors go first because they refer to models of the mesh server. The globals are
        // restored while `m_world` still exists, since members are destroyed only after this body.
        sectors().unload();
        meshes().unload();
        meshes()._destruct();
        g_physics_world = m_saved_world;
        g_world_queries = m_saved_queries;
    }

    static urender::mesh_server& meshes() { return rimpl.meshes(); }
    static urender::sector_server& sectors() { return rimpl.sectors(); }

    // Packs the level with the given "level.portals" (none when empty) and
    // loads the meshes and the sectors.
    void load(const vfx::bytes& portals, const std::vector<u32>& sector_models = {0, 1})
    {
        const vfx::two_rooms level = vfx::two_room_level();
        vfx::chunk_file description;
        // Chunk 8 lists the sectors; it is replaced so that a test can choose the model of each
        // one, and so their number.
        for (const auto& [id, data] : level.level_chunks)
            description.chunk(id, id == 8 ? vfx::sectors_bytes(sector_models) : data);
        std::vector<vfx::content_file> files = {{std::string(folder) + "level", description.get()},
                                                {std::string(folder) + "level.geom_pc", level.geometry}};
        if (!portals.empty())
            files.push_back({std::string(folder) + "level.portals", portals});
        // The content has to be packed before the loads below, since the servers read their
        // geometry and portals from it by folder.
        pack(files);
        meshes().set_level(str_shared("rooms"), str_shared(folder));
        const urender::reader_ptr reader = reader_of(description.get());
        meshes().load_mtlmap(reader);
        meshes().load(reader, nullptr);
        // Comes after the meshes, because each sector looks up its model among those already
        // loaded.
        sectors().load(*reader, folder);
        const str_shared shader("level\\default"), concrete("concrete");
        // A test may load several times; without this the walls would pile up, with old materials
        // among them.
        m_world.form.walls.clear();
        add_room_walls(m_world.form, engine.materials().map(shader, str_shared("demo\\floor"), concrete, 0),
                       engine.materials().map(shader, str_shared("demo\\floor_b"), concrete, 1));
    }
    void load_door() { load(vfx::portals_bytes(2, {vfx::two_room_level().door})); }

    walls_world m_world;
    cphysics_world* m_saved_world = nullptr;
    urender::iworld_queries* m_saved_queries = nullptr;
};

} // namespace sectors_test
