/*
 * Holds a small graph whose vertices are input pins and whose edges are output pins, and signals
 * the edges of a route between two chosen vertices. Vertex signals set the ends, and do_activate
 * then searches for routes of a set length, draws one at random and fires its edges. Each vertex
 * keeps its neighbours as a bit mask; the edge list is derived from the masks by build_edges, so
 * code that changes names, masks or the vertex count must rebuild it, as vertices_size does.
 */
#include "vs_blocks/logic/vs_graph_path.h"

#include <algorithm>
#include <bit>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"

namespace vs {

void action_graph_path_vrtx::on_activate()
{
    action_graph_path& path = *owner();
    // The first vertex signalled becomes the start and the second the end; once both are set,
    // further ones change nothing. Signalling one vertex twice makes both ends equal, and
    // do_activate then finds no route and fires "failed".
    if (path.from == action_graph_path::no_vertex)
        path.from = u8(index);
    else if (path.to == action_graph_path::no_vertex)
        path.to = u8(index);
}

action_graph_path::action_graph_path() : seed(urandom::game.draw()) {}

// A copy draws its own seed, so its random choices do not follow the source's. Edges are not
// copied but rebuilt from the copied masks.
action_graph_path::action_graph_path(const action_graph_path& other)
    : block(other), seed(urandom::game.draw()), from(other.from), to(other.to)
{
    std::copy(std::begin(other.path_lengths), std::end(other.path_lengths), path_lengths);
    const u32 count = other.vertices.size();
    if (!grown(vertices.resize(count), "graph path vertices"))
        return;
    // Names and masks go in before vertices_size runs. The list already has its final size there,
    // so the call keeps them and only sets owner, index and edges.
    for (u32 i = 0; i < count; ++i) {
        vertices[i].name = other.vertices[i].name;
        vertices[i].edges = other.vertices[i].edges;
    }
    (void)vertices_size(count);
}

// ---- the graph ----

bool action_graph_path::vertices_size(u32 count)
{
    count = std::min(count, max_vertices);
    const u32 old = vertices.size();
    if (!grown(vertices.resize(count), "graph path vertices"))
        return false;
    // Owner and index are written for old vertices too, because the copy constructor and
    // load_dynamic fill the list without setting them.
    for (u32 i = 0; i < count; ++i) {
        action_graph_path_vrtx& vertex = vertices[i];
        vertex.owner(this);
        vertex.index = s32(i);
        if (i >= old) {
            vertex.name.sprintf("Vertex %d", int(i));
            vertex.edges = 0;
        }
    }
    return build_edges();
}

// The lower vertex of a pair decides whether it is an edge, and the higher
// one's bit is made to agree. Vertices from 32 on have no bit in anyone's
// set: they keep no bits of their own either.
bool action_graph_path::build_edges()
{
    const u32 count = vertices.size();
    const u32 linked = std::min(count, max_linked_vertices);
    for (u32 j = linked; j < count; ++j)
        vertices[j].edges = 0;
    u32 built = 0;
    for (u32 j = 0; j < linked; ++j) {
        action_graph_path_vrtx& lower = vertices[j];
        // A vertex's own bit is dropped, so no edge joins a vertex to itself.
        lower.edges &= ~(1u << j);
        for (u32 k = j + 1; k < linked; ++k) {
            action_graph_path_vrtx& higher = vertices[k];
            // With vertex 0 holding bits 1 and 2, the pairs 0-1 and 0-2 become edges and both
            // neighbours get bit 0. A bit set only in the higher vertex is cleared.
            if (!(lower.edges & (1u << k))) {
                higher.edges &= ~(1u << j);
                continue;
            }
            higher.edges |= 1u << j;
            // Pairs beyond the limit keep their bits but get no edge. Routes are u32 sets with one
            // bit per edge index, so the limit must not exceed 32.
            if (built == max_edges)
                break;
            if (built == edges.size() && !grown(edges.resize(built + 1), "graph path edges"))
                return false;
            // Existing edge objects are reused by position and renamed, so after a mask change the
            // same object can stand for another pair. The final resize drops the surplus.
            action_graph_path_edge& edge = edges[built++];
            edge.from = j;
            edge.to = k;
            edge.name.sprintf("%s - %s", lower.name.c_str(), higher.name.c_str());
        }
    }
    return edges.resize(built);
}

// ---- routes ----

namespace {

// Simple routes through the edges between two vertices, as edge sets.
class route_search {
public:
    route_search(const action_graph_path& path) : m_edges(path.edges), m_to(path.to) {}

    // Every route of exactly `length` edges, at most max_routes of them.
    void exact(u32 from, u32 length)
    {
        m_shortest = false;
        walk(from, length, 0, 1u << from);
    }
    // One shortest route of at most `length` edges: the first found of the
    // shortest length.
    void shortest(u32 from, u32 length)
    {
        m_shortest = true;
        walk(from, length, 0, 1u << from);
    }

    u32 count() const { return m_count; }
    u32 route(u32 index) const { return m_routes[index]; }

private:
    // Goes depth first from `at` with `left` edges still allowed. The two sets are passed by
    // value, so each branch has its own and nothing needs undoing on the way back.
    void walk(u32 at, u32 left, u32 used, u32 visited)
    {
        if (left == 0 || m_count == action_graph_path::max_routes)
            return;
        for (u32 i = 0; i < m_edges.size(); ++i) {
            const action_graph_path_edge& edge = m_edges[i];
            if ((used & (1u << i)) || (edge.from != at && edge.to != at))
                continue;
            const u32 next = edge.from == at ? edge.to : edge.from;
            // Refusing visited vertices keeps routes free of loops. The shift stays below 32
            // because build_edges joins only vertices that have a bit.
            if (visited & (1u << next))
                continue;
            const u32 route = used | (1u << i);
            // Reaching the end vertex closes the route, so no route passes through it and goes on.
            if (next == m_to)
                arrive(route, left);
            else
                walk(next, left - 1, route, visited | (1u << next));
        }
    }

    void arrive(u32 route, u32 left)
    {
        if (!m_shortest) {
            // `left` still counts the edge just taken, so 1 means the full length is used: for
            // length 3, the third edge arrives with 1 left.
            if (left == 1 && m_count < action_graph_path::max_routes)
                m_routes[m_count++] = route;
            return;
        }
        // The count is tested first because m_routes[0] is unset until a route is found. The
        // strict comparison keeps the earlier of two equally short routes.
        if (m_count == 0 || std::popcount(route) < std::popcount(m_routes[0])) {
            m_routes[0] = route;
            m_count = 1;
        }
    }

    const u_hvector<action_graph_path_edge, 8>& m_edges;
    u32 m_to;
    bool m_shortest = false;
    u32 m_count = 0;
    u32 m_routes[action_graph_path::max_routes];
};

} // namespace

void action_graph_path::do_activate(u32 n)
{
    const u32 count = vertices.size();
    // An end outside the vertex list or a length of 0 returns silently, without firing "failed".
    if (from >= count || to >= count || path_lengths[n] == 0)
        return;
    rlog("Path: %d", int(n));
    route_search search(*this);
    // Ends from vertex 32 on join no edge: no route reaches them.
    if (from < max_linked_vertices && to < max_linked_vertices) {
        search.exact(from, path_lengths[n]);
        // The fallback runs only while the count is 0, which shortest relies on, as it does not
        // reset the results. The vertex count is bound enough, since a route without repeats has
        // fewer edges than vertices.
        if (search.count() == 0)
            search.shortest(from, std::min(count, fallback_length));
    }
    if (search.count() == 0) {
        failed.signal();
        return;
    }
    // The return above rules out a division by zero. With 3 routes, a draw of 7 picks route 1.
    const u32 route = search.route(urandom::draw_owned(seed) % search.count());
    // Edges fire in list order, not in the order of travel: going from 2 to 0 by way of 1 signals
    // "0 - 1" before "1 - 2". The ends stay set, so the path can be activated again.
    for (u32 i = 0; i < edges.size(); ++i)
        if (route & (1u << i)) {
            edges[i].out.signal();
            rlog("Signal: %s", edges[i].name.c_str());
        }
}

// ---- pins ----

void action_graph_path::enumerate_input_pins(input_enumerator each)
{
    each(activate_path[0], "activate path #0");
    each(activate_path[1], "activate path #1");
    each(activate_path[2], "activate path #2");
    each(activate_path[3], "activate path #3");
    each(reset, "reset");
    // Vertex pins follow the current list, so the set of inputs changes with the vertex count.
    for (action_graph_path_vrtx& vertex : vertices)
        each(vertex.pin, vertex.name.c_str());
}

void action_graph_path::enumerate_output_pins(output_enumerator each)
{
    each(failed, "failed");
    for (action_graph_path_edge& edge : edges)
        each(edge.out, edge.name.c_str());
}

// ---- level and save data ----

namespace {

struct vertex_record {
    str_shared name;
    u32 edges = 0;
};

} // namespace

void action_graph_path::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    u8 lengths[4];
    for (u32 i = 0; i < 4; ++i)
        lengths[i] = in.r_u8(0, numbered_pin_name("path_length_", i).c_str());
    u_vector<vertex_record> records;
    bool fits = true;
    if (auto array = in.r_array(0, "vertices", "rec_%04d")) {
        // The count is checked before the resize, so an oversized one from damaged data allocates
        // nothing.
        fits = array->count() <= max_vertices && records.resize(array->count());
        u32 i = 0;
        for (auto* record = array->next(); fits && *record && i < records.size(); record = array->next(), ++i) {
            records[i].name = (*record)->r_str(0, "name");
            records[i].edges = (*record)->r_flags32(0, "edges");
        }
    }
    const u32 count = in.r_u32(0, "vertices_count");
    // Up to here only locals have been filled, so a refusal leaves the lengths, vertices and edges
    // as they were.
    if (in.failed() || !fits || count > max_vertices) {
        rlog("!G script [%s]: damaged graph path, defaults kept", dbg_script());
        return;
    }
    std::copy(std::begin(lengths), std::end(lengths), path_lengths);
    vertices.release();
    edges.release();
    if (!grown(vertices.resize(records.size()), "graph path vertices"))
        return;
    // The records go in first and vertices_size then fits the list to `count`. Three records with
    // a count of 5 add "Vertex 3" and "Vertex 4" without edges; a count of 2 drops the third.
    for (u32 i = 0; i < records.size(); ++i) {
        vertices[i].name = records[i].name;
        vertices[i].edges = records[i].edges;
    }
    (void)vertices_size(count);
    if (count > max_linked_vertices)
        rlog("!G script [%s]: graph path of %u vertices, vertices from %u on join no edge", dbg_script(), count,
             max_linked_vertices);
}

void action_graph_path::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    for (u32 i = 0; i < 4; ++i)
        out.w_u8(0, numbered_pin_name("path_length_", i).c_str(), "u8", path_lengths[i]);
    {
        // The inner scope destroys the array object before vertices_count is written.
        auto array = out.w_array(0, "vertices", "rec_%04d", vertices.size());
        for (const action_graph_path_vrtx& vertex : vertices) {
            u_archive& record = **array->next();
            record.w_str(0, "name", "stringz", vertex.name);
            record.w_flags32(0, "edges", "flags32", vertex.edges);
        }
    }
    out.w_u32(0, "vertices_count", "u32", vertices.size() & 0xFF);
}

void action_graph_path::load_active(u_archive& in, u16 version)
{
    (void)version;
    const u8 read_from = in.r_u8(0, "_from");
    const u8 read_to = in.r_u8(0, "_to");
    if (in.failed()) {
        rlog("!G script [%s]: damaged graph path state, ends kept", dbg_script());
        return;
    }
    // The ends are not checked against the vertex list here; do_activate tests them before use.
    from = read_from;
    to = read_to;
}

void action_graph_path::save_active(u_archive& out) const
{
    out.w_u8(0, "_from", "u8", from);
    out.w_u8(0, "_to", "u8", to);
}

} // namespace vs
