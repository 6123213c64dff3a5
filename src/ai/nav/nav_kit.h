#pragma once
// The pathfinding kit: navigation meshes, agent shapes, agents, obstacle
// sets, collision contexts and path queries, over Recast's meshes and
// Detour's polygons. The ground mesh is a Detour mesh that Recast built at
// content time (nav_build.h); what each agent shape may do on it is this
// kit's own work: a shape stands where the mesh is and its walls and the
// obstacles it is asked about keep at least the shape's radius away; it
// passes from polygon to polygon through portals at least as wide as
// itself. Path queries run one search of our own over Detour's polygons,
// since Detour's fixed query filter knows neither agent filters, search
// budgets nor per-connection costs; Detour's string pulling straightens the
// corridor the search found.
//
// Coordinates are integers in millimetres: a cPosition's x is world x, its
// y world z; its cell is the polygon it stands on (-1 none). Heights are
// millimetres of world y.
//
// Everything the kit allocates goes through the allocator handed to
// getIPathEngine; errors go to its error handler and the call answers as if
// nothing had been found.
//
// Threads: queries may run on several threads at once while nothing
// changes; agents, sets and contexts are changed by one thread at a time
// (the navigation graph's owner, which queues changes and applies them
// between queries).

#include "core/threading/fastdelegate.h"
#include "core/types.h"

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace nav {

class iAgent;
class iCollisionContext;
class iMesh;
class iShape;
class iObstacleSet;

struct cPosition {
    s32 x = 0;
    s32 y = 0;
    s32 cell = -1;
};

// The kit's memory: size 0 frees `pointer`; otherwise a block of `size`
// bytes that keeps the first bytes of `pointer`.
class pe_allocator {
public:
    virtual ~pe_allocator() = default;
    virtual void* redistr(void* pointer, size_t size, size_t alignment) = 0;
};

// The kit's errors; attributes are name, value pairs ended by a null name.
// Returns 0 to go on.
class pe_error_handler {
public:
    virtual ~pe_error_handler() = default;
    virtual int handle(const char* type, const char* description, const char* const* attributes) = 0;
};

// Read side of the kit's data: the mesh and preprocess blocks. Each block
// carries its length and version; a read past the end fails the block.
struct stream {
    const u8* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    size_t left() const { return size - at; }
    bool read(void* out, size_t count);
    bool read_u32(u32& out) { return read(&out, sizeof out); }
};

// Non-zero when `agent` blocks the query (user data: the agent's).
using agent_filter = fastdelegate::FastDelegate<int(iAgent* agent, void* user_data)>;
// Called with the polygons expanded so far; false stops the search.
using search_budget = fastdelegate::FastDelegate<bool(u32 expanded)>;
// The extra cost in millimetres of taking off-mesh connection `index`;
// negative: the connection cannot be taken.
using connection_cost = fastdelegate::FastDelegate<s32(u32 index)>;

class iShape {
public:
    // Vertex `index` (clockwise, millimetres about the origin).
    void vertex(u32 index, s32& x, s32& y) const;
    u32 size() const { return u32(m_vertices.size()); }
    // The farthest vertex from the origin.
    s32 radius() const { return m_radius; }
    void destroy();

private:
    friend class iPathEngine;
    friend class iMesh;
    struct point {
        s32 x, y;
    };
    std::vector<point> m_vertices;
    s32 m_radius = 0;
};

class iPath {
public:
    u32 size() const { return u32(m_points.size()); }
    const cPosition* getPositionArray() const { return m_points.data(); }
    // For each segment (size() - 1 of them): the off-mesh connection it
    // takes, -1 along the ground.
    const s32* getConnectionIndexArray() const { return m_connections.data(); }
    void destroy();

private:
    friend struct path_builder;
    std::vector<cPosition> m_points;
    std::vector<s32> m_connections;
};

class iAgent {
public:
    cPosition getPosition() const { return m_position; }
    void moveTo(const cPosition& position) { m_position = position; }
    // A cost of the ground under the agent: a search passing within the
    // agent's reach pays it per metre on top of the distance (negative or
    // zero: the agent blocks).
    void setTraverseCost(float cost) { m_traverse_cost = cost; }
    float traverse_cost() const { return m_traverse_cost; }
    iShape* getShape() const { return m_shape; }
    // Brings what the sets know of this agent up to date; the unsafe form
    // skips the check that the mesh accepts changes.
    void updateCollisionPreprocess();
    void updateCollisionPreprocess_Unsafe() { ++m_version; }
    void* user_data = nullptr;
    // Leaves every set that holds the agent, then frees it.
    void destroy();

private:
    friend class iMesh;
    friend class iObstacleSet;
    iMesh* m_mesh = nullptr;
    iShape* m_shape = nullptr;
    bool m_owns_shape = false;
    cPosition m_position;
    float m_traverse_cost = 0.0f;
    u32 m_version = 0;
    // The sets that hold the agent: its destruction leaves them.
    std::vector<iObstacleSet*> m_sets;
};

class iObstacleSet {
public:
    // The flag is the caller's; it is kept with the agent.
    void addAgent(iAgent* agent, int flag);
    void removeAgent(iAgent* agent);
    bool includes(const iAgent* agent) const;
    u32 getNumberOfAgents() const { return u32(m_agents.size()); }
    iAgent* getAgent(u32 index) const { return index < m_agents.size() ? m_agents[index].agent : nullptr; }
    void updateCollisionPreprocessFor(const iShape* shape);
    void updateCollisionPreprocessFor_Unsafe(const iShape* shape);
    void updatePathfindingPreprocessFor(const iShape* shape);
    // The region of the mesh (with this set's agents in the way) the shape
    // at `position` is in; -1 when it is nowhere.
    s32 getConnectedRegionFor(const iShape* shape, const cPosition& position) const;
    bool loadPathfindPreprocessFor(const iShape* shape, stream& in);
    // Moves every agent of the set by (dx, dy); true when the set moved
    // (every agent landed on the mesh), false and nothing moved otherwise.
    bool moveTo(s32 dx, s32 dy);
    iMesh* getMesh() const { return m_mesh; }
    // Its agents leave it (they stay); then it is freed.
    void destroy();

    struct member {
        iAgent* agent;
        int flag;
    };
    const std::vector<member>& members() const { return m_agents; }

private:
    friend class iMesh;
    friend class iCollisionContext;
    iMesh* m_mesh = nullptr;
    // The contexts that hold the set: its destruction leaves them.
    std::vector<iCollisionContext*> m_contexts;
    bool m_region_queries = false;
    bool m_mark_for_preprocessing = false;
    std::vector<member> m_agents;
};

class iCollisionContext {
public:
    void addObstacleSet(iObstacleSet* set);
    void updateCollisionPreprocessFor(const iShape* shape);
    void updateCollisionPreprocessFor_Unsafe(const iShape* shape);
    void updatePathfindingPreprocessFor(const iShape* shape);
    void updatePathfindingPreprocessFor_Unsafe(const iShape* shape);
    // Takes every set out of the context (the sets stay).
    void cleanupObstacleSets();
    void destroy();

    const std::vector<iObstacleSet*>& sets() const { return m_sets; }

private:
    friend class iMesh;
    friend class iObstacleSet;
    iMesh* m_mesh = nullptr;
    std::vector<iObstacleSet*> m_sets;
};

// What blocked a line: the wall or obstacle edge and the agent (null for a
// wall of the mesh).
struct collision_line {
    s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class iMesh {
public:
    bool positionIsValid(const cPosition& p) const;
    float heightAtPositionF(const cPosition& p) const;
    // The up normal of the cell's ground (x, y world z, z world y).
    void getNormalF(const cPosition& p, float& nx, float& ny, float& nz) const;
    // The cell at (end_x, end_y) reached by walking from `start`; -1 when
    // the line leaves the mesh.
    s32 getCellForEndOfLine(const cPosition& start, s32 end_x, s32 end_y) const;
    // The mesh position nearest to the 3D point (millimetres, z = height)
    // within the horizontal and vertical ranges; cell -1 when none.
    cPosition positionNear3DPoint(s32 x, s32 y, s32 z, s32 horizontal, s32 vertical) const;
    // As positionNear3DPoint; the mesh has a single section, 0.
    cPosition positionInSectionNear3DPointEx(s32 section, s32 x, s32 y, s32 z, s32 horizontal,
                                             s32 vertical) const;

    // Collision queries of `shape` against the mesh's walls and the agents
    // of the context's sets (null context: the walls only). An agent filter
    // decides per agent; the empty filter lets every agent block.
    bool testPointCollision(const iShape* shape, const iCollisionContext* context, const cPosition& p,
                            agent_filter filter = {}) const;
    bool testLineCollision(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                           const cPosition& to, agent_filter filter = {}) const;
    bool testLineCollision_XY(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                              s32 to_x, s32 to_y, s32& cell, agent_filter filter = {}) const;
    // True when the line from `from` to (to_x, to_y) is blocked, with the
    // blocking line and agent (null for a wall).
    bool firstCollisionEx(const iShape* shape, const iCollisionContext* context, const cPosition& from, s32 to_x,
                          s32 to_y, collision_line& line, iAgent*& agent, agent_filter filter = {}) const;
    // The nearest position within `max_distance` where the shape fits;
    // cell -1 when there is none.
    cPosition findClosestUnobstructedPosition(const iShape* shape, const iCollisionContext* context,
                                              const cPosition& p, s32 max_distance) const;
    cPosition findClosestUnobstructedPositionEx(const iShape* shape, const iCollisionContext* context,
                                                const cPosition& p, s32 max_distance, agent_filter filter) const;
    // The connected region of the shape at `p` (-1 none): two positions of
    // one region are joined over the ground, off-mesh connections aside.
    s32 getConnectedRegionFor(const iShape* shape, const cPosition& p) const;
    u32 getNumberOfOffMeshConnections() const;

    // The shortest path from `from` to `to`; null when there is none or the
    // budget stopped the search. The caller destroys the path.
    iPath* findShortestPathEx(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                              const cPosition& to, search_budget budget = {}, connection_cost costs = {},
                              agent_filter filter = {}) const;
    // The shortest path to a position at least `distance` away from
    // `away`; null when there is none.
    iPath* findPathAwayEx(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                          const cPosition& away, s32 distance, search_budget budget = {},
                          connection_cost costs = {}, agent_filter filter = {}) const;
    // The ground under the line as mesh positions in order from `from`
    // (its first) to the end: one every 2 m or so, each on the polygon the
    // line reaches there walking from polygon to polygon, at most
    // `capacity`, ending where the line leaves the mesh; the count written.
    u32 renderLineOnGround(const cPosition& from, s32 to_x, s32 to_y, cPosition* points, u32 capacity) const;

    iAgent* placeAgent(iShape* shape, const cPosition& p);
    // A fixed obstacle of four corners (millimetres about `p`, in order).
    iAgent* placeLargeStaticObstacle(const s32 corners[8], const cPosition& p);
    iCollisionContext* newContext();
    iObstacleSet* newObstacleSet();
    // Attributes: name, value pairs ended by a null name
    // ("markForPreprocessing", "enableConnectedRegionQueries").
    iObstacleSet* newObstacleSet_WithAttributes(const char* const* attributes);
    bool loadCollisionPreprocessFor(const iShape* shape, stream& in);
    bool loadPathfindPreprocessFor(const iShape* shape, stream& in);
    void preprocessGenerationCompleted() { m_generation_completed = true; }
    // While changes are not allowed, agent and set updates are refused
    // (logged); the unsafe forms do not ask.
    // The flag is atomic: brains on several workers open and close it
    // around their agents' creation.
    void changes_allowed(bool allowed) { m_changes_allowed.store(allowed, std::memory_order_relaxed); }
    bool changes_allowed() const { return m_changes_allowed.load(std::memory_order_relaxed); }
    void destroy();

    // Detour's side, for the kit's own files and the benchmarks.
    struct detour;
    const detour& detour_side() const { return *m_detour; }
    bool has_preprocess_for(const iShape* shape) const;
    // The place nearest the middle of the portal on edge `edge` of ground
    // polygon `from` that keeps `radius` metres from the walls (Detour's
    // axes, metres); false when there is none.
    bool portal_point(u32 from, u32 edge, float radius, float out[3]) const;

private:
    friend class iPathEngine;
    friend class iObstacleSet;
    friend class iAgent;
    friend class iCollisionContext;
    struct wall {
        float x0, y0, x1, y1;
    };
    struct shape_data {
        const iShape* shape;
        bool collision;
        bool pathfind;
        std::vector<s32> regions; // per polygon, -1 where the shape does not fit
    };
    const shape_data* data_for(const iShape* shape) const;
    shape_data& slot_for(const iShape* shape);
    void fill_regions(shape_data& data) const;

    // Whether an agent of the context comes nearer the segment than the
    // shape's radius; with `costs`, agents of a positive traverse cost add
    // it there instead of blocking.
    bool blocked_by_agents(const iShape* shape, const iCollisionContext* context, float x0, float y0, float x1,
                           float y1, agent_filter filter, iAgent** which, float* costs = nullptr) const;
    // Whether no wall comes nearer the segment than `radius` (metres),
    // asked of the walls' grid.
    bool clear_of_walls(float x0, float y0, float x1, float y1, float radius) const;
    void build_wall_grid();
    std::span<const u32> cell_walls(s32 x, s32 y) const;
    // firstCollisionEx, with the cell at the line's end (-1 off the mesh).
    bool first_collision(const iShape* shape, const iCollisionContext* context, const cPosition& from, s32 to_x,
                         s32 to_y, collision_line& line, iAgent*& agent, agent_filter filter, s32& end_cell) const;
    iPath* search(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                  const cPosition* to, const cPosition& away, s32 distance, search_budget budget,
                  connection_cost costs, agent_filter filter) const;

    bool path_blocked(const iShape* shape, const iCollisionContext* context, const iPath& path,
                      agent_filter filter) const;
    iPath* path_around_agents(const iShape* shape, const iCollisionContext* context, const cPosition& from,
                              const cPosition& to, agent_filter filter) const;

    detour* m_detour = nullptr;
    std::vector<wall> m_walls;
    // The walls by the square cells of wall_cell metres they pass through:
    // cell c's walls are m_wall_index[m_wall_first[c] .. m_wall_first[c + 1]).
    std::vector<u32> m_wall_first;
    std::vector<u32> m_wall_index;
    float m_grid_x = 0.0f, m_grid_y = 0.0f;
    s32 m_grid_w = 0, m_grid_h = 0;
    std::vector<shape_data> m_shapes;
    std::atomic<bool> m_changes_allowed{false};
    bool m_generation_completed = false;
};

class iPathEngine {
public:
    // A convex shape of `count` vertices (x, y pairs, millimetres,
    // clockwise about the origin); null when fewer than 3.
    iShape* newShape(u32 count, const s32* coordinates);
    // The mesh block at the stream's position; the stream is left behind
    // it. Null (logged) when the block is short, of another version, or
    // Detour refuses its data.
    iMesh* loadMeshFromStream(stream& in);
};

// Starts the kit with the caller's error handler and allocator (both
// outlive the kit); the second call answers the running kit.
iPathEngine* getIPathEngine(pe_error_handler* errors, pe_allocator* allocator);
void shutDownPathEngine();
// The running kit or null.
iPathEngine* running_kit();

// Versions of the kit's blocks.
inline constexpr u32 mesh_block_version = 1;
inline constexpr u32 preprocess_block_version = 1;

} // namespace nav
