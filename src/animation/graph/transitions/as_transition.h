#pragma once
// The transition kinds a script holds, over as::base_transition
// (as_transition_base.h):
//   as::transition          a condition (as_condition.h), three signals
//                           ("on_eval" when a predicting state finds it may
//                           be taken, "on_start", "on_stop"), a blend speed
//                           and the amount timing: its pre-update cuts the
//                           step at the predicted completion, its update
//                           reports the end when the amount reaches 1.
//   as::param_transition    the speed of the motion a graph parameter names
//                           (the motion's blend-in rate from, its blend-out
//                           rate to), else its own.
//   as::multi_transition    a target chosen at run time (not registered;
//                           the base of the random and distance-grid ones).
//   as::random_transition   a target drawn by the random chooser
//                           (as_chooser.h) at each start.
// A state that plays a block starts a transition from it with `start`; the
// transition then plays "outer_from" (when the state left another block than
// the "from" pin) as its source.
//
// Script record after the base transition's: the condition, "on_eval",
// "on_start", "on_stop" stringz, "transition_speed" fp32 (kept in steps of
// 0.02 per second from 0.001 to 1001: 0 never completes, 1001 at once),
// "force_transition" bool, "weight" s32 (its low byte, signed); the
// parameter transition adds "param" (a parameter name), the random one the
// chooser's fields. Active data before the base transition's: "outer_from"
// u32 (a block index; the multi kinds "outer_to" first), then for the
// parameter transition "animation" (a motion name) after the base's.
//
// Threads: as every block.

#include "animation/graph/redirectors/as_chooser.h"
#include "animation/graph/transitions/as_condition.h"
#include "animation/graph/transitions/as_transition_base.h"

namespace as {

struct transition_runtime_data : base_transition_runtime_data {
    block_data* outer_from = nullptr;
};

struct param_transition_runtime_data : transition_runtime_data {
    u16 animation = 0xFFFF;
};

struct multi_transition_runtime_data : transition_runtime_data {
    block_data* outer_to = nullptr;
};

struct random_transition_runtime_data : multi_transition_runtime_data {
    base_random_chooser::runtime_data choice;
};

class transition : public base_transition {
public:
    using record_type = transition_runtime_data;
    static constexpr u16 default_speed = 100;

    // The stored form of a speed per second, and back.
    static u16 quantise_speed(float per_second);
    static float speed_of(u16 stored);

    transition* dcast_transition() override { return this; }
    const transition* dcast_transition() const override { return this; }

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int silent) const override;

    block_data* from(const runtime_data* rd) const override;
    block_data* outer_from(const runtime_data* rd) const override;
    bool additional_source(runtime_data* rd, runtime_data*& out) const override;
    float transition_speed(const runtime_data* rd, update_context& context) const override;

    // ---- the transition's own operations ----
    // Runs this transition from `source`, which the state is playing with
    // `source_rd` (handed over to the transition).
    virtual bool start(runtime_data*& rd, block_data* source, runtime_data* source_rd, u32 time,
                       update_context& context);
    using base_transition::start;
    virtual base_chooser* dcast_base_chooser() { return nullptr; }
    virtual bool evaluate(runtime_data*& rd, int predict, u32 start, u32 limit, u32& time, const int* ended,
                          const block_data* source, const runtime_data* source_rd, const block_data* target,
                          const event_names& names, update_context& context) const;

    // Queues the "on_eval" signal at `time`.
    void on_eval(u32 time, update_context& context) const;
    // Whether the transition may leave `block`: an unlinked "from", that
    // block, or a redirector leading to the "from" block.
    bool check_from(const block_data* block) const;
    // The same, for a caller that asks of many transitions: `block_as_redirector`
    // is the block's dcast_redirector().
    bool check_from(const block_data* block, const redirector* block_as_redirector) const;
    bool is_from_data(const runtime_data* rd, const block_data* block, const runtime_data* record) const;
    static void set_outer_from(runtime_data* rd, block_data* block) { own(rd).outer_from = block; }

    as::condition condition;
    str_shared on_eval_name;
    str_shared on_start_name;
    str_shared on_stop_name;
    u16 speed = default_speed;
    u8 force_transition = 0;
    s8 weight = 1;

protected:
    static record_type& own(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& own(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }
    // Moves the kind's whole record into a packing step's arena.
    virtual void put_record(runtime_data*& rd, pre_update_context& context) const;
    // The transition's script fields after the base transition's.
    void load_transition_fields(state* owner, u_archive& in, const ls_context& context);
    void save_transition_fields(const state* owner, u_archive& out, const ls_context& context) const;
    void load_outer_from(runtime_data* rd, state* owner, u_archive& in);
    void save_outer_from(const runtime_data* rd, const state* owner, u_archive& out) const;
};

class param_transition : public transition {
public:
    using record_type = param_transition_runtime_data;

    // A motion's blend rate for a parameter transition (and the parameter
    // motion): `fallback` without motions, else the "from" motion's blend-in
    // rate, or the "to" motion's blend-out rate; 1000 or more: at once.
    static float motion_speed(uskeleton::skeleton_value* skeleton, u16 from_motion, u16 to_motion, float fallback);

    void unload_dynamic() override
    {
        transition::unload_dynamic();
        param = no_param;
    }
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    float transition_speed(const runtime_data* rd, update_context& context) const override;

    u16 param = no_param;

protected:
    void put_record(runtime_data*& rd, pre_update_context& context) const override;
};

class multi_transition : public transition {
public:
    using record_type = multi_transition_runtime_data;

    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;

    block_data* to(const runtime_data* rd) const override { return outer_to(rd); }
    block_data* outer_to(const runtime_data* rd) const override;
    bool additional_source2(runtime_data* rd, runtime_data*& out) const override;
    static void set_outer_to(runtime_data* rd, block_data* block) { multi(rd).outer_to = block; }

protected:
    static record_type& multi(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& multi(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }
    void put_record(runtime_data*& rd, pre_update_context& context) const override;
};

class random_transition : public multi_transition {
public:
    using record_type = random_transition_runtime_data;

    void enumerate_output_pins(output_enumerator each) override;
    void unload_dynamic() override;
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                    str_shared& name) const override;
    using multi_transition::next_event;
    bool next_event_nodata(const event_names& names, update_context& context, float& time,
                           str_shared& name) const override;

    bool check_to(const block_data* block) const override { return m_choice.block_exists(block); }
    void enum_tos(u_vector16<const block_data*>& out) const override { m_choice.enum_targets(out); }
    bool start(runtime_data*& rd, block_data* source, runtime_data* source_rd, u32 time,
               update_context& context) override;
    base_chooser* dcast_base_chooser() override { return &m_choice; }

    base_random_chooser& choice() { return m_choice; }
    const base_random_chooser& choice() const { return m_choice; }

protected:
    void put_record(runtime_data*& rd, pre_update_context& context) const override;

private:
    base_random_chooser m_choice;
};

} // namespace as
