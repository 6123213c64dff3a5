/*
 * Implements a transition whose search result is kept in a run-time record and reused. evaluate
 * fills that record through the find_trans overloads, which weigh stored points with
 * calc_trans_weight and, for targets with a position goal, path_fits. start_ex_one later reads the
 * same record through matched to pick the target's start time, so a start without an earlier
 * successful search begins at zero. The rest moves the points and the record's two indices through
 * archives; both indices refer to transes, whose entries run parallel to the chooser's sources.
 */
#include "animation/graph/transitions/as_transition_dg.h"

#include <cmath>

#include "animation/graph/as_blend_pair_local.h"
#include "animation/graph/as_motion_info.h"
#include "animation/graph/as_move_ideal.h"
#include "animation/graph/as_multi_source.h"
#include "animation/player/ideal_move_processor.h"
#include "core/archive/u_archive.h"
#include "core/math/quat_math.h"

namespace as {

namespace {

// Row vectors: the rows of a times b.
_matrix multiply(const _matrix& a, const _matrix& b)
{
    // Each result row is a row of a carried through b. With this convention the left factor
    // applies first, so multiply(local, parent) yields the local transform in the parent's space.
    const auto row = [&b](const _vector& r) -> _vector {
        return {r.x * b.i.x + r.y * b.j.x + r.z * b.k.x + r.w * b.c.x,
                r.x * b.i.y + r.y * b.j.y + r.z * b.k.y + r.w * b.c.y,
                r.x * b.i.z + r.y * b.j.z + r.z * b.k.z + r.w * b.c.z,
                r.x * b.i.w + r.y * b.j.w + r.z * b.k.w + r.w * b.c.w};
    };
    return {row(a.i), row(a.j), row(a.k), row(a.c)};
}

_vector point_through(const _vector& p, const _matrix& m)
{
    // The point sits in the translation row with w = 1, so b's translation is added as well as its
    // rotation. The three zero rows only fill the matrix; row c is the sole result used.
    return multiply(_matrix{{}, {}, {}, {p.x, p.y, p.z, 1.0f}}, m).c;
}

float length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

bool near_point(const _vector& a, const _vector& b)
{
    // Compares axis by axis, so the tolerance is a box of 0.001 on each side and not a radius.
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
}

const _matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

} // namespace

dg_transition::dg_transition()
{
    (void)m_choice.sources.resize(2);
}

// ---- the script record ---------------------------------------------------------------

void dg_transition::enumerate_output_pins(output_enumerator each)
{
    each(from_pin, "from");
    // The targets' pins follow "from" in the order of the chooser's sources, the same order that
    // indexes transes.
    multi_source_data::enumerate_output_pins(m_choice.sources, each);
}

void dg_transition::unload_dynamic()
{
    multi_transition::unload_dynamic();
    // Only the block pointers are dropped. The pins themselves stay, so the number of targets
    // still agrees with transes.
    for (pin_output& pin : m_choice.sources)
        pin.block = nullptr;
}

void dg_transition::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    load_transition_fields(owner, in, context);
    // The chooser has to load before the points are sized: its source count decides how many
    // entries transes ends up with.
    m_choice.load_dynamic(in, context);
    load_points(in);
    // One entry per target, whatever the file held.
    if (!transes.resize(m_choice.sources.size()))
        in.fail("animation dg transition: %u targets", m_choice.sources.size());
    max_weight = in.r_fp32(0, "max_weight");
    plan_blend_time = in.r_fp32(0, "plan_blend_time");
    actual_blend_time = in.r_fp32(0, "actual_blend_time");
    time_mul = in.r_fp32(0, "time_mul");
    pos_mul = in.r_fp32(0, "pos_mul");
    rot_mul = in.r_fp32(0, "rot_mul");
    max_distance = r_param_id(in, context, "max_distance", nullptr);
}

void dg_transition::load_points(u_archive& in)
{
    // Clearing first means that a record without "source_transes" leaves no points from an earlier
    // load; load_dynamic then adds one empty entry per target.
    transes.clear();
    auto rows = in.r_array(0, "source_transes", "rec_%04d");
    if (!rows)
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        // An entry is added for each row, even one that turns out to hold no points, so that row i
        // stays paired with target i.
        source_transes* entry = transes.emplace_back();
        if (!entry) {
            in.fail("animation dg transition: %u targets", rows->count());
            return;
        }
        auto points = (**row).r_array(0, "transes", "rec_%04d");
        if (!points)
            continue;
        for (auto* each = points->next(); *each; each = points->next()) {
            trans point;
            point.distance = (**each).r_fp32(0, "distance");
            point.from_frame = (**each).r_u16(0, "from_frame");
            point.to_frame = (**each).r_u16(0, "to_frame");
            if (!entry->transes.push_back(point)) {
                in.fail("animation dg transition: %u points", points->count());
                return;
            }
        }
    }
}

void dg_transition::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    save_transition_fields(owner, out, context);
    m_choice.save_dynamic(out, context);
    save_points(out);
    out.w_fp32(0, "max_weight", "fp32", max_weight);
    out.w_fp32(0, "plan_blend_time", "fp32", plan_blend_time);
    out.w_fp32(0, "actual_blend_time", "fp32", actual_blend_time);
    out.w_fp32(0, "time_mul", "fp32", time_mul);
    out.w_fp32(0, "pos_mul", "fp32", pos_mul);
    out.w_fp32(0, "rot_mul", "fp32", rot_mul);
    w_param_id(out, context, "max_distance", "Max Dist", max_distance);
}

void dg_transition::save_points(u_archive& out) const
{
    // Rows are written in index order, empty ones included, because load_points pairs them with
    // targets by position alone.
    auto rows = out.w_array(0, "source_transes", "rec_%04d", transes.size());
    for (const source_transes& entry : transes) {
        auto points = (**rows->next()).w_array(0, "transes", "rec_%04d", entry.transes.size());
        for (const trans& point : entry.transes) {
            u_archive& record = **points->next();
            record.w_fp32(0, "distance", "fp32", point.distance);
            record.w_u16(0, "from_frame", "u16", point.from_frame);
            record.w_u16(0, "to_frame", "u16", point.to_frame);
        }
    }
}

// ---- the run-time record ---------------------------------------------------------------

void dg_transition::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void dg_transition::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    // The type named here must be the one create_runtime_data uses, since the record is handled
    // through a base pointer.
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

void dg_transition::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<record_type>(rd, context);
}

const dg_transition::trans* dg_transition::matched(const runtime_data* rd) const
{
    if (!rd)
        return nullptr;
    const record_type& run = dg(rd);
    // no_match needs no test of its own: 0xFFFFFFFF lies beyond the size of either list, so an
    // empty record fails the range check. Indices left over from a larger set of points are turned
    // away the same way.
    if (run.source_idx >= transes.size() || run.trans_idx >= transes[run.source_idx].transes.size())
        return nullptr;
    return &transes[run.source_idx].transes[run.trans_idx];
}

void dg_transition::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version,
                                update_context& context)
{
    multi_transition::load_active(rd, owner, in, version, context);
    // Both values are read before any early return, in the order save_active writes them.
    const u32 source_idx = in.r_u32(0, "source_idx");
    const u32 trans_idx = in.r_u32(0, "trans_idx");
    if (!rd || in.failed())
        return;
    // A pair is accepted when both halves are no_match or when both name an existing point. With 2
    // targets, (1, no_match) or (2, 0) fails the load and the record's indices are left as they
    // were.
    const bool none = source_idx == record_type::no_match && trans_idx == record_type::no_match;
    const bool held = source_idx < transes.size() && trans_idx < transes[source_idx].transes.size();
    if (!none && !held) {
        in.fail("animation dg transition: saved point %u of target %u", trans_idx, source_idx);
        return;
    }
    dg(rd).source_idx = source_idx;
    dg(rd).trans_idx = trans_idx;
}

void dg_transition::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                const ls_context& context) const
{
    multi_transition::save_active(rd, owner, out, context);
    // Without a record both fields are still written, as no_match, which load_active accepts as
    // "no match".
    out.w_u32(0, "source_idx", "u32", rd ? dg(rd).source_idx : record_type::no_match);
    out.w_u32(0, "trans_idx", "u32", rd ? dg(rd).trans_idx : record_type::no_match);
}

// ---- start, stop and events ------------------------------------------------------------

bool dg_transition::start_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time,
                                 update_context& context, const str_shared& name) const
{
    update_data(rd, calc_of(context));
    if (slot)
        (void)block->start_ex(slot, time, context, name);
    else
        block->start(slot, time, context, name);
    if (!slot)
        return false;
    // A record that holds no match starts its target from the beginning.
    const trans* point = matched(rd);
    // The target is entered at the matched pose: a to_frame of 15 starts it about 0.5 s in.
    return block->set_current_time_f(slot, context, point ? float(point->to_frame) * frame : 0.0f);
}

bool dg_transition::stop_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time,
                                update_context& context, int flag) const
{
    update_data(rd, calc_of(context));
    block->stop(slot, time, context, flag);
    return true;
}

bool dg_transition::next_event(const runtime_data* rd, const event_names& names, update_context& context,
                               float& time, str_shared& name) const
{
    if (multi_transition::next_event(rd, names, context, time, name))
        return true;
    // The base transition's own events take precedence; only when it has none are the targets
    // asked, without a run-time record.
    return m_choice.next_event_nodata(names, context, time, name);
}

bool dg_transition::next_event_nodata(const event_names& names, update_context& context, float& time,
                                      str_shared& name) const
{
    return m_choice.next_event_nodata(names, context, time, name);
}

// ---- the firing test -------------------------------------------------------------------

float dg_transition::max_travel(const update_context& context) const
{
    if (max_distance == no_param)
        return no_limit;
    const uskeleton::variant& value = blend_pair::param_value(context.params, max_distance);
    // A parameter of 2.0 allows 2.5 of travel. A parameter that isn't a float counts as no limit,
    // not as zero.
    return value.kind() == uskeleton::variant_fp32 ? value.fp32() + 0.5f : no_limit;
}

bool dg_transition::evaluate(runtime_data*& rd, int predict, u32 start_time, u32 limit, u32& time,
                             const int* ended, const block_data* source, const runtime_data* source_rd,
                             const block_data* target, const event_names& names, update_context& context) const
{
    time = start_time;
    // The condition is tested first, so the search over the points is skipped while it doesn't
    // hold. On success time carries the moment it reported.
    if (!condition.evaluate(predict, start_time, limit, time, ended, source, source_rd, target, names, context))
        return false;
    float source_time = 0;
    if (transes.size() == 0 || !source || !source->current_time_f(source_rd, calc_of(context), source_time))
        return false;
    // A match found by an earlier call is kept and not searched again, so later calls wait for the
    // same source frame even if another point would now weigh less.
    const trans* point = matched(rd);
    if (!point) {
        s32 target_index = -1, point_index = -1;
        find_trans(target_index, point_index, source, source_rd, source_time, max_travel(context), context);
        if (target_index < 0)
            return false;
        // The record is created only once a point has been found, so a failed search leaves a null
        // rd null.
        if (!rd)
            create_runtime_data(rd, context);
        if (!rd)
            return false;
        // The chosen target and both indices are stored together; matched can then resolve the
        // point, since find_trans returns indices taken from transes itself.
        set_outer_to(rd, m_choice.sources[u32(target_index)].block);
        dg(rd).source_idx = u32(target_index);
        dg(rd).trans_idx = u32(point_index);
        point = matched(rd);
    }
    const u32 reported = time;
    // time goes in as the end of the window and comes back as the moment the source reaches the
    // frame. The moment the condition reported is kept apart as the lower end, because time is
    // overwritten here. A from_frame of 30 means one second into the source.
    time = limit;
    if (!source->check_current_time_f(source_rd, float(point->from_frame) * frame, reported, calc_of(context), time))
        return false;
    // When predicting, a moment anywhere in the window is an answer. Otherwise the transition
    // fires only if the frame is reached exactly at start_time.
    return predict || time == start_time;
}

void dg_transition::find_trans(s32& target_index, s32& point_index, const block_data* source,
                               const runtime_data* source_rd, float source_time, float travel,
                               update_context& context) const
{
    target_index = point_index = -1;
    const motion_info* info = source ? source->dcast_motion_info() : nullptr;
    if (!info || !source_rd)
        return;
    // best is shared by all targets: each one must beat the lowest weight found so far, so on a
    // tie the earlier target and the earlier point win.
    float best = no_limit;
    for (u32 i = 0; i < transes.size() && i < m_choice.sources.size(); ++i) {
        const s32 found = find_trans(best, source_rd, *info, transes[i], m_choice.sources[i].block, source_time,
                                     travel, context);
        // A result other than -1 means best was lowered, so this target replaces the previous
        // choice.
        if (found != -1) {
            target_index = s32(i);
            point_index = found;
        }
    }
}

dg_transition::goal dg_transition::goal_of(block_data* target, update_context& context)
{
    goal aim;
    const move_ideal* settings = target ? target->dcast_move_ideal() : nullptr;
    // Without settings that aim, or without an owner object, the goal keeps both flags false, and
    // the target's points are weighed by pose distance and time alone.
    if (!settings || !settings->aims() || !owner_object(context))
        return aim;
    _matrix destination;
    int position = 0, rotation = 0;
    if (!ideal_move::processor::update_posrot_targets(destination, position, rotation, 0,
                                                      block_move_source(*settings, {*target, nullptr, context})))
        return aim;
    aim.position = position != 0;
    aim.rotation = rotation != 0;
    // The offset is the left factor, so it is taken in the destination's own space and turns with
    // it. Without a position goal the transform stays zero and must not be read.
    if (aim.position)
        aim.transform = multiply(key_matrix({settings->dest_offset_q, settings->dest_offset_t}), destination);
    return aim;
}

s32 dg_transition::find_trans(float& best, const runtime_data* source_rd, const motion_info& source,
                              const source_transes& points, block_data* target, float source_time,
                              float travel, update_context& context) const
{
    // Worked out once per target, since the goal is the same for all of its points.
    const goal aim = goal_of(target, context);
    const motion_info* target_info = target ? target->dcast_motion_info() : nullptr;
    const uskeleton::iskeleton_owner* object = owner_object(context);
    // The identity only gives the reference something to bind to. Without an object goal_of
    // returns no goal, and calc_trans_weight returns before it uses this transform.
    const _matrix& object_xform = object ? object->owner_xform() : identity;
    s32 result = -1;
    for (u32 k = 0; k < points.transes.size(); ++k) {
        float weight = 0;
        // The second comparison is needed because the goal terms are added after
        // calc_trans_weight's own test against best, and can lift the weight back above it.
        if (calc_trans_weight(weight, context, best, aim, object_xform, source, source_rd, target_info,
                              points.transes[k], source_time, travel, object) &&
            weight < best) {
            best = weight;
            result = s32(k);
        }
    }
    return result;
}

bool dg_transition::calc_trans_weight(float& weight, update_context& context, float best, const goal& aim,
                                      const _matrix& object_xform, const motion_info& source,
                                      const runtime_data* source_rd, const motion_info* target, const trans& point,
                                      float source_time, float travel, const uskeleton::iskeleton_owner* object) const
{
    // A distance of 0.4 with to_frame 15 and time_mul 2 weighs 0.4 + 2 * 0.5 = 1.4, so points deep
    // into the target cost more.
    float w = point.distance + time_mul * (float(point.to_frame) * frame);
    weight = w;
    // A cheap way out: with multipliers that aren't negative the goal terms can only raise the
    // weight, so a point that already fails here needs no motion queries.
    if (!(w < best))
        return false;
    // The travel limit, the path test and the rotation term apply only to targets with a position
    // goal; a rotation goal alone changes nothing.
    if (!aim.position)
        return true;
    uskeleton::motion_key source_move, target_move;
    // The movement the source still makes between its current time and the point's source frame.
    if (!source.e_movement(source_rd, context, source_move, source_time, float(point.from_frame) * frame))
        source_move = {};
    if (length3(source_move.position.x, source_move.position.y, source_move.position.z) > travel)
        return false;
    // The target hasn't started, so it is asked without a record, from the frame where it would be
    // entered.
    if (!target || !target->e_movement(nullptr, context, target_move, float(point.to_frame) * frame, -1.0f))
        target_move = {};
    const _matrix source_matrix = key_matrix(source_move);
    // Read from the left: the target's movement happens in the space where the source's movement
    // ends, and that in turn in the object's current space. The result is the predicted end in the
    // world.
    const _matrix predicted = multiply(multiply(key_matrix(target_move), source_matrix), object_xform);
    if (m_choice.use_movement && object &&
        !path_fits(*object, source_matrix, object_xform, predicted, target, point, context))
        return false;
    const _vector& goal_at = aim.transform.c;
    // With pos_mul 5, an error of 0.2 adds 1.0, so the point weighed 1.4 above would come to 2.4.
    w += pos_mul * length3(goal_at.x - predicted.c.x, goal_at.y - predicted.c.y, goal_at.z - predicted.c.z);
    // Not wrapped: headings on both sides of the half turn count far apart.
    if (aim.rotation)
        w += rot_mul * std::fabs(heading(aim.transform) - heading(predicted));
    weight = w;
    return true;
}

bool dg_transition::path_fits(const uskeleton::iskeleton_owner& object, const _matrix& source_move,
                              const _matrix& object_xform, const _matrix& predicted, const motion_info* target,
                              const trans& point, update_context& context) const
{
    const int shape = int(m_choice.move_shape);
    const _matrix source_world = multiply(source_move, object_xform);
    const _vector source_end = source_world.c;
    ground::pos previous;
    // The end of the source's movement must be reachable first; the position this call yields is
    // where the next leg starts.
    if (!object.check_direction(source_end, previous, shape))
        return false;
    _vector local[4] = {};
    const u32 count =
        target ? target->e_movement_points(nullptr, context, local, float(point.to_frame) * frame) : 0;
    ground::pos next;
    // With no points from the target, the path is tested as one straight leg to the predicted end.
    if (count == 0)
        return object.check_direction(previous, predicted.c, next, shape);
    // The count is bounded by the array as well, so at most four points are tested.
    for (u32 i = 0; i < count && i < 4; ++i) {
        const _vector world = point_through(local[i], source_world);
        // A point that coincides with the source's end would make a leg of no length, and is
        // skipped.
        if (near_point(world, source_end))
            continue;
        if (!object.check_direction(previous, world, next, shape))
            return false;
        // The legs are chained: each starts from the position the last check returned, not from
        // the raw point.
        previous = next;
    }
    return true;
}

float dg_transition::heading(const _matrix& m)
{
    // When the y parts of rows i and j both vanish, row k of a rotation is vertical and its x and
    // z say nothing about direction. The heading is then taken from row i.
    if (std::sqrt(m.i.y * m.i.y + m.j.y * m.j.y) > 1.9073486e-6f)
        return std::atan2(m.k.x, m.k.z);
    return std::atan2(-m.i.z, m.i.x);
}

_matrix dg_transition::key_matrix(const uskeleton::motion_key& key)
{
    _matrix out;
    rotation_rows(key.rotation, out.i, out.j, out.k);
    // w = 1 makes this a full transform, so that products carry the translation along.
    out.c = {key.position.x, key.position.y, key.position.z, 1};
    return out;
}

} // namespace as
