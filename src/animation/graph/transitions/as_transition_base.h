#pragma once
// as::base_transition: the core of every transition kind (and of the
// parameter motion): the block through which a state moves from one block
// (the source, pin "from") to another (the target, pin "to"). While it runs
// both sides play and are blended, the target's share (the amount) rising
// from 0 to 1 at the kind's speed (transition_speed, amount per second;
// 1000 or more completes at once).
//
// It owns the two-sided run-time record, the weight refresh (the shares
// and which sides take part), the amount step, the start and stop of a side
// with event or total-time synchronisation, the blending of poses (with the
// IK rules each side added), root movement (absolute keys brought into the
// owner's frame), locator keys and of every query. When one side is
// inactive (an additive layer under a full pose, or a share below 0.001),
// the queries ask the other alone. It does not decide when a transition
// starts (conditions, as_condition.h) nor how fast it moves.
//
// Script record after the editor data: "synch_type" u32, "events" string
// array, "postox" and "postoy" u16 (written 0, read and dropped). Active
// data after the move ideal: "valid" bool (nothing follows when false),
// "valid0" bool and the source's record, "valid1" bool and the target's,
// "last_update" (an age) and "amount" fp32.
//
// Threads: as every block; the record belongs to the control whose step
// runs it.

#include "animation/graph/as_block.h"
#include "animation/graph/as_multi_source.h"

namespace as {

struct base_transition_runtime_data : runtime_data {
    static constexpr u32 not_running = 0xFFFFFFFFu;

    runtime_data* from_data = nullptr;
    runtime_data* to_data = nullptr;
    u32 valid = 0;
    u32 from_additive = 0;
    u32 to_additive = 0;
    float from_weight = 1;
    float to_weight = 0;
    u32 from_active = 1;
    u32 to_active = 1;
    block_data* from_block = nullptr;
    block_data* to_block = nullptr;
    u32 last_update = not_running;
    float amount = 0;

    // The amount step at `speed` without storing anything: the projected
    // amount (1 when finished) into *amount_out, `finished` set at the end,
    // the end time cut to the completion when predicting. -1 not finished,
    // 1 finished, 0 not running.
    int update_amount(float speed, int predict, u32 start, u32& end, u32* step_end, float* amount_out,
                      int& finished) const;
};

class base_transition_data : public block_data {
public:
    void enumerate_output_pins(output_enumerator each) override
    {
        each(from_pin, "from");
        each(to_pin, "to");
    }
    void unload_dynamic() override { from_pin.block = to_pin.block = nullptr; }

    pin_output from_pin;
    pin_output to_pin;
    event_names events;
    esynch_type synch_type = esynch_type::none;
};

class base_transition : public block_t<base_transition_data> {
public:
    using record_type = base_transition_runtime_data;

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    // The block's stop, and with it the target's unless someone took the
    // target's record out first (a state takes it when the blend ends).
    void stop(runtime_data*& rd, u32 time, update_context& context, int flag) override;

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
    bool length_nodata(const calc_context&, float&) const override { return false; }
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
    move_ideal* dcast_move_ideal() override { return nullptr; }

    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    // ---- behind the block interface ----
    // A second source (target) record played besides the own; none here.
    virtual bool additional_source(runtime_data*, runtime_data*&) const { return false; }
    virtual bool additional_source2(runtime_data*, runtime_data*&) const { return false; }
    virtual block_data* from(const runtime_data*) const { return from_pin.block; }
    virtual block_data* to(const runtime_data*) const { return to_pin.block; }
    // Whether `block` is a target: the "to" block, or one of its targets
    // when it is a redirector.
    virtual bool check_to(const block_data* block) const;
    virtual void enum_tos(u_vector16<const block_data*>& out) const;
    virtual block_data* outer_from(const runtime_data*) const { return nullptr; }
    virtual block_data* outer_to(const runtime_data*) const { return nullptr; }
    virtual bool start_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time,
                              update_context& context, const str_shared& name) const;
    virtual bool stop_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time,
                             update_context& context, int flag) const;
    // Amount per second; 1000 or more completes the blend at once.
    virtual float transition_speed(const runtime_data* rd, update_context& context) const = 0;

    static record_type& record(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& record(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }
    // The weight refresh; nothing without a record.
    void update_data(runtime_data* rd, const calc_context& context) const;
    // The amount step (see base_transition_runtime_data::update_amount),
    // storing the time and the amount unless predicting.
    int update_amount(runtime_data* rd, int predict, u32 start, u32& end, update_context& context) const;
    // Without a record: the "from" and "to" blocks, weights 0 and 1, their
    // additive_nodata answers (preset 1).
    void process_data_instant(update_context& context, block_data*& source, int& source_additive,
                              float& source_weight, block_data*& target, int& target_additive,
                              float& target_weight) const;

private:
    // Both sides sent to one event or one total time, as the
    // synchronisation type asks; whether a side answered.
    bool synchronise(runtime_data* rd, update_context& context, u32 type) const;
    void walk_locator_lists(const record_type& own, locator_keys& first, locator_keys& second, bool target_answered,
                            bool source_answered) const;
};

} // namespace as
