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
// Queries (ground_queries.cpp) convert between world points (metres) and
// ground::pos (kit millimetres) and run on the game thread and task-pool
// workers at once, without a lock; they mark the shape slots they use.
// Changes (ground_changes.cpp) are only queued, from any thread, each queue
// under its own spin lock, and applied once a frame by apply_changes under
// the entity registry's serial lock, which no query from entity code runs
// beside; the preprocess refresh after it runs on the task pool in packs of
// 16 (tasks_running counts them; the graph's destruction waits for 0).
// Static things (static_things.cpp) follow world objects with agents that
// the same application step places and moves.
//
// Threads: built and destroyed on the game thread during level load and
// unload. The queues: each under its spin lock, written by any thread,
// emptied by apply_changes. The obstacle-set list: under m_sets_lock. The
// avoidance shapes: under m_avoid_lock (brains on workers add them). The
// static things, the context lists and the agent array: the thread that
// runs apply_changes (under the serial lock) and the game thread between
// frames. The shape slots' use flags: relaxed atomic stores of 1 by
// queries, read by apply_changes.

#include "ai/ground/ground_records.h"
#include "ai/nav/nav_kit.h"
#include "animation/skeleton/ground_pos.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/types.h"

#include <array>
#include <atomic>
#include <vector>

class str_shared;
class uobject;
namespace ucover {
class cover;
struct link;
} // namespace ucover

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

// The ready-made agent filters of the queries. An agent whose user data is
// 1 is queued for destruction (register_destroy) and never counts.
struct skipper {
    const uobject* object = nullptr;
    // 0 for an agent going or of the skipped object, else 1.
    int check_agent(nav::iAgent* agent, void* user_data);
    nav::agent_filter filter() { return fastdelegate::MakeDelegate<&skipper::check_agent>(this); }
};
struct agent_ignorer {
    const uobject* first = nullptr;
    const uobject* second = nullptr;
    nav::agent_filter inner;
    // 0 for an agent going or of either object, else the inner filter's
    // answer (1 without one).
    int callback(nav::iAgent* agent, void* user_data);
    nav::agent_filter filter() { return fastdelegate::MakeDelegate<&agent_ignorer::callback>(this); }
};

class graph {
public:
    struct internal_shape {
        nav::iShape* shape;
        u32 maintained;
        // Set by the queries (relaxed atomic stores of 1), never cleared.
        mutable u32 collision_used;
        mutable u32 path_used;
    };

    // Where a static thing stands about its object and how big it is:
    // radius and 0, or the box's half sizes x and z (metres).
    struct shape_data {
        float offset_x = 0.0f, offset_z = 0.0f;
        float size_x = 0.0f, size_z = 0.0f;
        float height_tolerance = 0.0f;
        bool box = false;
    };
    // A scripted static obstacle following a world object: its blocking
    // agent goes into thing_move_os, its cost agent (the same one without a
    // traverse cost) into thing_path_os.
    struct static_thing {
        nav::iShape* shape = nullptr;
        nav::iAgent* cost_agent = nullptr;
        nav::iAgent* block_agent = nullptr;
        gtl::weak_ptr<uobject> object;
        float traverse_cost = -1.0f;
        s32 kind = 0;
        u32 placed = 0;
        shape_data data;
    };
    static constexpr u32 max_static_things = 5;
    static constexpr u32 static_obstacle_limits[2] = {2, 2};
    static constexpr u32 agent_array_size = 1024;
    static constexpr u32 pack_size = 16;
    static constexpr u32 max_queue = 65535;

    explicit graph(const graph_inputs& inputs);
    // Waits for the refresh tasks still running, then frees everything;
    // queued changes are dropped, except destructions, which it carries out.
    ~graph();
    graph(const graph&) = delete;
    graph& operator=(const graph&) = delete;

    // The first of the first (name count modulo 256) names equal to the
    // text; 255 when none.
    u8 obstacle_id(const str_shared& name) const;
    u8 obstacle_id(const char* name) const;
    bool obstacle_valid(u8 id) const { return id < m_names.size(); }

    // ---- queries (any thread; no lock) -------------------------------------
    bool valid(const pos& p) const;
    // The world point of a valid position: (x, height, y) in metres; the
    // zero point without a mesh.
    _vector position(const pos& p) const;
    // The ground's world normal there; (0, 1, 0) without a mesh.
    _vector normal(const pos& p) const;
    // Resolves a world point to a mesh position, starting from `in_out`
    // (the previous position): along a straight line from it when the height
    // there is within tolerance2 (tolerance when negative), else the nearest
    // point within the shape's radius (times `multiplier` at last).
    bool position(pos& in_out, const _vector& point, float tolerance, nav::iCollisionContext* cc,
                  nav::iShape* shape, u32 multiplier, nav::agent_filter filter, float tolerance2) const;
    pos unobstructed_position(const pos& p, nav::iCollisionContext* cc, nav::iShape* shape,
                              nav::agent_filter filter) const;
    bool position_unobstructed(const pos& p, nav::iCollisionContext* cc, nav::iShape* shape,
                               nav::agent_filter filter) const;
    // The region of the shape at `p`; inside a static obstacle the region
    // of the nearest free point within two radii. -1 and false when none.
    bool connected_region(int& region, const pos& p, nav::iCollisionContext* cc, nav::iShape* shape,
                          const uobject* owner, int scripted) const;
    bool check_direction(const pos& from, const pos& to, nav::iCollisionContext* cc, nav::iShape* shape,
                         nav::agent_filter filter) const;
    // An invalid `to` takes the point's x and z and the line's end cell.
    bool check_direction(const pos& from, pos& to, const _vector& point, nav::iCollisionContext* cc,
                         nav::iShape* shape, nav::agent_filter filter) const;
    // False at a collision, with `out` just before it on the start's side
    // (or `from`) and `hit` the blocking agent's user data.
    bool try_check_direction(const pos& from, const _vector& point, pos& out, nav::iCollisionContext* cc,
                             nav::iShape* shape, uobject** hit, int resolve, nav::agent_filter filter) const;
    // The kit's searches; the caller destroys the path (null: none).
    nav::iPath* find_shortest_path(nav::iShape* shape, nav::iCollisionContext* cc, const pos& from, const pos& to,
                                   nav::search_budget budget, nav::connection_cost costs,
                                   nav::agent_filter filter) const;
    nav::iPath* find_path_away(nav::iShape* shape, nav::iCollisionContext* cc, const pos& from, const pos& away,
                               float distance, nav::search_budget budget, nav::connection_cost costs,
                               nav::agent_filter filter) const;
    // The number of off-mesh connections; 0 without a mesh.
    u32 has_coverpathes() const;

    // ---- the graph searches over cover links and connections (coverlink_search.cpp) ----
    // Both keep their state in the call and read the graph and the cover
    // manager only; the manager's link tables are sorted and resolved on
    // first use under its own lock.
    using cover_pair_filter = fastdelegate::FastDelegate<int(const ucover::cover*, const ucover::cover*)>;
    // (from, to, the cover before `from` or null, the link's cost): the cost
    // to use; negative refuses the link.
    using link_cost = fastdelegate::FastDelegate<float(const ucover::cover*, const ucover::cover*,
                                                       const ucover::cover*, u32)>;
    using group_bits = sbitarray<256>;
    using obstacle_bits = sbitarray<255>;
    static constexpr u32 coverlink_vertices = 512;
    static constexpr u32 region_vertices = 128;
    static constexpr u32 region_ids = 512;
    // The cheapest chain of cover links from `from` to `to`; `out` gets its
    // links from the last (arriving at `to`) back to the first. A cover held
    // by another than `npc` costs 1000 more per link touching it, else each
    // link adds 0.01 per metre of its nearer end from `reference`.
    bool find_coverlink_path(const _vector& reference, const gtl::weak_ptr<ucover::cover>& from,
                             const gtl::weak_ptr<ucover::cover>& to, u_vector<const ucover::link*>* out,
                             const uobject* npc, const group_bits* allowed, const group_bits* forbidden,
                             cover_pair_filter filter, int motion_required, u8 types, link_cost cost) const;
    // Whether a body of the inner shape type gets from one region to the
    // other over the connections that its closed obstacles and cover groups
    // leave open. The context and shape are not used.
    bool accessible(int from_region, int to_region, nav::iCollisionContext* cc, const obstacle_bits* obstacles,
                    const group_bits* allowed, const group_bits* forbidden, nav::iShape* shape, u32 shape_type,
                    u32 inner_shape_type, cover_pair_filter filter) const;
    // Searches whose vertex store filled since the last frame (one "~" line
    // a frame tells of them, on_frame_end).
    u32 full_searches() const { return m_full_searches.load(std::memory_order_relaxed); }
    // The vertices of the ground under the straight line from `from` to
    // (x, y), in order: startVertex for the first, vertex for each other.
    struct line_vertices {
        virtual ~line_vertices() = default;
        virtual void startVertex(const nav::cPosition& p) = 0;
        virtual void vertex(const nav::cPosition& p) = 0;
    };
    void render_line_on_ground(const nav::cPosition& from, s32 x, s32 y, line_vertices& out) const;

    // ---- obstacle sets, contexts and avoidance agents (game thread) ------
    // A new obstacle set brought up to date for every shape, kept in the
    // graph's list; null without a mesh.
    nav::iObstacleSet* create_os();
    void destroy_os(nav::iObstacleSet*& set);
    // A new context in the collision-update list and, with `pathfinding`,
    // the pathfinding-update list; null without a mesh.
    nav::iCollisionContext* create_cc(int collision, int pathfinding);
    void destroy_cc(nav::iCollisionContext*& context);
    // An avoidance agent of `owner` in `set` (at once) and, queued, in both
    // sets; null for a traverse cost of about 0 or without a mesh.
    nav::iAgent* add_agent(nav::iObstacleSet* set, nav::iObstacleSet* second, const pos& at, float radius,
                           u32 vertices, float traverse_cost, const uobject* owner);
    // The avoidance shape of this radius, made on first use.
    nav::iShape* avoid_shape(float radius, u32 vertices);

    // ---- queued changes (any thread; const: the queues are the graph's
    // only part that changes under its queries) ----------------------------
    // A given agent is marked as going (user data 1) at once.
    void register_destroy(nav::iAgent* agent, nav::iObstacleSet* set, nav::iCollisionContext* context) const;
    void register_agent_move(nav::iAgent* agent, const pos& to) const;
    void register_os_move(nav::iObstacleSet* set, const pos& to) const;
    void register_agent_update(nav::iAgent* agent) const;
    void register_agent_add(nav::iAgent* agent, nav::iObstacleSet* set) const;
    void register_agent_remove(nav::iAgent* agent, nav::iObstacleSet* set) const;
    void register_os_add(nav::iObstacleSet* set, nav::iCollisionContext* context) const;

    // ---- static things (game thread) ---------------------------------------
    bool static_obstacle_sphere(const gtl::weak_ptr<uobject>& object, const _vec3<float>& offset, int kind,
                                float radius, float traverse_cost);
    bool static_obstacle_box(const gtl::weak_ptr<uobject>& object, const _vec3<float>& offset,
                             const _vec3<float>& half_sizes, int kind, float traverse_cost);
    bool static_obstacle(const gtl::weak_ptr<uobject>& object, const shape_data& data, int kind,
                         float traverse_cost);
    static_thing* static_obstacle_find(const uobject* object);
    void static_obstacle_clear(const uobject* object);
    u32 static_thing_count() const { return m_thing_count; }
    const static_thing& thing(u32 index) const { return m_things[index]; }
    // The object leaves: the static things' agents forget it.
    void on_object_unload(uobject* object);

    // ---- the frame ------------------------------------------------------------
    // Before the entity updates: the mesh takes no changes.
    void on_frame_begin();
    // After them: the application step queued on the task pool when there
    // is anything to apply.
    void on_frame_end();
    // Applies every queued change in a fixed order under the entity
    // registry's serial lock and refreshes the preprocess on the task pool;
    // `from_task_pool` 0 waits for the refresh.
    void apply_changes(int from_task_pool);
    // The task-pool job of apply_changes(1); queued again while a share of
    // the entities' claim is held (ground_changes.cpp says why).
    void apply_changes_mt();
    void add_task(const fastdelegate::FastDelegate<void()>& work);
    u32 tasks_running() const { return m_tasks_running.load(std::memory_order_acquire); }
    // Queued entries of each queue (tests): destroy, agent move, set move,
    // update, membership, set addition.
    std::array<u32, 6> queue_sizes() const;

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
    struct destroy_entry {
        nav::iAgent* agent;
        nav::iObstacleSet* set;
        nav::iCollisionContext* context;
    };
    struct agent_move {
        nav::iAgent* agent;
        pos to;
    };
    struct set_move {
        nav::iObstacleSet* set;
        pos to;
    };
    struct membership {
        nav::iAgent* agent;
        nav::iObstacleSet* set;
        u32 add;
    };
    struct set_addition {
        nav::iObstacleSet* set;
        nav::iCollisionContext* context;
    };
    // A change queue and its spin lock.
    template <class T>
    struct queue {
        mutable threading::spin_lock lock;
        mutable std::vector<T> entries;
        void push(const T& entry) const;
    };
    // A task of the refresh: up to 16 objects of one kind from `first`.
    struct refresh_pack {
        enum : u32 { agents, sets, collision_contexts, pathfind_contexts };
        graph* owner;
        u32 kind;
        u32 first;
        u32 count;
        void run();
    };
    struct avoid_entry {
        float radius;
        nav::iShape* shape;
    };

    void load_obstacles(const map_file& file);
    void load_mesh(const map_file& file);
    void load_connections(const map_file& file);
    bool read_mesh(const map_file& file);
    bool place_static_obstacles(nav::stream& in);
    void build_sets_and_contexts();
    void drop_mesh();

    // Use flags of the slot holding `shape` (none: nothing).
    void mark_collision_used(const nav::iShape* shape, const nav::iCollisionContext* cc) const;
    void mark_path_used(const nav::iShape* shape) const;

    // The steps of apply_changes; each returns the changes it counted.
    void check_things();
    bool check_thing(static_thing& thing);
    void place_thing_agents(static_thing& thing, const pos& at);
    u32 apply_membership();
    u32 apply_destructions();
    void apply_set_moves();
    void apply_agent_moves();
    void collect_updates();
    void refresh_agents();
    void refresh_sets_and_contexts(bool structural);
    bool slot_selected(const internal_shape& slot, bool structural) const;
    void queue_packs(u32 kind, u32 count);
    void start_packs();
    void wait_for_tasks();
    void wait_for_application();
    static_thing* static_obstacle_place(const shape_data& data, int kind);
    void remove_from_sets_list(nav::iObstacleSet* set);

    graph_inputs m_inputs;
    std::vector<uai::obstacle> m_names;
    std::vector<uai::connection> m_connections;
    mutable std::atomic<u32> m_full_searches{0};
    mutable std::atomic<bool> m_region_id_told{false};
    std::vector<internal_shape> m_shapes;
    std::vector<nav::iCollisionContext*> m_collision_list;
    std::vector<nav::iCollisionContext*> m_pathfind_list;
    mutable threading::spin_lock m_sets_lock;
    std::vector<nav::iObstacleSet*> m_sets;
    threading::spin_lock m_avoid_lock;
    std::vector<avoid_entry> m_avoid_shapes;

    mutable queue<destroy_entry> m_destroy;
    mutable queue<agent_move> m_agent_moves;
    mutable queue<set_move> m_set_moves;
    mutable queue<nav::iAgent*> m_updates;
    mutable queue<membership> m_membership;
    mutable queue<set_addition> m_set_additions;

    nav::iAgent* m_agent_array[agent_array_size] = {};
    u16 m_agent_count = 0;
    bool m_structural = false;
    std::vector<refresh_pack> m_packs;
    std::vector<nav::iObstacleSet*> m_pack_sets;
    static_thing m_things[max_static_things];
    u16 m_thing_count = 0;
    std::atomic<u32> m_tasks_running{0};
    // Application jobs queued by on_frame_end and not yet finished: the
    // destructor waits for them too.
    std::atomic<u32> m_apply_jobs{0};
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
