#pragma once
// as::signal_motion: a static motion (as_static_motion.h) that tells game
// code when it starts, when it is stopped and each time its motion ends, by
// three named signals that the step's signal list carries to the graph's
// owner (graph_runner delivers them to on_signal after the step). An empty
// name sends nothing.
//
// - start: the static motion's start, then the start signal, even when the
//   start failed (the block then plays nothing);
// - stop: the stop signal, unless the run ends silently (flag 1, a load
//   replacing the run);
// - every update: the static motion's step; a record whose fade-out is over
//   stops itself (with the stop signal); the end signal in every update
//   whose step raised the end flag: once a cycle for a looped motion, every
//   update for a finished one until it is stopped.
//
// Script record: the static motion's, then "on_start", "on_stop", "on_end"
// (stringz). Active data: the static motion's; nothing of its own.
//
// Threads: as the static motion.

#include "animation/graph/motions/as_static_motion.h"

namespace as {

class signal_motion_data : public static_motion_data {
public:
    str_shared on_start;
    str_shared on_stop;
    str_shared on_end;
};

class signal_motion : public static_motion_t<signal_motion_data, motion_runtime_data, signal_motion> {
public:
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;

    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const override;
    // Whether a record existed at the start of the update.
    bool update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended) override;

private:
    using base = static_motion_t<signal_motion_data, motion_runtime_data, signal_motion>;
};

} // namespace as
