#pragma once
// skeleton_sequence_value: the sequence description of one model name, the
// table of named, playable sequences its sequence players share. The
// skeleton manager makes one per model name (create_sequence_def) from the
// entry "content\scripts\<model>_skeleton_sequence_value.bin" of the
// engine's configuration file and keeps it registered until the next
// disconnect.
//
// Every motion and motion collection of the model's skeleton is a sequence
// even without a file: those the file does not define get a default
// sequence (that motion alone, settled from the motion itself by
// make_ready the first time it is played). The graph says which sequence
// may follow which, for owners that plan a path of sequences.
//
// The file (a tagged archive): "anim_seqs", one record per sequence
// ("name", "action", "action_weight", "accrue" and "falloff" (0 = instant),
// "speed", "looped", "autoplay" (the delta mode), "bonepart", "param_cnt",
// per parameter "param%d" and its keys "param_keys%d", then "motion" or the
// grid's "motions" with "key%d" indices), then "anim_graph" (records "src",
// "dst", "overlap"). A graph edge to or from a name the table lacks tries
// the numbered variants of the name ("walk0" ... "walk9").
//
// Refused input, each with a "!" line: a sequence naming a parameter the
// skeleton lacks, more than four parameters, a parameter with fewer than
// two keys, a grid larger than 65,535 or key indices past their parameter's
// keys drops that sequence; a saved graph count above 65,535 or beyond the
// data fails the saved part.
//
// Shared by every player of the model. Built on the thread that makes
// players; make_ready and the saved part write into the shared table from
// the players' update and load steps, without a lock. The grid shapes are
// written by load alone and only read after it.

#include "animation/player/skeleton_adv.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

class u_archive;

class skeleton_sequence_value : public gtl::intrusive_base {
public:
    static constexpr u32 no_sequence = 0xFFFFFFFF;
    using model_ref = gtl::intrusive_ptr<uskeleton::model_value>;
    // A fade rate this large is instant.
    static constexpr float instant_rate = 3.4028235e37f;

    // One parameter of a grid as the players evaluate it: its keys (null
    // when the parameter takes no part: no skeleton parameter, or fewer
    // than two keys; its input is 0 then), the step through the grid's
    // table, and a looped skeleton parameter's wrap (the value plus `shift`
    // taken modulo `loop`, then less `shift`).
    struct grid_axis {
        const float* keys = nullptr;
        // The last interval between keys.
        u32 last_key = 0;
        u32 stride = 1;
        u16 index = 0xFFFF;
        bool looped = false;
        float loop = 0;
        float shift = 0;
    };
    // A sequence's grid, its parameters read once: from the sequence and
    // the skeleton's parameters, neither of which changes after loading.
    // The keys point into the sequence.
    struct grid_shape {
        u32 axes = 0;
        u32 cells = 0;
        grid_axis axis[uskeleton::anim_sequence::max_params];
    };
    // The shape of the sequence's grid over that skeleton's parameters
    // (null: none of them loops).
    static void shape_of(const uskeleton::anim_sequence& seq, const uskeleton::skeleton_value* skeleton,
                         grid_shape& shape);
    // The shape load made for the sequence, when the player's skeleton is
    // the one it was made with; null otherwise (the player makes its own).
    const grid_shape* loaded_shape(u32 seq, const uskeleton::skeleton_value* skeleton) const
    {
        return skeleton == m_shaped_for && seq < m_shapes.size() ? &m_shapes[seq] : nullptr;
    }

    struct name_entry {
        str_shared name;
        u32 index = 0;
    };
    // The engine's {name, value} token list; the last entry is {null, 0}.
    using token = uskeleton::sequence_token;

    // Fills an empty description from the sequence file; `in` may be null
    // (no file): then only default sequences exist. Answers whether a file
    // was read.
    bool load(u_archive* in, const model_ref& model);
    // Writes the defined sequences and the graph in the file's layout
    // (readying what is not ready, with loading).
    void save(u_archive& out, const model_ref& model);

    // Binary search of the name map by handle; no_sequence when absent.
    u32 find_seq(const str_shared& name) const;
    // A default sequence playing the motion `name` alone.
    void init_from_motion(uskeleton::anim_sequence& seq, const model_ref& model, const str_shared& name);
    // Settles accrue, falloff, looped and delta from the first motion, which
    // is loaded now when `load` is set and it is not resident. False (the
    // sequence stays not ready) without a motion object.
    bool make_ready(uskeleton::anim_sequence& seq, const model_ref& model, int load);
    // Prefetch request for a one-motion sequence.
    void precache_seq(u32 index, const model_ref& model);
    // Readies here, without loading, what is ready in `other` (another
    // description's table, position by position).
    void precache_synchronize(const u_vector<uskeleton::anim_sequence>& other, const model_ref& model);
    // Appends the edge; false when an index is no_sequence or the graph is
    // full.
    bool add_to_plan(u32 src, u32 dst, float overlap, const model_ref& model);

    // The save-game part: per sequence its settled values, the graph by
    // name CRCs, max_param_cnt. Loading keeps the table's sequences (extra
    // saved ones are skipped) and replaces the graph.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    str_shared name;
    u_vector<uskeleton::anim_sequence> sequences;
    // Sorted by handle identity.
    u_vector32<name_entry> name_map;
    u_vector32<token> sequence_tokens;
    u_vector<uskeleton::anim_graph_rec> graph;
    // The largest parameter count of the file's sequences; the players give
    // every blend 2^max_param_cnt motion slots.
    u32 max_param_cnt = 0;

private:
    void build_shapes(const uskeleton::skeleton_value* skeleton);
    bool load_sequences(u_archive& in, const model_ref& model);
    void add_default_sequences(const model_ref& model);
    void build_indexes();
    void load_graph(u_archive& in, const model_ref& model);
    void add_variant_edges(const str_shared& src, const str_shared& dst, float overlap,
                           const model_ref& model);

    // One shape per sequence, read by every player of `m_shaped_for` (the
    // model's skeleton at load) at every update: kept apart from the
    // players so that the lines stay in cache from one player to the next.
    u_vector<grid_shape> m_shapes;
    const uskeleton::skeleton_value* m_shaped_for = nullptr;
};
