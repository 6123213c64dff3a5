#pragma once
// Forwarding blocks: a redirector owns no pose of its own and stands for one
// target block, forwarding every query of the block interface to it. The
// target is the block linked to its output pin "process" or, once it runs,
// the current target kept in its run-time record (a state sets it when it
// changes its current block; so does a chooser when it picks a source).
//
//   as::redirector       "state/redir": a plain forwarder, and the base of
//                        the states, the movement lock, the chooser and the
//                        constrained bone motion
//   as::lock_movement    "state/lock_movement": the target's root movement
//                        is made to end at a world place fixed when it
//                        starts and fixed again at each of its events
//   as::chooser          "chooser/random": the target is picked among the
//                        sources "source0", "source1", ... by the random
//                        chooser (as_chooser.h) and, unless it chooses once,
//                        picked again in the update in which it finishes
//
// Active data after the block's move ideal: "process" u32 (the target's
// index among the owning state's blocks, 0xFFFFFFFF for none), then for a
// target "has_data" bool and, when true, the target's own active data. A
// saved index that is no block of the owning state loads no target, and
// with "has_data" fails the archive (the target's record cannot be read).
//
// Threads: as every block, read-only while skeletons run; all per-instance
// state is in the records.

#include "animation/graph/as_block.h"
#include "animation/graph/redirectors/as_chooser.h"

namespace as {

class base_chooser;

struct redirector_runtime_data : runtime_data {
    block_data* process = nullptr;
    runtime_data* process_data = nullptr;
};

class redirector : public block_t<block_data> {
public:
    redirector() = default;
    redirector(const redirector& other) = default;

    void enumerate_output_pins(output_enumerator each) override { each(m_process, "process"); }
    void unload_dynamic() override { m_process.block = nullptr; }
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool flag0, bool flag1) override;
    bool detached_request(runtime_data* rd, update_context& context, const str_shared& name) override;
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                   calc_result& result) const override;
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override;
    // Keys the target appended at the end of each list become this
    // block's (those below 0.001 are dropped), back to the first key of
    // another owner.
    bool calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                           const locator_list& locators, locator_keys& first, locator_keys& second) const override;

    bool total_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool set_total_time_f(runtime_data* rd, const calc_context& context, float value) const override;
    bool cur_event(const runtime_data* rd, const event_names& names, const calc_context& context, float& before_time,
                   str_shared& before, float& after_time, str_shared& after) const override;
    bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                   float after_time, const str_shared& after) const override;
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override;
    bool next_event_nodata(const event_names& names, update_context& context, float& time,
                           str_shared& name) const override;
    bool next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const override;
    bool length(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool length_nodata(const calc_context& context, float& out) const override;
    bool movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                  float time) const override;
    bool movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const override;
    bool movement_points(const runtime_data* rd, update_context& context, _vector* points) const override;
    bool movement_points_nodata(update_context& context, _vector* points) const override;
    bool jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const override;
    bool jump_land_frames_nodata(update_context& context, float& jump, float& land) const override;
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                        u32& out) const override;
    bool current_time_f(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool set_current_time_f(runtime_data* rd, update_context& context, float time) const override;
    bool check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                              u32& out) const override;
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive_nodata(update_context& context, int& out) const override;
    bool need_start_stop(const runtime_data* rd) const override;
    bool weight(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool loco_params(const str_shared& name, update_context& context, loco_items& items, loco_blends& blends,
                     u32& index) const override;
    bool is_target_data(const runtime_data* rd, const block_data* block, const runtime_data* record) const override;
    redirector* dcast_redirector() override { return this; }

    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    // ---- the redirector's own operations ----
    virtual bool is_target(const block_data* block) const { return block == m_process.block; }
    virtual void enum_targets(u_vector16<const block_data*>& out) const { (void)out.push_back(m_process.block); }
    virtual base_chooser* dcast_base_chooser() { return nullptr; }

    static runtime_data* process_data(const runtime_data* rd) { return rd ? record(rd).process_data : nullptr; }
    static runtime_data*& process_data_ref(runtime_data* rd) { return record(rd).process_data; }
    // The record's target becomes `block` with its run-time data (for a null
    // block only the target is cleared).
    static void process(runtime_data* rd, update_context& context, block_data* block, runtime_data* data);
    void process_connect(pin_output& output, pin_input* input, int) const;
    // start_ex with `block` in place of the pin's target.
    bool inner_start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name,
                        block_data* block) const;

    block_data* process_pin() const { return m_process.block; }

protected:
    // Fails the archive of a saved current block that is no child of
    // `owner`, with the state's "animation state" line.
    void fail_missing_target(u_archive& in, const state* owner, u32 index) const;
    static redirector_runtime_data& record(runtime_data* rd) { return *static_cast<redirector_runtime_data*>(rd); }
    static const redirector_runtime_data& record(const runtime_data* rd)
    {
        return *static_cast<const redirector_runtime_data*>(rd);
    }
    // The current target: the record's, or the pin's without a record.
    block_data* target(const runtime_data* rd) const { return rd ? record(rd).process : m_process.block; }
    // Moves the whole record into a packing step's arena; kinds with a
    // larger record carry theirs.
    virtual void put_record(runtime_data*& rd, pre_update_context& context) const;
    // Re-owns the target's keys at the end of each list of `keys`.
    void take_over_locators(const runtime_data* rd, locator_keys& keys) const;

    pin_output m_process;
};

class lock_movement : public redirector {
public:
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                   float after_time, const str_shared& after) const override;
    using redirector::cur_event;

    // Locks the target's remaining movement again at one of its events
    // (the chooser does the same with use_movement).
    static bool lock_at_event(runtime_data* rd, update_context& context);
    // Starts the target's move toward the world place where its whole
    // movement ends; nothing without a live object or a movement.
    static void lock_whole_movement(runtime_data* rd, u32 time, update_context& context);
};

struct chooser_runtime_data : redirector_runtime_data {
    base_random_chooser::runtime_data choice;
};

class chooser : public redirector {
public:
    chooser() = default;
    chooser(const chooser& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void unload_dynamic() override;
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;

    bool request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                 const serializable_callback& begin0, const serializable_callback& begin1,
                 const serializable_callback& end, bool flag0, bool flag1) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                   float after_time, const str_shared& after) const override;
    using redirector::cur_event;
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override;
    using redirector::next_event;
    bool next_event_nodata(const event_names& names, update_context& context, float& time,
                           str_shared& name) const override;
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    bool is_target(const block_data* block) const override { return m_choice.block_exists(block); }
    void enum_targets(u_vector16<const block_data*>& out) const override { m_choice.enum_targets(out); }
    base_chooser* dcast_base_chooser() override { return &m_choice; }

    base_random_chooser& choice() { return m_choice; }
    const base_random_chooser& choice() const { return m_choice; }
    static chooser_runtime_data& chooser_record(runtime_data* rd) { return *static_cast<chooser_runtime_data*>(rd); }

protected:
    void put_record(runtime_data*& rd, pre_update_context& context) const override;

private:
    base_random_chooser m_choice;
};

// A debugging hook of scripts: does nothing.
int signal_debug(const update_context& context);

} // namespace as
