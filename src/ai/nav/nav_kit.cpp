/*
 * Keeps the kit's one shared state (error handler, allocator, running flag) and builds, links and
 * frees the objects queries work on. getIPathEngine must run before anything else here, because
 * allocation goes through the allocator it stores; Detour is hooked to the same allocator. A mesh
 * is loaded from a length-and-version block, its border edges become walls, and preprocess blocks
 * then mark which shapes it knows. Agents, obstacle sets and contexts point at each other in both
 * directions, so adding, removing and destroying must change both sides together or a dangling
 * pointer stays behind.
 */
#include "ai/nav/nav_detour.h"

#include <DetourAlloc.h>

#include <cmath>
#include <cstring>
#include <new>

namespace nav {

namespace {

struct kit_state {
    pe_error_handler* errors = nullptr;
    pe_allocator* allocator = nullptr;
    bool running = false;
};

kit_state& kit()
{
    static kit_state state;
    return state;
}

iPathEngine g_engine;

// Limit of each vertex coordinate either side of the origin, in millimetres: 1,048,576, a little
// over a kilometre.
constexpr s32 max_shape_extent = 1 << 20;

// Detour's hook passes no alignment, so every block gets 16 bytes. A null first argument makes
// redistr a plain allocation.
void* detour_alloc(size_t size, dtAllocHint)
{
    return kit().allocator->redistr(nullptr, size, 16);
}

// Size 0 is redistr's request to free; a null pointer is dropped here and does not reach the
// allocator.
void detour_free(void* pointer)
{
    if (pointer)
        kit().allocator->redistr(pointer, 0, 16);
}

} // namespace

void* kit_alloc(size_t size, size_t alignment)
{
    return kit().allocator->redistr(nullptr, size, alignment);
}

// The caller passes the alignment it allocated with, since nothing here records it.
void kit_free(void* pointer, size_t alignment)
{
    kit().allocator->redistr(pointer, 0, alignment);
}

// Without an error handler the message is dropped. The handler's return value is not looked at, so
// the caller always goes on to its own failure result.
void report(const char* type, const char* description)
{
    // The attribute list is ended by a null name, so one null entry is an empty list.
    static const char* const no_attributes[] = {nullptr};
    if (kit().errors)
        kit().errors->handle(type, description, no_attributes);
}

// Copies all of `count` or nothing: on failure `at` stays where it was. Comparing with left()
// avoids the overflow that at + count could have, and relies on `at` never passing `size`.
bool stream::read(void* out, size_t count)
{
    if (count > left())
        return false;
    // Leaves before memcpy, which may not be given null pointers even for zero bytes.
    if (count == 0)
        return true;
    std::memcpy(out, data + at, count);
    at += count;
    return true;
}

iPathEngine* getIPathEngine(pe_error_handler* errors, pe_allocator* allocator)
{
    kit_state& k = kit();
    // While the kit runs, a further call ignores its arguments, so blocks already handed out are
    // still freed by the allocator that made them.
    if (!k.running) {
        k.errors = errors;
        k.allocator = allocator;
        k.running = true;
        dtAllocSetCustom(detour_alloc, detour_free);
    }
    return &g_engine;
}

// Whatever was made through the kit must be destroyed before this. Afterwards the allocator
// pointer is null and Detour is back on its default functions, which cannot free blocks from the
// kit's allocator.
void shutDownPathEngine()
{
    kit_state& k = kit();
    if (!k.running)
        return;
    dtAllocSetCustom(nullptr, nullptr);
    k = kit_state{};
}

iPathEngine* running_kit()
{
    return kit().running ? &g_engine : nullptr;
}

// Shapes and paths

iShape* iPathEngine::newShape(u32 count, const s32* coordinates)
{
    if (count < 3 || !coordinates) {
        report("NonFatal", "a shape needs at least three vertices");
        return nullptr;
    }
    // The kit's shapes are at most a kilometre across.
    for (u32 i = 0; i < count * 2; ++i)
        if (coordinates[i] < -max_shape_extent || coordinates[i] > max_shape_extent) {
            report("NonFatal", "a shape vertex lies too far out");
            return nullptr;
        }
    iShape* shape = make<iShape>();
    shape->m_vertices.resize(count);
    // The radius is the largest vertex distance, cut down to whole millimetres: a vertex at (300,
    // 400) gives 500, one at (300, 300) gives 424. Doubles hold the squares of the largest allowed
    // coordinates exactly.
    double farthest = 0.0;
    for (u32 i = 0; i < count; ++i) {
        shape->m_vertices[i] = {coordinates[i * 2], coordinates[i * 2 + 1]};
        farthest = std::fmax(farthest, std::hypot(double(coordinates[i * 2]), double(coordinates[i * 2 + 1])));
    }
    shape->m_radius = s32(farthest);
    return shape;
}

// An index past the end yields (0, 0) and no error.
void iShape::vertex(u32 index, s32& x, s32& y) const
{
    x = index < m_vertices.size() ? m_vertices[index].x : 0;
    y = index < m_vertices.size() ? m_vertices[index].y : 0;
}

void iShape::destroy()
{
    unmake(this);
}

void iPath::destroy()
{
    unmake(this);
}

// Agents, sets and contexts

void iAgent::updateCollisionPreprocess()
{
    if (!m_mesh->changes_allowed()) {
        report("NonFatal", "agent update while the mesh takes no changes");
        return;
    }
    ++m_version;
}

// removeAgent takes the set out of m_sets, which is what ends this loop. An owned shape is
// destroyed before the agent that points to it; a borrowed one is left to its owner.
void iAgent::destroy()
{
    while (!m_sets.empty())
        m_sets.back()->removeAgent(this);
    if (m_owns_shape)
        m_shape->destroy();
    unmake(this);
}

// Null and repeated agents are ignored, and a repeat does not change the flag kept from the first
// call. Both lists are updated, so that the agent can later find its sets.
void iObstacleSet::addAgent(iAgent* agent, int flag)
{
    if (!agent || includes(agent))
        return;
    m_agents.push_back({agent, flag});
    agent->m_sets.push_back(this);
}

void iObstacleSet::removeAgent(iAgent* agent)
{
    for (size_t i = 0; i < m_agents.size(); ++i)
        if (m_agents[i].agent == agent) {
            // The last member fills the gap, so removal does not keep the order of the agents and
            // an index for getAgent may then mean another agent.
            m_agents[i] = m_agents.back();
            m_agents.pop_back();
            std::vector<iObstacleSet*>& sets = agent->m_sets;
            for (size_t k = 0; k < sets.size(); ++k)
                if (sets[k] == this) {
                    sets[k] = sets.back();
                    sets.pop_back();
                    break;
                }
            return;
        }
}

bool iObstacleSet::includes(const iAgent* agent) const
{
    for (const member& m : m_agents)
        if (m.agent == agent)
            return true;
    return false;
}

void iObstacleSet::updateCollisionPreprocessFor(const iShape* shape)
{
    if (!m_mesh->changes_allowed()) {
        report("NonFatal", "obstacle set update while the mesh takes no changes");
        return;
    }
    updateCollisionPreprocessFor_Unsafe(shape);
}

// The kit answers its queries from the sets' agents as they stand, so a
// set keeps no preprocessing of its own to refresh.
void iObstacleSet::updateCollisionPreprocessFor_Unsafe(const iShape*) {}

void iObstacleSet::updatePathfindingPreprocessFor(const iShape*) {}

bool iObstacleSet::loadPathfindPreprocessFor(const iShape* shape, stream& in)
{
    return m_mesh->loadPathfindPreprocessFor(shape, in);
}

// Works in two passes so that a failure moves nothing: the first looks up the landing cell of each
// agent on a copy, the second repeats the lookup and stores it. The height comes from the position
// before the move, which picks the right floor where several lie above each other. Only the cell
// is taken from the lookup; x and y stay exactly shifted by (dx, dy).
bool iObstacleSet::moveTo(s32 dx, s32 dy)
{
    for (const member& m : m_agents) {
        cPosition p = m.agent->m_position;
        p.x += dx;
        p.y += dy;
        p.cell = m_mesh->positionNear3DPoint(p.x, p.y, s32(m_mesh->heightAtPositionF(m.agent->m_position)), 0, 2000)
                     .cell;
        if (p.cell < 0)
            return false;
    }
    for (const member& m : m_agents) {
        cPosition& p = m.agent->m_position;
        // Must be read before p.x and p.y change, so that it matches the height used in the first
        // pass.
        const float height = m_mesh->heightAtPositionF(p);
        p.x += dx;
        p.y += dy;
        p.cell = m_mesh->positionNear3DPoint(p.x, p.y, s32(height), 0, 2000).cell;
    }
    return true;
}

// Cuts the links both ways before freeing: the agents forget the set, then each context drops it.
// erase keeps the order of the context's remaining sets.
void iObstacleSet::destroy()
{
    while (!m_agents.empty())
        removeAgent(m_agents.back().agent);
    for (iCollisionContext* context : m_contexts) {
        std::vector<iObstacleSet*>& sets = context->m_sets;
        for (size_t k = 0; k < sets.size(); ++k)
            if (sets[k] == this) {
                sets.erase(sets.begin() + std::ptrdiff_t(k));
                break;
            }
    }
    unmake(this);
}

void iCollisionContext::addObstacleSet(iObstacleSet* set)
{
    for (iObstacleSet* s : m_sets)
        if (s == set)
            return;
    if (!set)
        return;
    m_sets.push_back(set);
    // The back link lets the set leave this context when it is destroyed first.
    set->m_contexts.push_back(this);
}

// Each set checks for itself whether the mesh accepts changes, so a refusal is reported once per
// set.
void iCollisionContext::updateCollisionPreprocessFor(const iShape* shape)
{
    for (iObstacleSet* s : m_sets)
        s->updateCollisionPreprocessFor(shape);
}

// The unsafe forms refresh the context alone: the refresh tasks hand the
// sets their own refresh, and two contexts sharing a set may be refreshed
// at once. A context keeps nothing of its own to refresh (the sets' note).
void iCollisionContext::updateCollisionPreprocessFor_Unsafe(const iShape*) {}

void iCollisionContext::updatePathfindingPreprocessFor(const iShape* shape)
{
    // Asked once here because the sets' own pathfinding form makes no such check.
    if (!m_mesh->changes_allowed()) {
        report("NonFatal", "context update while the mesh takes no changes");
        return;
    }
    for (iObstacleSet* s : m_sets)
        s->updatePathfindingPreprocessFor(shape);
}

void iCollisionContext::updatePathfindingPreprocessFor_Unsafe(const iShape*) {}

// Only the sets' back links change inside the loop; m_sets is emptied afterwards in one go, so the
// iteration is not disturbed.
void iCollisionContext::cleanupObstacleSets()
{
    for (iObstacleSet* set : m_sets) {
        std::vector<iCollisionContext*>& contexts = set->m_contexts;
        for (size_t k = 0; k < contexts.size(); ++k)
            if (contexts[k] == this) {
                contexts[k] = contexts.back();
                contexts.pop_back();
                break;
            }
    }
    m_sets.clear();
}

void iCollisionContext::destroy()
{
    cleanupObstacleSets();
    unmake(this);
}

// Mesh objects

iAgent* iMesh::placeAgent(iShape* shape, const cPosition& p)
{
    if (!shape)
        return nullptr;
    iAgent* agent = make<iAgent>();
    agent->m_mesh = this;
    agent->m_shape = shape;
    agent->m_position = p;
    return agent;
}

iAgent* iMesh::placeLargeStaticObstacle(const s32 corners[8], const cPosition& p)
{
    iShape* shape = g_engine.newShape(4, corners);
    if (!shape)
        return nullptr;
    iAgent* agent = placeAgent(shape, p);
    // The shape was made just for this agent and the caller never sees it, so the agent's destroy
    // has to free it.
    agent->m_owns_shape = true;
    return agent;
}

iCollisionContext* iMesh::newContext()
{
    iCollisionContext* context = make<iCollisionContext>();
    context->m_mesh = this;
    return context;
}

iObstacleSet* iMesh::newObstacleSet()
{
    iObstacleSet* set = make<iObstacleSet>();
    set->m_mesh = this;
    return set;
}

iObstacleSet* iMesh::newObstacleSet_WithAttributes(const char* const* attributes)
{
    iObstacleSet* set = newObstacleSet();
    // Reads name and value two at a time and stops at a null in either place. Only the exact text
    // "true" switches an attribute on; unknown names are skipped.
    for (; attributes && attributes[0] && attributes[1]; attributes += 2) {
        const bool on = std::strcmp(attributes[1], "true") == 0;
        if (std::strcmp(attributes[0], "markForPreprocessing") == 0)
            set->m_mark_for_preprocessing = on;
        else if (std::strcmp(attributes[0], "enableConnectedRegionQueries") == 0)
            set->m_region_queries = on;
    }
    return set;
}

// Mesh loading

iMesh* iPathEngine::loadMeshFromStream(stream& in)
{
    u32 length = 0, version = 0;
    if (!in.read_u32(length) || !in.read_u32(version) || length > in.left()) {
        report("NonFatal", "the mesh block is cut short");
        // With the length not to be relied on there is no next block to find, so the stream is run
        // to its end and later reads of data fail.
        in.at = in.size;
        return nullptr;
    }
    const u8* block = in.data + in.at;
    // Steps past the block before the version is checked, so a refused block still leaves the
    // stream at the next one.
    in.at += length;
    if (version != mesh_block_version) {
        report("NonFatal", "the mesh block is of another version");
        return nullptr;
    }
    // Detour takes this copy over and frees it with the mesh (DT_TILE_FREE_DATA), so it has to
    // come from dtAlloc and cannot point into the stream. An empty block still asks for one byte.
    u8* data = static_cast<u8*>(dtAlloc(length ? length : 1, DT_ALLOC_PERM));
    std::memcpy(data, block, length);
    if (!tile_data_sound(data, length)) {
        dtFree(data);
        report("NonFatal", "the mesh block holds no sound tile");
        return nullptr;
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(data, int(length), DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(mesh);
        report("NonFatal", "Detour refused the mesh block");
        return nullptr;
    }
    iMesh* result = make<iMesh>();
    result->m_detour = make<iMesh::detour>();
    iMesh::detour& d = *result->m_detour;
    d.mesh = mesh;
    // The single-tile init puts the whole mesh in tile 0, so a cell is simply a polygon's index in
    // that tile.
    d.tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
    d.base = mesh->getPolyRefBase(d.tile);
    d.query = dtAllocNavMeshQuery();
    d.query->init(mesh, 64);
    d.find_level_heights();
    // An edge with neighbour 0 borders nothing and becomes a wall, stored as world x and z in
    // metres. The modulo joins the last vertex to the first: in a polygon of 4, edge 3 runs from
    // vertex 3 to vertex 0.
    const dtPoly* polys = d.tile->polys;
    for (u32 i = 0; i < d.ground_count(); ++i)
        for (u32 j = 0; j < polys[i].vertCount; ++j)
            if (polys[i].neis[j] == 0) {
                const float* a = d.vertex(polys[i].verts[j]);
                const float* b = d.vertex(polys[i].verts[(j + 1) % polys[i].vertCount]);
                result->m_walls.push_back({a[0], a[2], b[0], b[2]});
            }
    // Needs both the finished wall list and the tile's bounds.
    result->build_wall_grid();
    return result;
}

namespace {

// Checks the header and steps over the contents without reading them: a length of 100 moves the
// stream 108 bytes, 8 of them header. Any failure runs the stream to its end.
bool read_preprocess_block(stream& in)
{
    u32 length = 0, version = 0;
    if (!in.read_u32(length) || !in.read_u32(version) || length > in.left() ||
        version != preprocess_block_version) {
        report("NonFatal", "a preprocess block is cut short or of another version");
        in.at = in.size;
        return false;
    }
    in.at += length;
    return true;
}

} // namespace

// Finds the shape's entry by address or adds an empty one. The reference holds until the next new
// shape is added, since that may move the vector's storage.
iMesh::shape_data& iMesh::slot_for(const iShape* shape)
{
    for (shape_data& d : m_shapes)
        if (d.shape == shape)
            return d;
    m_shapes.push_back({shape, false, false, {}});
    return m_shapes.back();
}

const iMesh::shape_data* iMesh::data_for(const iShape* shape) const
{
    for (const shape_data& d : m_shapes)
        if (d.shape == shape)
            return &d;
    return nullptr;
}

// True once both the collision and the pathfinding block for this very shape object have been
// loaded, in either order.
bool iMesh::has_preprocess_for(const iShape* shape) const
{
    const shape_data* d = data_for(shape);
    return d && d->collision && d->pathfind;
}

bool iMesh::loadCollisionPreprocessFor(const iShape* shape, stream& in)
{
    if (!shape || !read_preprocess_block(in))
        return false;
    slot_for(shape).collision = true;
    return true;
}

bool iMesh::loadPathfindPreprocessFor(const iShape* shape, stream& in)
{
    if (!shape || !read_preprocess_block(in))
        return false;
    shape_data& d = slot_for(shape);
    d.pathfind = true;
    // The regions are worked out from the mesh here; the block contributes only its presence.
    fill_regions(d);
    return true;
}

void iMesh::destroy()
{
    if (m_detour) {
        // The query points into the mesh, so it is freed first.
        dtFreeNavMeshQuery(m_detour->query);
        dtFreeNavMesh(m_detour->mesh);
        unmake(m_detour);
    }
    unmake(this);
}

} // namespace nav
