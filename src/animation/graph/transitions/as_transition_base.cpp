#include "animation/graph/transitions/as_transition_base.h"

#include <cmath>

#include "animation/graph/as_blend_pair_local.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_key_math_local.h"
#include "animation/graph/as_locator_keys.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/ik/ik_context.h"
#include "animation/ik/ik_solver.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/quat_math.h"
#include "vEdiroz/engine/cengine.h"

namespace as {

namespace {

using record_type = base_transition_runtime_data;

// The sides of a record that the blended queries ask.
struct side {
    block_data* block;
    runtime_data* data;
    float weight;
    bool active;
};

side source_of(const record_type& own)
{
    return {own.from_block, own.from_data, own.from_weight, own.from_block && own.from_data && own.from_active};
}

side target_of(const record_type& own)
{
    return {own.to_block, own.to_data, own.to_weight, own.to_block && own.to_data && own.to_active};
}

enum class combine_mode { sum, mean, clamped_mean };

// A value both active sides give: weighted (`mode`); one active side's
// value unchanged; false when no side answers.
template <class Ask>
bool combine(const record_type& own, combine_mode mode, float& out, Ask ask)
{
    const side s = source_of(own), t = target_of(own);
    if (s.active != t.active) {
        const side& only = s.active ? s : t;
        return ask(only, out);
    }
    if (!s.active)
        return false;
    float a = 0, b = 0;
    const bool has_a = ask(s, a), has_b = ask(t, b);
    if (!has_a && !has_b)
        return false;
    if (has_a != has_b) {
        out = has_a ? a : b;
    } else {
        out = a * s.weight + b * t.weight;
        const float sum = s.weight + t.weight;
        if (mode != combine_mode::sum)
            out = sum > 0.0f ? out / sum : 0.0f;
    }
    if (mode == combine_mode::clamped_mean)
        out = out < 0.0f ? 0.0f : (out > 1.0f ? 1.0f : out);
    return true;
}

// Every side with a record asked the same; whether either answered.
template <class Ask>
bool ask_both(const record_type& own, Ask ask)
{
    bool answered = false;
    if (own.from_block && own.from_data)
        answered |= ask(own.from_block, own.from_data);
    if (own.to_block && own.to_data)
        answered |= ask(own.to_block, own.to_data);
    return answered;
}

// Predicted moment of two sides' own predictions (see check_progress).
template <class Ask>
bool predict_both(const record_type& own, u32 start, u32& time, Ask ask)
{
    const side s = source_of(own), t = target_of(own);
    if (s.active != t.active) {
        const side& only = s.active ? s : t;
        return ask(only, start, time);
    }
    if (!s.active)
        return false;
    u32 ts = time, tt = time;
    (void)ask(s, start, ts);
    (void)ask(t, start, tt);
    const float sum = s.weight + t.weight;
    const float mean = sum > 0.0f ? (float(ts - start) / 1000.0f * s.weight + float(tt - start) / 1000.0f * t.weight) / sum
                                  : 0.0f;
    const u32 predicted = blend_pair::moment_after(start, mean * 1000.0f);
    const u32 limit = time;
    time = predicted == limit ? predicted : predicted + 1;
    return time <= limit;
}

// The effective additive flags of two sides by which of them gave output.
void effective_additive(bool source_gave, bool target_gave, int& a, int& b)
{
    if (source_gave && !target_gave && a)
        b = a;
    else if (target_gave && !source_gave && b)
        a = b;
}

void scale_rules(ik_rule_list& list, u32 from, u32 to, float factor)
{
    for (u32 i = from; i < to && i < list.size(); ++i)
        list[i].weight *= factor;
}

} // namespace

// ---- the amount --------------------------------------------------------------------

int base_transition_runtime_data::update_amount(float speed, int predict, u32 start, u32& end, u32* step_end,
                                                float* amount_out, int& finished) const
{
    if (step_end)
        *step_end = end;
    if (last_update == not_running)
        return 0;
    const float projected = speed >= 1000.0f ? 1000.0f : float(end - last_update) / 1000.0f * speed + amount;
    const bool done = std::fabs(projected - 1.0f) < 0.001f || projected > 1.0f;
    if (amount_out)
        *amount_out = done ? 1.0f : projected;
    if (!done)
        return -1;
    finished = 1;
    if (predict) {
        // A speed of 0 never finishes, so no prediction divides by it.
        if (amount >= 1.0f || speed >= 1000.0f) {
            end = start;
        } else if (!(std::fabs(projected - 1.0f) < 0.001f)) {
            const u32 cut = start + u32((1.0f - amount) / speed * 1000.0f) + 1;
            end = cut < end ? cut : end;
        }
        if (step_end)
            *step_end = end;
    }
    return 1;
}

int base_transition::update_amount(runtime_data* rd, int predict, u32 start, u32& end, update_context& context) const
{
    if (!rd || record(rd).last_update == record_type::not_running)
        return 0;
    record_type& own = record(rd);
    const float speed = transition_speed(rd, context);
    const u32 now = end;
    float projected = 0;
    int finished = 0;
    u32 step_end = end;
    // The record form measures from the last step; this one stores it.
    const int result = own.update_amount(speed, predict, start, step_end, nullptr, &projected, finished);
    if (!predict)
        own.last_update = now;
    if (result < 0) {
        if (!predict)
            own.amount = projected;
        return -1;
    }
    if (!predict)
        own.amount = 1.0f;
    else
        end = step_end;
    return 1;
}

void base_transition::update_data(runtime_data* rd, const calc_context& context) const
{
    if (!rd)
        return;
    record_type& own = record(rd);
    float fw = 1.0f - own.amount, tw = own.amount;
    if (own.last_update == record_type::not_running) {
        fw = 0.0f;
        tw = 1.0f;
    }
    int fa = 1, ta = 1;
    if (own.from_block)
        (void)own.from_block->additive(own.from_data, context, fa);
    if (own.to_block)
        (void)own.to_block->additive(own.to_data, context, ta);
    bool from_active, to_active;
    if ((fa != 0) == (ta != 0)) {
        from_active = !(fw < 0.001f);
        to_active = !from_active || tw >= 0.001f;
    } else {
        from_active = fa == 0;
        to_active = ta == 0;
    }
    own.valid = 1;
    own.from_additive = fa != 0;
    own.to_additive = ta != 0;
    own.from_weight = fw;
    own.to_weight = tw;
    own.from_active = from_active ? 0xFFFFFFFFu : 0u;
    own.to_active = to_active ? 0xFFFFFFFFu : 0u;
}

void base_transition::process_data_instant(update_context& context, block_data*& source, int& source_additive,
                                           float& source_weight, block_data*& target, int& target_additive,
                                           float& target_weight) const
{
    source = from(nullptr);
    target = to(nullptr);
    source_weight = 0.0f;
    target_weight = 1.0f;
    source_additive = target_additive = 1;
    if (source)
        (void)source->additive_nodata(context, source_additive);
    if (target)
        (void)target->additive_nodata(context, target_additive);
}

// ---- records, start and stop -------------------------------------------------------

void base_transition::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void base_transition::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

bool base_transition::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    record_type& own = record(rd);
    own.from_block = from(rd);
    own.to_block = to(rd);
    own.valid = own.from_block || own.to_block;
    if (!own.valid)
        return false;
    own.last_update = time;
    own.amount = 0.0f;
    if (!own.to_block)
        return false;
    (void)start_ex_one(rd, own.to_block, own.to_data, time, context, name);
    return own.to_data != nullptr;
}

bool base_transition::start_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time,
                                   update_context& context, const str_shared& name) const
{
    // A record prepared before the start (the parametric motion's) keeps
    // only its options when its motion cannot start: played on, it would
    // blend a pose of nothing, so it is released as a failed start is.
    if (slot) {
        if (!block->start_ex(slot, time, context, name))
            block->destroy_runtime_data(slot, context);
    } else {
        block->start(slot, time, context, name);
    }
    const calc_context calc = calc_of(context);
    update_data(rd, calc);
    if (synch_type != esynch_type::events)
        return true;
    float before_time = 0, after_time = 0;
    str_shared before, after;
    if (!cur_event(rd, events, calc, before_time, before, after_time, after))
        return false;
    return slot && block->cur_event(slot, context, before_time, before, after_time, after);
}

void base_transition::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    record_type& own = record(rd);
    own.last_update = record_type::not_running;
    own.amount = 0.0f;
    if (own.from_block)
        (void)stop_ex_one(rd, own.from_block, own.from_data, time, context, flag);
}

bool base_transition::synchronise(runtime_data* rd, update_context& context, u32 type) const
{
    const calc_context calc = calc_of(context);
    if (type == 2) {
        float time = 0;
        str_shared name;
        if (next_event(rd, events, context, time, name))
            return next_event(rd, context, time, name);
    }
    float total = 0;
    if (total_time_f(rd, calc, total))
        return set_total_time_f(rd, calc, total);
    return false;
}

void base_transition::stop(runtime_data*& rd, u32 time, update_context& context, int flag)
{
    if (!rd)
        return;
    stop_ex(rd, time, context, flag);
    record_type& own = record(rd);
    if (own.to_block && own.to_data)
        own.to_block->stop(own.to_data, time, context, flag);
    stop_p2p(rd);
    destroy_runtime_data(rd, context);
}

bool base_transition::stop_ex_one(runtime_data* rd, block_data* block, runtime_data*& slot, u32 time,
                                  update_context& context, int flag) const
{
    update_data(rd, calc_of(context));
    bool result = true;
    if (synch_type == esynch_type::events || synch_type == esynch_type::total_time)
        result = synchronise(rd, context, u32(synch_type));
    block->stop(slot, time, context, flag);
    return result;
}

// ---- the step ----------------------------------------------------------------------

bool base_transition::pre_update(runtime_data*& rd, u32 from_time, u32& to_time, u32 sync_flags, int* ended,
                                 pre_update_context& context)
{
    runtime_data::put_runtime_data<record_type>(rd, context);
    if (!rd)
        return false;
    record_type& own = record(rd);
    u32 flags = sync_flags;
    float time = 0;
    str_shared name;
    const calc_context calc = calc_of(context);
    if (synch_type == esynch_type::events && !(sync_flags & 2)) {
        if (next_event(rd, events, context, time, name)) {
            (void)next_event(rd, context, time, name);
            flags = 2;
        }
    } else if (synch_type == esynch_type::total_time && !(sync_flags & 1)) {
        if (total_time_f(rd, calc, time)) {
            (void)set_total_time_f(rd, calc, time);
            flags = 1;
        }
    }
    int source_ended = 0, target_ended = 0;
    if (own.from_block && own.from_data)
        (void)own.from_block->pre_update(own.from_data, from_time, to_time, flags, &source_ended, context);
    if (own.to_block && own.to_data)
        (void)own.to_block->pre_update(own.to_data, from_time, to_time, flags, &target_ended, context);
    update_data(rd, calc);
    if (ended)
        *ended |= (own.from_active && source_ended) || (own.to_active && target_ended);
    return true;
}

bool base_transition::update(runtime_data*& rd, u32 from_time, u32 to_time, update_context& context, int* ended)
{
    if (!rd || !record(rd).valid)
        return false;
    record_type& own = record(rd);
    int source_ended = 0, target_ended = 0;
    if (own.from_block && own.from_data)
        (void)own.from_block->update(own.from_data, from_time, to_time, context, &source_ended);
    if (own.to_block && own.to_data)
        (void)own.to_block->update(own.to_data, from_time, to_time, context, &target_ended);
    update_p2p(rd, context);
    if (ended)
        *ended |= (own.from_active && source_ended) || (own.to_active && target_ended);
    return true;
}

// ---- pose, movement and locators ---------------------------------------------------

bool base_transition::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                                calc_result& result) const
{
    if (!rd || !result.cmds)
        return false;
    const record_type& own = record(rd);
    const u32 before = result.ik_rules ? result.ik_rules->size() : 0;
    const bool source = own.from_block && own.from_block->calculate(own.from_data, mask, context, result);
    const u32 between = result.ik_rules ? result.ik_rules->size() : 0;
    const bool target = own.to_block && own.to_block->calculate(own.to_data, mask, context, result);
    const u32 after = result.ik_rules ? result.ik_rules->size() : 0;
    int a = int(own.from_additive), b = int(own.to_additive);
    effective_additive(source, target, a, b);
    if (result.ik_rules) {
        if (source)
            scale_rules(*result.ik_rules, before, between, a == b ? own.from_weight : (!a && b ? 1.0f : 0.0f));
        if (target)
            scale_rules(*result.ik_rules, between, after, a == b ? own.to_weight : (!b && a ? 1.0f : 0.0f));
    }
    if (!source && !target)
        return false;
    return blender::blend(mask, own.from_weight, source, a, own.to_weight, target, b, *result.cmds);
}

bool base_transition::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                     uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                     uskeleton::motion_key& second, float& cycle) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    struct answer {
        int moving = 0;
        uskeleton::motion_key key;
        uskeleton::move_ideal ideal;
        int absolute = 0;
        uskeleton::motion_key second;
        float cycle = 0;
    } s, t;
    if (own.from_block)
        (void)own.from_block->calc_move_info(own.from_data, context, s.moving, s.key, s.ideal, s.absolute, s.second,
                                             s.cycle);
    if (own.to_block)
        (void)own.to_block->calc_move_info(own.to_data, context, t.moving, t.key, t.ideal, t.absolute, t.second,
                                           t.cycle);
    if (!own.to_active)
        cycle = s.cycle;
    else if (!own.from_active)
        cycle = t.cycle;
    else {
        const float sum = own.from_weight + own.to_weight;
        cycle = sum > 0.0f ? (s.cycle * own.from_weight + t.cycle * own.to_weight) / sum : 0.0f;
    }
    int a = int(own.from_additive), b = int(own.to_additive);
    effective_additive(s.moving != 0, t.moving != 0, a, b);
    absolute = 0;
    if (s.absolute || t.absolute) {
        if (s.absolute && key_math::near_one(own.from_weight)) {
            absolute = 1;
            t.moving = 0;
        } else if (t.absolute && key_math::near_one(own.to_weight)) {
            absolute = 1;
            s.moving = 0;
        } else {
            if (s.absolute)
                blend_pair::into_owner_frame(s.key, context);
            if (t.absolute)
                blend_pair::into_owner_frame(t.key, context);
        }
    }
    if (t.ideal.flags & 0x20)
        s.ideal.flags = 0;
    moving = blend_movement(s.key, s.ideal, own.from_weight, s.moving, a, t.key, t.ideal, own.to_weight, t.moving, b,
                            key, ideal);
    (void)blender::movement(s.second, own.from_weight, 1, int(own.from_additive), t.second, own.to_weight, 1,
                            int(own.to_additive), second);
    (void)defaults::calc_move_info(rd, ideal);
    return true;
}

// The keys a side appended at the end of each list, scaled and taken over.
void base_transition::walk_locator_lists(const record_type& own, locator_keys& first, locator_keys& second,
                                         bool target_answered, bool source_answered) const
{
    const float k_target = own.from_additive ? 1.0f : own.to_weight;
    const float k_source = own.to_additive ? 1.0f : own.from_weight;
    for (u32 l = 0; l < first.locators.size() || l < second.locators.size(); ++l) {
        locator_key_list* lists[2] = {l < first.locators.size() ? &first.locators[l] : nullptr,
                                      l < second.locators.size() ? &second.locators[l] : nullptr};
        u32 ends[2] = {lists[0] ? lists[0]->size() : 0, lists[1] ? lists[1]->size() : 0};
        auto walk = [&](const runtime_data* side_data, float k, bool additive_side, float side_weight) {
            for (u32 which = 0; which < 2; ++which) {
                locator_key_list* list = lists[which];
                if (!list)
                    continue;
                float factor = k;
                if (which == 0 && additive_side && (ends[0] == 0 || (*list)[ends[0] - 1].owner != side_data))
                    factor = side_weight;
                while (ends[which] > 0 && (*list)[ends[which] - 1].owner == side_data) {
                    const u32 at = --ends[which];
                    locator_key& entry = (*list)[at];
                    entry.weight *= factor;
                    if (entry.weight < 0.001f)
                        list->erase(at);
                    else
                        entry.owner = &own;
                }
            }
        };
        if (target_answered)
            walk(own.to_data, k_target, own.to_additive != 0, own.to_weight);
        if (source_answered)
            walk(own.from_data, k_source, own.from_additive != 0, own.from_weight);
    }
}

bool base_transition::calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                                        const locator_list& locators, locator_keys& first,
                                        locator_keys& second) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    const bool source =
        own.from_block && own.from_block->calculate_locator(own.from_data, context, mask, locators, first, second);
    const bool target =
        own.to_block && own.to_block->calculate_locator(own.to_data, context, mask, locators, first, second);
    walk_locator_lists(own, first, second, target, source);
    return source || target;
}

// ---- blended queries ---------------------------------------------------------------

bool base_transition::total_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && combine(record(rd), combine_mode::sum, out, [&](const side& s, float& value) {
               return s.block->total_time_f(s.data, context, value);
           });
}

bool base_transition::length(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && combine(record(rd), combine_mode::mean, out,
                         [&](const side& s, float& value) { return s.block->length(s.data, context, value); });
}

bool base_transition::current_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && combine(record(rd), combine_mode::mean, out, [&](const side& s, float& value) {
               return s.block->current_time_f(s.data, context, value);
           });
}

bool base_transition::progress(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && combine(record(rd), combine_mode::clamped_mean, out,
                         [&](const side& s, float& value) { return s.block->progress(s.data, context, value); });
}

bool base_transition::weight(const runtime_data* rd, const calc_context& context, float& out) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    const side s = source_of(own), t = target_of(own);
    if (s.active == t.active)
        return combine(own, combine_mode::clamped_mean, out,
                       [&](const side& each, float& value) { return each.block->weight(each.data, context, value); });
    // One active side: the other counts as having answered 0.
    const side& only = s.active ? s : t;
    float value = 0;
    const float sum = s.weight + t.weight;
    out = only.block->weight(only.data, context, value) && sum > 0.0f ? value * only.weight / sum : 0.0f;
    out = out < 0.0f ? 0.0f : (out > 1.0f ? 1.0f : out);
    return true;
}

bool base_transition::cur_event(const runtime_data* rd, const event_names& names, const calc_context& context,
                                float& before_time, str_shared& before, float& after_time, str_shared& after) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    const side s = source_of(own), t = target_of(own);
    struct answer {
        bool given = false;
        float before_time = 0, after_time = 0;
        str_shared before, after;
    } a, b;
    if (s.active)
        a.given = s.block->cur_event(s.data, names, context, a.before_time, a.before, a.after_time, a.after);
    if (t.active)
        b.given = t.block->cur_event(t.data, names, context, b.before_time, b.before, b.after_time, b.after);
    if (!a.given && !b.given)
        return false;
    const bool target_leads = t.weight >= s.weight;
    auto pick = [&](float ta, const str_shared& na, float tb, const str_shared& nb, float& time, str_shared& name) {
        const bool has_a = a.given && na.size(), has_b = b.given && nb.size();
        if (has_a && has_b) {
            time = ta * s.weight + tb * t.weight;
            name = target_leads ? nb : na;
        } else if (has_a) {
            time = ta;
            name = na;
        } else if (has_b) {
            time = tb;
            name = nb;
        }
    };
    pick(a.before_time, a.before, b.before_time, b.before, before_time, before);
    pick(a.after_time, a.after, b.after_time, b.after, after_time, after);
    return true;
}

bool base_transition::next_event(const runtime_data* rd, const event_names& names, update_context& context,
                                 float& time, str_shared& name) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    const side s = source_of(own), t = target_of(own);
    float ta = 0, tb = 0;
    str_shared na, nb;
    const bool has_a = s.active && s.block->next_event(s.data, names, context, ta, na);
    const bool has_b = t.active && t.block->next_event(t.data, names, context, tb, nb);
    if (has_a && has_b) {
        time = ta * s.weight + tb * t.weight;
        name = t.weight >= s.weight ? nb : na;
    } else if (has_a || has_b) {
        time = has_a ? ta : tb;
        name = has_a ? na : nb;
    }
    return has_a || has_b;
}

bool base_transition::next_event_nodata(const event_names& names, update_context& context, float& time,
                                        str_shared& name) const
{
    block_data* target = to(nullptr);
    return from(nullptr) && target && target->next_event_nodata(names, context, time, name);
}

bool base_transition::check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                                     u32& out) const
{
    return rd && predict_both(record(rd), time, out, [&](const side& s, u32 start, u32& limit) {
               return s.block->check_progress(s.data, progress, start, context, limit);
           });
}

bool base_transition::check_current_time_f(const runtime_data* rd, float time, u32 stamp,
                                           const calc_context& context, u32& out) const
{
    return rd && predict_both(record(rd), stamp, out, [&](const side& s, u32 start, u32& limit) {
               return s.block->check_current_time_f(s.data, time, start, context, limit);
           });
}

bool base_transition::set_total_time_f(runtime_data* rd, const calc_context& context, float value) const
{
    return rd && ask_both(record(rd), [&](block_data* b, runtime_data* d) {
               return b->set_total_time_f(d, context, value);
           });
}

bool base_transition::set_current_time_f(runtime_data* rd, update_context& context, float time) const
{
    return rd && ask_both(record(rd), [&](block_data* b, runtime_data* d) {
               return b->set_current_time_f(d, context, time);
           });
}

bool base_transition::cur_event(runtime_data* rd, update_context& context, float before_time,
                                const str_shared& before, float after_time, const str_shared& after) const
{
    return rd && ask_both(record(rd), [&](block_data* b, runtime_data* d) {
               return b->cur_event(d, context, before_time, before, after_time, after);
           });
}

bool base_transition::next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const
{
    return rd && ask_both(record(rd),
                          [&](block_data* b, runtime_data* d) { return b->next_event(d, context, time, name); });
}

bool base_transition::need_start_stop(const runtime_data* rd) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    return (own.from_block && own.from_block->need_start_stop(own.from_data)) ||
           (own.to_block && own.to_block->need_start_stop(own.to_data));
}

bool base_transition::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    if (!rd)
        return false;
    int a = 0, b = 0;
    const record_type& own = record(rd);
    const bool has_a = own.from_block && own.from_data && own.from_block->looped(own.from_data, context, a);
    const bool has_b = own.to_block && own.to_data && own.to_block->looped(own.to_data, context, b);
    if (has_a || has_b)
        out = (a || b) ? 1 : 0;
    return has_a || has_b;
}

bool base_transition::additive(const runtime_data* rd, const calc_context&, int& out) const
{
    if (!rd)
        return false;
    out = record(rd).from_additive && record(rd).to_additive;
    return true;
}

// ---- root movement -----------------------------------------------------------------

bool base_transition::movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                               float time) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    uskeleton::motion_key a, b;
    if (own.from_block && !own.from_block->movement(own.from_data, context, a, time))
        a = {};
    if (own.to_block && !own.to_block->movement(own.to_data, context, b, time))
        b = {};
    return blender::movement(a, own.from_weight, own.from_block != nullptr, int(own.from_additive), b, own.to_weight,
                             own.to_block != nullptr, int(own.to_additive), key);
}

bool base_transition::movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const
{
    block_data *source, *target;
    int sa, ta;
    float sw, tw;
    process_data_instant(context, source, sa, sw, target, ta, tw);
    if (!source || !target)
        return false;
    uskeleton::motion_key a, b;
    if (!source->movement_nodata(context, a, time))
        a = {};
    if (!target->movement_nodata(context, b, time))
        b = {};
    return blender::movement(a, sw, 1, sa, b, tw, 1, ta, key);
}

namespace {

movement_pnts points_of(const _vector* points)
{
    movement_pnts out;
    for (u32 i = 0; i < 4; ++i)
        (void)out.push_back(points[i]);
    return out;
}

void write_points(const movement_pnts& from, _vector* points)
{
    for (u32 i = 0; i < 4; ++i)
        points[i] = i < from.size() ? from[i] : _vector{0, 0, 0, 0};
}

} // namespace

bool base_transition::movement_points(const runtime_data* rd, update_context& context, _vector* points) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    _vector a[4] = {}, b[4] = {};
    if (own.from_block && !own.from_block->movement_points(own.from_data, context, a))
        for (_vector& p : a)
            p = {0, 0, 0, 0};
    if (own.to_block && !own.to_block->movement_points(own.to_data, context, b))
        for (_vector& p : b)
            p = {0, 0, 0, 0};
    movement_pnts out;
    if (!blender::movement_points(points_of(a), own.from_weight, 1, int(own.from_additive), points_of(b),
                                  own.to_weight, 1, int(own.to_additive), out))
        return false;
    write_points(out, points);
    return true;
}

bool base_transition::movement_points_nodata(update_context& context, _vector* points) const
{
    block_data *source, *target;
    int sa, ta;
    float sw, tw;
    process_data_instant(context, source, sa, sw, target, ta, tw);
    if (!source || !target)
        return false;
    _vector a[4] = {}, b[4] = {};
    if (!source->movement_points_nodata(context, a))
        for (_vector& p : a)
            p = {0, 0, 0, 0};
    if (!target->movement_points_nodata(context, b))
        for (_vector& p : b)
            p = {0, 0, 0, 0};
    movement_pnts out;
    if (!blender::movement_points(points_of(a), sw, 1, sa, points_of(b), tw, 1, ta, out))
        return false;
    write_points(out, points);
    return true;
}

namespace {

// The jump and landing frames of two sides by their kinds and weights.
void pick_frames(int source_additive, int target_additive, float source_weight, float target_weight,
                 const float* source_pair, const float* target_pair, float& jump, float& land)
{
    const float* pair = nullptr;
    if (source_additive && target_additive) {
        jump = 0.0f;
        land = 1.0f;
        return;
    }
    if (target_additive)
        pair = source_pair;
    else if (source_additive)
        pair = target_pair;
    else
        pair = source_weight > target_weight ? source_pair : target_pair;
    jump = pair[0];
    land = pair[1];
}

} // namespace

bool base_transition::jump_land_frames(const runtime_data* rd, update_context& context, float& jump,
                                       float& land) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    float a[2] = {0, 1}, b[2] = {0, 1};
    if (!own.from_block || !own.from_block->jump_land_frames(own.from_data, context, a[0], a[1]))
        a[0] = 0, a[1] = 1;
    if (!own.to_block || !own.to_block->jump_land_frames(own.to_data, context, b[0], b[1]))
        b[0] = 0, b[1] = 1;
    pick_frames(int(own.from_additive), int(own.to_additive), own.from_weight, own.to_weight, a, b, jump, land);
    return true;
}

bool base_transition::jump_land_frames_nodata(update_context& context, float& jump, float& land) const
{
    block_data *source, *target;
    int sa, ta;
    float sw, tw;
    process_data_instant(context, source, sa, sw, target, ta, tw);
    if (!source || !target)
        return false;
    float a[2] = {0, 1}, b[2] = {0, 1};
    if (!source->jump_land_frames_nodata(context, a[0], a[1]))
        a[0] = 0, a[1] = 1;
    if (!target->jump_land_frames_nodata(context, b[0], b[1]))
        b[0] = 0, b[1] = 1;
    if (sa && ta) {
        jump = 0.0f;
        land = 1.0f;
    } else {
        const float* pair = (!sa && ta) ? a : b;
        jump = pair[0];
        land = pair[1];
    }
    return true;
}

bool base_transition::additive_nodata(update_context& context, int& out) const
{
    block_data* source = from(nullptr);
    block_data* target = to(nullptr);
    if (!source || !target)
        return false;
    int a = 1, b = 1;
    const bool has_a = source->additive_nodata(context, a), has_b = target->additive_nodata(context, b);
    if (has_a && has_b)
        out = a && b;
    else if (has_a || has_b)
        out = has_a ? a : b;
    return has_a || has_b;
}

// ---- requests ----------------------------------------------------------------------

namespace {

// The side with the larger weight first (the source on a tie): true at the
// first that accepts.
template <class Ask>
bool heavier_first(const record_type& own, Ask ask)
{
    const bool source_first = own.from_weight >= own.to_weight;
    block_data* first = source_first ? own.from_block : own.to_block;
    runtime_data* first_data = source_first ? own.from_data : own.to_data;
    block_data* other = source_first ? own.to_block : own.from_block;
    runtime_data* other_data = source_first ? own.to_data : own.from_data;
    return (first && ask(first, first_data)) || (other && ask(other, other_data));
}

} // namespace

bool base_transition::request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                              const serializable_callback& begin0, const serializable_callback& begin1,
                              const serializable_callback& end, bool flag0, bool flag1)
{
    if (!rd)
        return false;
    update_data(rd, calc_of(context));
    return heavier_first(record(rd), [&](block_data* side, runtime_data* data) {
        return side->request(data, context, name, blend_time, begin0, begin1, end, flag0, flag1);
    });
}

bool base_transition::detached_request(runtime_data* rd, update_context& context, const str_shared& name)
{
    return rd && heavier_first(record(rd), [&](block_data* side, runtime_data* data) {
               return side->detached_request(data, context, name);
           });
}

// ---- targets -----------------------------------------------------------------------

bool base_transition::check_to(const block_data* block) const
{
    block_data* target = to_pin.block;
    if (!target)
        return false;
    if (block == target)
        return true;
    redirector* redir = target->dcast_redirector();
    return redir && redir->is_target(block);
}

void base_transition::enum_tos(u_vector16<const block_data*>& out) const
{
    block_data* target = to_pin.block;
    (void)out.push_back(target);
    if (redirector* redir = target ? target->dcast_redirector() : nullptr)
        redir->enum_targets(out);
}

// ---- the script and saves ----------------------------------------------------------

void base_transition::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    block_data::load_dynamic(owner, in, context);
    blender_multi_data::load_synch_type(in, synch_type);
    (void)in.do_r_str_array(0, "events", events, 0);
    (void)in.r_u16(0, "postox");
    (void)in.r_u16(0, "postoy");
}

void base_transition::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    blender_multi_data::save_synch_type(out, synch_type);
    out.do_w_str_array(0, "events", "str_array16", events);
    out.w_u16(0, "postox", "u16", 0);
    out.w_u16(0, "postoy", "u16", 0);
}

void base_transition::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                  const ls_context& context) const
{
    defaults::save_p2p(rd, out);
    const bool valid = rd && record(rd).valid;
    out.w_bool(0, "valid", "bool", valid);
    if (!valid)
        return;
    const record_type& own = record(rd);
    const bool has_source = own.from_block && own.from_data;
    out.w_bool(0, "valid0", "bool", has_source);
    if (has_source)
        own.from_block->save_active(own.from_data, owner, out, context);
    const bool has_target = own.to_block && own.to_data;
    out.w_bool(0, "valid1", "bool", has_target);
    if (has_target)
        own.to_block->save_active(own.to_data, owner, out, context);
    save_time(out, "last_update", own.last_update, engine.timing().engine_time());
    out.w_fp32(0, "amount", "fp32", own.amount);
}

void base_transition::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version,
                                  update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    defaults::load_p2p(rd, in);
    if (!in.r_bool(0, "valid") || !rd)
        return;
    record_type& own = record(rd);
    own.from_block = from(rd);
    own.to_block = to(rd);
    own.valid = 1;
    const struct {
        block_data* block;
        runtime_data** slot;
        const char* key;
    } sides[2] = {{own.from_block, &own.from_data, "valid0"}, {own.to_block, &own.to_data, "valid1"}};
    for (const auto& each : sides) {
        if (!in.r_bool(0, each.key) || in.failed())
            continue;
        if (!each.block) {
            // The side's record follows, and no block can read it.
            in.fail("animation transition: a saved side without its block");
            return;
        }
        each.block->load_active(*each.slot, owner, in, version, context);
    }
    own.last_update = load_time(in, "last_update", engine.timing().engine_time());
    own.amount = in.r_fp32(0, "amount");
    update_data(rd, calc_of(context));
}

} // namespace as
