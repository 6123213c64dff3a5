/*
 * Combines the answers of two animation blocks, side a and side b, into the one answer a blending
 * block gives. Most functions ask both sides, replace a missing answer by a neutral one, and then
 * blend by weight, pick a side, or add, depending on the additive flags and add_mode. Poses are
 * different: calculate_both lets the sides write into the shared result and rescales only the IK
 * rules they appended. Locator keys are likewise written by the sides first, and reweight_locators
 * afterwards scales them and moves their ownership to the blending block.
 */
#include <cmath>

#include "animation/graph/as_blend_pair_local.h"
#include "animation/graph/as_key_math_local.h"
#include "animation/ik/ik_context.h"
#include "animation/ik/ik_solver.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/quat_math.h"

namespace as::blend_pair {

namespace {

void scale_ik_rules(ik_rule_list& list, u32 from, u32 to, float factor)
{
    for (u32 i = from; i < to && i < list.size(); ++i)
        list[i].weight *= factor;
}

// The factor of one side's IK rules: its weight when both flags agree;
// else 1 for the base (this side plain, the other additive), 0 for the
// layer.
float rule_factor(int own_flag, int other_flag, float weight)
{
    if (own_flag == other_flag)
        return weight;
    // With the flags 0 for this side and 1 for the other the factor is 1, so the base keeps its
    // rules in full; with 1 and 0 it is 0.
    return (other_flag & ~own_flag & 1) ? 1.0f : 0.0f;
}

struct move_answer {
    int moving = 0;
    uskeleton::motion_key key{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    uskeleton::move_ideal ideal;
    int absolute = 0;
    uskeleton::motion_key second;
    float cycle = 0;
};

void ask_move(const side& s, const calc_context& context, move_answer& out)
{
    // The call's return value is dropped, so the defaults of move_answer stand as the answer of an
    // unlinked side: not moving, not absolute, cycle 0.
    out.ideal.flags = 0;
    if (s.linked())
        (void)s.block->calc_move_info(s.data, context, out.moving, out.key, out.ideal, out.absolute, out.second,
                                      out.cycle);
}

movement_pnts four_points(const _vector* points)
{
    movement_pnts out;
    for (u32 i = 0; i < 4; ++i)
        (void)out.push_back(points[i]);
    return out;
}

void zero_points(_vector* points)
{
    for (u32 i = 0; i < 4; ++i)
        points[i] = {0, 0, 0, 0};
}

} // namespace

// Events and total time are synchronised the same way: the block is asked for its blended value,
// and that value is passed back to it through a second call. A bit already set in sync_flags skips
// its kind. On success the result is the new bit alone, not joined to the old flags: event
// synchronisation with flags 1 returns 2. Otherwise the flags come back unchanged.
u32 synchronise(const block_data& block, runtime_data* rd, esynch_type type, const event_names& events,
                u32 sync_flags, update_context& context)
{
    float time = 0;
    if (type == esynch_type::events && !(sync_flags & 2)) {
        str_shared name;
        if (block.next_event(rd, events, context, time, name)) {
            (void)block.next_event(rd, context, time, name);
            return 2;
        }
    } else if (type == esynch_type::total_time && !(sync_flags & 1)) {
        const calc_context calc = calc_of(context);
        if (block.total_time_f(rd, calc, time)) {
            (void)block.set_total_time_f(rd, calc, time);
            return 1;
        }
    }
    return sync_flags;
}

// Copies the context with no time step and with nowhere to report events, callbacks or signals, so
// a block updated through the copy sees no time pass. The caller's context is not changed.
update_context held_context(const update_context& context)
{
    update_context held(context);
    held.events = nullptr;
    held.callbacks = nullptr;
    held.timed_signals = nullptr;
    held.signals = nullptr;
    held.delta_time = 0;
    return held;
}

void into_owner_frame(uskeleton::motion_key& key, const calc_context& context)
{
    const uskeleton::iskeleton_owner* object =
        context.skeleton ? uskeleton::owner_of(context.skeleton->owner) : nullptr;
    // Without an owner there is no frame to convert to, and the key stays as it was.
    if (!object)
        return;
    const _matrix& xform = object->owner_xform();
    const _quat back = quat_conj(ik_impl::rotation_of(xform));
    const _vector& p = xform.c;
    key.rotation = quat_mul(key.rotation, back);
    // The owner's position is subtracted before the turn, because the inverse rotation applies to
    // the offset from the owner. For an unrotated owner at (10, 0, 0), a key at (12, 0, 3) becomes
    // (2, 0, 3).
    const _vector turned = turned_by({key.position.x - p.x, key.position.y - p.y, key.position.z - p.z, 0.0f}, back);
    key.position = {turned.x, turned.y, turned.z, 0.0f};
}

produced calculate_both(const pair& two, const bone_mask& mask, const calc_context& context, calc_result& result)
{
    produced out;
    // The list sizes around the two calls mark whose rules are whose. With 3 rules present, 2
    // added by a and 1 by b, a owns 3 to 4 and b owns 5. This relies on the blocks only appending
    // to the list.
    const u32 before = result.ik_rules ? result.ik_rules->size() : 0;
    out.a = two.a.linked() && two.a.block->calculate(two.a.data, mask, context, result);
    const u32 between = result.ik_rules ? result.ik_rules->size() : 0;
    out.b = two.b.linked() && two.b.block->calculate(two.b.data, mask, context, result);
    const u32 after = result.ik_rules ? result.ik_rules->size() : 0;
    out.additive_a = two.a.additive;
    out.additive_b = two.b.additive;
    // When only an additive side produced a pose, the empty side takes over its flag. The flags
    // then agree and rule_factor returns the side's weight; left different, they would give 0 and
    // silence the rules of the only side there is.
    if (out.a && !out.b && out.additive_a)
        out.additive_b = out.additive_a;
    else if (out.b && !out.a && out.additive_b)
        out.additive_a = out.additive_b;
    if (result.ik_rules) {
        if (out.a)
            scale_ik_rules(*result.ik_rules, before, between,
                           rule_factor(out.additive_a, out.additive_b, two.a.weight));
        if (out.b)
            scale_ik_rules(*result.ik_rules, between, after,
                           rule_factor(out.additive_b, out.additive_a, two.b.weight));
    }
    return out;
}

void calc_move_info(const pair& two, bool add_mode, const runtime_data* own, const calc_context& context,
                    int& moving, uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                    uskeleton::motion_key& second, float& cycle)
{
    move_answer a, b;
    ask_move(two.a, context, a);
    ask_move(two.b, context, b);
    // An inactive side has no say in the cycle, even if it answered. Otherwise the cycle is a
    // weighted mean: 0.2 at weight 1 and 0.8 at weight 3 give 2.6 / 4 = 0.65.
    if (!two.b.active)
        cycle = a.cycle;
    else if (!two.a.active)
        cycle = b.cycle;
    else
        cycle = (a.cycle * two.a.weight + b.cycle * two.b.weight) / (two.a.weight + two.b.weight);

    // If the additive side is the only one moving, the still side counts as additive too. These
    // adjusted flags serve the main key only; the second key below is blended with the sides' own
    // flags.
    int eff_a = two.a.additive, eff_b = two.b.additive;
    if (two.a.additive && a.moving && !b.moving)
        eff_b = two.a.additive;
    else if (two.b.additive && b.moving && !a.moving)
        eff_a = two.b.additive;

    absolute = 0;
    if (a.absolute || b.absolute) {
        // An absolute key cannot be mixed with one relative to the owner. An absolute side at
        // nearly full weight therefore wins outright: the result stays absolute and the other side
        // is marked as not moving. Side a is tested first and wins if both qualify. In the
        // remaining case the absolute keys are brought into the owner's frame, and the result is
        // relative.
        if (a.absolute && key_math::near_one(two.a.weight)) {
            absolute = 1;
            b.moving = 0;
        } else if (b.absolute && key_math::near_one(two.b.weight)) {
            absolute = 1;
            a.moving = 0;
        } else {
            if (a.absolute)
                into_owner_frame(a.key, context);
            if (b.absolute)
                into_owner_frame(b.key, context);
        }
    }

    // Adding needs both adjusted flags set; add_mode with a plain side still goes through the
    // ordinary blend. Only that blend is given the sides' ideals.
    if (add_mode && eff_a && eff_b)
        moving = blender::movement_add(a.key, two.a.weight, a.moving != 0, eff_a, b.key, two.b.weight,
                                       b.moving != 0, eff_b, key);
    else
        moving = blend_movement(a.key, a.ideal, two.a.weight, a.moving != 0, eff_a, b.key, b.ideal, two.b.weight,
                                b.moving != 0, eff_b, key, ideal);
    // The second keys are blended with both sides taken as moving, and the result of the call is
    // dropped, so `moving` describes the main key alone.
    if (add_mode)
        (void)blender::movement_add(a.second, two.a.weight, 1, two.a.additive, b.second, two.b.weight, 1,
                                    two.b.additive, second);
    else
        (void)blender::movement(a.second, two.a.weight, 1, two.a.additive, b.second, two.b.weight, 1,
                                two.b.additive, second);
    (void)defaults::calc_move_info(own, ideal);
}

bool movement(const pair& two, bool add_mode, update_context& context, uskeleton::motion_key& key, float time,
              bool nodata)
{
    uskeleton::motion_key ka, kb;
    // A refused request may have left a partly written key, so it is reset to the default key
    // before the blend, which always receives two keys.
    auto ask = [&](const side& s, uskeleton::motion_key& out) {
        const bool given = s.linked() && (nodata ? s.block->movement_nodata(context, out, time)
                                                 : s.block->movement(s.data, context, out, time));
        if (!given)
            out = uskeleton::motion_key();
    };
    ask(two.a, ka);
    ask(two.b, kb);
    if (add_mode)
        return blender::movement_add(ka, two.a.weight, 1, two.a.additive, kb, two.b.weight, 1, two.b.additive, key);
    return blender::movement(ka, two.a.weight, 1, two.a.additive, kb, two.b.weight, 1, two.b.additive, key);
}

bool movement_points(const pair& two, bool add_mode, update_context& context, _vector* points, bool nodata)
{
    _vector pa[4], pb[4];
    auto ask = [&](const side& s, _vector* out) {
        zero_points(out);
        const bool given = s.linked() && (nodata ? s.block->movement_points_nodata(context, out)
                                                 : s.block->movement_points(s.data, context, out));
        if (!given)
            zero_points(out);
    };
    ask(two.a, pa);
    ask(two.b, pb);
    // With two additive sides, b's points are added to a's using b's weight; a's own weight is not
    // applied.
    if (add_mode && two.a.additive && two.b.additive) {
        for (u32 i = 0; i < 4; ++i)
            points[i] = key_math::add_weighted(pa[i], pb[i], two.b.weight);
        return true;
    }
    movement_pnts out;
    // On failure the caller's points are left untouched.
    if (!blender::movement_points(four_points(pa), two.a.weight, 1, two.a.additive, four_points(pb), two.b.weight, 1,
                                  two.b.additive, out))
        return false;
    // The blend may return fewer than four points; the rest are filled with zeros so that the
    // caller's array is fully written.
    for (u32 i = 0; i < 4; ++i)
        points[i] = i < out.size() ? out[i] : _vector{0, 0, 0, 0};
    return true;
}

bool jump_land_frames(const pair& two, update_context& context, float& jump, float& land, bool nodata)
{
    float fa[2] = {0, 1}, fb[2] = {0, 1};
    auto ask = [&](const side& s, float* out) {
        const bool given = s.linked() && (nodata ? s.block->jump_land_frames_nodata(context, out[0], out[1])
                                                 : s.block->jump_land_frames(s.data, context, out[0], out[1]));
        if (!given)
            out[0] = 0, out[1] = 1;
    };
    ask(two.a, fa);
    ask(two.b, fb);
    const float* picked;
    // Frames are picked from one side, not blended. Two additive sides give the neutral range 0 to
    // 1, a single plain side beats an additive one, and between two plain sides the heavier wins,
    // with b taken at equal weights.
    if (two.a.additive && two.b.additive) {
        jump = 0.0f;
        land = 1.0f;
        return true;
    }
    if (two.b.additive)
        picked = fa;
    else if (two.a.additive)
        picked = fb;
    else
        picked = two.a.weight > two.b.weight ? fa : fb;
    jump = picked[0];
    land = picked[1];
    return true;
}

bool next_event(const pair& two, const event_names& names, update_context& context, float& time, str_shared& name,
                bool nodata)
{
    struct answer {
        bool given = false;
        float time = 0;
        str_shared name;
    } a, b;
    auto ask = [&](const side& s, answer& out) {
        out.given = s.linked() && (nodata ? s.block->next_event_nodata(names, context, out.time, out.name)
                                          : s.block->next_event(s.data, names, context, out.time, out.name));
    };
    // An inactive side is not asked at all, so its events cannot show up in the answer.
    if (!two.b.active) {
        ask(two.a, a);
    } else if (!two.a.active) {
        ask(two.b, b);
    } else {
        ask(two.a, a);
        ask(two.b, b);
    }
    if (a.given && b.given) {
        // The sum is not divided by the total weight, so it is a mean only when the weights add up
        // to 1: times 0.4 and 0.8 at weights 0.25 and 0.75 give 0.7. Names cannot be mixed, so the
        // heavier side's is used, and b's at equal weights.
        time = a.time * two.a.weight + b.time * two.b.weight;
        name = two.a.weight > two.b.weight ? a.name : b.name;
    } else if (a.given || b.given) {
        time = a.given ? a.time : b.time;
        name = a.given ? a.name : b.name;
    }
    return a.given || b.given;
}

bool cur_event(const pair& two, const event_names& names, const calc_context& context, float& before_time,
               str_shared& before, float& after_time, str_shared& after)
{
    // With one side inactive the other writes straight into the caller's arguments, and no weight
    // is applied to its times.
    if (!two.b.active)
        return two.a.linked() &&
               two.a.block->cur_event(two.a.data, names, context, before_time, before, after_time, after);
    if (!two.a.active)
        return two.b.linked() &&
               two.b.block->cur_event(two.b.data, names, context, before_time, before, after_time, after);
    struct answer {
        bool given = false;
        float before_time = 0, after_time = 0;
        str_shared before, after;
    } a, b;
    auto ask = [&](const side& s, answer& out) {
        out.given = s.linked() &&
                    s.block->cur_event(s.data, names, context, out.before_time, out.before, out.after_time, out.after);
    };
    ask(two.a, a);
    ask(two.b, b);
    const bool a_leads = two.a.weight > two.b.weight;
    auto pick = [&](float ta, const str_shared& na, float tb, const str_shared& nb, float& time, str_shared& name) {
        // An empty name means the side has no event there, whatever its time says. The test is
        // made separately for the event before and the one after: if a names only the earlier
        // event and b names both, the earlier time is blended and the later one is b's alone. If
        // neither has a name, the caller's values stay.
        const bool has_a = a.given && na.size(), has_b = b.given && nb.size();
        if (has_a && has_b) {
            time = ta * two.a.weight + tb * two.b.weight;
            name = a_leads ? na : nb;
        } else if (has_a || has_b) {
            time = has_a ? ta : tb;
            name = has_a ? na : nb;
        }
    };
    pick(a.before_time, a.before, b.before_time, b.before, before_time, before);
    pick(a.after_time, a.after, b.after_time, b.after, after_time, after);
    return a.given || b.given;
}

bool additive_nodata(const pair& two, update_context& context, int& out)
{
    // A side that gives no answer keeps 1, which is neutral for the "and" below, so a single
    // answering side decides alone.
    int va = 1, vb = 1;
    const bool has_a = two.a.linked() && two.a.block->additive_nodata(context, va);
    const bool has_b = two.b.linked() && two.b.block->additive_nodata(context, vb);
    if (has_a || has_b)
        out = (va && vb) ? 1 : 0;
    return has_a || has_b;
}

bool looped(const pair& two, const calc_context& context, int& out)
{
    // Here the neutral start is 0, because one looped side is enough to make the pair looped.
    int va = 0, vb = 0;
    const bool has_a = two.a.linked() && two.a.block->looped(two.a.data, context, va);
    const bool has_b = two.b.linked() && two.b.block->looped(two.b.data, context, vb);
    if (has_a || has_b)
        out = (va || vb) ? 1 : 0;
    return has_a || has_b;
}

// ---- locators ----

u32 adopt_keys(locator_key_list& list, u32 end, const runtime_data* from, const runtime_data* to, float factor)
{
    // Only the unbroken run of the owner's keys that finishes at `end` is taken; the walk stops at
    // the first key of another owner. The index returned is where that run began, so the keys
    // before it can be handled by a following call.
    while (end > 0 && list[end - 1].owner == from) {
        const u32 at = --end;
        locator_key& entry = list[at];
        const float weight = entry.weight * factor;
        if (weight < 0.001f) {
            // A key of weight 0.02 scaled by 0.04 comes to 0.0008 and is removed. Erasing shifts
            // only keys at higher indices, which the backward walk has already passed.
            list.erase(at);
        } else {
            entry.weight = weight;
            entry.owner = to;
        }
    }
    return end;
}

namespace {

bool ends_with(const locator_key_list* list, u32 end, const runtime_data* owner)
{
    return list && end > 0 && (*list)[end - 1].owner == owner;
}

} // namespace

void reweight_locators(const pair& two, bool add_mode, const runtime_data* own, locator_keys& first,
                       locator_keys& second, bool answered_a, bool answered_b)
{
    const u32 count = first.locators.size();
    for (u32 l = 0; l < count; ++l) {
        locator_key_list& list0 = first.locators[l];
        // The second set may hold fewer locators than the first, and its list is then skipped.
        // Locators it has beyond the first set's count are not visited.
        locator_key_list* list1 = l < second.locators.size() ? &second.locators[l] : nullptr;
        u32 end0 = list0.size(), end1 = list1 ? list1->size() : 0;
        // Side b goes first because its keys lie behind a's. Its pass moves the ends down to the
        // last of a's keys, where the pass for a has to start; in the other order a's pass would
        // meet b's keys and stop at once.
        if (answered_b) {
            float factor = two.b.weight;
            // A side's keys count in full when the other side is additive, otherwise by the side's
            // weight. The starting factor survives only for an additive side with no keys at the
            // end of the first list, so it can affect only the second list.
            if (!two.b.additive || ends_with(&list0, end0, two.b.data))
                factor = two.a.additive ? 1.0f : two.b.weight;
            if (end0)
                end0 = adopt_keys(list0, end0, two.b.data, own, factor);
            if (list1)
                end1 = adopt_keys(*list1, end1, two.b.data, own, factor);
        }
        if (answered_a) {
            // In add_mode this starting factor is 1, so an additive a with keys only in the second
            // list keeps them at full weight.
            float factor = add_mode ? 1.0f : two.a.weight;
            if (!two.a.additive || ends_with(&list0, end0, two.a.data))
                factor = two.b.additive ? 1.0f : two.a.weight;
            end0 = adopt_keys(list0, end0, two.a.data, own, factor);
            if (list1)
                end1 = adopt_keys(*list1, end1, two.a.data, own, factor);
        }
    }
}

} // namespace as::blend_pair
