/*
 * Blends two inputs on a marked set of bones and locators and takes the rest from the input called
 * "other". Loading the script turns the stored names into two bit masks, and the pose and locator
 * code splits each requested mask by them into a marked and an unmarked part. The marked part goes
 * through the shared two-input code, while the unmarked part comes from "other" at full weight.
 * Stepping also runs through the two-input code. Timing, event and movement queries are answered
 * by "other" alone, so the "filtered" input shapes the pose without deciding what the block
 * reports.
 */
#include "animation/graph/blenders/as_bone_filter.h"

#include "animation/graph/as_blend_pair_local.h"
#include "animation/graph/as_cmds.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace as {

namespace {

bool any_bit(const bone_mask& mask)
{
    for (u32 word : mask.words)
        if (word)
            return true;
    return false;
}

// Splits a request by the filter: with `invert_b` false it keeps the bits of `a` that `b` marks,
// with true those it does not. The two results never overlap and together give `a` back, so no
// bone is computed twice or lost.
bone_mask mask_and(const bone_mask& a, const bone_mask& b, bool invert_b)
{
    bone_mask out;
    for (u32 w = 0; w < bone_mask::word_count; ++w)
        out.words[w] = a.words[w] & (invert_b ? ~b.words[w] : b.words[w]);
    return out;
}

// The attachment id of a bone or locator name; false for neither.
bool attachment_of(const uskeleton::skeleton_value& skeleton, const str_shared& name, u32& id, bool& is_locator)
{
    // Bones are searched first, so a bone wins over a locator of the same name. A bone's id is its
    // index, while a locator carries its own id.
    for (u32 i = 0; i < skeleton.bones.size(); ++i)
        if (skeleton.bones[i].name == name) {
            id = i;
            is_locator = false;
            return true;
        }
    for (u32 i = 0; i < skeleton.locators.size(); ++i)
        if (skeleton.locators[i].name == name) {
            id = skeleton.locators[i].id;
            is_locator = true;
            return true;
        }
    return false;
}

// Adopts with factor 1, in both lists of every locator, the keys `from`
// appended last.
void adopt_all(locator_keys& first, locator_keys& second, const runtime_data* from, const runtime_data* own)
{
    for (locator_key_list& list : first.locators)
        (void)blend_pair::adopt_keys(list, list.size(), from, own, 1.0f);
    for (locator_key_list& list : second.locators)
        (void)blend_pair::adopt_keys(list, list.size(), from, own, 1.0f);
}

} // namespace

// ---- the script ----------------------------------------------------------------------

void bone_filter_data::rebuild_masks(const uskeleton::skeleton_value& skeleton)
{
    attachments = {};
    locators = {};
    const u32 bone_count = skeleton.bones.size();
    for (u32 i = 0; i < bones.size();) {
        u32 id = 0;
        bool is_locator = false;
        const bool found = attachment_of(skeleton, bones[i], id, is_locator);
        // The subtraction is unsigned, so a locator id below the bone count wraps to a huge number
        // and is refused as well.
        const bool fits = found && id < 256 && (!is_locator || id - bone_count < 128);
        if (!fits) {
            // Only a name the skeleton knows is logged; an unknown one is dropped silently.
            if (found)
                rlog("! animation bone filter: '%s' lies beyond the filter's masks; dropped", bones[i].c_str());
            // The next name moves into slot i, so the index must stay where it is.
            bones.erase(i);
            continue;
        }
        attachments.set(id);
        if (is_locator)
            locators.set(id - bone_count);
        ++i;
    }
}

// Bone ids are bone indices, so the low words of `attachments` already have the layout of a bone
// mask and are copied as they are.
bone_mask bone_filter_data::filtered_bones() const
{
    bone_mask out;
    for (u32 w = 0; w < bone_mask::word_count; ++w)
        out.words[w] = attachments.words[w];
    return out;
}

void bone_filter_data::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    // The base class's fields come first in the record, so it must read before the fields below.
    double_blender_block_data::load_dynamic(owner, in, context);
    filtered_matters = in.r_bool(0, "filtered_matters");
    loc_add_mode = in.r_bool(0, "loc_add_mode");
    (void)in.do_r_str_array(0, "bones", bones, 0);
    // The saved mask words are read to keep the record's order and then ignored. The names decide
    // the marks, so these fit the skeleton given now, even if its ids differ from those at saving.
    u_vector<u32> dropped;
    in.r_u32_array(0, "bones_ids", dropped);
    in.r_u32_array(0, "locs_ids", dropped);
    // Cleared even when there is no skeleton, so marks of an earlier load do not outlive it.
    attachments = {};
    locators = {};
    // Without a skeleton the names are kept and mark nothing.
    if (context.skeleton_data && !in.failed())
        rebuild_masks(*context.skeleton_data);
}

// Writes the fields in the order load_dynamic reads them. Both mask arrays follow from the names
// and the skeleton, so a change to them alone is lost on the next load.
void bone_filter_data::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    double_blender_block_data::save_dynamic(owner, out, context);
    out.w_bool(0, "filtered_matters", "bool", filtered_matters);
    out.w_bool(0, "loc_add_mode", "bool", loc_add_mode);
    out.do_w_str_array(0, "bones", "str_array16", bones);
    u_vector<u32> words;
    (void)words.assign(attachments.words, attachments.words + attachment_mask::word_count);
    out.w_u32_array(0, "bones_ids", "u32_array", words);
    (void)words.assign(locators.words, locators.words + locator_mask::word_count);
    out.w_u32_array(0, "locs_ids", "u32_array", words);
}

// ---- requests and the step -----------------------------------------------------------

bool bone_filter::request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                          const serializable_callback& begin0, const serializable_callback& begin1,
                          const serializable_callback& end, bool flag0, bool flag1)
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    // Each answer is stored before the two are joined, so an accepted request in "other" does not
    // keep "filtered" from getting it. Both inputs are handed the same callbacks.
    const bool by_other =
        other() && other()->request(own.first_data, context, name, blend_time, begin0, begin1, end, flag0, flag1);
    // With `filtered_matters` off, the "filtered" input neither receives the request nor counts in
    // the answer.
    const bool by_filtered = filtered_matters && second.block &&
                             second.block->request(own.second_data, context, name, blend_time, begin0, begin1, end,
                                                   flag0, flag1);
    return by_other || by_filtered;
}

// Follows the same rule as request: both inputs are asked, "filtered" only when it matters, and
// one acceptance is enough.
bool bone_filter::detached_request(runtime_data* rd, update_context& context, const str_shared& name)
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    const bool by_other = other() && other()->detached_request(own.first_data, context, name);
    const bool by_filtered =
        filtered_matters && second.block && second.block->detached_request(own.second_data, context, name);
    return by_other || by_filtered;
}

bool bone_filter::pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                             pre_update_context& context)
{
    // `rd` goes in by reference and may change during the call, so it is tested afterwards and not
    // before.
    const bool result = two_input::pre_update(*this, rd, from, to, sync_flags, ended, context);
    // The "other" input's end is the block's until the next refresh.
    if (rd)
        record(rd).first_active = 0xFFFFFFFFu;
    return result;
}

// ---- the pose ------------------------------------------------------------------------

bool bone_filter::calculate_other(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                                  calc_result& result) const
{
    return other() && other()->calculate(other_data(rd), mask, context, result);
}

// Appends the commands that build the pose for `mask`. For a request of bones 0 to 5 with 3 and 4
// marked, `in` is {3, 4} and `out` is {0, 1, 2, 5}: the first is blended from both inputs, the
// second taken from "other", and a merge joins them.
bool bone_filter::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                            calc_result& result) const
{
    if (!rd || !result.cmds)
        return false;
    const bone_mask filtered = filtered_bones();
    const bone_mask in = mask_and(mask, filtered, false);
    const bone_mask out = mask_and(mask, filtered, true);
    // Nothing requested is marked, which includes an empty mask: "other" gives the whole pose and
    // "filtered" is not evaluated.
    if (!any_bit(in))
        return calculate_other(rd, mask, context, result);
    // Everything requested is marked, so a plain two-input blend does and no mask or merge
    // commands are needed.
    if (!any_bit(out))
        return two_input::calculate(*this, rd, mask, context, result);
    cmds_t& list = *result.cmds;
    // The list may already hold commands of the caller. Every failure below cuts it back to this
    // size, so no half-built pose stays behind.
    const u32 noted = list.size();
    auto undo = [&] {
        list.cut(noted);
        return false;
    };
    // The order of commands matters: each mask command comes before the commands of its part, and
    // the merge comes after both parts.
    if (!list.push(ecommand::mask, command::of_mask(in)))
        return undo();
    // One input with a pose is enough to go on; the marked part fails only when neither has one or
    // the blend cannot be recorded.
    const two_input::inputs_pose made = two_input::calculate_inputs(*this, rd, in, context, result);
    if ((!made.r1 && !made.r2) || !two_input::blend(*this, rd, made, in, list))
        return undo();
    // The unmarked part has no second source, so if "other" fails here the whole pose fails, even
    // though the marked part succeeded.
    if (!list.push(ecommand::mask, command::of_mask(out)) || !calculate_other(rd, out, context, result))
        return undo();
    // The merge carries the full requested mask, the union of the two parts.
    if (!list.push(ecommand::merge, command::of_mask(mask)))
        return undo();
    return true;
}

bool bone_filter::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                 uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                 uskeleton::motion_key& second_key, float& cycle) const
{
    // The answer of "other" is ignored: with or without it, the default step runs on `ideal` and
    // the block reports success. The "filtered" input is not asked for its movement.
    if (other())
        (void)other()->calc_move_info(other_data(rd), context, moving, key, ideal, absolute, second_key, cycle);
    (void)defaults::calc_move_info(rd, ideal);
    return true;
}

// ---- locators ------------------------------------------------------------------------

bool bone_filter::calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                                    const locator_list& list, locator_keys& first_keys,
                                    locator_keys& second_keys) const
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    const bone_mask in = mask_and(mask, locators, false);
    const bone_mask out = mask_and(mask, locators, true);
    if (!any_bit(in)) {
        if (!other() || !other()->calculate_locator(own.first_data, context, mask, list, first_keys, second_keys))
            return false;
        // The keys came from a single input, so they are taken over at full weight under this
        // block's record.
        adopt_all(first_keys, second_keys, own.first_data, rd);
        return true;
    }
    // All requested locators are marked and `loc_add_mode` is off: "filtered" replaces "other"
    // outright, with no blending.
    if (!any_bit(out) && !loc_add_mode) {
        if (!second.block ||
            !second.block->calculate_locator(own.second_data, context, mask, list, first_keys, second_keys))
            return false;
        adopt_all(first_keys, second_keys, own.second_data, rd);
        return true;
    }
    // With `loc_add_mode` on, the same request gets keys from both inputs, weighted by the
    // two-input code.
    if (!any_bit(out))
        return two_input::calculate_locator(*this, rd, context, mask, list, first_keys, second_keys);
    return split_locators(rd, context, in, out, list, first_keys, second_keys);
}

// Handles a request with both marked and unmarked locators by giving the inputs two lists of equal
// length, each with null where an entry belongs to the other list. With entries 1 and 3 of four
// marked, the lists are {null, d1, null, d3} and {d0, null, d2, null}. The positions stay those of
// the original list.
bool bone_filter::split_locators(const runtime_data* rd, const calc_context& context, const bone_mask& in_mask,
                                 const bone_mask& out_mask, const locator_list& list, locator_keys& first_keys,
                                 locator_keys& second_keys) const
{
    const record_type& own = record(rd);
    u_hvector<const uskeleton::locator_def*, inline_locators> filtered_entries, other_entries;
    const u32 n = list.size();
    // Runs before any input is called, so a failed allocation leaves the caller's keys untouched.
    if (!filtered_entries.resize(n) || !other_entries.resize(n))
        return false;
    for (u32 i = 0; i < n; ++i) {
        const uskeleton::locator_def* def = list.at(i);
        // A definition holds the full attachment id, so it is tested against `attachments`, while
        // the two masks passed on are counted from the first locator. A null entry stays null in
        // both lists.
        const bool marked = def && attachments.test(def->id);
        filtered_entries[i] = marked ? def : nullptr;
        other_entries[i] = marked ? nullptr : def;
    }
    const locator_list filtered_list{list.defs, filtered_entries.data(), n};
    const locator_list other_list{list.defs, other_entries.data(), n};
    const bool r1 = other() && other()->calculate_locator(own.first_data, context, in_mask, filtered_list, first_keys,
                                                           second_keys);
    const bool r2 = second.block && second.block->calculate_locator(own.second_data, context, in_mask, filtered_list,
                                                                    first_keys, second_keys);
    // Must come before the unmarked locators are asked for: the weights of the two inputs apply to
    // the marked keys, and those appended next take factor 1.
    two_input::reweight_locators(*this, rd, first_keys, second_keys, r1, r2);
    // "other" is called a second time, now for the unmarked locators, and its keys join the same
    // two key lists.
    const bool r3 = other() && other()->calculate_locator(own.first_data, context, out_mask, other_list, first_keys,
                                                           second_keys);
    if (r3)
        adopt_all(first_keys, second_keys, own.first_data, rd);
    // One successful call is enough. Keys from the calls that worked are kept when another fails.
    return r1 || r2 || r3;
}

// ---- queries: the "other" input's ----------------------------------------------------

bool bone_filter::total_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    return other() && other()->total_time_f(other_data(rd), context, out);
}

// Changes the total time of "other" only; "filtered" keeps its own.
bool bone_filter::set_total_time_f(runtime_data* rd, const calc_context& context, float value) const
{
    return other() && other()->set_total_time_f(other_data(rd), context, value);
}

bool bone_filter::cur_event(const runtime_data* rd, const event_names& names, const calc_context& context,
                            float& before_time, str_shared& before, float& after_time, str_shared& after) const
{
    return other() && other()->cur_event(other_data(rd), names, context, before_time, before, after_time, after);
}

// Places only "other" between the two events, unlike next_event with a time and name below, which
// can move both inputs.
bool bone_filter::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                            float after_time, const str_shared& after) const
{
    return other() && other()->cur_event(other_data(rd), context, before_time, before, after_time, after);
}

bool bone_filter::next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                             str_shared& name) const
{
    return other() && other()->next_event(other_data(rd), names, context, time, name);
}

bool bone_filter::next_event_nodata(const event_names& names, update_context& context, float& time,
                                    str_shared& name) const
{
    return other() && other()->next_event_nodata(names, context, time, name);
}

bool bone_filter::next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const
{
    // Under event synchronisation the "filtered" input steps to the event
    // too; the answer is the "other" input's.
    if (synch_type == esynch_type::events && second.block && rd)
        (void)second.block->next_event(record(rd).second_data, context, time, name);
    // The step of "filtered" above comes first and its result is dropped, so a failure there does
    // not change the answer.
    return other() && other()->next_event(other_data(rd), context, time, name);
}

bool bone_filter::length(const runtime_data* rd, const calc_context& context, float& out) const
{
    return other() && other()->length(other_data(rd), context, out);
}

// The `_nodata` forms are for a block without a record, so they pass none on.
bool bone_filter::length_nodata(const calc_context& context, float& out) const
{
    return other() && other()->length_nodata(context, out);
}

bool bone_filter::movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                           float time) const
{
    return other() && other()->movement(other_data(rd), context, key, time);
}

bool bone_filter::movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const
{
    return other() && other()->movement_nodata(context, key, time);
}

bool bone_filter::movement_points(const runtime_data* rd, update_context& context, _vector* points) const
{
    return other() && other()->movement_points(other_data(rd), context, points);
}

bool bone_filter::movement_points_nodata(update_context& context, _vector* points) const
{
    return other() && other()->movement_points_nodata(context, points);
}

bool bone_filter::jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const
{
    return other() && other()->jump_land_frames(other_data(rd), context, jump, land);
}

bool bone_filter::jump_land_frames_nodata(update_context& context, float& jump, float& land) const
{
    return other() && other()->jump_land_frames_nodata(context, jump, land);
}

bool bone_filter::progress(const runtime_data* rd, const calc_context& context, float& out) const
{
    return other() && other()->progress(other_data(rd), context, out);
}

bool bone_filter::check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                                 u32& out) const
{
    return other() && other()->check_progress(other_data(rd), progress, time, context, out);
}

bool bone_filter::current_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    return other() && other()->current_time_f(other_data(rd), context, out);
}

// Sets the time of "other" alone, so the two inputs can stand at different times afterwards.
bool bone_filter::set_current_time_f(runtime_data* rd, update_context& context, float time) const
{
    return other() && other()->set_current_time_f(other_data(rd), context, time);
}

bool bone_filter::check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                                       u32& out) const
{
    return other() && other()->check_current_time_f(other_data(rd), time, stamp, context, out);
}

bool bone_filter::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    return other() && other()->looped(other_data(rd), context, out);
}

// The block counts as additive exactly when "other" says so, whatever kind of animation "filtered"
// plays.
bool bone_filter::additive(const runtime_data* rd, const calc_context& context, int& out) const
{
    return other() && other()->additive(other_data(rd), context, out);
}

bool bone_filter::additive_nodata(update_context& context, int& out) const
{
    return other() && other()->additive_nodata(context, out);
}

} // namespace as
