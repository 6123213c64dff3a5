/*
 * Builds the navigation graph from three map inputs and tears it down again. The constructor loads
 * obstacles, then the mesh, then connections, because loading the mesh places the obstacles and
 * connections are skipped when there is no mesh. A mesh that fails halfway is undone by the same
 * teardown the destructor runs near its end. The create and destroy helpers also maintain the
 * lists that the frame's refresh walks, so a set or context freed around them would leave a
 * dangling entry there.
 */
#include "ai/ground/ground_graph.h"

#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_kit.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "core/strings/str_shared.h"

#include <cstring>
#include <span>

namespace ground {

namespace {

// Name and value pairs, ended by the null entry.
const char* const static_os_attrs[] = {"markForPreprocessing", "true", "enableConnectedRegionQueries", "true",
                                       nullptr};

u32 mesh_tag()
{
    static const u32 tag = compression::crc32("ground_ver0001", std::strlen("ground_ver0001"));
    return tag;
}

// A count of records of `size` bytes that the data left can hold, within
// the limit.
bool count_fits(const nav::stream& in, u32 count, size_t size)
{
    // Tested before the callers resize or reserve, so a corrupt count cannot cause a huge
    // allocation. With 300 bytes left and records of 28, a count of 10 passes (280) and 11 fails
    // (308).
    return count <= uai::max_records && size_t(count) * size <= in.left();
}

// Only logs; the caller has to clear what it already loaded.
void fail(const map_file& file, const char* what)
{
    rlog("! navigation: %s: %s; the file's content is left out", file.name, what);
}

} // namespace

graph::graph(const graph_inputs& inputs) : m_inputs(inputs)
{
    load_obstacles(inputs.obstacles);
    load_mesh(inputs.mesh);
    load_connections(inputs.connections);
}

void graph::load_obstacles(const map_file& file)
{
    if (!file.data || file.size == 0)
        return;
    nav::stream in{file.data, file.size, 0};
    if (!in.read_u32(obstacles_file_version)) {
        fail(file, "no version");
        return;
    }
    // Another version is skipped without a message, leaving the obstacles empty, but the version
    // read stays in the member.
    if (obstacles_file_version != uai::obstacles_version)
        return;
    u32 n = 0, m = 0;
    if (!in.read_u32(n) || !count_fits(in, n, sizeof(uai::obstacle_record))) {
        fail(file, "the obstacle count passes the data");
        return;
    }
    static_obstacles.resize(n);
    in.read(static_obstacles.data(), size_t(n) * sizeof(uai::obstacle_record));
    if (!in.read_u32(m) || !count_fits(in, m, sizeof(uai::obstacle))) {
        // The obstacles were already read, so they are dropped too: the file loads whole or not at
        // all.
        static_obstacles.clear();
        fail(file, "the name count passes the data");
        return;
    }
    m_names.resize(m);
    in.read(m_names.data(), size_t(m) * sizeof(uai::obstacle));
    for (uai::obstacle& name : m_names)
        name.name[sizeof name.name - 1] = 0;
    // The agent field comes from the file as raw bytes and means nothing as a pointer. It must be
    // null until place_static_obstacles sets it, since drop_mesh destroys any agent that is not.
    for (uai::obstacle_record& r : static_obstacles) {
        r.agent = nullptr;
        for (u8& id : r.obstacle_ids)
            if (!obstacle_valid(id))
                id = uai::no_obstacle;
    }
}

void graph::load_mesh(const map_file& file)
{
    if (!file.data || file.size == 0 || !m_inputs.kit)
        return;
    if (!read_mesh(file))
        drop_mesh();
}

bool graph::read_mesh(const map_file& file)
{
    nav::stream in{file.data, file.size, 0};
    u32 tag = 0, present = 0;
    // A missing or different tag, or a zero present flag, is not a failure: the graph just stays
    // without a mesh, and nothing is logged or torn down.
    if (!in.read_u32(tag) || tag != mesh_tag() || !in.read_u32(present) || present == 0)
        return true;
    mesh = m_inputs.kit->loadMeshFromStream(in);
    if (!mesh) {
        fail(file, "the mesh block was refused");
        return false;
    }
    // Changes stay allowed while obstacles, sets and contexts are added, and are closed again once
    // the load has succeeded.
    mesh->changes_allowed(true);
    u32 slots = 0;
    // A slot holds at least its three words and two empty blocks.
    if (!in.read_u32(slots) || !count_fits(in, slots, 28)) {
        fail(file, "the shape slot count passes the data");
        return false;
    }
    m_shapes.reserve(slots);
    for (u32 i = 0; i < slots; ++i) {
        u32 skipped = 0;
        in.read_u32(skipped);
        nav::iShape* shape = m_inputs.pool->use(m_inputs.kit, m_inputs.shape_radius(i));
        // Stored before the checks below, even when null, so that drop_mesh hands the shape back
        // to the pool if this slot's data turns out to be cut short.
        m_shapes.push_back({shape, 0, 0, 0});
        u32 preprocess_tag = 0;
        if (!shape || !in.read_u32(preprocess_tag) || !in.read_u32(skipped) ||
            !mesh->loadCollisionPreprocessFor(shape, in) || !mesh->loadPathfindPreprocessFor(shape, in)) {
            fail(file, "a shape's preprocess is cut short");
            return false;
        }
    }
    if (!place_static_obstacles(in)) {
        fail(file, "an obstacle preprocess is cut short");
        return false;
    }
    build_sets_and_contexts();
    mesh->preprocessGenerationCompleted();
    mesh->changes_allowed(false);
    return true;
}

bool graph::place_static_obstacles(nav::stream& in)
{
    if (static_obstacles.empty())
        return true;
    static_os = mesh->newObstacleSet_WithAttributes(static_os_attrs);
    for (uai::obstacle_record& r : static_obstacles) {
        r.agent = mesh->placeLargeStaticObstacle(r.corners, {r.x, r.y, r.cell});
        static_os->addAgent(r.agent, 0);
    }
    // Data that ends here is accepted: the obstacles are placed, but no preprocess is read for
    // them.
    if (in.left() == 0)
        return true;
    u32 blocks = 0;
    if (!in.read_u32(blocks) || !count_fits(in, blocks, 20))
        return false;
    // Running out of data between blocks also counts as success. A count of 3 followed by two
    // blocks of 40 bytes passes the check above (60 of 80 bytes) and the loop ends after the
    // second.
    for (u32 i = 0; i < blocks && in.left() > 0; ++i) {
        u32 skipped = 0, tag = 0;
        in.read_u32(skipped);
        // Blocks match shape slots by index, so a block beyond the last slot fails the load.
        if (i >= m_shapes.size())
            return false;
        const nav::iShape* shape = m_shapes[i].shape;
        // Collision preprocess is computed here, agents first and then their set; only the
        // pathfinding part is read from the stream.
        for (u32 a = 0; a < static_os->getNumberOfAgents(); ++a)
            static_os->getAgent(a)->updateCollisionPreprocess();
        static_os->updateCollisionPreprocessFor(shape);
        if (!in.read_u32(tag) || !in.read_u32(skipped) || !static_os->loadPathfindPreprocessFor(shape, in))
            return false;
    }
    return true;
}

void graph::build_sets_and_contexts()
{
    thing_path_os = create_os();
    thing_move_os = create_os();
    avoid_os = create_os();
    npc_os = create_os();
    thing_path_cc = create_cc(1, 1);
    thing_move_cc = create_cc(1, 0);
    avoid_cc = create_cc(1, 0);
    pathfind_cc = create_cc(1, 1);
    move_cc = create_cc(1, 0);
    thing_path_cc->addObstacleSet(thing_path_os);
    thing_move_cc->addObstacleSet(thing_move_os);
    pathfind_cc->addObstacleSet(thing_path_os);
    pathfind_cc->addObstacleSet(avoid_os);
    move_cc->addObstacleSet(thing_move_os);
    move_cc->addObstacleSet(npc_os);
    // create_cc prepared these contexts while they were still empty, so they are refreshed now
    // that their sets are attached. Pathfinding is refreshed just for the two created with that
    // flag.
    for (const internal_shape& s : m_shapes) {
        move_cc->updateCollisionPreprocessFor(s.shape);
        avoid_cc->updateCollisionPreprocessFor(s.shape);
        thing_path_cc->updateCollisionPreprocessFor(s.shape);
        thing_path_cc->updatePathfindingPreprocessFor(s.shape);
        thing_move_cc->updateCollisionPreprocessFor(s.shape);
        pathfind_cc->updateCollisionPreprocessFor(s.shape);
        pathfind_cc->updatePathfindingPreprocessFor(s.shape);
    }
}

void graph::load_connections(const map_file& file)
{
    if (!mesh || !file.data || file.size == 0)
        return;
    nav::stream in{file.data, file.size, 0};
    if (!in.read_u32(connections_file_version)) {
        fail(file, "no version");
        return;
    }
    if (connections_file_version != uai::connections_version)
        return;
    u32 n = 0;
    if (!in.read_u32(n) || !count_fits(in, n, sizeof(uai::connection))) {
        fail(file, "the connection count passes the data");
        return;
    }
    m_connections.resize(n);
    in.read(m_connections.data(), size_t(n) * sizeof(uai::connection));
}

nav::iObstacleSet* graph::create_os()
{
    if (!mesh)
        return nullptr;
    nav::iObstacleSet* set = mesh->newObstacleSet();
    for (const internal_shape& s : m_shapes) {
        set->updateCollisionPreprocessFor_Unsafe(s.shape);
        set->updatePathfindingPreprocessFor(s.shape);
    }
    // The set is listed once its preprocess is ready; the frame's refresh copies this list under
    // the same lock.
    threading::scoped_lock<threading::spin_lock> guard(m_sets_lock);
    m_sets.push_back(set);
    return set;
}

// Fills the gap with the last entry, so order is not kept: removing A from A, B, C leaves C, B. An
// unlisted set changes nothing.
void graph::remove_from_sets_list(nav::iObstacleSet* set)
{
    threading::scoped_lock<threading::spin_lock> guard(m_sets_lock);
    for (size_t i = 0; i < m_sets.size(); ++i)
        if (m_sets[i] == set) {
            m_sets[i] = m_sets.back();
            m_sets.pop_back();
            return;
        }
}

// Nulls the pointer it is given, but other copies of it stay as they were.
void graph::destroy_os(nav::iObstacleSet*& set)
{
    if (!set)
        return;
    remove_from_sets_list(set);
    set->destroy();
    set = nullptr;
}

// The flags choose which refresh lists the context joins, not what is prepared now: create_cc(1,
// 0) still builds both kinds of preprocess, but later frames refresh only collision.
nav::iCollisionContext* graph::create_cc(int collision, int pathfinding)
{
    if (!mesh)
        return nullptr;
    nav::iCollisionContext* context = mesh->newContext();
    if (collision)
        m_collision_list.push_back(context);
    if (pathfinding)
        m_pathfind_list.push_back(context);
    for (const internal_shape& s : m_shapes) {
        context->updateCollisionPreprocessFor_Unsafe(s.shape);
        context->updatePathfindingPreprocessFor_Unsafe(s.shape);
    }
    return context;
}

void graph::destroy_cc(nav::iCollisionContext*& context)
{
    if (!context)
        return;
    for (std::vector<nav::iCollisionContext*>* list : {&m_collision_list, &m_pathfind_list})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i] == context) {
                (*list)[i] = list->back();
                list->pop_back();
                // Leaves the inner loop only, as the context may be in the other list as well.
                break;
            }
    context->destroy();
    context = nullptr;
}

// What a failed mesh file leaves behind goes, in the destruction's order.
void graph::drop_mesh()
{
    if (mesh)
        mesh->changes_allowed(true);
    // Ends because destroy_os takes the set off m_sets. It nulls just the local copy, hence the
    // members are reset below.
    while (!m_sets.empty()) {
        nav::iObstacleSet* set = m_sets.back();
        destroy_os(set);
    }
    for (nav::iCollisionContext** cc : {&thing_path_cc, &thing_move_cc, &avoid_cc, &pathfind_cc, &move_cc}) {
        destroy_cc(*cc);
        *cc = nullptr;
    }
    thing_path_os = thing_move_os = avoid_os = npc_os = nullptr;
    if (static_os)
        static_os->destroy();
    static_os = nullptr;
    for (uai::obstacle_record& r : static_obstacles)
        if (r.agent) {
            r.agent->destroy();
            r.agent = nullptr;
        }
    if (mesh)
        mesh->destroy();
    mesh = nullptr;
    // Pool shapes are released rather than destroyed, and only after the mesh that used them is
    // gone.
    for (const internal_shape& s : m_shapes)
        if (s.shape)
            m_inputs.pool->release(s.shape);
    m_shapes.clear();
}

graph::~graph()
{
    // Application jobs and refresh tasks read the sets and agents freed
    // below.
    wait_for_application();
    // Queued destructions are the graph's to carry out: the sets first
    // (their agents leave them), then the agents and contexts.
    for (destroy_entry& e : m_destroy.entries)
        destroy_os(e.set);
    for (destroy_entry& e : m_destroy.entries) {
        if (e.agent)
            e.agent->destroy();
        destroy_cc(e.context);
    }
    // One agent may fill both roles, so it is compared first to avoid destroying it twice.
    for (static_thing& t : std::span(m_things, m_thing_count)) {
        if (t.cost_agent && t.cost_agent != t.block_agent)
            t.cost_agent->destroy();
        if (t.block_agent)
            t.block_agent->destroy();
        if (t.shape)
            t.shape->destroy();
    }
    drop_mesh();
    // These came from create_shape_ex, not the pool, so the graph destroys them itself.
    for (avoid_entry& e : m_avoid_shapes)
        e.shape->destroy();
}

u8 graph::obstacle_id(const char* name) const
{
    const size_t count = m_names.size() % 256;
    // The index is the id, the first match wins, and the search stops below no_obstacle so that a
    // found name never returns that value.
    for (size_t i = 0; i < count && i < uai::no_obstacle; ++i)
        if (std::strncmp(m_names[i].name, name, sizeof m_names[i].name) == 0)
            return u8(i);
    return uai::no_obstacle;
}

u8 graph::obstacle_id(const str_shared& name) const
{
    return obstacle_id(name.c_str());
}

} // namespace ground
