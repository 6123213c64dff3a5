/*
 * Runs two animation inputs side by side and mixes their poses, movement, timing and events by a
 * weight that belongs to the second input, the first getting the rest. The state is one record per
 * runtime_data: the inputs' own data, their weights, and their additive and active flags. refresh
 * recomputes the weights and flags, and the queries mostly see them as a blend_pair built by
 * inputs_of, with blend_pair doing the pair arithmetic. A step is pre_update (synchronise, step
 * the inputs, refresh) and then update, which refuses a record that refresh has not marked valid.
 * The _nodata queries need no record and use fixed weights from inputs_nodata instead.
 */
#include "animation/graph/blenders/as_double_blender.h"

#include <cmath>

#include "animation/graph/as_blend_pair_local.h"
#include "animation/graph/as_blender_math.h"
#include "core/archive/u_archive.h"

namespace as {

namespace {


// Reads the record without a null check, so a caller tests rd first. The pair is a snapshot:
// weights and flags are those of the last refresh, and a refresh made later does not reach a pair
// already built.
blend_pair::pair inputs_of(const double_blender_block_data& self, const runtime_data* rd)
{
    const two_input::record_type& own = two_input::record(rd);
    blend_pair::pair out;
    out.a = {self.first.block, own.first_data, own.first_weight, own.first_additive, own.first_active != 0};
    out.b = {self.second.block, own.second_data, own.second_weight, own.second_additive, own.second_active != 0};
    return out;
}

// Without a record: w = 1 in weight mode 0, else 0; the additive flags of
// both inputs' no-record answers (preset 1). An input of (almost) full
// weight answers the event queries alone.
blend_pair::pair inputs_nodata(const double_blender_block_data& self, update_context& context)
{
    const float w = self.weight_mode == 0 ? 1.0f : 0.0f;
    blend_pair::pair out;
    // With w = 1 the first input gets weight 0 and is inactive while the second is active; with w
    // = 0 it is the other way round. Exactly one side is therefore active here, and neither has
    // data to pass on.
    out.a = {self.first.block, nullptr, 1.0f - w, 1, !(w > 0.99999f) || 1.0f - w > 0.99999f};
    out.b = {self.second.block, nullptr, w, 1, !(1.0f - w > 0.99999f)};
    // The result is dropped on purpose: an input that gives no answer keeps the preset 1 and
    // counts as additive.
    if (out.a.block)
        (void)out.a.block->additive_nodata(context, out.a.additive);
    if (out.b.block)
        (void)out.b.block->additive_nodata(context, out.b.additive);
    return out;
}

// Weight mode 1: toward the target of the second input's progress (in over
// its first quarter, out over its last, full when it loops) by at most 2
// per second.
float fade_weight(float stored, int looped, float progress, u32 delta_time)
{
    // The three pieces meet at their borders: progress 0.25 gives 1 from the first, and 0.75 gives
    // 4 - 3 = 1 from the last. Progress 0.1 gives 0.4 on the way in, and 0.9 gives 0.4 on the way
    // out.
    float target;
    if (looped)
        target = 1.0f;
    else if (progress <= 0.25f)
        target = 4.0f * progress;
    else if (progress <= 0.75f)
        target = 1.0f;
    else
        target = 4.0f - 4.0f * progress;
    // The distance is the divisor below, so a weight that has already arrived must return before
    // the division.
    const float distance = std::fabs(target - stored);
    if (distance < 1e-7f)
        return target;
    // delta_time is in milliseconds, hence the 0.001. From a stored 0 toward 0.4, a delta of 100
    // allows a step of 0.2 and gives 0.2; a delta of 300 allows 0.6, more than the distance, so
    // the target itself is returned and never overshot.
    const float step = 2.0f * float(delta_time) * 0.001f;
    return step > distance ? target : stored + step * (target - stored) / distance;
}

} // namespace

// ---- the script ----------------------------------------------------------------------

void double_blender_block_data::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    block_data::load_dynamic(owner, in, context);
    blender_multi_data::load_synch_type(in, synch_type);
    (void)in.do_r_str_array(0, "events", events, 0);
    // add_mode matters only when both poses turn out additive (see blend). weight_mode is taken as
    // read, with no range check: a value other than 0, 1 or 2 ends in the default case of weight,
    // which gives the second input nothing.
    add_mode = in.r_bool(0, "add_mode");
    weight_mode = in.r_u8(0, "weight_mode");
}

// Writes the same fields under the same names and in the same order as load_dynamic reads them; a
// field added to one needs its counterpart in the other.
void double_blender_block_data::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    blender_multi_data::save_synch_type(out, synch_type);
    out.do_w_str_array(0, "events", "str_array16", events);
    out.w_bool(0, "add_mode", "bool", add_mode);
    out.w_u8(0, "weight_mode", "u8", weight_mode);
}

// ---- weights ---------------------------------------------------------------------------

float two_input::weight(const double_blender_block_data& self, const runtime_data* rd, update_context& context)
{
    const calc_context calc = calc_of(context);
    block_data* second = self.second.block;
    // Without a record data stays null, and that makes modes 1 and 2 return 0 before anything
    // touches record(rd).
    runtime_data* data = rd ? record(rd).second_data : nullptr;
    switch (self.weight_mode) {
    case 0: return 1.0f;
    case 1: {
        int looped = 0;
        float progress = 0;
        // A second input that cannot tell both its looping and its progress gets weight 0 at once,
        // without fading out.
        if (!second || !data || !second->looped(data, calc, looped) || !second->progress(data, calc, progress))
            return 0.0f;
        // The fade has no memory but second_weight in the record, which refresh overwrites with
        // this result. Each refresh thus moves the fade on by one more step of delta_time, so an
        // added call of refresh also changes the speed of the fade.
        return fade_weight(record(rd).second_weight, looped, progress, context.delta_time);
    }
    // Mode 2 takes the second input's own weight. Its progress value is not used; the query only
    // has to succeed for the weight to count.
    case 2: {
        float progress = 0, w = 0;
        if (!second || !data || !second->progress(data, calc, progress) || !second->weight(data, calc, w))
            return 0.0f;
        return w;
    }
    default: return 0.0f;
    }
}

// The one place that writes weights and flags into the record. It asks the inputs for their
// current state, so it has to run after they have been started, stepped or loaded, and before
// inputs_of is used for a decision that should reflect that state.
void two_input::refresh(const double_blender_block_data& self, runtime_data* rd, update_context& context)
{
    if (!rd)
        return;
    record_type& own = record(rd);
    const float w = weight(self, rd, context);
    const float w1 = 1.0f - w;
    const calc_context calc = calc_of(context);
    // An input that is missing or does not answer counts as additive, so beside a plain input it
    // leaves the plain one active.
    int a1 = 1, a2 = 1;
    if (self.first.block)
        (void)self.first.block->additive(own.first_data, calc, a1);
    if (self.second.block)
        (void)self.second.block->additive(own.second_data, calc, a2);
    bool first_active, second_active;
    if (a1 == a2) {
        // With equal flags the weights decide: w = 0.9995 leaves the first 0.0005, below the 0.001
        // limit, so only the second is active; w = 0.0005 gives the reverse, and w = 0.5 makes
        // both active. The second also becomes active whenever the first is not, so at least one
        // side always is.
        first_active = !(w1 < 0.001f);
        second_active = !first_active || w >= 0.001f;
    } else {
        // A plain base under an additive layer drives the timing alone.
        first_active = (a2 & ~a1 & 1) != 0;
        second_active = !first_active;
    }
    // Lets update accept the record; start_ex clears it while the inputs are being started.
    own.valid = 1;
    own.first_additive = a1;
    own.second_additive = a2;
    own.first_weight = w1;
    own.second_weight = w;
    own.first_active = first_active ? blend_pair::active_mask : 0;
    own.second_active = second_active ? blend_pair::active_mask : 0;
}

// ---- records, start and stop -----------------------------------------------------------

void two_input::create_runtime_data(runtime_data*& rd, update_context& context)
{
    (void)runtime_data::create<record_type>(rd, context);
}

void two_input::destroy_runtime_data(runtime_data*& rd, update_context& context)
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

// Needs an existing record: rd is not tested here. Both inputs are started whatever their weights
// are.
bool two_input::start_ex(const double_blender_block_data& self, runtime_data* rd, u32 time, update_context& context,
                         const str_shared& name)
{
    record_type& own = record(rd);
    own.valid = 0;
    if (self.first.block)
        self.first.block->start(own.first_data, time, context, name);
    if (self.second.block)
        self.second.block->start(own.second_data, time, context, name);
    // Comes last because modes 1 and 2 read the second input's progress, which should be that of
    // the motion just started.
    refresh(self, rd, context);
    return true;
}

void two_input::stop_ex(const double_blender_block_data& self, runtime_data* rd, u32 time, update_context& context,
                        int flag)
{
    record_type& own = record(rd);
    if (self.first.block)
        self.first.block->stop(own.first_data, time, context, flag);
    if (self.second.block)
        self.second.block->stop(own.second_data, time, context, flag);
}

// ---- the step --------------------------------------------------------------------------

u32 two_input::synchronise(double_blender_block_data& self, runtime_data* rd, u32 sync_flags,
                           pre_update_context& context)
{
    // The flags tell the inputs which synchronisation has already been imposed from above: bit 1
    // for total time, bit 2 for events. A set bit keeps this block from doing the same kind again,
    // and the returned value is what pre_update hands down to the inputs.
    float time = 0;
    str_shared name;
    if (self.synch_type == esynch_type::events && !(sync_flags & 2)) {
        // Both calls go through self's virtual methods and not through two_input directly, so a
        // type that overrides them, as bone_filter does, has its own answers used. The first call
        // asks for one common time and event name; the second offers that result back to the
        // inputs so that they line up on it.
        if (self.next_event(rd, self.events, context, time, name)) {
            (void)self.next_event(rd, context, time, name);
            return 2;
        }
    } else if (self.synch_type == esynch_type::total_time && !(sync_flags & 1)) {
        const calc_context calc = calc_of(context);
        // The same pattern with total time: the combined value is read first, then set on the
        // inputs. If the query fails, nothing is set and the incoming flags go down unchanged.
        if (self.total_time_f(rd, calc, time)) {
            (void)self.set_total_time_f(rd, calc, time);
            return 1;
        }
    }
    return sync_flags;
}

// The order counts: `to` is a reference shared by both calls, so the second input works with
// whatever end time the first has left in it. An input without data is skipped and its end flag
// stays 0.
void two_input::pre_update_inputs(const double_blender_block_data& self, record_type& own, u32 from, u32& to,
                                  u32 flags, int& e1, int& e2, pre_update_context& context)
{
    if (self.first.block && own.first_data)
        (void)self.first.block->pre_update(own.first_data, from, to, flags, &e1, context);
    if (self.second.block && own.second_data)
        (void)self.second.block->pre_update(own.second_data, from, to, flags, &e2, context);
}

bool two_input::pre_update(double_blender_block_data& self, runtime_data*& rd, u32 from, u32& to, u32 sync_flags,
                           int* ended, pre_update_context& context)
{
    // rd is passed by reference and is tested only afterwards, so a reference to the record must
    // not be taken before this call.
    runtime_data::put_runtime_data<record_type>(rd, context);
    if (!rd)
        return false;
    const u32 flags = synchronise(self, rd, sync_flags, context);
    int e1 = 0, e2 = 0;
    pre_update_inputs(self, record(rd), from, to, flags, e1, e2, context);
    // The weights follow the inputs' new progress, so this has to come after they are stepped and
    // before the end flags are combined, since ended_of receives the weights and active flags
    // through inputs_of.
    refresh(self, rd, context);
    if (ended)
        *ended |= blend_pair::ended_of(inputs_of(self, rd), e1, e2);
    return true;
}

bool two_input::update(const double_blender_block_data& self, runtime_data*& rd, u32 from, u32 to,
                       update_context& context, int* ended)
{
    // A record that refresh has not completed is refused before either input is touched. The
    // weights are not recomputed in this method: it works with those that pre_update or another
    // refresh left.
    if (!rd || !record(rd).valid)
        return false;
    record_type& own = record(rd);
    int e1 = 0, e2 = 0;
    if (self.first.block && own.first_data)
        (void)self.first.block->update(own.first_data, from, to, context, &e1);
    if (self.second.block && own.second_data)
        (void)self.second.block->update(own.second_data, from, to, context, &e2);
    defaults::update_p2p(self, rd, context);
    if (ended)
        *ended |= blend_pair::ended_of(inputs_of(self, rd), e1, e2);
    return true;
}

bool two_input::request(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                        const str_shared& name, float blend_time, const serializable_callback& begin0,
                        const serializable_callback& begin1, const serializable_callback& end, bool flag0, bool flag1)
{
    if (!rd)
        return false;
    // Brings the weights up to date first, because they decide which input is offered the request
    // first. detached_request has no such call and goes by the stored weights.
    refresh(self, rd, context);
    return blend_pair::heavier_first(inputs_of(self, rd), [&](const blend_pair::side& s) {
        return s.block->request(s.data, context, name, blend_time, begin0, begin1, end, flag0, flag1);
    });
}

bool two_input::detached_request(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                                 const str_shared& name)
{
    return rd && blend_pair::heavier_first(inputs_of(self, rd), [&](const blend_pair::side& s) {
               return s.block->detached_request(s.data, context, name);
           });
}

// ---- pose, movement and locators -------------------------------------------------------

two_input::inputs_pose two_input::calculate_inputs(const double_blender_block_data& self, const runtime_data* rd,
                                                   const bone_mask& mask, const calc_context& context,
                                                   calc_result& result)
{
    // In the returned inputs_pose, r1 and r2 say which inputs produced a pose, and d and e whether
    // that pose is additive. blend relies on these, so it must be given the result of this call
    // for the same mask.
    const blend_pair::produced made = blend_pair::calculate_both(inputs_of(self, rd), mask, context, result);
    return {made.a, made.b, made.additive_a, made.additive_b};
}

bool two_input::blend(const double_blender_block_data& self, const runtime_data* rd, const inputs_pose& made,
                      const bone_mask& mask, cmds_t& list)
{
    const record_type& own = record(rd);
    // The additive flags are those of the poses just made, not those kept in the record. If only
    // one of them is additive, add_mode has no effect and the ordinary blend is used.
    if (self.add_mode && made.d && made.e)
        return normalize_weights_add<0>(own.first_weight, made.r1, own.second_weight, made.r2, list);
    return blender::blend(mask, own.first_weight, made.r1, made.d, own.second_weight, made.r2, made.e, list);
}

bool two_input::calculate(const double_blender_block_data& self, const runtime_data* rd, const bone_mask& mask,
                          const calc_context& context, calc_result& result)
{
    if (!rd || !result.cmds)
        return false;
    const inputs_pose made = calculate_inputs(self, rd, mask, context, result);
    // One pose is enough to go on, as blend is told which of the two exists; with neither there is
    // nothing to blend.
    if (!made.r1 && !made.r2)
        return false;
    return blend(self, rd, made, mask, *result.cmds);
}

bool two_input::calc_move_info(const double_blender_block_data& self, const runtime_data* rd,
                               const calc_context& context, int& moving, uskeleton::motion_key& key,
                               uskeleton::move_ideal& ideal, int& absolute, uskeleton::motion_key& second,
                               float& cycle)
{
    if (!rd)
        return false;
    blend_pair::calc_move_info(inputs_of(self, rd), self.add_mode, rd, context, moving, key, ideal, absolute, second,
                               cycle);
    // True says only that there was a record.
    return true;
}

void two_input::reweight_locators(const double_blender_block_data& self, const runtime_data* rd, locator_keys& first,
                                  locator_keys& second, bool r1, bool r2)
{
    blend_pair::reweight_locators(inputs_of(self, rd), self.add_mode, rd, first, second, r1, r2);
}

bool two_input::calculate_locator(const double_blender_block_data& self, const runtime_data* rd,
                                  const calc_context& context, const bone_mask& mask, const locator_list& locators,
                                  locator_keys& first, locator_keys& second)
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    // The two results are kept apart rather than joined in one || expression, which would skip the
    // second input once the first had answered. Both inputs fill the same key lists, and
    // reweight_locators needs to know which of them did so before it applies the weights.
    const bool r1 = self.first.block &&
                    self.first.block->calculate_locator(own.first_data, context, mask, locators, first, second);
    const bool r2 = self.second.block &&
                    self.second.block->calculate_locator(own.second_data, context, mask, locators, first, second);
    reweight_locators(self, rd, first, second, r1, r2);
    return r1 || r2;
}

// ---- queries ---------------------------------------------------------------------------

bool two_input::total_time_f(const double_blender_block_data& self, const runtime_data* rd,
                             const calc_context& context, float& out)
{
    // Total time is combined as a sum, while length and current time use a mean. Through
    // synchronise this value is also the one set on the inputs.
    return rd && blend_pair::combine(inputs_of(self, rd), blend_pair::combine_mode::sum, out, [&](const blend_pair::side& s, float& value) {
               return s.block->total_time_f(s.data, context, value);
           });
}

bool two_input::length(const double_blender_block_data& self, const runtime_data* rd, const calc_context& context,
                       float& out)
{
    return rd && blend_pair::combine(inputs_of(self, rd), blend_pair::combine_mode::mean, out, [&](const blend_pair::side& s, float& value) {
               return s.block->length(s.data, context, value);
           });
}

bool two_input::current_time_f(const double_blender_block_data& self, const runtime_data* rd,
                               const calc_context& context, float& out)
{
    return rd && blend_pair::combine(inputs_of(self, rd), blend_pair::combine_mode::mean, out, [&](const blend_pair::side& s, float& value) {
               return s.block->current_time_f(s.data, context, value);
           });
}

bool two_input::progress(const double_blender_block_data& self, const runtime_data* rd, const calc_context& context,
                         float& out)
{
    return rd && blend_pair::combine(inputs_of(self, rd), blend_pair::combine_mode::clamped_mean, out,
                                     [&](const blend_pair::side& s, float& value) { return s.block->progress(s.data, context, value); });
}

bool two_input::check_progress(const double_blender_block_data& self, const runtime_data* rd, float progress,
                               u32 time, const calc_context& context, u32& out)
{
    return rd && blend_pair::predict(inputs_of(self, rd), time, out, [&](const blend_pair::side& s, u32& moment) {
               return s.block->check_progress(s.data, progress, time, context, moment);
           });
}

// `time` is the position being looked for and `stamp` the moment the prediction counts from; in
// check_progress that moment is the parameter called `time`.
bool two_input::check_current_time_f(const double_blender_block_data& self, const runtime_data* rd, float time,
                                     u32 stamp, const calc_context& context, u32& out)
{
    return rd && blend_pair::predict(inputs_of(self, rd), stamp, out, [&](const blend_pair::side& s, u32& moment) {
               return s.block->check_current_time_f(s.data, time, stamp, context, moment);
           });
}

bool two_input::set_total_time_f(const double_blender_block_data& self, runtime_data* rd, const calc_context& context,
                                 float value)
{
    // The value reaches each asked input as it is, without scaling by weight.
    return rd && blend_pair::ask_both(inputs_of(self, rd),
                                      [&](const blend_pair::side& s) { return s.block->set_total_time_f(s.data, context, value); });
}

bool two_input::set_current_time_f(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                                   float time)
{
    return rd && blend_pair::ask_both(inputs_of(self, rd),
                                      [&](const blend_pair::side& s) { return s.block->set_current_time_f(s.data, context, time); });
}

bool two_input::cur_event(const double_blender_block_data& self, const runtime_data* rd, const event_names& names,
                          const calc_context& context, float& before_time, str_shared& before, float& after_time,
                          str_shared& after)
{
    return rd && blend_pair::cur_event(inputs_of(self, rd), names, context, before_time, before, after_time, after);
}

bool two_input::cur_event(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                          float before_time, const str_shared& before, float after_time, const str_shared& after)
{
    return rd && blend_pair::ask_both(inputs_of(self, rd), [&](const blend_pair::side& s) {
               return s.block->cur_event(s.data, context, before_time, before, after_time, after);
           });
}

bool two_input::next_event(const double_blender_block_data& self, const runtime_data* rd, const event_names& names,
                           update_context& context, float& time, str_shared& name)
{
    return rd && blend_pair::next_event(inputs_of(self, rd), names, context, time, name, false);
}

bool two_input::next_event_nodata(const double_blender_block_data& self, const event_names& names,
                                  update_context& context, float& time, str_shared& name)
{
    // In weight mode 0 only the second input is active in this pair, in the other modes only the
    // first. The closing true marks the query as one without records, where the record version
    // passes false.
    return blend_pair::next_event(inputs_nodata(self, context), names, context, time, name, true);
}

bool two_input::next_event(const double_blender_block_data& self, runtime_data* rd, update_context& context,
                           float time, const str_shared& name)
{
    return rd && blend_pair::ask_both(inputs_of(self, rd),
                                      [&](const blend_pair::side& s) { return s.block->next_event(s.data, context, time, name); });
}

bool two_input::movement(const double_blender_block_data& self, const runtime_data* rd, update_context& context,
                         uskeleton::motion_key& key, float time)
{
    return rd && blend_pair::movement(inputs_of(self, rd), self.add_mode, context, key, time, false);
}

bool two_input::movement_nodata(const double_blender_block_data& self, update_context& context,
                                uskeleton::motion_key& key, float time)
{
    return blend_pair::movement(inputs_nodata(self, context), self.add_mode, context, key, time, true);
}

bool two_input::movement_points(const double_blender_block_data& self, const runtime_data* rd,
                                update_context& context, _vector* points)
{
    return rd && blend_pair::movement_points(inputs_of(self, rd), self.add_mode, context, points, false);
}

bool two_input::movement_points_nodata(const double_blender_block_data& self, update_context& context,
                                       _vector* points)
{
    return blend_pair::movement_points(inputs_nodata(self, context), self.add_mode, context, points, true);
}

bool two_input::jump_land_frames(const double_blender_block_data& self, const runtime_data* rd,
                                 update_context& context, float& jump, float& land)
{
    return rd && blend_pair::jump_land_frames(inputs_of(self, rd), context, jump, land, false);
}

bool two_input::jump_land_frames_nodata(const double_blender_block_data& self, update_context& context, float& jump,
                                        float& land)
{
    return blend_pair::jump_land_frames(inputs_nodata(self, context), context, jump, land, true);
}

bool two_input::looped(const double_blender_block_data& self, const runtime_data* rd, const calc_context& context,
                       int& out)
{
    return rd && blend_pair::looped(inputs_of(self, rd), context, out);
}

bool two_input::additive(const runtime_data* rd, int& out)
{
    if (!rd)
        return false;
    // Answers from the flags of the last refresh without asking the inputs. The blend is additive
    // only if both are: a plain walk (0) under an additive layer (1) gives 0, and a missing input,
    // stored as 1, leaves the answer to the other.
    out = (record(rd).first_additive && record(rd).second_additive) ? 1 : 0;
    return true;
}

bool two_input::additive_nodata(const double_blender_block_data& self, update_context& context, int& out)
{
    return blend_pair::additive_nodata(inputs_nodata(self, context), context, out);
}

bool two_input::need_start_stop(const double_blender_block_data& self, const runtime_data* rd)
{
    if (!rd)
        return false;
    const record_type& own = record(rd);
    return (self.first.block && self.first.block->need_start_stop(own.first_data)) ||
           (self.second.block && self.second.block->need_start_stop(own.second_data));
}

// ---- saves -----------------------------------------------------------------------------

void two_input::save_active(const double_blender_block_data& self, const runtime_data* rd, const state* owner,
                            u_archive& out, const ls_context& context)
{
    defaults::save_p2p(rd, out);
    const struct {
        block_data* block;
        runtime_data* data;
        const char* key;
    } inputs[2] = {{self.first.block, rd ? record(rd).first_data : nullptr, "valid0"},
                   {self.second.block, rd ? record(rd).second_data : nullptr, "valid1"}};
    // Each input is written as a flag, followed by its own record only if the flag is true.
    // Without rd both flags are still written, as false, so load_active finds them in either case.
    for (const auto& each : inputs) {
        const bool valid = each.block && each.data;
        out.w_bool(0, each.key, "bool", valid);
        if (valid)
            each.block->save_active(each.data, owner, out, context);
    }
}

void two_input::load_active(double_blender_block_data& self, runtime_data*& rd, state* owner, u_archive& in,
                            u16 version, update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    if (!rd) {
        in.fail("animation blender: no memory for its record");
        return;
    }
    defaults::load_p2p(rd, in);
    record_type& own = record(rd);
    // The slots are pointers into the record, so that an input's load_active works on the record's
    // own pointer and not on a copy.
    const struct {
        block_data* block;
        runtime_data** slot;
        const char* key;
    } inputs[2] = {{self.first.block, &own.first_data, "valid0"}, {self.second.block, &own.second_data, "valid1"}};
    for (const auto& each : inputs) {
        if (!in.r_bool(0, each.key) || in.failed())
            continue;
        if (!each.block) {
            // The input's record follows, and no block can read it.
            in.fail("animation blender: a saved input without its block");
            return;
        }
        each.block->load_active(*each.slot, owner, in, version, context);
        // A failed input ends the load before refresh, so no weights are computed from a half-read
        // state.
        if (in.failed())
            return;
    }
    // Both inputs must be loaded by now, as the weight may depend on the second one's progress.
    // This also sets valid, without which update would refuse the loaded record.
    refresh(self, rd, context);
}

} // namespace as
