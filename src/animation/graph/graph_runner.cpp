#include "animation/graph/graph_runner.h"

#include <algorithm>

#include "animation/skeleton/cskeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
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
    stop();
}

as::update_context graph_runner::context()
{
    as::update_context out(m_arena);
    out.skeleton_data = m_skeleton.get();
    out.model = m_model.get();
    out.skeleton = owner;
    out.params = m_params;
    out.control = this;
    out.callbacks = &m_callbacks;
    return out;
}

void graph_runner::start()
{
    if (!m_root || m_root_data)
        return;
    as::update_context ctx = context();
    m_root->start(m_root_data, m_time, ctx, str_shared());
}

void graph_runner::stop()
{
    if (m_root && m_root_data) {
        as::update_context ctx = context();
        m_root->stop(m_root_data, m_time, ctx, 0);
    }
    free_arena();
}

void graph_runner::free_arena()
{
    memory().main_realloc(m_arena.begin, 0, as::runtime_data::alignment, arena_tag);
    m_arena.begin = nullptr;
    m_arena.used = 0;
}

// A new arena of the run-time total when records were made or deleted
// since the last packing; none (records stay where they are, and the next
// step tries again) when the heap refuses.
void graph_runner::repack_begin(u8*& begin, u8*& end)
{
    begin = end = nullptr;
    if (m_arena.packed != 0 || m_arena.runtime_total == 0)
        return;
    begin = static_cast<u8*>(
        memory().main_realloc(nullptr, m_arena.runtime_total, as::runtime_data::alignment, arena_tag, true));
    if (!begin)
        return;
    end = begin + m_arena.runtime_total;
    m_arena.packed = 1;
}

void graph_runner::repack_end(u8* begin, u8* cursor)
{
    if (!begin)
        return;
    free_arena();
    m_arena.begin = begin;
    m_arena.used = u32(cursor - begin);
}

bool graph_runner::step(u32 to)
{
    m_moving = 0;
    if (!m_root || !m_root_data)
        return false;
    as::update_context ctx = context();
    ctx.delta_time = to - m_time;
    u8 *begin, *end;
    repack_begin(begin, end);
    u8* cursor = begin;
    as::pre_update_context pre(ctx, begin, cursor, end);
    u32 until = to;
    const bool active = m_root->pre_update(m_root_data, m_time, until, 0, nullptr, pre);
    repack_end(begin, cursor);
    if (!active) {
        call_queued();
        return false;
    }
    (void)m_root->update(m_root_data, m_time, until, ctx, nullptr);
    const as::calc_context calc{m_skeleton.get(), m_model.get(), nullptr, 1.0f};
    uskeleton::motion_key second;
    float cycle = 0;
    m_ideal.flags = 0;
    if (!m_root->calc_move_info(m_root_data, calc, m_moving, m_key, m_ideal, m_absolute, second, cycle))
        m_moving = 0;
    m_time = until;
    call_queued();
    return true;
}

bool graph_runner::update_tracks()
{
    const u32 now = engine.timing().engine_time();
    if (!m_root_data) {
        m_time = now;
        start();
    }
    if (now > m_time)
        (void)step(now);
    else
        m_time = now;
    return m_root_data != nullptr;
}

void graph_runner::call_queued()
{
    // A callback may make a request that queues another: it waits for the
    // next step, so the list is taken over first.
    u_vector<as::request_callbacks::entry> calling(std::move(m_callbacks.queued));
    m_callbacks.queued.clear();
    for (const as::request_callbacks::entry& each : calling)
        each.callback(each.name);
}

bool graph_runner::request(const str_shared& name, float blend_time, const serializable_callback& begin0,
                           const serializable_callback& begin1, const serializable_callback& end, bool flag0,
                           bool flag1)
{
    start();
    if (!m_root || !m_root_data)
        return false;
    as::update_context ctx = context();
    return m_root->request(m_root_data, ctx, name, blend_time, begin0, begin1, end, flag0, flag1);
}

bool graph_runner::loco_params(const str_shared& name, as::loco_items& items, as::loco_blends& blends, u32& index)
{
    if (!m_root)
        return false;
    as::update_context ctx = context();
    return m_root->loco_params(name, ctx, items, blends, index);
}

bool graph_runner::movement(uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute) const
{
    if (!m_moving)
        return false;
    key = m_key;
    ideal = m_ideal;
    absolute = m_absolute;
    return true;
}

void graph_runner::save_active(u_archive& out)
{
    save_time(out, "_update_tracks_last_time", m_time, engine.timing().engine_time());
    const bool has_data = m_root && m_root_data;
    out.w_bool(0, "has_data", "bool", has_data);
    if (has_data)
        m_root->save_active(m_root_data, nullptr, out, ls());
}

// A damaged record leaves the runner stopped, with what it made freed.
void graph_runner::load_active(u_archive& in, u16 version)
{
    // The run the load replaces ends silently: its requests are not
    // completed, and none of their callbacks is called or left queued (the
    // loaded record brings the callbacks it saved).
    if (m_root && m_root_data) {
        as::update_context ctx = context();
        m_root->stop(m_root_data, m_time, ctx, 1);
    }
    free_arena();
    m_callbacks.queued.clear();
    m_time = load_time(in, "_update_tracks_last_time", engine.timing().engine_time());
    if (!in.r_bool(0, "has_data") || !m_root)
        return;
    as::update_context ctx = context();
    m_root->load_active(m_root_data, nullptr, in, version, ctx);
    if (in.failed())
        stop();
}

// ---- the pose ----------------------------------------------------------------------

bool graph_runner::prepare_cmds()
{
    if (!m_root || !m_root_data || !m_skeleton)
        return false;
    if (m_cmds.size())
        return true;
    (void)m_cmds.operands.reserve(128);
    as::bone_mask all;
    for (u32 b = 0; b < m_skeleton->bones.size() && b < 128; ++b)
        all.set(b);
    if (!m_cmds.push(as::ecommand::mask, as::command::of_mask(all)))
        return false;
    const as::calc_context calc{m_skeleton.get(), m_model.get(), owner, 1.0f};
    as::calc_result result;
    result.cmds = &m_cmds;
    ik_rules.clear();
    constrained_bones.clear();
    const uskeleton::iskeleton_owner* up = owner ? uskeleton::owner_of(owner->owner) : nullptr;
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
        m_cmds.clear();
        return false;
    }
    if (m_tables.bone_count == 0)
        m_tables.build(*m_skeleton);
    as::exec_params params;
    m_tables.fill(params, *m_skeleton);
    params.out_keys = keys;
    params.out_count = &count;
    const bool done = as::calc_as_task(params, m_cmds);
    m_cmds.clear();
    if (done)
        mask = params.out_mask;
    else
        report(params.failure);
    return done;
}

void graph_runner::report(as::eval_failure failure)
{
    if (failure == as::eval_failure::empty || failure == as::eval_failure::none || m_reported)
        return;
    m_reported = true;
    rlog("! animation graph of '%s': its pose %s; bones are computed without the graph", m_skeleton->name.c_str(),
         failure == as::eval_failure::room ? "does not fit the evaluator" : "program is damaged");
}

// The facial control's deltas added to the keys of the bones it drives.
void graph_runner::apply_facial_keys(const cskeleton& skeleton, uskeleton::motion_key* keys)
{
    for (u32 b = 0; b < skeleton.bone_count(); ++b) {
        uskeleton::bone_key key{keys[b].rotation, keys[b].position, keys[b].extra};
        skeleton.bone_apply_fx(&skeleton.bone_defs()[b], key);
        keys[b].rotation = key.q;
        keys[b].position = key.t;
    }
}

void graph_runner::calculate_bones(const uskeleton::bone_mask& pending, const uskeleton::bone_mask& after_fx)
{
    cskeleton* skeleton = owner;
    if (!skeleton || !skeleton->bone_count())
        return;
    uskeleton::motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
    if (!evaluate(keys, count, mask))
        mask = {};
    // One key per bone: the pose's, the bind key where the pose has none.
    uskeleton::motion_key bone_keys[128];
    for (u32 b = 0; b < skeleton->bone_count(); ++b) {
        const u32 rank = mask.index_of_one(b);
        const uskeleton::bone_def& def = skeleton->bone_defs()[b];
        bone_keys[b] = rank < count ? keys[rank] : uskeleton::motion_key{def.q, def.t, {0, 0, 0, 0}};
    }
    if (fx_frame)
        apply_facial_keys(*skeleton, bone_keys);
    apply_postprocesses(*skeleton, bone_keys, skeleton->bone_count());
    uskeleton::bone_mask locators = pending;
    for (u32 w = 0; w < uskeleton::bone_mask::word_count; ++w)
        locators.words[w] |= after_fx.words[w];
    if (locators.count())
        do_calc_locators(locators, nullptr);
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
    const as::locator_list list{&m_skeleton->locators, defs, count};
    const as::calc_context calc{m_skeleton.get(), m_model.get(), owner, 1.0f};
    return m_root->calculate_locator(m_root_data, calc, all, list, base, additive);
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
    const u32 count = std::min(skeleton->locator_count(), m_skeleton->locators.size());
    for (u32 i = 0; i < count;) {
        u32 n = 0;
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
    if (!m_root || !m_root_data || !m_skeleton || !gather_locators(&def, 1, base, additive) ||
        base.locators[0].size() == 0) {
        skeleton->calculate_locator(def, flag);
        return;
    }
    accumulate_locator(*skeleton, nullptr, *def, flag, base.locators[0], additive.locators[0]);
}
