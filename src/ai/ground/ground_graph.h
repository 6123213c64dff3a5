#pragma once
// This folder, ai/ground/, holds the level's navigation graph: the kit's
// mesh with the preprocess of every agent shape slot, the level's fixed
// obstacles, the off-mesh connections between mesh regions, and the
// obstacle sets and collision contexts the NPCs use; the records of its
// three files (ground_records.h) and the shared shape pool (shape_pool.h).
//
// A graph is built from the three navigation map files of the level folder
// ("nav_map.bin", "nav_map.obstacles.pc", "nav_map.connections.pc"), in that
// order obstacles, mesh, connections. Every count of a file is checked
// against the bytes left and the 65,535 limit: a file that fails loses its
// own content only, with one "!" line naming it; a missing file is silent.
// A mesh file without its tag, or whose mesh Detour refuses, leaves the
// graph without a mesh, which every query treats as no navigation.
//
// ground::holder is the graph itself (derived, adding nothing).
//
// Threads: built and destroyed on the game thread during level load and
// unload; queries (later) from the game thread and task-pool workers while
// nothing changes.

#include "ai/ground/ground_records.h"
#include "core/threading/mutex.h"
#include "core/types.h"

#include <vector>

namespace nav {
class iCollisionContext;
class iMesh;
class iObstacleSet;
class iPathEngine;
class iShape;
struct stream;
} // namespace nav

class str_shared;
class uobject;

namespace uai {
class shape_pool;
}

namespace ground {

// One file's bytes and name (for the log); no data: the file is missing.
struct map_file {
    const u8* data = nullptr;
    size_t size = 0;
    const char* name = "";
};

// What a graph is built from: the three files, the kit, the shape pool and
// the radius in metres of each inner shape type (the game's type tables).
struct graph_inputs {
    map_file mesh;
    map_file obstacles;
    map_file connections;
    nav::iPathEngine* kit = nullptr;
    uai::shape_pool* pool = nullptr;
    float (*shape_radius)(u32 inner_type) = nullptr;
};

class graph {
public:
    struct internal_shape {
        nav::iShape* shape;
        u32 maintained;
        u32 collision_used;
        u32 path_used;
    };

    explicit graph(const graph_inputs& inputs);
    ~graph();
    graph(const graph&) = delete;
    graph& operator=(const graph&) = delete;

    // The first of the first (name count modulo 256) names equal to the
    // text; 255 when none.
    u8 obstacle_id(const str_shared& name) const;
    u8 obstacle_id(const char* name) const;
    bool obstacle_valid(u8 id) const { return id < m_names.size(); }

    // A new obstacle set brought up to date for every shape, kept in the
    // graph's list; null without a mesh.
    nav::iObstacleSet* create_os();
    void destroy_os(nav::iObstacleSet* set);
    // A new context in the collision-update list and, with `pathfinding`,
    // the pathfinding-update list.
    nav::iCollisionContext* create_cc(int collision, int pathfinding);
    void destroy_cc(nav::iCollisionContext* context);

    // Changes to the navigation, queued for the frame's application (any
    // thread; each queue under the graph's queue lock). Queued destructions
    // still pending when the graph goes are carried out by it.
    void register_agent_create(nav::iAgent* agent);
    void register_agent_add(nav::iAgent* agent, nav::iObstacleSet* set);
    void register_agent_remove(nav::iAgent* agent, nav::iObstacleSet* set);
    void register_os_add(nav::iObstacleSet* set, nav::iCollisionContext* context);
    void register_destroy(nav::iAgent* agent);
    void register_destroy(nav::iObstacleSet* set);
    // The object leaves: its agents' queued creations are dropped.
    void on_object_unload(uobject* object);

    struct agent_change {
        nav::iAgent* agent;
        nav::iObstacleSet* set;
    };
    struct set_change {
        nav::iObstacleSet* set;
        nav::iCollisionContext* context;
    };
    // Copies of the queues, for tests and the application step.
    std::vector<nav::iAgent*> queued_creations() const;
    std::vector<nav::iAgent*> queued_agent_destructions() const;

    nav::iMesh* mesh = nullptr;
    nav::iObstacleSet* static_os = nullptr;
    nav::iObstacleSet* thing_path_os = nullptr;
    nav::iObstacleSet* thing_move_os = nullptr;
    nav::iObstacleSet* avoid_os = nullptr;
    nav::iObstacleSet* npc_os = nullptr;
    nav::iCollisionContext* thing_path_cc = nullptr;
    nav::iCollisionContext* thing_move_cc = nullptr;
    nav::iCollisionContext* avoid_cc = nullptr;
    nav::iCollisionContext* pathfind_cc = nullptr;
    nav::iCollisionContext* move_cc = nullptr;

    u32 obstacles_file_version = 0;
    u32 connections_file_version = 0;
    std::vector<uai::obstacle_record> static_obstacles;
    const std::vector<uai::obstacle>& names() const { return m_names; }
    const std::vector<uai::connection>& connections() const { return m_connections; }
    const std::vector<internal_shape>& shapes() const { return m_shapes; }

private:
    void load_obstacles(const map_file& file);
    void load_mesh(const map_file& file);
    void load_connections(const map_file& file);
    bool read_mesh(const map_file& file);
    bool place_static_obstacles(nav::stream& in);
    void build_sets_and_contexts();
    void drop_mesh();

    graph_inputs m_inputs;
    std::vector<uai::obstacle> m_names;
    std::vector<uai::connection> m_connections;
    std::vector<internal_shape> m_shapes;
    std::vector<nav::iCollisionContext*> m_collision_list;
    std::vector<nav::iCollisionContext*> m_pathfind_list;
    std::vector<nav::iObstacleSet*> m_sets;

    mutable threading::spin_lock m_queue_lock;
    std::vector<nav::iAgent*> m_created;
    std::vector<agent_change> m_added;
    std::vector<agent_change> m_removed;
    std::vector<set_change> m_sets_added;
    std::vector<nav::iAgent*> m_agents_destroyed;
    std::vector<nav::iObstacleSet*> m_sets_destroyed;
};

// The name the brains and the object model know the graph by; it adds
// nothing.
class holder : public graph {
public:
    using graph::graph;
};

// The writers of the level tools: the file three times, to the first
// writer in the machine's byte order, to the second and third with every
// record's fields byte-swapped (versions and counts as they are). More than
// 65,535 records are refused: a count of 0 is written.
struct byte_sink {
    virtual ~byte_sink() = default;
    virtual void write(const void* data, size_t size) = 0;
};
void construct_obstacles(const uai::named_shape* shapes, u32 n, const uai::obstacle* names, u32 m,
                         byte_sink* writers[3]);
void construct_connections(const uai::connection* records, u32 n, byte_sink* writers[3]);

} // namespace ground
