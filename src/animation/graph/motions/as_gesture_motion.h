#pragma once
// as::gesture_motion: plays short gestures on up to eight channels at once
// and layers them. A graph parameter names the gesture (the motion
// parameter, as_motion_param.h; its X is the looping mode,
// as::eforce_looped); a detached request with the block's request name asks
// for one play. A play takes the first free channel, else the weakest (the
// smallest (1 - progress) x amount, the lowest index among equals). A
// gesture played once fades out at its end at its own rate; a change of the
// parameter's motion fades every channel out at the new motion's rate (the
// old one's when the parameter names none, or when the new one cannot be
// loaded; at once when neither can, or for a rate of 1000 or more).
//
// The output is the channels' blend, non-additive channels first, each by
// its fade amount; the IK rules of a channel are weighted by its amount,
// kept whole (1) for a full pose over an additive base and dropped (0) for
// an additive layer over a full pose.
//
// Every channel is a dynamic-motion record played by the one shared
// `channel_player`. A channel whose motion does not start is released at
// once and the channel stays free.
//
// Script record: the editor data, "param" (a parameter name) and "request"
// (stringz). Active data: "p2p_move_ideal_exists" (and the move),
// "cur_motion" (a motion name), "flags" bool8 (bit 0 play requested, bit 1
// additive), "count" u32 (8; 0 ends the record), "datas" u32 (8), then per
// channel "valid" bool and, when set, its dynamic-motion keys. Entries past
// eight are read and dropped with a "!" line.
//
// Threads: as every block; records are touched only by the thread that
// runs their graph, and the shared player holds no state.

#include "animation/graph/as_block.h"
#include "animation/graph/motions/as_dynamic_motion.h"

namespace as {

struct gesture_motion_runtime_data : runtime_data {
    static constexpr u32 channel_count = 8;

    runtime_data* channels[channel_count] = {};
    uskeleton::motion_id cur_motion = 0xFFFF;
    u8 play_requested = 0;
    // Every running channel is additive (true with none).
    u8 additive = 1;
};

class gesture_motion : public block_t<block_data> {
public:
    using record_type = gesture_motion_runtime_data;
    static constexpr u32 channel_count = record_type::channel_count;

    static dynamic_motion channel_player;

    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;
    void load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context) override;
    void save_active(const runtime_data* rd, const state* owner, u_archive& out,
                     const ls_context& context) const override;

    // The block's request name asks for a play at the next update.
    bool detached_request(runtime_data* rd, update_context& context, const str_shared& name) override;
    bool pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                    pre_update_context& context) override;
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;
    bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                   calc_result& result) const override;
    bool calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                           const locator_list& locators, locator_keys& first, locator_keys& second) const override;
    // The first running channel's (in slot order) that answers.
    bool progress(const runtime_data* rd, const calc_context& context, float& out) const override;
    // Whether any running channel is looped (one that does not say counts).
    bool looped(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive(const runtime_data* rd, const calc_context& context, int& out) const override;
    bool additive_nodata(update_context& context, int& out) const override;
    bool weight(const runtime_data* rd, const calc_context& context, float& out) const override;

    void create_runtime_data(runtime_data*& rd, update_context& context) const override;
    void destroy_runtime_data(runtime_data*& rd, update_context& context) const override;
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;

    static runtime_data* channel_data(const runtime_data* rd, u32 i) { return record(rd).channels[i]; }
    static runtime_data*& channel_data_ref(runtime_data* rd, u32 i) { return record(rd).channels[i]; }

    // Reads the parameter: a changed motion fades the channels out (in
    // look-ahead only the step is cut at `time`), a pending request plays
    // the current motion.
    void update_param(runtime_data* rd, bool look_ahead, u32 time, u32& next_time, update_context& context) const;
    // Plays `motion` on a free or the weakest channel.
    void inner_play(runtime_data* rd, u32 time, update_context& context, uskeleton::motion_id motion,
                    u32 looping) const;
    // Every running channel fades out at `rate` (1000 or more: stops).
    void inner_fade(runtime_data* rd, u32 time, update_context& context, float rate) const;
    // Recomputes the additive flag and answers it.
    bool update_add(runtime_data* rd, const calc_context& context) const;

    str_shared request_name;
    u16 param = no_param;

private:
    static record_type& record(runtime_data* rd) { return *static_cast<record_type*>(rd); }
    static const record_type& record(const runtime_data* rd) { return *static_cast<const record_type*>(rd); }
};

} // namespace as
