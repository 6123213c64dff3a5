/*
 * Blends two neighbouring sources out of a list, chosen and weighted by one animation parameter.
 * In a step, pre_update moves the record, steps the sources and has update_data turn the parameter
 * into a pair of source indexes, weights and active flags kept in the record. update, calculate
 * and the queries then work from that stored pair, which pair_of unpacks for the blend_pair
 * helpers. The _nodata queries have no record, so nodata_pair_of works the pair out from the
 * current parameter each time. A save keeps the parameter value but not the pair, which
 * load_active computes again.
 */
#include "animation/graph/blenders/as_blender.h"

#include <cmath>
#include <cstdio>

#include "animation/graph/as_blend_pair_local.h"
#include "animation/graph/as_blender_math.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace as {

// Defined here, so that the header needs no more than a declaration and does not have to include
// the blend_pair helpers.
struct blender_block::blend_pair_view : blend_pair::pair {};

// A new block starts with two unlinked sources, the fewest that can be blended, and a key for
// each.
blender_block_data::blender_block_data()
{
    (void)sources.resize(2);
    (void)keys.resize(2);
    keys[0] = keys[1] = 0.0f;
}

// ---- the weights -------------------------------------------------------------------

bool blender_block::update_data(runtime_data* rd, update_context& context, int reuse) const
{
    // A missing record counts as success, so callers that need one test rd themselves.
    if (!rd)
        return true;
    // Leaves the record untouched, including valid and the previous pair, when there is nothing to
    // weigh.
    if (param_id == no_param || !weighable())
        return false;
    record_type& own = record(rd);
    // A nonzero reuse weighs again with the stored value and needs no parameter set; load_active
    // uses it to rebuild the pair from a save.
    if (!reuse) {
        if (!context.params)
            return false;
        // With fix_param the first value read is kept for the life of the record: param_updated
        // acts as the latch, and later changes of the parameter are ignored. Without it the value
        // is read afresh each time.
        if (!fix_param || !own.param_updated) {
            own.param_value = blend_pair::param_value(context.params, param_id).fp32();
            own.param_updated = 1;
        }
    }
    param_pair p;
    const calc_context calc = calc_of(context);
    (void)do_process_param(calc, own.param_value, p);
    // An unlinked source keeps the default 1 and so counts as a difference pose, which lets a
    // linked full pose on the other side decide the result.
    int additive_a = 1, additive_b = 1;
    if (block_data* a = sources[p.index_a].block)
        (void)a->additive(source_data(own, p.index_a), calc, additive_a);
    if (block_data* b = sources[p.index_b].block)
        (void)b->additive(source_data(own, p.index_b), calc, additive_b);
    bool active_a, active_b;
    // Sources of the same sort are active from weight 0.001 up, and b also whenever a is not, so
    // one side always remains. Weights 0.9995 and 0.0005 leave only a active; 0 and 1 leave only
    // b.
    if ((additive_a != 0) == (additive_b != 0)) {
        active_a = !(p.weight_a < 0.001f);
        active_b = !active_a || !(p.weight_b < 0.001f);
    } else {
        // With one full pose and one difference, the full pose alone is active whatever its
        // weight, so it drives the events and the end of the blend.
        active_a = additive_a == 0;
        active_b = additive_b == 0;
    }
    // Set only once a pair has been computed; update, calculate and detached_request refuse to
    // work before that.
    own.valid = 1;
    own.index_a = p.index_a;
    own.index_b = p.index_b;
    own.additive_a = additive_a;
    own.additive_b = additive_b;
    own.weight_a = p.weight_a;
    own.weight_b = p.weight_b;
    own.active_a = active_a ? blend_pair::active_mask : 0;
    own.active_b = active_b ? blend_pair::active_mask : 0;
    return true;
}

// Rebuilds the two sides from what update_data last stored, without reading the parameter. Every
// query between two weighings therefore sees the same indexes and weights.
blender_block::blend_pair_view blender_block::pair_of(const runtime_data* rd) const
{
    blend_pair_view out;
    const record_type& own = record(rd);
    auto fill = [&](blend_pair::side& s, u32 index, float weight, int additive, u32 active) {
        // The stored index is checked against the current list, and one out of range gives a side
        // without a block, just like an unlinked pin.
        s.block = index < sources.size() ? sources[index].block : nullptr;
        s.data = source_data(own, index);
        s.weight = weight;
        s.additive = additive;
        s.active = active != 0;
    };
    fill(out.a, own.index_a, own.weight_a, own.additive_a, own.active_a);
    fill(out.b, own.index_b, own.weight_b, own.additive_b, own.active_b);
    return out;
}

// The counterpart of update_data and pair_of for a block that is not running. It reads the live
// parameter even when fix_param is set, because the held value exists only in a record. The sides
// carry no data, so callers must use the _nodata form of a source's queries.
bool blender_block::nodata_pair_of(update_context& context, blend_pair_view& out) const
{
    if (param_id == no_param || !context.params)
        return false;
    param_pair p;
    if (!do_process_param(calc_of(context), blend_pair::param_value(context.params, param_id).fp32(), p))
        return false;
    auto fill = [&](blend_pair::side& s, u32 index, float weight) {
        s.block = sources[index].block;
        s.data = nullptr;
        s.weight = weight;
        s.additive = 1;
        if (s.block)
            (void)s.block->additive_nodata(context, s.additive);
    };
    fill(out.a, p.index_a, p.weight_a);
    fill(out.b, p.index_b, p.weight_b);
    // A source of (almost) full weight answers the event queries alone.
    out.a.active = !(p.weight_b > 0.99999f) || p.weight_a > 0.99999f;
    // If both weights exceed 0.99999, a alone stays active. The limit is stricter than in
    // update_data: 0.9995 and 0.0005 leave both sides active here.
    out.b.active = !(p.weight_a > 0.99999f);
    return true;
}

// ---- records, start and stop -------------------------------------------------------

void blender_block::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

// The record type must match the one given to create, since the running total of record sizes is
// reduced by the size of that type.
void blender_block::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

bool blender_block::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    // Sources start before the weighing, because update_data asks them through their own records
    // whether they are additive. A failed weighing does not fail the start; pre_update tries again
    // at the next step.
    start_multi(record(rd).sources, time, context, name);
    (void)update_data(rd, context, 0);
    return true;
}

void blender_block::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    // Goes to the whole source list and not just to the blended pair, since start_ex started the
    // whole list.
    stop_multi(record(rd).sources, time, context, flag);
}

// ---- the step ----------------------------------------------------------------------

bool blender_block::pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                               pre_update_context& context)
{
    // Must come first: it may move the record and change rd, so a reference taken before it would
    // point at the old place. It also has to precede the sources, whose records follow this one in
    // the arena.
    runtime_data::put_runtime_data<record_type>(rd, context);
    if (!rd)
        return false;
    const u32 flags = blend_pair::synchronise(*this, rd, synch_type, events, sync_flags, context);
    // One entry per source, so an end is noted for each and the choice of which ones count can
    // wait until the new pair is known.
    blend_pair::ended_table<inline_sources> ends(sources.size());
    blend_pair::pre_update_sources(sources, record(rd).sources, from, to, flags, ends, context);
    // Weighed after the sources have stepped, so their additive answers come from records that are
    // already moved and up to date.
    if (!update_data(rd, context, 0))
        return false;
    const record_type& own = record(rd);
    // Only a source active in the new pair can end the blend. The flag is added to and never
    // cleared, so the caller sets it to 0 beforehand.
    if (ended)
        *ended |= (own.active_a && ends.of(own.index_a)) || (own.active_b && ends.of(own.index_b));
    return true;
}

bool blender_block::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    // Relies on the pair that pre_update stored and does not weigh again, so both halves of a step
    // use the same sources.
    if (!rd || !record(rd).valid)
        return false;
    record_type& own = record(rd);
    // Sources outside the blend hold still.
    blend_pair::ended_table<inline_sources> ends(sources.size());
    blend_pair::update_sources(sources, own.sources, from, to, context, ends, [&](u32 i) {
        return (i == own.index_a && own.active_a) || (i == own.index_b && own.active_b);
    });
    // After the sources, so that the move ideal is refreshed from their new state.
    update_p2p(rd, context);
    if (ended)
        *ended |= (own.active_a && ends.of(own.index_a)) || (own.active_b && ends.of(own.index_b));
    return true;
}

// ---- requests ----------------------------------------------------------------------

bool blender_block::request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                            const serializable_callback& begin0, const serializable_callback& begin1,
                            const serializable_callback& end, bool flag0, bool flag1)
{
    // Weighs again first, so the order in which the sources are asked follows the parameter as it
    // is now and not as it was at the last step.
    if (!rd || !update_data(rd, context, 0))
        return false;
    return blend_pair::heavier_first(pair_of(rd), [&](const blend_pair::side& s) {
        return s.block->request(s.data, context, name, blend_time, begin0, begin1, end, flag0, flag1);
    });
}

bool blender_block::detached_request(runtime_data* rd, update_context& context, const str_shared& name)
{
    // Unlike request, this uses the stored pair as it is and fails when none has been computed
    // yet.
    return rd && record(rd).valid && blend_pair::heavier_first(pair_of(rd), [&](const blend_pair::side& s) {
               return s.block->detached_request(s.data, context, name);
           });
}

// ---- pose, movement and locators ---------------------------------------------------

bool blender_block::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                              calc_result& result) const
{
    if (!rd || !result.cmds || !record(rd).valid)
        return false;
    const blend_pair_view two = pair_of(rd);
    // Tells which sides produced a pose and whether each is additive; the blend needs both facts
    // to pick its way of combining them. With no pose from either side there is nothing to blend.
    const blend_pair::produced made = blend_pair::calculate_both(two, mask, context, result);
    if (!made.a && !made.b)
        return false;
    return blender::blend(mask, two.a.weight, made.a, made.additive_a, two.b.weight, made.b, made.additive_b,
                          *result.cmds);
}

bool blender_block::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                   uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                   uskeleton::motion_key& second, float& cycle) const
{
    // Having a record is enough here: the result is true even if neither source is linked, so
    // callers cannot read it as a sign that a source moved.
    if (!rd)
        return false;
    blend_pair::calc_move_info(pair_of(rd), false, rd, context, moving, key, ideal, absolute, second, cycle);
    return true;
}

bool blender_block::calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                                      const locator_list& locators, locator_keys& first, locator_keys& second) const
{
    if (!rd)
        return false;
    const blend_pair_view two = pair_of(rd);
    // Both sides are asked even if the first succeeds, because reweight_locators needs to know
    // which of them delivered before it applies the weights.
    const bool a = two.a.linked() && two.a.block->calculate_locator(two.a.data, context, mask, locators, first, second);
    const bool b = two.b.linked() && two.b.block->calculate_locator(two.b.data, context, mask, locators, first, second);
    blend_pair::reweight_locators(two, false, rd, first, second, a, b);
    return a || b;
}

// ---- queries -----------------------------------------------------------------------

bool blender_block::total_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    // Combined in sum mode, whereas length and current_time_f below use the mean and progress a
    // clamped mean.
    return rd && blend_pair::combine(pair_of(rd), blend_pair::combine_mode::sum, out, [&](const blend_pair::side& s, float& value) {
               return s.block->total_time_f(s.data, context, value);
           });
}

bool blender_block::length(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && blend_pair::combine(pair_of(rd), blend_pair::combine_mode::mean, out, [&](const blend_pair::side& s, float& value) {
               return s.block->length(s.data, context, value);
           });
}

bool blender_block::current_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && blend_pair::combine(pair_of(rd), blend_pair::combine_mode::mean, out, [&](const blend_pair::side& s, float& value) {
               return s.block->current_time_f(s.data, context, value);
           });
}

bool blender_block::progress(const runtime_data* rd, const calc_context& context, float& out) const
{
    return rd && blend_pair::combine(pair_of(rd), blend_pair::combine_mode::clamped_mean, out, [&](const blend_pair::side& s, float& value) {
               return s.block->progress(s.data, context, value);
           });
}

bool blender_block::check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                                   u32& out) const
{
    // Each side predicts its own moment, and blend_pair::predict makes a single answer of the two.
    return rd && blend_pair::predict(pair_of(rd), time, out, [&](const blend_pair::side& s, u32& moment) {
               return s.block->check_progress(s.data, progress, time, context, moment);
           });
}

bool blender_block::check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                                         u32& out) const
{
    return rd && blend_pair::predict(pair_of(rd), stamp, out, [&](const blend_pair::side& s, u32& moment) {
               return s.block->check_current_time_f(s.data, time, stamp, context, moment);
           });
}

// Reaches every running source, not just the pair, so that one which enters the blend later
// already has the new time. set_current_time_f, in contrast, asks the pair alone.
bool blender_block::set_total_time_f(runtime_data* rd, const calc_context& context, float value) const
{
    if (!rd)
        return false;
    const multi_runtime_data& list = record(rd).sources;
    bool accepted = false;
    // Bounded by both the pins and the record's own count, which need not agree.
    for (u32 i = 0; i < sources.size() && i < list.count; ++i)
        if (sources[i] && list.entries[i])
            accepted |= sources[i]->set_total_time_f(list.entries[i], context, value);
    return accepted;
}

bool blender_block::set_current_time_f(runtime_data* rd, update_context& context, float time) const
{
    return rd && blend_pair::ask_both(pair_of(rd),
                                      [&](const blend_pair::side& s) { return s.block->set_current_time_f(s.data, context, time); });
}

bool blender_block::cur_event(const runtime_data* rd, const event_names& names, const calc_context& context,
                              float& before_time, str_shared& before, float& after_time, str_shared& after) const
{
    // This overload reads the surrounding events; the one below, with a writable record, passes
    // such events on to both sources.
    return rd && blend_pair::cur_event(pair_of(rd), names, context, before_time, before, after_time, after);
}

bool blender_block::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                              float after_time, const str_shared& after) const
{
    return rd && blend_pair::ask_both(pair_of(rd), [&](const blend_pair::side& s) {
               return s.block->cur_event(s.data, context, before_time, before, after_time, after);
           });
}

bool blender_block::next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                               str_shared& name) const
{
    return rd && blend_pair::next_event(pair_of(rd), names, context, time, name, false);
}

bool blender_block::next_event_nodata(const event_names& names, update_context& context, float& time,
                                      str_shared& name) const
{
    blend_pair_view two;
    return nodata_pair_of(context, two) && blend_pair::next_event(two, names, context, time, name, true);
}

bool blender_block::next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const
{
    return rd && blend_pair::ask_both(pair_of(rd),
                                      [&](const blend_pair::side& s) { return s.block->next_event(s.data, context, time, name); });
}

bool blender_block::movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                             float time) const
{
    // The final false selects queries on running records; the _nodata variants pass true along
    // with a pair computed on the spot.
    return rd && blend_pair::movement(pair_of(rd), false, context, key, time, false);
}

bool blender_block::movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const
{
    blend_pair_view two;
    return nodata_pair_of(context, two) && blend_pair::movement(two, false, context, key, time, true);
}

bool blender_block::movement_points(const runtime_data* rd, update_context& context, _vector* points) const
{
    return rd && blend_pair::movement_points(pair_of(rd), false, context, points, false);
}

bool blender_block::movement_points_nodata(update_context& context, _vector* points) const
{
    blend_pair_view two;
    return nodata_pair_of(context, two) && blend_pair::movement_points(two, false, context, points, true);
}

bool blender_block::jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const
{
    return rd && blend_pair::jump_land_frames(pair_of(rd), context, jump, land, false);
}

bool blender_block::jump_land_frames_nodata(update_context& context, float& jump, float& land) const
{
    blend_pair_view two;
    return nodata_pair_of(context, two) && blend_pair::jump_land_frames(two, context, jump, land, true);
}

bool blender_block::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    return rd && blend_pair::looped(pair_of(rd), context, out);
}

bool blender_block::additive(const runtime_data* rd, const calc_context&, int& out) const
{
    if (!rd)
        return false;
    // The blend is a difference only if both sides are: a difference combined with a full pose
    // gives a full pose, so flags 1 and 0 yield 0. Answered from the last weighing without asking
    // the sources.
    out = (record(rd).additive_a && record(rd).additive_b) ? 1 : 0;
    return true;
}

bool blender_block::additive_nodata(update_context& context, int& out) const
{
    blend_pair_view two;
    return nodata_pair_of(context, two) && blend_pair::additive_nodata(two, context, out);
}

bool blender_block::need_start_stop(const runtime_data* rd) const
{
    if (!rd)
        return false;
    // One source that needs it is enough for the whole blend.
    const blend_pair_view two = pair_of(rd);
    return (two.a.linked() && two.a.block->need_start_stop(two.a.data)) ||
           (two.b.linked() && two.b.block->need_start_stop(two.b.data));
}

// ---- the script and saves ----------------------------------------------------------

namespace {

// Pins and keys sized together; new pins unlinked, new keys 0.
bool resize_sources(blender_block_data& data, u32 n)
{
    // Counts from the old number of keys: growing from 2 to 4 clears keys[2] and keys[3] and keeps
    // the loaded ones, while shrinking clears nothing.
    const u32 had = data.keys.size();
    if (!data.sources.resize(n) || !data.keys.resize(n))
        return false;
    for (u32 i = had; i < n; ++i)
        data.keys[i] = 0.0f;
    return true;
}

// A count of sources the pins can hold; with `bytes_each`, one that the
// data left can hold too (a key takes four bytes).
bool read_source_count(u_archive& in, const char* key, u32 bytes_each, blender_block_data& data)
{
    const u32 n = in.r_u32(0, key);
    if (in.failed())
        return false;
    // The limits are tested before the resize, so a damaged count fails the archive without a huge
    // allocation. With 10 bytes left and 4 per key, 10 / 4 gives 2 and a count of 3 is refused.
    // Dividing also avoids the overflow that n * bytes_each could have.
    if (n > 0xFFFF || (bytes_each && n > u32(in.unread()) / bytes_each) || !resize_sources(data, n)) {
        in.fail("animation blender: %u sources", n);
        return false;
    }
    return true;
}

// Keys that give every value a weight between 0 and 1: numbers whose
// spread is one too, so that no difference of two overflows.
bool usable_keys(const float* k, u32 n)
{
    float low = 0.0f, high = 0.0f;
    for (u32 i = 0; i < n; ++i) {
        if (!std::isfinite(k[i]))
            return false;
        // The first key replaces the initial 0, so keys 5 and 7 have a spread of 2 and not 7. An
        // empty list gives 0 and passes.
        low = i == 0 || k[i] < low ? k[i] : low;
        high = i == 0 || k[i] > high ? k[i] : high;
    }
    // Finite keys can still be too far apart: -3e38 and 3e38 are both valid floats, but their
    // difference of 6e38 overflows to infinity.
    return std::isfinite(high - low);
}

} // namespace

void blender_block::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    blender_block_base_data::load_dynamic(owner, in, context);
    param_id = r_param_id(in, context, "param", nullptr);
    // The first count belongs to the keys that follow it; the second, blend_cnt, sets the final
    // number of sources.
    if (!read_source_count(in, "blend_cnt_pre", 4, *this))
        return;
    char key[24];
    const u32 n = keys.size();
    for (u32 i = 0; i < n; ++i) {
        std::snprintf(key, sizeof key, "%s%u", "param_key", i);
        keys[i] = in.r_fp32(0, key);
    }
    // Damaged keys do not refuse the script: all are cleared together, since a mix of kept and
    // cleared keys would change the blend unpredictably. A failed archive is left to its own
    // error.
    if (!in.failed() && !usable_keys(keys.data(), n)) {
        rlog("! animation blender: its keys are damaged (not numbers or too far apart); every key is 0");
        for (float& k : keys)
            k = 0.0f;
    }
    // No data per source follows, hence 0 bytes each. A larger count than the first adds keys of
    // 0, which cannot undo the check above: the distance from 0 to a finite key is itself finite.
    if (!read_source_count(in, "blend_cnt", 0, *this))
        return;
    fix_param = in.r_bool(0, "fix_param") ? 1 : 0;
    // Only a warning: the block stays in the graph, and update_data returns false for it at every
    // step.
    if (!in.failed() && !weighable())
        rlog("! animation blender: %u sources, at least two are needed; it blends nothing", sources.size());
}

void blender_block::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    blender_block_base_data::save_dynamic(owner, out, context);
    w_param_id(out, context, "param", "Blender\\Param\\Name", param_id);
    // Both counts are written from the number of sources, and a missing key is written as 0, so a
    // reload gets equally long lists. The order of the fields must match load_dynamic.
    const u32 n = sources.size();
    out.w_u32(0, "blend_cnt_pre", "u32", n);
    char key[24];
    for (u32 i = 0; i < n; ++i) {
        std::snprintf(key, sizeof key, "%s%u", "param_key", i);
        out.w_fp32(0, key, "fp32", i < keys.size() ? keys[i] : 0.0f);
    }
    out.w_u32(0, "blend_cnt", "u32", n);
    out.w_bool(0, "fix_param", "bool", fix_param != 0);
}

void blender_block::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                const ls_context& context) const
{
    defaults::save_p2p(rd, out);
    // Stands in for the source records when the block is not running, so the save has the same
    // fields either way and load_active can read it without a special case.
    const multi_runtime_data none;
    const record_type* own = rd ? &record(rd) : nullptr;
    multi_source_t::save_active(owner, own ? own->sources : none, out, context);
    // The indexes, weights and active flags are left out because they follow from param_value and
    // the block's keys.
    out.w_bool(0, "valid", "bool", own && own->valid);
    out.w_fp32(0, "param_value", "fp32", own ? own->param_value : 0.0f);
    out.w_bool(0, "param_updated", "bool", own && own->param_updated);
}

void blender_block::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context)
{
    // A block that was not running gets a record first; if one exists already, it is filled in
    // place.
    if (!rd)
        create_runtime_data(rd, context);
    if (!rd) {
        in.fail("animation blender: no memory for its record");
        return;
    }
    defaults::load_p2p(rd, in);
    // Sources are restored before the pair is rebuilt, since the weighing asks their records
    // whether they are additive.
    if (!multi_source_t::load_active(owner, record(rd).sources, in, version, context))
        return;
    record_type& own = record(rd);
    const bool valid = in.r_bool(0, "valid");
    own.param_value = in.r_fp32(0, "param_value");
    own.param_updated = in.r_bool(0, "param_updated") ? 1 : 0;
    // Cleared so that a pair left from before the load cannot be used; update_data sets it again
    // only if it succeeds. The saved flag merely says whether to try.
    own.valid = 0;
    // Weighs with the value just loaded and not the live parameter, so the blend resumes as saved.
    // With param_updated restored too, a fixed parameter stays fixed.
    if (valid && !in.failed())
        (void)update_data(rd, context, 1);
}

} // namespace as
