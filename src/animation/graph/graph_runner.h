#pragma once
// graph_runner: the scripted control (animated_control.h) that runs one
// skeleton's animation graph, as far as the graph's blocks need it now: it
// starts and stops the root block, steps it (packing the run-time records,
// pre-update, update, root movement), saves and loads the root's active
// data, and computes the pose: the root emits its command list
// (prepare_cmds) and the evaluator turns it into bone keys (evaluate,
// calculate_bones, animation/graph/as_cmds.h). Requests go to the root
// (starting the graph when needed); the end callbacks that blocks queue
// during a step or a request are called once the step is over, in the
// order they were queued.
//
// The runner owns its run-time records and their arena (as_runtime_data.h):
// when records were made or deleted since the last step, the step allocates
// one arena of the run-time total, the root's pre_update moves every live
// record into it in visiting order, and the old arena is freed.
//
// start and stop only move the requested flag; the commit at the next
// step, request or save makes the run follow it (a start before a stop is
// always run, so the graph sees both). Four states: idle, start pending,
// running, stop pending.
//
// Every block call gets the owner's animation speed (anim_speed_coef; 1
// without an owner) and, where it needs parameters and the owner gave none
// (init_params), one fp32 0 for each parameter of the skeleton definition,
// made for the call.
//
// As the control of a skeleton instance (cskeleton::create_scripted makes
// it and construct takes its graph), the instance's update steps it to the engine time (update_tracks):
// from the last update time, never more than 1,100 ms of it, in the steps
// the graph asks for, plus steps of no length until every record lies in
// the arena. After each step the events (sorted), the signals and the
// request notifications go to their receivers, in that order.
//
// Active data: "_update_tracks_last_time" (age u32), the movement and the
// cycle movement (save_key each), "_move_ideal" (save_move_ideal),
// "_move_absolute", "_movement_valid" (bools), "_cycle_length" (fp32),
// "has_data" bool and, when true, the root block's active data. A load ends
// the run it replaces silently: no request of it completes and none of its
// callbacks is called.
//
// Threads: the thread that updates the owning object, one step at a time.

#include "animation/graph/as_block.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_events.h"
#include "animation/player/animated_callback.h"
#include "animation/player/animated_control.h"
#include "animation/player/scripted_callback.h"

class graph_runner final : public scripted_control {
public:
    // The last update time while none is set.
    static constexpr u32 unset_time = 0xFFFFFFFFu;
    // A track update never catches up more than this (ms).
    static constexpr u32 most_catch_up = 1100;

    // `root` is the shared graph (not owned); skeleton and model may be null.
    graph_runner(as::block_data* root, const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton,
                 const gtl::intrusive_ptr<uskeleton::model_value>& model);
    // Runs a pending start, then ends the run.
    ~graph_runner() override;
    graph_runner(const graph_runner&) = delete;
    graph_runner& operator=(const graph_runner&) = delete;

    // Commits, then takes `root`, or without one the skeleton's own graph
    // (skeleton_manager::load_state).
    scripted_control* construct(const as::block_data* root) override;
    // Requests a run (a pending stop's run ends at once); the last update
    // time becomes unset. Nothing while requested.
    void start() override;
    // Drops the request (a pending start's run is started at once, so the
    // graph sees it); the run ends at the next commit. Nothing while not
    // requested.
    void stop() override;
    void init_params(params* values) override { m_params = values; }
    void init_callback(uskeleton::animated_callback* events, uskeleton::scripted_callback* signals) override
    {
        m_event_receiver = events;
        m_signal_receiver = signals;
    }
    // Requested or running.
    bool is_active() const override { return m_requested || m_root_data; }
    bool need_update() const override { return is_active(); }
    bool mtrpc_restricted() const override { return m_requested != 0; }
    void on_scheduler_reg() override;
    void on_scheduler_unreg() override;
    // The time loop to the engine time, then whether a run exists.
    bool update_tracks() override;
    // One step from `from` (or the last update time when later) toward
    // `to`, which the graph may lower; then whether a run exists.
    int update_tracks_partly(u32 from, u32& to) override;
    bool movement(uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute) const override;
    // The root movement over `fraction` of one cycle of what the graph
    // plays: the identity for none, the cycle movement for one whole cycle
    // when its length is known, else the graph's answer.
    bool movement(uskeleton::motion_key& key, float fraction) const override;
    void clear_movement() override { m_movement_valid = 0; }
    // The cycle length; always answers.
    bool length(float& out) const override
    {
        out = m_cycle_length;
        return true;
    }
    // The root's answers for the current run (or none), without parameters.
    bool movement_points(_vector* points) const override;
    bool progress(float& out) const override;
    bool jump_land_frames(float& jump, float& land) const override;
    // The next update starts at the engine time now.
    void rewind() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // One step from the last update time to `to` (or as far as the graph
    // goes), even of no length; false when the graph did not run it.
    bool step(u32 to);
    // Makes the run follow the requested flag, starting at `name` at
    // `time`: false exactly when it ended the run.
    bool commit_started(const str_shared& name, u32 time);
    // A named request to the graph. A pending start begins the run at
    // `name`; a pending stop ends the run and answers false. Begin and end
    // notifications come after the step that reaches them.
    bool request(const str_shared& name, float blend_time, const serializable_callback& begin0,
                 const serializable_callback& begin1, const serializable_callback& end, bool flag0,
                 bool flag1) override;

    // Commits first (a commit that ends the run answers false), then the
    // root's answer.
    bool detached_request(const str_shared& name) override;
    // The owner's key and ground position (none: false) against `target`,
    // with a time limit 10 s past the last update time; no commit.
    bool request2(const uskeleton::motion_key& target, const ground::pos& target_pos) override;
    as::state* as_as() override { return m_root ? m_root->dcast_state() : nullptr; }
    const as::block_data* state_block() const { return m_root; }
    // The root's answer for the current run (or none); no commit.
    bool can_request(const str_shared& name, int flag) const override
    {
        return m_root && m_root->can_request(m_root_data, name, flag);
    }
    // The locomotion tables (animation/graph/loco.h) of the graph's locomotion
    // set named `name`, appended to `items` and `blends`: the root's answer,
    // false when no block of the graph answers. The graph need not run.
    bool loco_params(const str_shared& name, as::loco_items& items, as::loco_blends& blends, u32& index) override;

    // The root's command list of the current pose, under every bone of the
    // skeleton: false when the root emitted nothing (or has no record).
    // Prepared once per track update: until the next step empties it (or
    // the run ends), every pose evaluates the same list.
    bool prepare_cmds();
    // The current pose: prepares the commands and evaluates them into the
    // keys of `mask`'s bones in bone order (room for 128). False when the
    // graph gives no pose; a pose the evaluator has no room for (or a
    // damaged program) is reported once per runner with a "!" line.
    bool evaluate(uskeleton::motion_key* keys, u32& count, as::bone_mask& mask);
    // Applies the pose to the owning instance's bones, parents first (the
    // bind pose for bones the pose leaves out; the facial control's keys
    // added on the bones it drives while fx_frame is set, the locators of
    // `after_fx` taken from the pose without them), then the locators of
    // `pending` (do_calc_locators), then each bone's scale offset. Without
    // a pose the instance computes its own (cskeleton::calc_bones_and_locs).
    void calculate_bones(const uskeleton::bone_mask& pending, const uskeleton::bone_mask& after_fx) override;
    // The locators of the mask (locator numbers) from the keys the graph
    // reports for them (accumulate_locator; a locator without a base key
    // takes its bind pose), through `matrices` when given; without a run
    // the skeleton's own.
    void do_calc_locators(const uskeleton::bone_mask& locators, const u_svector<_matrix, 128>* matrices) override;
    // One locator the same way; the skeleton's own when the graph does not
    // run, does not answer or gives it no base key.
    void calculate_locator(const uskeleton::locator_def* def, int flag) override;
    const as::cmds_t& cmds() const { return m_cmds; }

    // The last update time (unset_time while none).
    u32 time() const { return m_time; }
    void set_time(u32 now) { m_time = now; }
    bool requested() const { return m_requested != 0; }
    const as::arena_state& arena() const { return m_arena; }
    as::runtime_data* root_data() const { return m_root_data; }

    // Adds a step's movement to the accumulated one: the step's translation
    // turned by the inverse of the accumulated rotation, scales summed,
    // rotations multiplied (not normalised).
    static void compose_movement(uskeleton::motion_key& accumulated, const uskeleton::motion_key& step);

private:
    // The owner's playback rate (anim_speed_coef), 1 without an owner.
    float time_scale() const;
    // A block call's context over `values` (null: none).
    as::update_context context(params* values);
    as::calc_context calc() const;
    // The owner's parameter values, or `defaults` filled with one fp32 0
    // for each parameter of the skeleton definition.
    params* values(params& defaults) const;
    // The context of a query: no parameters, nothing collected. The
    // queries take a context like the steps and change nothing in it.
    as::update_context query_context() const;
    as::ls_context ls() const { return {m_skeleton, m_model}; }
    // The last update time, set first when unset: the owner's root update
    // stamp, else the start of the engine's frame.
    u32 filled_time();
    void start_inner(const str_shared& name, u32 time);
    // Ends the run as a load replaces it: no request completes, nothing
    // queued is called.
    void end_silently();
    void load_movement(u_archive& in, u32 now);
    void stop_inner();
    void reset_movement();
    // The time loop of update_tracks; false when a step failed.
    bool try_update_tracks();
    // Steps of no length at `time` until every record lies in the arena.
    bool try_empty_update(u32 time);
    // One step; `to` may come back earlier.
    bool do_update_tracks(u32 from, u32& to);
    void repack_begin(u8*& begin, u8*& end);
    void repack_end(u8* begin, u8* cursor);
    void free_arena();
    // The "!" line of a pose that could not be evaluated, once per runner.
    void report(as::eval_failure failure);
    void deliver_events(as::anim_event_set& events);
    void deliver_signals(const as::signal_names& signals);
    // Calls and empties the queued request notifications.
    void call_queued();
    // The graph's keys of `count` locators (at most locator_keys::most);
    // whether it answered.
    bool gather_locators(const uskeleton::locator_def* const* defs, u32 count, as::locator_keys& base,
                         as::locator_keys& additive);

    as::block_data* m_root;
    gtl::intrusive_ptr<uskeleton::skeleton_value> m_skeleton;
    gtl::intrusive_ptr<uskeleton::model_value> m_model;
    // Not owned; null when nobody listens.
    uskeleton::animated_callback* m_event_receiver = nullptr;
    uskeleton::scripted_callback* m_signal_receiver = nullptr;
    u32 m_time = unset_time;
    // The movement accumulated over this update's steps.
    u8 m_movement_absolute = 0;
    u8 m_movement_valid = 0;
    params* m_params = nullptr;
    uskeleton::motion_key m_key;
    // One whole cycle of what the graph plays, and its length in seconds
    // (0: none).
    uskeleton::motion_key m_cycle_key;
    uskeleton::move_ideal m_ideal;
    float m_cycle_length = 0;
    as::runtime_data* m_root_data = nullptr;
    as::arena_state m_arena;
    u32 m_requested = 0;
    as::cmds_t m_cmds;
    // Request notifications, delivered after the next step.
    as::request_callbacks m_callbacks;
    // The skeleton's tables for the evaluator, made on first use.
    as::skeleton_tables m_tables;
    bool m_reported = false;
};
