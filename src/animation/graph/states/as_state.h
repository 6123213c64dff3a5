#pragma once
// as::state: a block that owns a sub-graph, and so the unit of an animation
// script. A script is one root state saved with its graph container
// (visual::core over as::block_data); a state inside the graph carries its
// own container, so the format is recursive. The skeleton manager loads the
// root (skeleton_manager::create_script_def, through load_script) and keeps
// it under the script name; its blocks are read-only while skeletons run.
//
// A state's record, as load_dynamic reads it and save_dynamic writes it:
//   "posx", "posy" u16, "caption" stringz   the editor data (as_block.h)
//   "on_start", "on_stop" stringz, "skip_start_stop" bool
//   "groups"        the editor groups, stepped over
//   "blocks"        section: "version" u16 (written 2), "block_count" u32
//                   (0xFFFFFFFF: an array "block_%04d"; else sections
//                   "block_%d"); each block "clsid" (stringz, the class
//                   name, in versions 0 and 1; else u32) and its record
//   "link_count"    u32, then vec4s16 link records named "0", "1", ...
//   "parent_link"   u32 the start block's index (0xFFFFFFFF none)
//   "trans"         u32 array: the transition blocks' indexes, sorted by the
//                   CRC-32 of their request names
//   "pure_from"     u32 array: per transition, the block it starts from
//   "trans_graph"   array "rec_%04d" of "trans_idx" u32 arrays: per block,
//                   the positions of the transitions leading into it
// Loading appends blocks and links to those present.
//
// At run time a state plays exactly one current block among its children
// and forwards every pose and query operation to it (it is a redirector,
// as_redirector.h). It changes its current block only through its
// transitions: requests name transitions by their request names; the state
// finds a chain of its transitions from the current block to one of them
// (the path search, as_state_path.cpp), fires the chain's transitions as
// their conditions allow and reports through the request's three callbacks,
// each called with the request's name (begin-0 when the last transition
// starts, begin-1 when it has finished, end when the target reports its
// end, queued for the control). A request
// no transition carries is handed to the current child, or through a path
// into a child that accepts it (a transit request). Transitions marked
// "force_transition" fire on their own while no request is pending.
//
// Active data after the redirector's (the current block as an index among
// the state's own children): "request" stringz, "cb_on_begin0",
// "cb_on_begin1", "cb_on_end" callbacks, "cb_on_end_for_looped" and
// "transit" bool, "level" u16, "path" u32 (one node per transition: "level"
// u16, "level_hop" u8, "weight" u8, "valid_data" bool and the transition's
// record), "cb" callback, "param" stringz. A saved path of another length
// than the transition list, or a current block that is no child, fails the
// archive.
//
// Damaged scripts never make a graph that misbehaves at run time: a block of
// an unknown class (or an empty version-0/1 name) becomes an inert
// as::empty with a "!" line where its record can be stepped over, and
// refuses the script where it cannot; indexes out of range ("parent_link",
// "trans", "pure_from", "trans_graph") and "trans" entries that are no
// transitions are dropped with a "!" line; nesting deeper than 32 states and
// pin links that form a cycle refuse the script. A refused script fails its
// archive.

#include "animation/graph/as_block.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/visual/visual_core.h"
#include "core/containers/sbitarray.h"
#include "core/fs/reader.h"

namespace as {

class transition;
class base_chooser;
struct request_callbacks;

struct state_runtime_data : redirector_runtime_data {
    // One per transition of the state, by index.
    struct path_node {
        // The step of the path the transition belongs to, counted from the
        // target (1: into the target); 0 not on the path.
        u16 level = 0;
        // Levels that firing it advances (0 counts as 1).
        u8 level_hop = 0;
        // The cost of the path through this node; 127 none known.
        s8 weight = 127;
        block_data* node_block = nullptr;
        // The transition's record while it is evaluated, before it fires.
        runtime_data* node_data = nullptr;
        // The current block the search found it can start from.
        const block_data* reached_from = nullptr;
    };
    using path_type = u_vector16<path_node>;

    struct request_data {
        str_shared request;
        serializable_callback cb_on_begin0;
        serializable_callback cb_on_begin1;
        serializable_callback cb_on_end;
        u32 cb_on_end_for_looped = 0;
        // The path leads into a child that takes the request itself.
        u32 transit = 0;
        // Levels still to pass; 0 none pending (or riding the running
        // transition), already_there when the target is current.
        u16 level = 0;
        path_type path;

        static constexpr u16 already_there = 0xFFFF;
        // n nodes of level 0, weight 127.
        static void init_path(path_type& path, u32 n);
        // Grows to n; new nodes get level 0xFFFF. Nothing above 65,535.
        static void resize_path(path_type& path, u32 n);
        static void assign_path(path_type& a, path_type& b) { std::swap(a, b); }
    };

    request_data request;
    // The armed end callback and the name it goes with.
    serializable_callback cb;
    str_shared param;
};

// The working data of one path search (as_state_path.cpp).
struct path_search;

class state : public redirector, public visual::core<block_data, ls_context> {
public:
    using container = visual::core<block_data, ls_context>;
    using record_type = state_runtime_data;
    using path_node = state_runtime_data::path_node;

    // The positions of the transitions that lead into one block.
    struct trans_graph {
        u_vector<u32> trans_idx;
    };

    // What the path search reads of one transition that no search changes:
    // taken whenever the transition list is made (load, copy, a removal),
    // so that a search asks no block for its kind.
    struct path_facts {
        const block_data* from = nullptr;
        const block_data* target = nullptr;
        // The target as a redirector, and as a plain redirector (one that
        // is not a state) standing for its own targets.
        const redirector* target_redirector = nullptr;
        const redirector* forwarder = nullptr;
        // The transition itself when it chooses its target.
        const base_chooser* chooser = nullptr;
        s8 weight = 0;
    };
    // Where the choice of chains keys a transition, by slot of a table
    // with one per block of the state and one more that is never filled:
    // the slot of the block it starts from (the unfilled one when that is
    // not one of the state's blocks) and of the one block it leads into
    // (leads_wide when it may lead into several or into one that is not the
    // state's, leads_nowhere when it has no target).
    struct path_keys {
        static constexpr u32 leads_wide = 0xFFFFFFFE;
        static constexpr u32 leads_nowhere = 0xFFFFFFFF;
        u32 from = 0;
        u32 into = leads_nowhere;
    };
    // One entry of the transition graph as the search expands it: a
    // transition listed under a block, with its source, its weight and the
    // entries of the block the search goes on from after it (its
    // path_expansion's; the list holds at most 65,535 entries).
    struct path_edge {
        const block_data* from = nullptr;
        u16 index = 0;
        s8 weight = 0;
        u16 begin = 0;
        u16 end = 0;
    };
    // Where the search goes on from a transition: the block it starts from
    // ("pure_from", when that is a block of the transition graph, else
    // block_data::no_index) and that block's entries, m_path_edges[begin]
    // to m_path_edges[end - 1].
    struct path_expansion {
        u32 block = block_data::no_index;
        u32 begin = 0;
        u32 end = 0;
    };

    static constexpr u16 save_version = 2;
    static constexpr u32 max_nesting = 32;

    state() = default;
    // A deep copy: every child is cloned by its class's maker and the copies
    // are linked as the originals are.
    state(const state& other);
    ~state() override;

    // Loads a root state from the record of a script's section "skeleton";
    // false (a "!" line naming the script, the state empty) when refused.
    bool load_script(u_archive& in, const ls_context& context, const char* name);

    // ---- block operations ----
    void unload_dynamic() override;
    void unload() override { container::unload(); }
    state* dcast_state() override { return this; }
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    void update_after_load(const ls_context& context, int flag) override;
    void prefetch_anims(const ls_context& context) override;
    void stats(const ls_context& context, u32& total) const override;
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;
    // A request by name with its callbacks: fulfilled by the state's own
    // transitions (directly or by a path), handed to the current child, or
    // reached through a path into a child that takes it. False when nobody
    // takes it; the state is then as it was.
    bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool end_for_looped, bool flag1) override;
    bool can_request(const runtime_data* rd, const str_shared& name, int flag) const override;
    bool need_start_stop(const runtime_data* rd) const override;
    bool loco_params(const str_shared& name, update_context& context, loco_items& items, loco_blends& blends,
                     u32& index) const override;
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    // ---- the state machine ----
    // Whether one of the state's own transitions carries the name.
    bool can_process_request(const str_shared& name) const;
    static void cb_set(runtime_data* rd, const serializable_callback& callback, const str_shared& name);
    static void cb_call(runtime_data* rd, request_callbacks& list);
    static void cb_clear(runtime_data* rd) { own(rd).cb = {}; }
    static bool cb_empty(const runtime_data* rd) { return own(rd).cb.empty(); }
    // Finishes a running transition: its target becomes current; with
    // flag 0 the request is checked for completion. Whether one finished.
    bool check_trans_completion(runtime_data* rd, u32 time, update_context& context, int flag) const;
    void request_completed(runtime_data* rd, update_context& context) const;
    // Arms the forced transitions that may leave the current block.
    void process_auto_trans(runtime_data* rd, update_context& context) const;
    // Queues (and clears) the begin-0 callback of the pending request
    // among the step's notifications.
    static void request_began0(runtime_data* rd, update_context& context);

    // ---- the path search ----
    // The path from `current` to one of the named transitions (or, with
    // `into`, to one leading into that child); see as_state_path.cpp.
    enum class search_result { no_seed, unreached, found };
    search_result find_named_path(const block_data* current, const str_shared& name,
                                  state_runtime_data::path_type& path, u16& level) const;
    search_result find_transit_path(const block_data* current, const str_shared& name,
                                    state_runtime_data::path_type& path, u16& level) const;
    // The calling thread's path for its next search to fill (a search
    // keeps a path's storage when it is large enough): a runner that takes
    // a found path swaps it with its request's, whose emptied storage the
    // thread keeps for the next search, so that searches allocate no path
    // once the storage has grown to the largest state searched.
    static state_runtime_data::path_type& spare_path();
    // The first transition of the run carrying `name`, and one past its
    // run (equal when none).
    void named_run(const str_shared& name, u32& first, u32& end) const;
    transition* trans_at(u32 index) const;
    static bool check_reached(const block_data* current, const state_runtime_data::path_type& path,
                              const u_vector16<u16>& list, s8 weight);

    // ---- the container ----
    void on_block_removed(block_data* item) override;
    block_data* load_block(u_archive& in, u16 version, ls_context context) override;
    void save_block(u_archive& out, ls_context context, const block_data& item) const override;
    void save_group(u_archive& out, const visual::group& item) const override;

    u32 block_idx(const block_data* block) const;
    block_data* block_by_idx(u32 index) const { return index < m_blocks.size() ? m_blocks[index] : nullptr; }
    pin_input* pin_by_idx(u32 index) const
    {
        return index < m_blocks.size() ? &m_blocks[index]->result_pin() : nullptr;
    }
    // Transition blocks from block indexes and back (no_index for one that
    // is not listed).
    void from_u32(const u_vector<u32>& indices, u_vector<block_data*>& out) const;
    void to_u32(const u_vector<block_data*>& list, u_vector<u32>& indices) const;

    block_data* start_block() const { return m_process.block; }
    static record_type& own(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& own(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }
    const str_shared& on_start() const { return m_on_start; }
    const str_shared& on_stop() const { return m_on_stop; }
    bool skip_start_stop() const { return m_skip_start_stop; }
    const u_vector<block_data*>& transitions() const { return m_transitions; }
    const u_vector<u32>& pure_from() const { return m_pure_from; }
    const u_vector<trans_graph>& transition_graph() const { return m_trans_graph; }

protected:
    const char* dbg_name() const override;
    // The state's own fields after the container's record, and before
    // (the locomotion state appends its own after them).
    void load_state_fields(u_archive& in);
    void save_state_fields(u_archive& out) const;
    void put_record(runtime_data*& rd, pre_update_context& context) const override;

private:
    bool process_request_path(runtime_data* rd, int pre, u32 from, u32& to, update_context& context,
                              const int* ended) const;
    bool fire_path_node(runtime_data* rd, u32 index, u32 to, update_context& context) const;
    bool path_already_there(runtime_data* rd, int pre, u32 from, u32& to, update_context& context) const;
    bool eligible(const path_node& node, const transition& item, const runtime_data* node_data,
                  const block_data* current, const block_data* running_target, update_context& context) const;
    // Finishes the running transition: its target, with the target's
    // record, becomes current.
    void finish_transition(runtime_data* rd, u32 time, update_context& context, int flag) const;
    bool start_up_request(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const;
    void clear_request(runtime_data* rd, update_context& context) const;
    void destroy_path_records(runtime_data* rd, update_context& context) const;
    void store_request(runtime_data* rd, const str_shared& name, const serializable_callback& begin0,
                       const serializable_callback& begin1, const serializable_callback& end,
                       bool end_for_looped, u32 transit) const;
    void pack_path_records(runtime_data* rd, u32 from, u32 sync_flags, pre_update_context& context) const;
    static void idle_evaluation_record(runtime_data* rd, update_context& context);
    void load_path(runtime_data* rd, u_archive& in, u16 version, update_context& context);
    void save_path(const runtime_data* rd, u_archive& out, const ls_context& context) const;
    // The list's path_facts, from the transitions as they now stand.
    void take_path_facts();
    bool take_path_edges();
    bool take_path_keys();
    void init_path(path_search& search) const;
    void seed(path_search& search, u32 index) const;
    search_result run_search(path_search& search, u16& level) const;
    template <bool Plain, bool Saturate>
    bool expand_levels(path_search& search, u16& deepest, s8& cheapest) const;
    void prune_last_level(path_search& search, u16 deepest, s8 cheapest) const;
    // `Wide`: some transition may lead into several blocks (m_path_narrow).
    template <bool Wide>
    void choose_chains(path_search& search, u16 deepest) const;
    bool align_chains(path_search& search, u16 deepest, u16& level) const;
    void align_to(path_search& search, u16 first_level) const;

    void load_transitions(u_archive& in);
    void load_trans_graph(u_archive& in, const u_vector<u32>& kept_position);
    bool has_pin_cycle() const;
    void clone_children(const state& other);

    str_shared m_on_start;
    str_shared m_on_stop;
    bool m_skip_start_stop = false;
    u_vector<block_data*> m_transitions;
    u_vector<u32> m_pure_from;
    u_vector<trans_graph> m_trans_graph;
    // One per transition of m_transitions, written only where that list is.
    u_vector<path_facts> m_path_facts;
    // No transition of the list chooses its target or leads into a
    // redirector: what a search takes of each at its start is two compares.
    bool m_path_plain = false;
    // The transitions' gains together come to 126 at most and their losses
    // to -128 at least: a chain, which passes each transition once, has a
    // cost that needs no saturating.
    bool m_path_sums_fit = false;
    // The transition graph in one list, block after block, its entries
    // bounded by the transition list, and per transition where the search
    // goes on from it. Written with m_path_facts.
    u_vector<path_edge> m_path_edges;
    u_vector<path_expansion> m_path_expand;
    // Per transition, its keys; and the slots of their table (the blocks
    // counted when they were taken, and the unfilled one). Written with
    // m_path_facts.
    u_vector<path_keys> m_path_keys;
    u32 m_path_slots = 0;
    // No transition's keys lead wide: a choice needs no one-by-one asking.
    bool m_path_narrow = false;
};

// The root state of an animation script's chunk: the archive's section
// "skeleton" loaded with load_script. Null without the archive or the
// section, or when the script is refused. The caller owns the state.
state* load_script_chunk(const gtl::intrusive_ptr<vfs::ireader>& chunk, const ls_context& context,
                         const char* name);

// The graph container's pin operations (visual_core_impl.h).
bool link_pins(block_data& source, u32 output, block_data& target, u32 input);
bool append_output_links(block_data& item, u32 index, const u_vector<block_data*>& blocks,
                         u_vector<_vec4<s16>>& out);

} // namespace as

extern template class visual::core<as::block_data, as::ls_context>;
