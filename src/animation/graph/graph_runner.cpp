/*
 * Runs one animation graph for one skeleton instance: it steps the root block over time, collects
 * the movement, events and signals of each step, and turns the graph's commands into bones and
 * locators. start and stop mostly record a wish in m_requested; commit_started later brings the
 * run, whose records hang off m_root_data, in line with it. A step goes through do_update_tracks:
 * pre-update, update, movement, then delivery to receivers and callbacks. The pose is prepared on
 * demand from the records of the last step and kept in m_cmds until the next step or the end of
 * the run. m_time is the time the graph has been stepped to, and the records live in an arena that
 * pre-update can move into a fresh, packed block.
 */
#include "animation/graph/graph_runner.h"

#include <algorithm>
#include <cmath>

#include "animation/graph/states/as_state.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/motion/time_tag.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_owner.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "core/memory/u_memory.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr const char* arena_tag = "runtime_data_t";

} // namespace

graph_runner::graph_runner(as::block_data* root, const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton,
                           const gtl::intrusive_ptr<uskeleton::model_value>& model)
    : m_root(root), m_skeleton(skeleton), m_model(model)
{
}

graph_runner::~graph_runner()
{
    // A start that was requested but not yet carried out is carried out here, so the blocks get a
    // start before the stop below. stop_inner also calls the queued callbacks, so they can still
    // run during destruction.
    if (m_requested) {
        if (!m_root_data)
            start_inner(str_shared(), filled_time());
        m_requested = 0;
        reset_movement();
    }
    (void)filled_time();
    if (m_root_data)
        stop_inner();
    free_arena();
}

float graph_runner::time_scale() const
{
    // Without an owner, or an owner object behind it, time runs at the normal speed of 1.
    const uskeleton::iskeleton_owner* up = owner ? uskeleton::owner_of(owner->owner) : nullptr;
    return up ? up->anim_speed_coef() : 1.0f;
}

as::calc_context graph_runner::calc() const
{
    return {m_skeleton.get(), m_model.get(), owner, time_scale()};
}

scripted_control::params* graph_runner::values(params& defaults) const
{
    // The caller's own parameters win. Otherwise `defaults` gets one numeric 0 for each parameter
    // of the skeleton, so parameter indices stay valid. The result may point at `defaults`, which
    // therefore has to outlive the context built from it.
    if (m_params)
        return m_params;
    if (m_skeleton)
        for (u32 i = 0; i < m_skeleton->params.size(); ++i)
            (void)defaults.push_back(uskeleton::variant_t<6>::number(0));
    return &defaults;
}

as::update_context graph_runner::context(params* values)
{
    // The shared part of every context. Event and signal collectors are left for the caller to
    // set. The callbacks point at the runner's own queue, so what a block queues outlives this
    // context and waits for call_queued.
    as::update_context out(m_arena);
    out.skeleton_data = m_skeleton.get();
    out.model = m_model.get();
    out.skeleton = owner;
    out.time_scale = time_scale();
    out.params = values;
    out.control = this;
    out.callbacks = &m_callbacks;
    return out;
}

// ---- life cycle -------------------------------------------------------------------

u32 graph_runner::filled_time()
{
    // The time is filled in on first use: the owner's root stamp when it is not 0, else the
    // beginning of the current frame. At engine time 5000 with a delta of 16 that is 4984, so the
    // first step covers the running frame instead of being empty.
    if (m_time != unset_time)
        return m_time;
    const uskeleton::iskeleton_owner* up = owner ? uskeleton::owner_of(owner->owner) : nullptr;
    const u32 stamp = up ? up->root_update_stamp() : 0;
    const engine_timing& timing = engine.timing();
    m_time = stamp != 0 ? stamp : timing.engine_time() - timing.delta_ms();
    return m_time;
}

void graph_runner::reset_movement()
{
    // m_movement_valid at 0 makes the next movement replace m_key instead of being added to it.
    // Every update resets first, so the stored movement belongs to that update alone.
    m_movement_valid = 0;
    m_movement_absolute = 0;
    m_key = {};
    m_cycle_key = {};
    m_ideal.flags = 0;
    m_cycle_length = 0;
}

void graph_runner::start_inner(const str_shared& name, u32 time)
{
    if (!m_root)
        return;
    params defaults;
    as::update_context ctx = context(values(defaults));
    as::signal_names signals;
    // Signals are collected when both receivers are set, as in do_update_tracks. They are handed
    // over after the root's start has returned, so a receiver does not run in the middle of it.
    ctx.signals = m_event_receiver && m_signal_receiver ? &signals : nullptr;
    m_root->start(m_root_data, time, ctx, name);
    deliver_signals(signals);
}

void graph_runner::stop_inner()
{
    if (m_root && m_root_data) {
        as::update_context ctx = context(nullptr);
        // Flag 0, a normal end: the blocks complete pending requests (1
        // is the silent end of a run a load replaces), and what they queue
        // is heard now, since no step of this run follows.
        m_root->stop(m_root_data, engine.timing().engine_time(), ctx, 0);
    }
    // The callbacks come after the arena is released, so one that calls back into the runner does
    // not meet the records of the ended run.
    free_arena();
    call_queued();
}

// Brings the run in line with m_requested: requested without records starts, records without a
// request stop. False means that a run was stopped just now. True only says that both agree, which
// includes no request and no run, so callers that need records still test m_root_data.
bool graph_runner::commit_started(const str_shared& name, u32 time)
{
    const bool running = m_root_data != nullptr;
    if (m_requested && !running)
        start_inner(name, time);
    else if (!m_requested && running) {
        stop_inner();
        return false;
    }
    return true;
}

scripted_control* graph_runner::construct(const as::block_data* root)
{
    (void)commit_started(str_shared(), filled_time());
    // The pending start or stop was settled above, before m_root changes, because a stop has to
    // reach the blocks that made the records. A null root asks the skeleton manager for the
    // owner's graph.
    if (!root && owner && g_skeleton)
        root = g_skeleton->load_state(owner, 0);
    // Blocks are read-only while skeletons run; the block interface takes
    // them unqualified.
    m_root = const_cast<as::block_data*>(root);
    return this;
}

void graph_runner::start()
{
    if (m_requested)
        return;
    (void)filled_time();
    // Records can still be there when stop was called and no step has followed yet. That run is
    // ended now; otherwise commit_started would find a request and a run in agreement and simply
    // carry the old one on.
    if (m_root_data)
        stop_inner();
    m_requested = 1;
    // Forgetting the time lets filled_time pick it afresh when the run really begins, so the time
    // spent stopped is not stepped through.
    m_time = unset_time;
    reset_movement();
}

void graph_runner::stop()
{
    if (!m_requested)
        return;
    const u32 now = filled_time();
    // A start that no step has carried out is carried out first, so the blocks see a start and a
    // stop in pairs. The stop itself waits for the next commit_started.
    if (!m_root_data)
        start_inner(str_shared(), now);
    m_requested = 0;
    reset_movement();
}

void graph_runner::on_scheduler_reg()
{
    // Puts the clock at the beginning of this frame, so time that passed while unregistered is not
    // caught up: at 5000 with a delta of 16, the next step begins at 4984.
    const engine_timing& timing = engine.timing();
    m_time = timing.engine_time() - timing.delta_ms();
}

void graph_runner::on_scheduler_unreg()
{
    // stop alone would leave the ending to a later step; commit_started right after it ends the
    // run at once.
    stop();
    const u32 now = filled_time();
    (void)commit_started(str_shared(), now);
}

void graph_runner::rewind()
{
    // With the clock at the present, an update in the same frame finds nothing to catch up and
    // takes the empty step.
    m_time = engine.timing().engine_time();
}

void graph_runner::free_arena()
{
    // Releases the memory and nothing else: records still in use have to be stopped, or moved by a
    // repack, beforehand.
    memory().main_realloc(m_arena.begin, 0, as::runtime_data::alignment, arena_tag);
    m_arena.begin = nullptr;
    m_arena.used = 0;
    // The prepared commands were the pose of the run whose records go
    // here: a run loaded or started before the next step prepares its own.
    m_cmds.clear();
}

// A new arena of the run-time total when records were made or deleted
// since the last packing; none (records stay where they are, and the next
// step tries again) when the heap refuses.
void graph_runner::repack_begin(u8*& begin, u8*& end)
{
    // A null pair tells pre-update that there is no new arena to move the records to, and makes
    // repack_end do nothing.
    begin = end = nullptr;
    if (m_arena.packed != 0 || m_arena.runtime_total == 0)
        return;
    begin = static_cast<u8*>(
        memory().main_realloc(nullptr, m_arena.runtime_total, as::runtime_data::alignment, arena_tag, true));
    if (!begin)
        return;
    end = begin + m_arena.runtime_total;
    // Set before pre-update runs, so a record made or deleted during the step can clear it again
    // and cause another packing.
    m_arena.packed = 1;
}

void graph_runner::repack_end(u8* begin, u8* cursor)
{
    // Pre-update moves the records from the old arena to the new one and advances `cursor` past
    // them, so the old arena can go only now. A cursor 640 bytes past `begin` makes `used` 640.
    if (!begin)
        return;
    free_arena();
    m_arena.begin = begin;
    m_arena.used = u32(cursor - begin);
}

// ---- track update -----------------------------------------------------------------

void graph_runner::compose_movement(uskeleton::motion_key& a, const uskeleton::motion_key& n)
{
    // Adds the movement n on top of a: n's translation is first turned by a's rotation, then
    // added. With a.rotation (0, 0.7071, 0, 0.7071), a step of (1, 0, 0) adds (0, 0, 1). The extra
    // parts are summed.
    const _quat q = a.rotation;
    // conj(q) (x) (t, 0) (x) q, the vector part.
    const _vector& t = n.position;
    const float ix = q.w * t.x - q.y * t.z + q.z * t.y;
    const float iy = q.w * t.y - q.z * t.x + q.x * t.z;
    const float iz = q.w * t.z - q.x * t.y + q.y * t.x;
    const float iw = q.x * t.x + q.y * t.y + q.z * t.z;
    a.position.x += ix * q.w + iw * q.x + iy * q.z - iz * q.y;
    a.position.y += iy * q.w + iw * q.y + iz * q.x - ix * q.z;
    a.position.z += iz * q.w + iw * q.z + ix * q.y - iy * q.x;
    a.position.w = 0;
    a.extra.x += n.extra.x;
    a.extra.y += n.extra.y;
    a.extra.z += n.extra.z;
    a.extra.w += n.extra.w;
    const _quat& r = n.rotation;
    a.rotation = {q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y, q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
                  q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w, q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z};
}

bool graph_runner::update_tracks()
{
    // A pause counts as success below even without a run, and callbacks delivered during a step
    // can end the run, so the records are checked again afterwards.
    return try_update_tracks() && m_root_data != nullptr;
}

bool graph_runner::try_update_tracks()
{
    const engine_timing& timing = engine.timing();
    // While paused, neither the clock nor the stored movement changes, unless a single step is
    // asked for.
    if (timing.paused() && !timing.step())
        return true;
    const u32 begin = filled_time();
    const u32 now = timing.engine_time();
    // The clock moves before the steps, so filled_time called from a receiver or callback during
    // them already answers the present.
    m_time = now;
    reset_movement();
    if (now == begin)
        return try_empty_update(begin);
    // Limits how far back the catch-up reaches. If most_catch_up were 1000, begin 2000 and now
    // 5000, stepping would begin at 4000 and the time before it would be skipped.
    u32 at = now - begin > most_catch_up ? now - most_catch_up : begin;
    // The root may shorten a step by lowering `to`: going from 100 to 133 and stopped at 120, the
    // next pass covers 120 to 133. When records changed in the last pass, one more pass of zero
    // length packs the arena.
    while (at < now || !m_arena.packed) {
        u32 to = now;
        if (!do_update_tracks(at, to))
            return false;
        at = to;
    }
    return true;
}

bool graph_runner::try_empty_update(u32 time)
{
    reset_movement();
    do {
        // Set anew for each pass, because do_update_tracks takes `to` by reference and may change
        // it.
        u32 to = time;
        if (!do_update_tracks(time, to))
            return false;
    } while (!m_arena.packed);
    return true;
}

int graph_runner::update_tracks_partly(u32 from, u32& to)
{
    reset_movement();
    const u32 last = filled_time();
    // Time already stepped is not stepped twice: with the clock at 120, a call for 100 to 150
    // covers 120 to 150, and a call for 100 to 110 only reports whether a run exists. A clock
    // behind `from` is left as a gap.
    if (last >= from) {
        if (last >= to)
            return m_root_data != nullptr;
        from = last;
    }
    const bool stepped = do_update_tracks(from, to);
    // `to` comes back as the time the root really reached, and the clock follows it, so the caller
    // can go on from there.
    m_time = to;
    return stepped && m_root_data != nullptr;
}

bool graph_runner::step(u32 to)
{
    reset_movement();
    const bool stepped = do_update_tracks(filled_time(), to);
    // A single pass: it can end short of the time asked for, and the clock then stands where the
    // root stopped, even when the step failed.
    m_time = to;
    return stepped;
}

bool graph_runner::do_update_tracks(u32 from, u32& to)
{
    if (!commit_started(str_shared(), from) || !m_root || !m_root_data)
        return false;
    // The commands describe the pose before this step; emptying the list makes prepare_cmds ask
    // the graph again.
    m_cmds.clear();
    params defaults;
    as::update_context ctx = context(values(defaults));
    const bool both = m_event_receiver && m_signal_receiver;
    as::timed_signal_list timed;
    ctx.timed_signals = both ? &timed : nullptr;
    ctx.delta_time = to - from;
    u8 *begin, *end;
    repack_begin(begin, end);
    u8* cursor = begin;
    as::pre_update_context pre(ctx, begin, cursor, end);
    const bool prepared = m_root->pre_update(m_root_data, from, to, 0, nullptr, pre);
    // Called even when pre-update failed, since records may already have moved and the new arena
    // has to become the current one.
    repack_end(begin, cursor);
    if (!prepared) {
        reset_movement();
        return false;
    }
    if (m_signal_receiver)
        for (const as::timed_signal& signal : timed.items)
            if (signal.time <= to)
                m_signal_receiver->on_signal(signal.name);
    as::anim_event_set events;
    as::signal_names signals;
    ctx.events = m_event_receiver ? &events : nullptr;
    ctx.timed_signals = nullptr;
    ctx.signals = both ? &signals : nullptr;
    // Computed again, because pre-update may have changed `to`.
    ctx.delta_time = to - from;
    if (!m_root->update(m_root_data, from, to, ctx, nullptr)) {
        reset_movement();
        return false;
    }
    // Cleared for each pass, so when calc_move_info has no answer, no cycle or ideal of an earlier
    // pass is left standing.
    m_cycle_key = {};
    m_cycle_length = 0;
    m_ideal.flags = 0;
    uskeleton::motion_key key;
    int valid = 0;
    int absolute = 0;
    if (m_root->calc_move_info(m_root_data, as::calc_of(ctx), valid, key, m_ideal, absolute, m_cycle_key,
                               m_cycle_length) &&
        valid) {
        // The first movement of an update, or an absolute one, replaces the stored key; later ones
        // are composed onto it, so passes of 20 and 13 ms give the movement of 33. A pass of zero
        // length covers no time and adds nothing.
        if (!m_movement_valid || absolute) {
            m_key = key;
            m_movement_absolute = absolute ? 1 : 0;
            m_movement_valid = 1;
        } else if (to != from)
            compose_movement(m_key, key);
    }
    // Delivery comes last, when the movement of this pass is stored, so a receiver that asks for
    // it gets the current one.
    deliver_events(events);
    deliver_signals(signals);
    call_queued();
    return true;
}

void graph_runner::deliver_events(as::anim_event_set& events)
{
    if (!m_event_receiver || events.empty())
        return;
    events.make_valid();
    for (u32 i = 0; i < events.size(); ++i) {
        const as::anim_event& event = events[i];
        const uskeleton::time_tag tag{event.tag_time, event.name, event.tag_value};
        m_event_receiver->on_event(tag, event.fired_at, event.late);
    }
}

void graph_runner::deliver_signals(const as::signal_names& signals)
{
    if (!m_signal_receiver)
        return;
    for (const str_shared& name : signals.items)
        m_signal_receiver->on_signal(name);
}

void graph_runner::call_queued()
{
    // A callback may make a request that queues another: it waits for the
    // next step, so the list is taken over first.
    u_vector<as::request_callbacks::entry> calling(std::move(m_callbacks.queued));
    // A moved-from list need not be empty; clearing it makes sure that no entry is called twice.
    m_callbacks.queued.clear();
    for (const as::request_callbacks::entry& each : calling)
        each.callback(each.name);
}

bool graph_runner::request(const str_shared& name, float blend_time, const serializable_callback& begin0,
                           const serializable_callback& begin1, const serializable_callback& end, bool flag0,
                           bool flag1)
{
    const u32 now = filled_time();
    // A request that finds a start still pending begins the run under the requested name, then is
    // passed on to it as well. One that finds a pending stop carries out the stop and is refused.
    if (m_requested && !m_root_data)
        start_inner(name, now);
    else if (!m_requested && m_root_data) {
        stop_inner();
        return false;
    }
    if (!m_root || !m_root_data)
        return false;
    params defaults;
    as::update_context ctx = context(values(defaults));
    return m_root->request(m_root_data, ctx, name, blend_time, begin0, begin1, end, flag0, flag1);
}

bool graph_runner::request2(const uskeleton::motion_key& target, const ground::pos& target_pos)
{
    const u32 last = filled_time();
    const uskeleton::iskeleton_owner* up = owner ? uskeleton::owner_of(owner->owner) : nullptr;
    if (!m_root || !up)
        return false;
    const as::key_time2 aim{target, target_pos};
    as::key_time2 current;
    // The request needs a place on the ground to start from; without a valid one it is refused.
    if (!up->ground_pos(current.pos) || !current.pos.valid())
        return false;
    const _matrix& xform = up->owner_xform();
    // The cube root of the determinant is the uniform scale of the transform: axes scaled by 2
    // give a determinant of 8 and a scale of 2.
    _quat::build_exp(current.key.rotation, xform, 0.1, std::cbrt(double(object_math::determinant3(xform))));
    current.key.position = xform.c;
    // The limit lies 10000 ms after the last stepped time, or at the present if that is later:
    // last 4984 and now 5000 give 14984.
    u32 limit = std::max(engine.timing().engine_time(), last + 10000);
    params defaults;
    as::update_context ctx = context(values(defaults));
    return m_root->request2(m_root_data, aim, current, last, limit, 0, ctx);
}

bool graph_runner::detached_request(const str_shared& name)
{
    // Unlike request, a run started here begins with an empty name; the name goes to the root only
    // in the call below.
    if (!commit_started(str_shared(), filled_time()) || !m_root)
        return false;
    params defaults;
    as::update_context ctx = context(values(defaults));
    return m_root->detached_request(m_root_data, ctx, name);
}

bool graph_runner::loco_params(const str_shared& name, as::loco_items& items, as::loco_blends& blends, u32& index)
{
    // Needs no run: the root is asked without records and without parameter values.
    if (!m_root)
        return false;
    as::update_context ctx = context(nullptr);
    return m_root->loco_params(name, ctx, items, blends, index);
}

bool graph_runner::movement(uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute) const
{
    // The outputs are written even when the answer is false. The key spans all passes of the last
    // update, the ideal only its last pass.
    key = m_key;
    ideal = m_ideal;
    absolute = m_movement_absolute;
    return m_movement_valid != 0;
}

bool graph_runner::movement(uskeleton::motion_key& key, float fraction) const
{
    if (fraction < 1e-7f) {
        key = {};
        return true;
    }
    // A fraction within 0.001 of a whole cycle, such as 0.9995, takes the key stored by the last
    // step, provided the cycle has a length. Others, such as 0.5, are worked out by the root.
    if (std::fabs(fraction - 1.0f) < 0.001f && m_cycle_length > 1e-7f) {
        key = m_cycle_key;
        return true;
    }
    if (!m_root)
        return false;
    as::update_context ctx = query_context();
    return m_root->movement(m_root_data, ctx, key, fraction);
}

as::update_context graph_runner::query_context() const
{
    as::update_context out = const_cast<graph_runner*>(this)->context(nullptr);
    // Without a callback queue, a mere query cannot leave a callback behind for the next step to
    // call.
    out.callbacks = nullptr;
    return out;
}

bool graph_runner::movement_points(_vector* points) const
{
    if (!m_root)
        return false;
    as::update_context ctx = query_context();
    return m_root->movement_points(m_root_data, ctx, points);
}

bool graph_runner::progress(float& out) const
{
    if (!m_root)
        return false;
    return m_root->progress(m_root_data, as::calc_of(query_context()), out);
}

bool graph_runner::jump_land_frames(float& jump, float& land) const
{
    if (!m_root)
        return false;
    as::update_context ctx = query_context();
    return m_root->jump_land_frames(m_root_data, ctx, jump, land);
}

void graph_runner::save_active(u_archive& out)
{
    (void)commit_started(str_shared(), filled_time());
    // A pending start or stop has been settled just above, because m_requested is not saved:
    // loading derives it from the presence of records. The fields are written in the order
    // load_active and load_movement read them.
    const u32 now = engine.timing().engine_time();
    save_time(out, "_update_tracks_last_time", m_time, now);
    as::save_key(out, m_key);
    as::save_key(out, m_cycle_key);
    as::save_move_ideal(out, "_move_ideal", m_ideal, now);
    out.w_bool(0, "_move_absolute", "bool", m_movement_absolute != 0);
    out.w_bool(0, "_movement_valid", "bool", m_movement_valid != 0);
    out.w_fp32(0, "_cycle_length", "fp32", m_cycle_length);
    const bool has_data = m_root && m_root_data;
    out.w_bool(0, "has_data", "bool", has_data);
    if (has_data)
        m_root->save_active(m_root_data, nullptr, out, ls());
}

void graph_runner::end_silently()
{
    if (m_root && m_root_data) {
        as::update_context ctx = context(nullptr);
        // Flag 1 is the silent end, and whatever is still queued is dropped below instead of
        // called.
        m_root->stop(m_root_data, filled_time(), ctx, 1);
    }
    free_arena();
    m_callbacks.queued.clear();
}

// The movement fields; values that are not numbers (or a negative cycle)
// leave the whole movement reset, with one "!" line.
void graph_runner::load_movement(u_archive& in, u32 now)
{
    // Both keys are read before either result is tested, so a bad first key does not keep the
    // second from being read.
    const bool keys = as::load_key(in, m_key);
    const bool cycle = as::load_key(in, m_cycle_key);
    (void)as::load_move_ideal(in, "_move_ideal", m_ideal, now);
    m_movement_absolute = in.r_bool(0, "_move_absolute") ? 1 : 0;
    m_movement_valid = in.r_bool(0, "_movement_valid") ? 1 : 0;
    m_cycle_length = in.r_fp32(0, "_cycle_length");
    // A failed archive is left to load_active, without a second message here. The comparison with
    // 0 turns away a negative or NaN cycle length, isfinite an infinite one.
    if (in.failed() || (keys && cycle && m_cycle_length >= 0 && std::isfinite(m_cycle_length)))
        return;
    rlog("! saved graph movement holds values that are not numbers: dropped");
    reset_movement();
}

// A damaged record leaves the runner stopped, with what it made freed.
void graph_runner::load_active(u_archive& in, u16 version)
{
    // The run the load replaces ends silently: its requests are not
    // completed, and none of their callbacks is called or left queued (the
    // loaded record brings the callbacks it saved).
    m_requested = 0;
    reset_movement();
    end_silently();
    const u32 now = engine.timing().engine_time();
    // Comes after end_silently, which ends the old run at the old clock. Without saved records the
    // runner stays stopped, with the loaded time and movement.
    m_time = load_time(in, "_update_tracks_last_time", now);
    load_movement(in, now);
    if (!in.r_bool(0, "has_data") || !m_root || in.failed())
        return;
    params defaults;
    as::update_context ctx = context(values(defaults));
    m_root->load_active(m_root_data, nullptr, in, version, ctx);
    // The archive's reader has said what was damaged; the half-made
    // records never run, and their callbacks are not called.
    if (in.failed()) {
        end_silently();
        return;
    }
    // A loaded run counts as requested; otherwise the next commit_started would stop it.
    m_requested = m_root_data != nullptr;
}

// ---- the pose ----------------------------------------------------------------------

bool graph_runner::prepare_cmds()
{
    if (!m_root || !m_root_data || !m_skeleton)
        return false;
    // A list with commands in it is the finished pose of the current step, so repeated evaluations
    // share it, together with the IK rules and constrained bones gathered alongside.
    if (m_cmds.size())
        return true;
    (void)m_cmds.operands.reserve(128);
    as::bone_mask all;
    // The mask has room for 128 bones; bones past that are left out.
    for (u32 b = 0; b < m_skeleton->bones.size() && b < 128; ++b)
        all.set(b);
    if (!m_cmds.push(as::ecommand::mask, as::command::of_mask(all)))
        return false;
    const as::calc_context calc = this->calc();
    as::calc_result result;
    result.cmds = &m_cmds;
    ik_rules.clear();
    constrained_bones.clear();
    // The owner is asked under a count of its own.
    const uskeleton::owner_hold<uskeleton::iskeleton_owner> up(owner ? uskeleton::owner_of(owner->owner) : nullptr);
    // A null list tells the blocks that the owner wants no IK for this pose.
    result.ik_rules = up && up->should_update_ik() ? &ik_rules : nullptr;
    result.constrained_bones = &constrained_bones;
    return m_root->calculate(m_root_data, all, calc, result);
}

bool graph_runner::evaluate(uskeleton::motion_key* keys, u32& count, as::bone_mask& mask)
{
    if (!prepare_cmds()) {
        // A block refused a command for want of room: the list says so.
        if (m_cmds.overflowed)
            report(as::eval_failure::room);
        // A refused calculation can leave commands behind, which the next prepare_cmds would take
        // for a finished pose.
        m_cmds.clear();
        return false;
    }
    // The tables are built on the first evaluation and reused; a bone count of 0 means they are
    // not built yet.
    if (m_tables.bone_count == 0)
        m_tables.build(*m_skeleton);
    as::exec_params params;
    m_tables.fill(params, *m_skeleton);
    params.out_keys = keys;
    params.out_count = &count;
    // The list stays until the next step empties it: every pose of this
    // track update evaluates the same commands.
    const bool done = as::calc_as_task(params, m_cmds);
    if (done)
        mask = params.out_mask;
    else
        report(params.failure);
    return done;
}

void graph_runner::report(as::eval_failure failure)
{
    // An empty pose is no failure worth a line, and m_reported limits the rest to one line per
    // runner, not one per frame.
    if (failure == as::eval_failure::empty || failure == as::eval_failure::none || m_reported)
        return;
    m_reported = true;
    rlog("! animation graph of '%s': its pose %s; bones are computed without the graph", m_skeleton->name.c_str(),
         failure == as::eval_failure::room ? "does not fit the evaluator" : "program is damaged");
}

void graph_runner::calculate_bones(const uskeleton::bone_mask& pending, const uskeleton::bone_mask& after_fx)
{
    cskeleton* skeleton = owner;
    if (!skeleton || !skeleton->bone_count())
        return;
    uskeleton::motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
    // No pose (no run, a list the graph overfilled, a damaged program, no
    // key): the frame is the instance's own.
    if (!evaluate(keys, count, mask) || count == 0) {
        skeleton->calc_bones_and_locs();
        return;
    }
    // One key per bone: the pose's, the bind key where the pose has none.
    uskeleton::motion_key bone_keys[128];
    for (u32 b = 0; b < skeleton->bone_count(); ++b) {
        // The keys are packed, one for each bone in the mask: with bones 0, 2 and 5 in it, bone 5
        // has rank 2 and takes keys[2]. Bone 3 is not in the mask and takes its bind key.
        const u32 rank = mask.index_of_one(b);
        const uskeleton::bone_def& def = skeleton->bone_defs()[b];
        bone_keys[b] = rank < count ? keys[rank] : uskeleton::motion_key{def.q, def.t, {0, 0, 0, 0}};
    }
    // The face's keys are added as the bones are written; the locators
    // that ignore it come from the pose before them.
    apply_postprocesses(*skeleton, bone_keys, skeleton->bone_count(), after_fx);
    if (pending.count())
        do_calc_locators(pending, nullptr);
    // The scale offsets last: the locators do not see them.
    const u8* order = skeleton->bone_order();
    for (u32 n = 0; n < skeleton->bone_count(); ++n)
        uskeleton::scale_axes_43T(skeleton->bones()[order[n]].model, bone_keys[order[n]].extra);
}

// ---- locators -------------------------------------------------------------------------

bool graph_runner::gather_locators(const uskeleton::locator_def* const* defs, u32 count, as::locator_keys& base,
                                   as::locator_keys& additive)
{
    (void)base.locators.resize(count);
    (void)additive.locators.resize(count);
    as::bone_mask all;
    for (u32 b = 0; b < m_skeleton->bones.size() && b < 128; ++b)
        all.set(b);
    // Callers check the root, records and skeleton first, and pass at most locator_keys::most
    // definitions. Result k belongs to defs[k].
    const as::locator_list list{&m_skeleton->locators, defs, count};
    return m_root->calculate_locator(m_root_data, calc(), all, list, base, additive);
}

void graph_runner::do_calc_locators(const uskeleton::bone_mask& locators, const u_svector<_matrix, 128>* matrices)
{
    cskeleton* skeleton = owner;
    if (!skeleton)
        return;
    if (!m_root || !m_root_data || !m_skeleton) {
        skeleton->do_calc_locators(locators);
        return;
    }
    // In runs of as many locators as one result holds.
    const uskeleton::locator_def* defs[as::locator_keys::most];
    // Both lists are indexed by the same number, so only locators that both have are visited.
    const u32 count = std::min(skeleton->locator_count(), m_skeleton->locators.size());
    for (u32 i = 0; i < count;) {
        u32 n = 0;
        // The inner loop moves `i` on, so each run continues where the last ended. With room for 4
        // and locators 1, 3, 4, 8 and 9 wanted, the first run takes 1, 3, 4 and 8, the second 9.
        for (; i < count && n < as::locator_keys::most; ++i)
            if (locators.test(i))
                defs[n++] = &m_skeleton->locators[i];
        if (n == 0)
            continue;
        as::locator_keys base;
        as::locator_keys additive;
        // Whether the graph answered changes nothing: a locator without a
        // base key takes its bind pose.
        (void)gather_locators(defs, n, base, additive);
        for (u32 k = 0; k < n; ++k)
            accumulate_locator(*skeleton, matrices, *defs[k], 0, base.locators[k], additive.locators[k]);
    }
}

void graph_runner::calculate_locator(const uskeleton::locator_def* def, int flag)
{
    cskeleton* skeleton = owner;
    if (!skeleton || !def)
        return;
    as::locator_keys base;
    as::locator_keys additive;
    // A single locator without a base key is handed to the skeleton's own calculation, unlike in
    // do_calc_locators, where accumulate_locator still gets it with an empty base.
    if (!m_root || !m_root_data || !m_skeleton || !gather_locators(&def, 1, base, additive) ||
        base.locators[0].size() == 0) {
        skeleton->calculate_locator(def, flag);
        return;
    }
    accumulate_locator(*skeleton, nullptr, *def, flag, base.locators[0], additive.locators[0]);
}
