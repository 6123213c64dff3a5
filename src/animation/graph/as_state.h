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
// Damaged scripts never make a graph that misbehaves at run time: a block of
// an unknown class (or an empty version-0/1 name) becomes an inert
// as::empty with a "!" line where its record can be stepped over, and
// refuses the script where it cannot; indexes out of range ("parent_link",
// "trans", "pure_from", "trans_graph") and "trans" entries that are no
// transitions are dropped with a "!" line; nesting deeper than 32 states and
// pin links that form a cycle refuse the script. A refused script fails its
// archive.

#include "animation/graph/as_block.h"
#include "core/fs/reader.h"
#include "vEdiroz/vs/visual_core.h"

namespace as {

class state : public block_t<block_data>, public visual::core<block_data, ls_context> {
public:
    using container = visual::core<block_data, ls_context>;

    // The positions of the transitions that lead into one block.
    struct trans_graph {
        u_vector<u32> trans_idx;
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
    void enumerate_output_pins(output_enumerator each) override { each(m_process, "process"); }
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
    bool weight(const runtime_data* rd, const calc_context& context, float& out) const override;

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

    pin_output m_process;

private:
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
};

// A state that runs requests beside its parent's.
class detached_state : public state {};

// A state that describes its locomotion set to movement planning: its
// "loco_process" pin and group name follow the state's record.
class locomotion_state : public state {
public:
    locomotion_state() = default;
    locomotion_state(const locomotion_state& other);

    void enumerate_output_pins(output_enumerator each) override;
    void unload_dynamic() override;
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;

    block_data* loco_block() const { return m_loco_process.block; }
    const str_shared& loco_group_id() const { return m_loco_group_id; }

private:
    pin_output m_loco_process;
    str_shared m_loco_group_id;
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
