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
// As the control of a skeleton instance (cskeleton::create_scripted makes
// it), the instance's update steps it to the engine time (update_tracks),
// starting a root that is not running (a fresh one after a stop or a
// damaged load), and computes the bones from its pose.
//
// Active data: "_update_tracks_last_time" (age u32), "has_data" bool and,
// when true, the root block's active data. A load ends the run it replaces
// silently: no request of it completes and none of its callbacks is called.
//
// Threads: the thread that updates the owning object, one step at a time.

#include "animation/graph/as_block.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_events.h"
#include "animation/player/animated_control.h"

class graph_runner final : public scripted_control {
public:
    // `root` is the shared graph (not owned); skeleton and model may be null.
    graph_runner(as::block_data* root, const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton,
                 const gtl::intrusive_ptr<uskeleton::model_value>& model);
    ~graph_runner() override;
    graph_runner(const graph_runner&) = delete;
    graph_runner& operator=(const graph_runner&) = delete;

    // Starts the root at the current time; nothing when it runs.
    void start() override;
    // Stops the root and frees every record and the arena.
    void stop() override;
    void init_params(params* values) override { m_params = values; }
    bool is_active() const override { return m_root != nullptr; }
    bool need_update() const override { return m_root != nullptr; }
    // Steps the graph to the engine time; whether it plays.
    bool update_tracks() override;
    bool movement(uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute) const override;
    bool movement(uskeleton::motion_key&, float) const override { return false; }
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // One step to engine time `to`; false when the root is not active (or
    // has no record). The queued end callbacks are called after it.
    bool step(u32 to);
    // A named request to the root, started first when it is not running:
    // the root's answer. Callbacks are called, with the request's name, as
    // the blocks that take the request decide; end callbacks are queued for
    // the next step's end.
    bool request(const str_shared& name, float blend_time, const serializable_callback& begin0,
                 const serializable_callback& begin1, const serializable_callback& end, bool flag0,
                 bool flag1) override;

    // The locomotion tables (animation/graph/loco.h) of the graph's locomotion
    // set named `name`, appended to `items` and `blends`: the root's answer,
    // false when no block of the graph answers. The graph need not run.
    bool loco_params(const str_shared& name, as::loco_items& items, as::loco_blends& blends, u32& index) override;

    // The root's command list of the current pose, under every bone of the
    // skeleton: false when the root emitted nothing (or has no record).
    bool prepare_cmds();
    // The current pose: prepares the commands and evaluates them into the
    // keys of `mask`'s bones in bone order (room for 128). False when the
    // graph gives no pose; a pose the evaluator has no room for (or a
    // damaged program) is reported once per runner with a "!" line.
    bool evaluate(uskeleton::motion_key* keys, u32& count, as::bone_mask& mask);
    // Applies the pose to the owning instance's bones, parents first (the
    // bind pose for bones the pose leaves out, the whole bind pose without
    // one; the facial control's keys added on the bones it drives while
    // fx_frame is set), then its locators of both masks (do_calc_locators).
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

    u32 time() const { return m_time; }
    void set_time(u32 now) { m_time = now; }
    const as::arena_state& arena() const { return m_arena; }
    as::runtime_data* root_data() const { return m_root_data; }

private:
    as::update_context context();
    as::ls_context ls() const { return {m_skeleton, m_model}; }
    void repack_begin(u8*& begin, u8*& end);
    void repack_end(u8* begin, u8* cursor);
    void free_arena();
    // The "!" line of a pose that could not be evaluated, once per runner.
    void report(as::eval_failure failure);
    // Calls and empties the queued end callbacks.
    void call_queued();
    static void apply_facial_keys(const cskeleton& skeleton, uskeleton::motion_key* keys);
    // The graph's keys of `count` locators (at most locator_keys::most);
    // whether it answered.
    bool gather_locators(const uskeleton::locator_def* const* defs, u32 count, as::locator_keys& base,
                         as::locator_keys& additive);

    as::block_data* m_root;
    gtl::intrusive_ptr<uskeleton::skeleton_value> m_skeleton;
    gtl::intrusive_ptr<uskeleton::model_value> m_model;
    params* m_params = nullptr;
    as::runtime_data* m_root_data = nullptr;
    as::arena_state m_arena;
    u32 m_time = 0;
    // The last step's root movement.
    int m_moving = 0;
    int m_absolute = 0;
    uskeleton::motion_key m_key;
    uskeleton::move_ideal m_ideal;
    as::cmds_t m_cmds;
    as::request_callbacks m_callbacks;
    // The skeleton's tables for the evaluator, made on first use.
    as::skeleton_tables m_tables;
    bool m_reported = false;
};
