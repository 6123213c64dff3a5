/*
 * Lets tests drive the blocks of an animation graph with no real animation behind them. A test
 * sets a probe's public fields, links it to the block it examines with link_pin, and afterwards
 * reads the counters that block's calls have left. What belongs to one playing instance sits in a
 * probe_record made through the context, while settings and counters belong to the probe and are
 * shared by its records. graph_context supplies the arena, the update context and a skeleton owned
 * by a walker, which answers ground queries. score_model predicts picks for comparison, and
 * callback_recorder logs the order of callbacks.
 */
#pragma once
// Test doubles of the forwarding and choosing blocks' tests: a probe block
// whose answers the test sets (progress, root movement and its points, the
// next event, an end after some updates, locator keys), counting what it
// was asked; an object whose direction checks answer as the test says; and
// a context over a fresh arena.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/graph/as_block.h"
#include "animation/graph/as_cmds.h"
#include "animation/graph/as_events.h"
#include "animation/graph/as_locator_keys.h"
#include "animation/graph/states/as_state.h"
#include "animation/ik/ik_context.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/ground_pos.h"
#include "objects/base/uobject.h"

namespace graph_doubles {

// Held per playing instance, so two records of one probe count their updates separately. The probe
// reads progress but does not write it: the test sets it through the record.
struct probe_record : as::runtime_data {
    u32 updates = 0;
    float progress = 0;
};

// Unless a test changes its fields, a probe answers progress and takes requests, but declines
// movement, events and jump frames. Weight and length are fixed at 0.5 and 2.5.
class probe : public as::block_t<as::block_data> {
public:
    void create_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        (void)as::runtime_data::create<probe_record>(rd, context);
    }
    void destroy_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        // Must name the same type that create_runtime_data made; as a plain runtime_data the
        // record would be released as the wrong type.
        as::runtime_data::delete_runtime_data<probe_record>(rd, context);
    }
    void load_active(as::runtime_data*& rd, as::state* owner, u_archive& in, u16 version,
                     as::update_context& context) override
    {
        // A load may begin without a record, so one is made first. The probe reads no fields of
        // its own, and `updates` and `progress` are not restored here.
        if (!rd)
            create_runtime_data(rd, context);
        as::block_t<as::block_data>::load_active(rd, owner, in, version, context);
    }
    bool start_ex(as::runtime_data*, u32, as::update_context&, const str_shared&) const override
    {
        ++starts;
        return true;
    }
    void stop_ex(as::runtime_data*, u32, as::update_context&, int) const override { ++stops; }
    bool pre_update(as::runtime_data*& rd, u32, u32&, u32, int*, as::pre_update_context& context) override
    {
        // Makes sure a record exists before the update that follows. The end time is left alone,
        // so a step that comes back shorter was cut by the block under test and not by the probe.
        as::runtime_data::put_runtime_data<probe_record>(rd, context);
        return rd != nullptr;
    }
    bool update(as::runtime_data*& rd, u32, u32, as::update_context& context, int* ended) override
    {
        if (!rd)
            return false;
        probe_record& own = *static_cast<probe_record*>(rd);
        // Counted before the comparison, so ends_after = 3 reports the end on the third update and
        // on later ones; 0 turns this off. `ended` is only ever set to 1, so the caller has to
        // start it at 0.
        ++own.updates;
        if (ends_after && own.updates >= ends_after && ended)
            *ended = 1;
        update_p2p(rd, context);
        return true;
    }
    bool progress(const as::runtime_data* rd, const as::calc_context&, float& out) const override
    {
        if (!answers_progress)
            return false;
        // Without a record the answer is still given, as 0. A refusal comes from answers_progress
        // alone.
        out = rd ? static_cast<const probe_record*>(rd)->progress : 0.0f;
        return true;
    }
    bool movement(const as::runtime_data*, as::update_context&, uskeleton::motion_key& key,
                  float time) const override
    {
        if (!moves)
            return false;
        key = movement_at(time);
        return true;
    }
    bool movement_nodata(as::update_context& context, uskeleton::motion_key& key, float time) const override
    {
        return movement(nullptr, context, key, time);
    }
    bool movement_points_nodata(as::update_context&, _vector* out) const override
    {
        if (!moves)
            return false;
        // Writes four entries, so `out` must have room for them.
        for (u32 i = 0; i < 4; ++i)
            out[i] = points[i];
        return true;
    }
    bool next_event(const as::runtime_data*, const as::event_names& names, as::update_context&, float& time,
                    str_shared& name) const override
    {
        return event_among(names, time, name, event_time);
    }
    bool next_event_nodata(const as::event_names& names, as::update_context&, float& time,
                           str_shared& name) const override
    {
        // Uses a separate time from next_event, so a test can tell whether a block asked the
        // playing record or asked as if from the start.
        return event_among(names, time, name, event_time_from_start);
    }
    bool cur_event(as::runtime_data*, as::update_context&, float, const str_shared&, float,
                   const str_shared&) const override
    {
        return reports_event;
    }
    bool calculate_locator(const as::runtime_data* rd, const as::calc_context&, const as::bone_mask&,
                           const as::locator_list&, as::locator_keys& first, as::locator_keys&) const override
    {
        // Adds one key per weight to the first set, in order, tagged with the record it came from.
        // Weights {0.3, 0.7} give two keys. The second set is left as it was.
        for (float w : locator_weights)
            (void)first.locators[0].push_back({{uskeleton::motion_key(), w}, rd});
        return true;
    }
    bool additive(const as::runtime_data*, const as::calc_context&, int& out) const override
    {
        out = is_additive;
        return true;
    }
    // One identity pose, and an IK rule of weight 1 when asked.
    bool calculate(const as::runtime_data* rd, const as::bone_mask&, const as::calc_context&,
                   as::calc_result& result) const override
    {
        // Counted before the checks, so refused calls are included. The pose is pushed as the last
        // part of the condition, and a failed push makes the whole calculation fail.
        ++calculations;
        if (!rd || !result.cmds || !result.cmds->push(as::ecommand::identity_pose, {}))
            return false;
        if (adds_ik_rule && result.ik_rules) {
            uskeleton::ik_rule rule;
            rule.weight = 1.0f;
            (void)result.ik_rules->push_back(rule);
        }
        return true;
    }
    bool cur_event(const as::runtime_data* rd, const as::event_names&, const as::calc_context&, float& before_time,
                   str_shared& before, float& after_time, str_shared& after) const override
    {
        if (!rd || !event.size())
            return false;
        // Places the probe between its event and an unnamed one a unit later: event_time 2 gives
        // before 2 and after 3. The asked names are ignored here, unlike in next_event.
        before_time = event_time;
        before = event;
        after_time = event_time + 1.0f;
        after = str_shared();
        return true;
    }
    bool jump_land_frames(const as::runtime_data*, as::update_context&, float& jump, float& land) const override
    {
        if (jump_frame < 0)
            return false;
        jump = jump_frame;
        land = land_frame;
        return true;
    }
    // Takes requests as `accepts_requests` says, queueing the end callback
    // when it takes one.
    bool request(as::runtime_data* rd, as::update_context& context, const str_shared& name, float,
                 const serializable_callback&, const serializable_callback&, const serializable_callback& end, bool,
                 bool) override
    {
        // The two begin callbacks are ignored; only the end one is queued, and only when the
        // request is taken. The counter below also includes refused requests.
        if (accepts_requests && context.callbacks)
            (void)context.callbacks->add(end, name);
        ++requests;
        requested_with_record = rd != nullptr;
        return accepts_requests;
    }
    bool current_time_f(const as::runtime_data* rd, const as::calc_context&, float& out) const override
    {
        // Twice the progress, so a test notices when a block passes on the one for the other:
        // progress 0.25 gives 0.5. Without a record, `out` is set to 0 and the call reports
        // failure.
        out = rd ? static_cast<const probe_record*>(rd)->progress * 2.0f : 0.0f;
        return rd != nullptr;
    }
    bool check_current_time_f(const as::runtime_data*, float time, u32 stamp, const as::calc_context&,
                              u32& out) const override
    {
        // Seconds turned to milliseconds on top of the stamp: 0.25 at 1000 gives 1250. The time
        // must not be negative, since it is converted to an unsigned value.
        out = stamp + u32(time * 1000.0f);
        return true;
    }
    bool weight(const as::runtime_data*, const as::calc_context&, float& out) const override
    {
        out = 0.5f;
        return true;
    }
    bool length_nodata(const as::calc_context&, float& out) const override
    {
        out = 2.5f;
        return true;
    }
    bool need_start_stop(const as::runtime_data*) const override { return false; }

    // The movement at a progress: `whole` scaled by it (rotation about z by
    // the same share of the whole's angle).
    uskeleton::motion_key movement_at(float t) const
    {
        uskeleton::motion_key key;
        key.position = {whole_move.x * t, whole_move.y * t, whole_move.z * t, 0};
        // A quaternion takes half the angle. With whole_turn = pi and t = 0.5 the half is pi/4, so
        // the key turns by a quarter circle. The angle is scaled, not the quaternion, which keeps
        // the rotation of unit length.
        const float half = whole_turn * t * 0.5f;
        key.rotation = {0, 0, std::sin(half), std::cos(half)};
        return key;
    }

    bool answers_progress = true;
    bool moves = false;
    _vector whole_move = {0, 0, 0, 0};
    float whole_turn = 0;
    _vector points[4] = {};
    str_shared event;
    float event_time = 0;
    float event_time_from_start = 0;
    bool reports_event = false;
    u32 ends_after = 0;
    std::vector<float> locator_weights;
    bool accepts_requests = true;
    int is_additive = 0;
    bool adds_ik_rule = false;
    // Negative means no jump, and land_frame is then not looked at.
    float jump_frame = -1;
    float land_frame = 1;
    // Mutable because the overrides that count are const.
    mutable u32 starts = 0;
    mutable u32 stops = 0;
    mutable u32 calculations = 0;
    u32 requests = 0;
    bool requested_with_record = false;

private:
    bool event_among(const as::event_names& names, float& time, str_shared& name, float at) const
    {
        // The size check keeps a probe with no event set from matching an unset name in the list.
        // When nothing matches, `time` and `name` keep what the caller had in them.
        for (const str_shared& each : names)
            if (each == event && event.size()) {
                time = at;
                name = event;
                return true;
            }
        return false;
    }
};

// A probe that also answers its times, takes total times and says how it
// was pre-updated and updated (the blenders' tests).
class timed_probe : public probe {
public:
    bool pre_update(as::runtime_data*& rd, u32 from, u32& to, u32 flags, int* ended,
                    as::pre_update_context& context) override
    {
        ++pre_updates;
        return probe::pre_update(rd, from, to, flags, ended, context);
    }
    bool update(as::runtime_data*& rd, u32 from, u32 to, as::update_context& context, int* ended) override
    {
        // Recorded before forwarding, so the values are there even when the base refuses the
        // update for lack of a record.
        last_delta = context.delta_time;
        heard_events = context.events != nullptr;
        return probe::update(rd, from, to, context, ended);
    }
    bool total_time_f(const as::runtime_data*, const as::calc_context&, float& out) const override
    {
        if (total < 0)
            return false;
        out = total;
        return true;
    }
    bool length(const as::runtime_data* rd, const as::calc_context& context, float& out) const override
    {
        return total_time_f(rd, context, out);
    }
    bool set_total_time_f(as::runtime_data*, const as::calc_context&, float value) const override
    {
        // Kept apart from `total`, so total_time_f goes on giving the old value after a set.
        total_set = value;
        return true;
    }
    bool check_progress(const as::runtime_data*, float, u32 time, const as::calc_context&, u32& out) const override
    {
        // The asked progress is ignored: time 500 with moment_after 40 gives 540, whatever was
        // asked.
        out = time + moment_after;
        return true;
    }

    bool looped(const as::runtime_data*, const as::calc_context&, int& out) const override
    {
        if (loops < 0)
            return false;
        out = loops;
        return true;
    }

    // Negative means that the time is refused. `loops` works the same way, where 0 is a real
    // answer.
    float total = -1;
    int loops = -1;
    u32 moment_after = 0;
    mutable float total_set = -1;
    u32 pre_updates = 0;
    // A value that stands out from ordinary steps, to show that no update has come yet.
    u32 last_delta = 0xFFFFFFFFu;
    bool heard_events = false;
};

// An object on a navigation ground that is flat everywhere (or nowhere):
// with `navigates` each check reaches its point and counts itself.
class walker : public uobject {
public:
    bool check_direction(const _vector& point, ground::pos& out, int shape) const override
    {
        return reach(point, out, shape);
    }
    bool check_direction(const ground::pos&, const _vector& point, ground::pos& out, int shape) const override
    {
        // The starting position is ignored here, while the try form below insists that it is
        // valid.
        return reach(point, out, shape);
    }
    bool try_check_direction(const _vector& point, ground::pos& out, int shape) const override
    {
        ++tries;
        return reach(point, out, shape);
    }
    bool try_check_direction(const ground::pos& from, const _vector& point, ground::pos& out,
                             int shape) const override
    {
        ++tries;
        // An invalid start counts as a try but not as a check, because reach is then not called.
        // Other tries raise both counters.
        return from.valid() && reach(point, out, shape);
    }
    bool ground_position(const ground::pos& pos, _vector& out) const override
    {
        if (!pos.valid())
            return false;
        // Undoes the scaling of reach: thousandths become units again and pos.y returns as z. The
        // height always comes from ground_height, as a ground position carries none.
        out = {float(pos.x) * 0.001f, ground_height, float(pos.y) * 0.001f, 0};
        return true;
    }

    bool navigates = true;
    // Points beyond this distance from the origin cannot be reached.
    float reach_limit = 1e9f;
    float ground_height = 0;
    mutable u32 checks = 0;
    mutable u32 tries = 0;
    mutable int last_shape = -1;

private:
    bool reach(const _vector& point, ground::pos& out, int shape) const
    {
        ++checks;
        last_shape = shape;
        // The distance includes the height, although the height is dropped from the result. The
        // check has already been counted, so failed ones show up too.
        if (!navigates || std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z) > reach_limit)
            return false;
        // Cuts to whole thousandths toward zero: the point (1.5, 0, 2.25) becomes x 1500 and y
        // 2250.
        out.x = s32(point.x * 1000.0f);
        out.y = s32(point.z * 1000.0f);
        out.cell = 1;
        return true;
    }
};

// The scores as the chooser defines them, computed apart from it.
struct score_model {
    // The test fills `probs` with 1 to 31 entries, as each needs a bit of `mask`, and gives `last`
    // the same length. A 0 in `last` stands for never picked, so a pick at moment 0 brings no
    // fading.
    std::vector<float> probs;
    u16 fade;
    u32 seed;
    u32 mask = 0;
    std::vector<u32> last;

    s32 choose(u32 moment)
    {
        const u32 n = u32(probs.size());
        // Once every source has been picked, a new round begins with an empty mask. For three
        // sources the full mask is (1 << 3) - 1 = 7.
        if ((mask & ((1u << n) - 1)) == (1u << n) - 1)
            mask = 0;
        s32 best = -1;
        float best_score = -1;
        for (u32 i = 0; i < n; ++i) {
            float w = probs[i];
            if (mask & (1u << i)) {
                // A source already picked this round keeps a tiny weight instead of none: 0.5
                // becomes 0.000005. It can still win when the others score next to nothing.
                w = std::fmin(w * 0.00001f, 0.001f);
            } else if (last[i] != 0 && moment - last[i] < fade) {
                // A recent pick comes back along a smooth curve. With fade 1000 and 250 since the
                // pick, t is 0.25 and the factor 3 x 0.0625 - 2 x 0.015625 = 0.15625. A fade of 0
                // never gets here, because no unsigned difference is below it, so nothing divides
                // by 0.
                const float t = float(moment - last[i]) / float(fade);
                w *= std::fmin(std::fmax(3 * t * t - 2 * t * t * t, 0.00001f), 1.0f);
            }
            // One draw per source, whatever its weight. Skipping any would shift the later draws
            // and the model would part from the chooser. Seed 1 becomes 2745024, whose bits from
            // 16 up give 41, a factor of about 0.00125.
            seed = seed * 214013u + 2531011u;
            const float score = float((seed >> 16) & 0x7FFF) / 32767.0f * w;
            // A tie stays with the earlier source. Starting from -1 lets a score of 0 win, so with
            // weights that are not negative there is always a pick for the lines below.
            if (score > best_score) {
                best = s32(i);
                best_score = score;
            }
        }
        mask |= 1u << u32(best);
        last[u32(best)] = moment;
        return best;
    }
};

// A context over a fresh arena, on an instance owned by a walker.
struct graph_context {
    // The context and the skeleton hold plain pointers to the skeleton and the walker, so this
    // object has to stay in place while they are used. The intrusive pointer keeps the walker
    // alive.
    graph_context()
    {
        object = gtl::intrusive_ptr<walker>(new walker);
        skeleton.owner = object.get();
        context.skeleton = &skeleton;
    }

    // Declared ahead of the context, which is built from it; members are constructed in the order
    // of their declaration.
    as::arena_state arena;
    as::update_context context{arena};
    cskeleton skeleton;
    gtl::intrusive_ptr<walker> object;
};

// Records which request callbacks were called, in order.
struct callback_recorder {
    void begin0() { calls.push_back("begin0"); }
    void begin1() { calls.push_back("begin1"); }
    void end() { calls.push_back("end"); }

    // Binds the recorder's address, so it must outlive any queue that still holds the callback.
    serializable_callback on_begin0() { return serializable_callback::bind<&callback_recorder::begin0>(this, 0); }
    serializable_callback on_begin1() { return serializable_callback::bind<&callback_recorder::begin1>(this, 0); }
    serializable_callback on_end() { return serializable_callback::bind<&callback_recorder::end>(this, 0); }

    std::vector<std::string> calls;
};

// Links output pin `index` of `from` to `to`.
inline void link_pin(as::block_data& from, u32 index, as::block_data& to)
{
    // The target is linked at its pin 0. A failed ASSERT leaves this helper but not the calling
    // test, which then runs on with the pin unlinked.
    ASSERT_TRUE(as::link_pins(from, index, to, 0));
}

} // namespace graph_doubles
