#pragma once
// The graph path action: a small undirected graph that a level designer
// draws inside one block. Each vertex is an input, each edge an output. The
// first two vertices signalled become the ends of a route; an "activate
// path #n" input then asks for a route of its designed length (edges)
// between them, and the block fires the outputs of every edge on one such
// route, picked by the block's own generator:
//
//   vertices 0-1-2, ends 0 and 2, length 2   fires "Vertex 0 - Vertex 1"
//                                            and "Vertex 1 - Vertex 2"
//
// Without a route of exactly that length it takes the shortest route of at
// most eight edges (the first found wins a tie), and without any route it
// fires "failed". The ends stay until "reset".
//
// Edges and the vertices a route visits are 32-bit sets, so only vertices
// 0 to 31 join edges, and at most 32 edges are built. Further vertices (the
// count is stored in a byte) keep their pins, so links to them hold, and
// join no edge; loading such a block says so with one "!G" line.
//
// Level data: the block base's "posx", "posy"; "path_length_0" to
// "path_length_3" (u8); the array "vertices" of "rec_%04d" records with
// "name" (stringz) and "edges" (flags32: bit k, connected to vertex k; the
// lower vertex of a pair decides); "vertices_count" (u32). Damaged data
// keep the block as it was, with one "!G" line. Save data: "_from" and
// "_to" (u8, 0xFF for none). The generator is not saved.
//
// Threads: the thread that runs the graph; nothing is locked.

#include "core/containers/u_hvector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"
#include "vs_blocks/logic/vs_multi_input.h"

namespace vs {

class action_graph_path;

// One vertex: its input, its name and its edge bits.
class action_graph_path_vrtx : public multi_input<action_graph_path> {
public:
    // The first vertex signalled becomes the route's start, the second its
    // end; later signals change nothing.
    void on_activate() override;

    // Position in the owner's vertex list; -1 until the owner numbers it.
    s32 index = -1;
    str_shared name;
    // Bit k: connected to vertex k.
    u32 edges = 0;
};

// One edge: its output, its two vertices (lower first) and its name.
struct action_graph_path_edge {
    pin_output out;
    u32 from = 0;
    u32 to = 0;
    str_shared name;
};

class action_graph_path : public block {
public:
    // Routes and visited vertices are 32-bit sets.
    static constexpr u32 max_edges = 32;
    static constexpr u32 max_linked_vertices = 32;
    // The vertex count is stored in a byte.
    static constexpr u32 max_vertices = 255;
    // The exact search keeps at most this many routes.
    static constexpr u32 max_routes = 32;
    // The fallback's longest route.
    static constexpr u32 fallback_length = 8;
    static constexpr u8 no_vertex = 0xFF;

    pin_input activate_path[4] = {{this, on<&action_graph_path::do_activate_path_0>{}},
                                  {this, on<&action_graph_path::do_activate_path_1>{}},
                                  {this, on<&action_graph_path::do_activate_path_2>{}},
                                  {this, on<&action_graph_path::do_activate_path_3>{}}};
    pin_input reset{this, on<&action_graph_path::do_reset>{}};
    pin_output failed;

    u_hvector<action_graph_path_vrtx, 8> vertices;
    u_hvector<action_graph_path_edge, 8> edges;
    // The block's own generator, seeded by one step of the game's.
    u32 seed;
    // Designed route length of each "activate path" input; 0 disables it.
    u8 path_lengths[4] = {0, 0, 0, 0};
    u8 from = no_vertex;
    u8 to = no_vertex;

    action_graph_path();
    // A clone: a fresh seed, the vertices, lengths and ends of `other`, and
    // outputs without links.
    action_graph_path(const action_graph_path& other);

    void do_activate_path_0() { do_activate(0); }
    void do_activate_path_1() { do_activate(1); }
    void do_activate_path_2() { do_activate(2); }
    void do_activate_path_3() { do_activate(3); }
    void do_reset() { from = to = no_vertex; }
    void do_activate(u32 n);

    // Sets the vertex count (at most max_vertices; new vertices are named
    // "Vertex <i>" with no edges), numbers the vertices and rebuilds the
    // edges from their bits. Edges keep the links of the edge at the same
    // position. False, with one "!" line, when memory runs out: the lists
    // keep what they could take.
    bool vertices_size(u32 count);

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

private:
    bool build_edges();
};

} // namespace vs
