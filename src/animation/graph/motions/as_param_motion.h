#pragma once
// as::param_motion: plays whatever motion a graph parameter names (the
// motion parameter, as_motion_param.h). When the parameter's motion
// changes, the block cross-fades from the motion it played to the new one
// at a speed the parameter's options choose, and steers the root toward
// its ideal-move targets (as_move_ideal.h) for the new motion.
//
// It is a transition (as_transition_base.h) between two fixed shared
// dynamic motions: `prev` plays the outgoing record (the source slot),
// `cur` the incoming one (the target slot). A change stops the outgoing
// record, moves the incoming one to the source slot and prepares a new
// incoming record, so at most two motions play. The outgoing motion plays
// muted: its events, signals and end never reach the graph.
//
// Blend speed of a change (amount per second), by the options X, K, M, V:
//   M != 0: K 1, 2, 3 give 2, 5, 10; K 4 the owner's pace; K 5 at once;
//           else V (at least 0.001), or the motions' own rates; the new
//           motion loops as X says (as::eforce_looped).
//   M == 0: the speed the change before reserved (K as above, K 4 with X
//           reserving a derived speed: 1 / ((X/30 s + the time left of the
//           motion then playing) / 2), at most 100; 3 for X 0); the new
//           motion plays looped to frame X when X is set, else once.
// The motions' own rates: the incoming motion's fade-in, else the
// outgoing one's fade-out; at once when a slot plays a motion that cannot
// be had.
//
// A motion that cannot start leaves the incoming slot empty (its prepared
// record is released): the block fades out what it played.
//
// Script record: the transition's, "param" (a parameter name), then the
// ideal-move settings. Active data: the transition's (each side as a
// dynamic motion), "cur_motion", "next_motion" (motion names),
// "trans_frame" u16, "trans_speed", "next_trans_speed" fp32 and
// "move_ideal" (save_move_ideal).
//
// Threads: as every block; the shared motions hold no state.

#include "animation/graph/as_move_ideal.h"
#include "animation/graph/motions/as_dynamic_motion.h"
#include "animation/graph/transitions/as_transition_base.h"

namespace as {

struct param_motion_runtime_data : base_transition_runtime_data {
    // The speed the next change derives (next_trans_speed).
    static constexpr float derive_speed = -2.0f;

    uskeleton::move_ideal ideal;
    uskeleton::motion_id cur_motion = 0xFFFF;
    uskeleton::motion_id next_motion = 0xFFFF;
    u16 trans_frame = 0;
    // Amount per second of the running blend; -1: the motions' own rates.
    float trans_speed = -1.0f;
    // Reserved for the next change: -1 none, -2 derive it.
    float next_trans_speed = -1.0f;
};

class param_motion : public base_transition {
public:
    using record_type = param_motion_runtime_data;

    static dynamic_motion prev;
    static dynamic_motion cur;

    param_motion() { m_move.switches = move_ideal::move_to | move_ideal::precise_dest; }

    // A source: no output pins.
    void enumerate_output_pins(output_enumerator) override {}
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    // The transition's move, then the block's own ideal move when valid
    // (else none), a point-to-point move over both.
    bool calc_move_info(const runtime_data* rd, const calc_context& context, int& moving, uskeleton::motion_key& key,
                        uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                        float& cycle) const override;
    // The transition's answer; the progress it moved is recorded in the
    // ideal move's take-off and landing keys.
    bool cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                   float after_time, const str_shared& after) const override;
    using base_transition::cur_event;
    // The incoming record's answers (none without it).
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override;
    bool check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                        u32& out) const override;
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override;
    // Without an outgoing record playing a motion.
    bool need_start_stop(const runtime_data* rd) const override;
    move_ideal* dcast_move_ideal() override { return &m_move; }

    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    block_data* from(const runtime_data*) const override { return &prev; }
    block_data* to(const runtime_data*) const override { return &cur; }
    float transition_speed(const runtime_data* rd, update_context& context) const override;

    // Reacts to a changed parameter motion (next against current).
    void process_param(runtime_data* rd, u32 time, update_context& context) const;
    // Reads the parameter, refreshes the weights and cuts the step at
    // `time` when the motion changed.
    void update_param(runtime_data* rd, u32 time, u32& next_time, update_context& context) const;

    const move_ideal& settings() const { return m_move; }
    u16 param = no_param;

private:
    static record_type& own(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& own(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }
    // The speed a change derives from the motion in the target slot.
    float derived_speed(const runtime_data* rd, u16 frames, update_context& context) const;

    move_ideal m_move;
};

} // namespace as
