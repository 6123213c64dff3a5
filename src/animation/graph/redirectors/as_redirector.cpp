/*
 * Passes block calls on to one target block together with that target's run-time data, both kept
 * in a per-instance record. A start fills the record, the update and query calls read it, and a
 * stop clears the target so that a later start can set a new one. Queries made without a record
 * use the block linked to the output pin and hand it null data. The movement lock adds a
 * point-to-point move that it sets at the start and renews at events. The chooser fills the same
 * record from a picked source instead of the pin, so the forwarding code works for it unchanged.
 */
#include "animation/graph/redirectors/as_redirector.h"

#include "animation/graph/as_locator_keys.h"
#include "animation/graph/as_multi_source.h"
#include "animation/graph/states/as_state.h"
#include "core/archive/u_archive.h"
#include "core/math/quat_math.h"

namespace as {

namespace {

// The movement from `at` to `end`: rotation q1 ⊗ qp*, position
// R(qp*, T1 − Tp).
uskeleton::motion_key remaining_movement(const uskeleton::motion_key& at, const uskeleton::motion_key& end)
{
    uskeleton::motion_key out;
    // The conjugate undoes a rotation only for unit quaternions, so both keys must hold normalised
    // rotations.
    const _quat back = quat_conj(at.rotation);
    // The order of the product matters because quaternions do not commute. With turns about one
    // axis, 90 degrees at `at` and 120 degrees at `end`, 30 degrees remain.
    out.rotation = quat_mul(end.rotation, back);
    const _vector offset = {end.position.x - at.position.x, end.position.y - at.position.y,
                            end.position.z - at.position.z, 0.0f};
    // The plain difference is still in the frame in which both keys are given. Turning it back
    // expresses it relative to the pose at `at`, which is what a movement starting from there
    // needs. With an identity rotation at `at`, x = 1 and x = 4 simply leave 3.
    out.position = turned_by(offset, back);
    return out;
}

} // namespace

// ---- records -----------------------------------------------------------------------

void redirector::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<redirector_runtime_data>(rd, context);
}

// Must name the same record type as create_runtime_data. A kind with a larger record overrides
// create, destroy and put_record together, as the chooser does.
void redirector::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<redirector_runtime_data>(rd, context);
}

void redirector::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<redirector_runtime_data>(rd, context);
}

void redirector::process(runtime_data* rd, update_context&, block_data* block, runtime_data* data)
{
    if (!rd)
        return;
    // The previous target is not stopped here, so a caller that replaces a running one has to stop
    // it first.
    record(rd).process = block;
    if (block)
        record(rd).process_data = data;
}

void redirector::process_connect(pin_output& output, pin_input* input, int) const
{
    // A null input unlinks the pin. From then on, queries made without a record find no target and
    // answer false or their own default.
    output.block = input ? input->block : nullptr;
}

// ---- start and stop ----------------------------------------------------------------

bool redirector::inner_start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name,
                                block_data* block) const
{
    redirector_runtime_data& own = record(rd);
    // A null `block` leaves the target already in the record, so a target set earlier through
    // process() is started when the pin is unlinked.
    if (block)
        own.process = block;
    // The start below has to begin from null data. Whatever the record pointed to is dropped
    // without being stopped, so a running target must go through stop_ex before it is started
    // again.
    own.process_data = nullptr;
    if (own.process)
        own.process->start(own.process_data, time, context, name);
    // True even when there is no target and nothing was started. lock_movement::start_ex therefore
    // tests the record itself.
    return true;
}

bool redirector::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    return inner_start_ex(rd, time, context, name, m_process.block);
}

void redirector::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    redirector_runtime_data& own = record(rd);
    if (own.process && own.process_data)
        own.process->stop(own.process_data, time, context, flag);
    // With a record present, target() does not fall back to the pin, so after this line forwarded
    // queries find no target until the next start. The chooser also depends on the null here,
    // since its start_ex picks nothing while a target is set.
    own.process = nullptr;
}

// ---- saved state -------------------------------------------------------------------

void redirector::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                             const ls_context& context) const
{
    // load_active reads in exactly this order: move ideal, index, has_data, target data. A change
    // to one side must be made to the other.
    defaults::save_p2p(rd, out);
    block_data* current = rd ? record(rd).process : nullptr;
    const u32 index = current ? block_idx(owner, current) : no_index;
    out.w_u32(0, "process", "u32", index);
    // Nothing follows no_index, not even has_data, and the loader skips that read under the same
    // condition.
    if (index == no_index)
        return;
    // A target can be current without having data, so its presence is saved as a flag of its own
    // and the target's data follows only when it is true.
    runtime_data* data = process_data(rd);
    out.w_bool(0, "has_data", "bool", data != nullptr);
    if (data)
        current->save_active(data, owner, out, context);
}

// Names the block whose saved current block is gone: the state itself, or
// a redirector among its blocks.
void redirector::fail_missing_target(u_archive& in, const state* owner, u32 index) const
{
    // A null owner is reported as having 0 blocks, and this block's own index then appears as
    // no_index.
    const u32 count = owner ? owner->blocks().size() : 0;
    // A state is itself a redirector, so the block that failed may be the owner, which has no
    // index among its own children. For a state of 3 blocks and a saved index of 5, the message
    // says that current block 5 is none of its 3 blocks.
    if (owner && static_cast<const block_data*>(owner) == this)
        in.fail("animation state: its saved current block %u is none of its %u blocks", index, count);
    else
        in.fail("animation state: block %u saved a current block %u that is none of the state's %u blocks",
                owner ? owner->block_idx(this) : no_index, index, count);
}

void redirector::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version, update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    defaults::load_p2p(rd, in);
    const u32 index = in.r_u32(0, "process");
    // The result is null both for a saved "no target" and for an index the owner does not have.
    // The tests below tell the two apart through has_data.
    block_data* block = index == no_index ? nullptr : block_by_idx(owner, index);
    // The flag is read even if no block was found, because the writer stored it for every index
    // other than no_index. Skipping it would shift all later reads.
    const bool has_data = index != no_index && in.r_bool(0, "has_data");
    if (rd) {
        record(rd).process = block;
        // The data stays null until the target has loaded its own, so an early return below leaves
        // a target without data rather than an old pointer.
        record(rd).process_data = nullptr;
    }
    // A failed read makes the flag and index meaningless, so no target data is loaded from them.
    if (!has_data || in.failed())
        return;
    if (!block) {
        // The target's record follows, and nothing here can read it.
        fail_missing_target(in, owner, index);
        return;
    }
    runtime_data* data = nullptr;
    block->load_active(data, owner, in, version, context);
    // Without a record there is nowhere to keep the loaded data, so the target is stopped with it
    // at once instead of leaving it without an owner.
    if (rd)
        record(rd).process_data = data;
    else
        block->stop(data, 0, context, 0);
}

// ---- the step ----------------------------------------------------------------------

bool redirector::pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                            pre_update_context& context)
{
    // This comes first because it can change `rd`, which is passed by reference. The reads below
    // have to go through the new pointer.
    put_record(rd, context);
    if (!rd || !record(rd).process)
        return false;
    // `to` is a reference handed straight on, so the target can alter the end of the step for the
    // caller.
    return record(rd).process->pre_update(record(rd).process_data, from, to, sync_flags, ended, context);
}

bool redirector::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    if (!rd || !record(rd).process)
        return false;
    // The target's answer is kept before the block's own point-to-point move advances, so that
    // move has no influence on whether the block counts as active.
    const bool active = record(rd).process->update(record(rd).process_data, from, to, context, ended);
    update_p2p(rd, context);
    return active;
}

bool redirector::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                           calc_result& result) const
{
    // The pattern of the forwarded queries: with a record the target and data come from it, and a
    // record without a target gives false. Without a record the pin's block is asked with null
    // data, so targets must accept null.
    block_data* current = target(rd);
    return current && current->calculate(process_data(rd), mask, context, result);
}

bool redirector::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                                uskeleton::motion_key& second, float& cycle) const
{
    // The target fills the outputs first, then the block's own move ideal is applied to `ideal`.
    // The reverse order would let the target write over it.
    block_data* current = target(rd);
    if (!current)
        return false;
    (void)current->calc_move_info(process_data(rd), context, moving, key, ideal, absolute, second, cycle);
    (void)defaults::calc_move_info(rd, ideal);
    // Both results above are dropped: having a target is enough for true, whatever the target
    // answered.
    return true;
}

void redirector::take_over_locators(const runtime_data* rd, locator_keys& keys) const
{
    const runtime_data* from = process_data(rd);
    for (locator_key_list& list : keys.locators) {
        // Runs backwards from the end, so an erase moves only keys already visited, and an empty
        // list ends at once without the unsigned index wrapping. With owners A, T, T and weights
        // 0.5, 0.0005, 0.4, where T is the target's data, the last key is re-owned, the middle one
        // erased, and the walk stops at A.
        for (u32 i = list.size(); i-- > 0;) {
            // Keys of the target that lie before another owner's key are left alone. In T, A, T
            // only the last one is taken over.
            if (list[i].owner != from)
                break;
            if (list[i].weight < 0.001f)
                list.erase(i);
            else
                list[i].owner = rd;
        }
    }
}

bool redirector::calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                                   const locator_list& locators, locator_keys& first, locator_keys& second) const
{
    block_data* current = target(rd);
    // On false the keys are not re-owned, even if the target had already appended some.
    if (!current || !current->calculate_locator(process_data(rd), context, mask, locators, first, second))
        return false;
    // Re-owning lets a redirector one level up recognise these keys, since it compares owners with
    // this block's record and not with the inner target's.
    take_over_locators(rd, first);
    take_over_locators(rd, second);
    return true;
}

// ---- forwarded queries -------------------------------------------------------------

bool redirector::request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                         const serializable_callback& begin0, const serializable_callback& begin1,
                         const serializable_callback& end, bool flag0, bool flag1)
{
    block_data* current = target(rd);
    return current &&
           current->request(process_data(rd), context, name, blend_time, begin0, begin1, end, flag0, flag1);
}

bool redirector::detached_request(runtime_data* rd, update_context& context, const str_shared& name)
{
    block_data* current = target(rd);
    return current && current->detached_request(process_data(rd), context, name);
}

bool redirector::total_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    block_data* current = target(rd);
    return current && current->total_time_f(process_data(rd), context, out);
}

bool redirector::set_total_time_f(runtime_data* rd, const calc_context& context, float value) const
{
    block_data* current = target(rd);
    return current && current->set_total_time_f(process_data(rd), context, value);
}

bool redirector::cur_event(const runtime_data* rd, const event_names& names, const calc_context& context,
                           float& before_time, str_shared& before, float& after_time, str_shared& after) const
{
    block_data* current = target(rd);
    return current && current->cur_event(process_data(rd), names, context, before_time, before, after_time, after);
}

bool redirector::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                           float after_time, const str_shared& after) const
{
    block_data* current = target(rd);
    return current && current->cur_event(process_data(rd), context, before_time, before, after_time, after);
}

bool redirector::next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                            str_shared& name) const
{
    block_data* current = target(rd);
    return current && current->next_event(process_data(rd), names, context, time, name);
}

// The nodata queries have no record to look in, so they ask the pin's block. A target set at run
// time through process() or by a pick is not seen here.
bool redirector::next_event_nodata(const event_names& names, update_context& context, float& time,
                                   str_shared& name) const
{
    return m_process.block && m_process.block->next_event_nodata(names, context, time, name);
}

bool redirector::next_event(runtime_data* rd, update_context& context, float time, const str_shared& name) const
{
    block_data* current = target(rd);
    return current && current->next_event(process_data(rd), context, time, name);
}

bool redirector::length(const runtime_data* rd, const calc_context& context, float& out) const
{
    block_data* current = target(rd);
    return current && current->length(process_data(rd), context, out);
}

bool redirector::length_nodata(const calc_context& context, float& out) const
{
    return m_process.block && m_process.block->length_nodata(context, out);
}

// `time` is a fraction of the whole movement as the movement lock uses it: it passes the value
// from progress() for the present point and 1.0f for the end.
bool redirector::movement(const runtime_data* rd, update_context& context, uskeleton::motion_key& key,
                          float time) const
{
    block_data* current = target(rd);
    return current && current->movement(process_data(rd), context, key, time);
}

bool redirector::movement_nodata(update_context& context, uskeleton::motion_key& key, float time) const
{
    return m_process.block && m_process.block->movement_nodata(context, key, time);
}

bool redirector::movement_points(const runtime_data* rd, update_context& context, _vector* points) const
{
    block_data* current = target(rd);
    return current && current->movement_points(process_data(rd), context, points);
}

bool redirector::movement_points_nodata(update_context& context, _vector* points) const
{
    return m_process.block && m_process.block->movement_points_nodata(context, points);
}

bool redirector::jump_land_frames(const runtime_data* rd, update_context& context, float& jump, float& land) const
{
    block_data* current = target(rd);
    return current && current->jump_land_frames(process_data(rd), context, jump, land);
}

bool redirector::jump_land_frames_nodata(update_context& context, float& jump, float& land) const
{
    return m_process.block && m_process.block->jump_land_frames_nodata(context, jump, land);
}

bool redirector::progress(const runtime_data* rd, const calc_context& context, float& out) const
{
    block_data* current = target(rd);
    return current && current->progress(process_data(rd), context, out);
}

bool redirector::check_progress(const runtime_data* rd, float progress, u32 time, const calc_context& context,
                                u32& out) const
{
    block_data* current = target(rd);
    return current && current->check_progress(process_data(rd), progress, time, context, out);
}

bool redirector::current_time_f(const runtime_data* rd, const calc_context& context, float& out) const
{
    block_data* current = target(rd);
    return current && current->current_time_f(process_data(rd), context, out);
}

bool redirector::set_current_time_f(runtime_data* rd, update_context& context, float time) const
{
    block_data* current = target(rd);
    return current && current->set_current_time_f(process_data(rd), context, time);
}

bool redirector::check_current_time_f(const runtime_data* rd, float time, u32 stamp, const calc_context& context,
                                      u32& out) const
{
    block_data* current = target(rd);
    return current && current->check_current_time_f(process_data(rd), time, stamp, context, out);
}

bool redirector::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    block_data* current = target(rd);
    return current && current->looped(process_data(rd), context, out);
}

bool redirector::additive(const runtime_data* rd, const calc_context& context, int& out) const
{
    block_data* current = target(rd);
    // Unlike most forwarded queries, this one also requires the target's data. A call without a
    // record gives false even with a linked pin, and additive_nodata covers that case.
    return current && process_data(rd) && current->additive(process_data(rd), context, out);
}

bool redirector::additive_nodata(update_context& context, int& out) const
{
    return m_process.block && m_process.block->additive_nodata(context, out);
}

bool redirector::need_start_stop(const runtime_data* rd) const
{
    block_data* current = target(rd);
    // Having no target gives true here, where the other forwarded queries give false.
    return !current || current->need_start_stop(process_data(rd));
}

bool redirector::weight(const runtime_data* rd, const calc_context& context, float& out) const
{
    block_data* current = target(rd);
    if (!current)
        return false;
    // A target without data counts as present with weight 0, and the answer is true. With no
    // target at all the answer is false and `out` is left untouched.
    if (!process_data(rd)) {
        out = 0.0f;
        return true;
    }
    return current->weight(process_data(rd), context, out);
}

bool redirector::loco_params(const str_shared& name, update_context& context, loco_items& items,
                             loco_blends& blends, u32& index) const
{
    return m_process.block && m_process.block->loco_params(name, context, items, blends, index);
}

bool redirector::is_target_data(const runtime_data* rd, const block_data* block, const runtime_data* data) const
{
    // Both the block and its data must match, because one block can serve several instances with a
    // record each. If this level does not match, the question goes down the chain, so a redirector
    // to a redirector to a leaf finds the leaf's data.
    if (block == this && data == rd)
        return true;
    block_data* current = target(rd);
    return current && current->is_target_data(process_data(rd), block, data);
}

// ---- the movement lock -------------------------------------------------------------

void lock_movement::lock_whole_movement(runtime_data* rd, u32 time, update_context& context)
{
    // `rd` must not be null here, unlike in lock_at_event, which checks it.
    block_data* current = record(rd).process;
    runtime_data* data = record(rd).process_data;
    uskeleton::motion_key whole;
    const uskeleton::iskeleton_owner* object = owner_object(context);
    // 1.0f asks for the full movement, and world_target then places its end relative to where the
    // object stands now. The caller must therefore run this at the start of the move, before the
    // object has travelled.
    if (!current || !object || !current->movement(data, context, whole, 1.0f))
        return;
    (void)current->start_p2p(data, world_target(*object, whole), 1, 1, 0, time, context);
}

bool lock_movement::lock_at_event(runtime_data* rd, update_context& context)
{
    block_data* current = rd ? record(rd).process : nullptr;
    runtime_data* data = process_data(rd);
    // Each way out of this function returns true, so failing to renew the lock never turns an
    // accepted event into a refused one.
    if (!current)
        return true;
    const calc_context calc = calc_of(context);
    float at = 0;
    uskeleton::motion_key now, end;
    // Takes the movement at the present progress and at the end. At progress 0.25 with x = 1 now,
    // x = 4 at the end and no rotation, a move of 3 is left, and it is laid out from the object's
    // present place.
    if (!current->progress(data, calc, at) || !current->movement(data, context, now, at) ||
        !current->movement(data, context, end, 1.0f))
        return true;
    const uskeleton::iskeleton_owner* object = owner_object(context);
    // Only a running move is locked again.
    if (!object || !data || !data->p2p_move_ideal)
        return true;
    // Read before stop_p2p, which ends the move this pointer belongs to. The value goes in where
    // lock_whole_movement passes its start time, so the renewed move keeps the earlier stamp
    // instead of starting afresh at the event.
    const u32 started = data->p2p_move_ideal->reserved;
    current->stop_p2p(data);
    (void)current->start_p2p(data, world_target(*object, remaining_movement(now, end)), 1, 1, 0, started, context);
    return true;
}

bool lock_movement::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    (void)redirector::start_ex(rd, time, context, name);
    // Unlike the plain redirector, this fails when there is no target. The target must be started
    // before the lock, which needs its data for the movement and for start_p2p.
    if (!record(rd).process)
        return false;
    lock_whole_movement(rd, time, context);
    return true;
}

bool lock_movement::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                              float after_time, const str_shared& after) const
{
    // The target handles the event first, so the lock is computed from its progress afterwards. If
    // it refuses the event, the present lock stays as it is.
    if (!redirector::cur_event(rd, context, before_time, before, after_time, after))
        return false;
    return lock_at_event(rd, context);
}

// ---- the chooser -------------------------------------------------------------------

void chooser::enumerate_output_pins(output_enumerator each)
{
    multi_source_data::enumerate_output_pins(m_choice.sources, each);
}

void chooser::unload_dynamic()
{
    // Clears the base pin as well as the sources, because next_event_nodata and the base's nodata
    // queries still look at it.
    redirector::unload_dynamic();
    for (pin_output& pin : m_choice.sources)
        pin.block = nullptr;
}

void chooser::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    // Block data first and the choice second, the same order as save_dynamic.
    block_data::load_dynamic(owner, in, context);
    m_choice.load_dynamic(in, context);
}

void chooser::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    m_choice.save_dynamic(out, context);
}

void chooser::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<chooser_runtime_data>(rd, context);
}

void chooser::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    // The record also holds the chooser's `choice`, so the type must be the derived one here and
    // in put_record. The base versions would handle it as the smaller record.
    runtime_data::delete_runtime_data<chooser_runtime_data>(rd, context);
}

void chooser::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<chooser_runtime_data>(rd, context);
}

bool chooser::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    chooser_runtime_data& own = chooser_record(rd);
    // A target already in the record is kept and no new pick is made, so calling this twice is
    // harmless to a running source. To force a new pick, stop_ex has to come first.
    if (own.process)
        return true;
    block_data* chosen = nullptr;
    uskeleton::motion_key world;
    const uskeleton::iskeleton_owner* object = owner_object(context);
    // A failed or empty pick still returns true and leaves the record without a target.
    // `own.choice` is passed in from the record, which stop_ex does not reset, so it lasts from
    // one pick to the next.
    if (!m_choice.choose(own.choice, chosen, world, object, time, context, name) || !chosen)
        return true;
    runtime_data* data = nullptr;
    chosen->start(data, time, context, name);
    // `world` comes from the pick and is used only with use_movement. The move can be started only
    // once start() has produced data for it to live in.
    if (m_choice.use_movement && data)
        (void)chosen->start_p2p(data, world, 1, 1, 0, time, context);
    own.process = chosen;
    own.process_data = data;
    return true;
}

void chooser::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    redirector::stop_ex(rd, time, context, flag);
}

bool chooser::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    if (m_choice.choose_once)
        return redirector::update(rd, from, to, context, ended);
    // A local flag is needed because `ended` may be null or may already be set by an earlier call.
    // The bits are then ORed into the caller's value, so nothing is lost.
    int finished = 0;
    const bool active = redirector::update(rd, from, to, context, &finished);
    if (ended)
        *ended |= finished;
    if (finished && rd) {
        // The stop must precede the start, which returns early while a target is set. The new
        // source starts at `to`, the end of this step, and gets its first update in the next call.
        stop_ex(rd, to, context, 0);
        (void)start_ex(rd, to, context, str_shared());
    }
    // This is the answer of the source that was updated, even if another has just replaced it.
    // Without a target `finished` stays 0, so an earlier failed pick is not tried again here.
    return active;
}

bool chooser::request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                      const serializable_callback& begin0, const serializable_callback& begin1,
                      const serializable_callback& end, bool flag0, bool flag1)
{
    block_data* current = rd ? record(rd).process : nullptr;
    bool accepted = false;
    if (current)
        accepted = current->request(process_data(rd), context, name, blend_time, begin0, begin1, end, flag0, flag1);
    // Called whatever the current target answered, and even without one, so the sources are always
    // told. The result is true only if there is a current target and both calls accept.
    const bool others = m_choice.request(context, current, name, blend_time, begin0, begin1, end, flag0, flag1);
    return current && others && accepted;
}

bool chooser::cur_event(runtime_data* rd, update_context& context, float before_time, const str_shared& before,
                        float after_time, const str_shared& after) const
{
    if (!redirector::cur_event(rd, context, before_time, before, after_time, after))
        return false;
    return !m_choice.use_movement || lock_movement::lock_at_event(rd, context);
}

bool chooser::next_event(const runtime_data* rd, const event_names& names, update_context& context, float& time,
                         str_shared& name) const
{
    // A running source answers with its live data. Without a record or a current source, the
    // question goes to the sources as a whole, where the base would ask the pin.
    if (block_data* current = rd ? record(rd).process : nullptr)
        return current->next_event(process_data(rd), names, context, time, name);
    return m_choice.next_event_nodata(names, context, time, name);
}

bool chooser::next_event_nodata(const event_names& names, update_context& context, float& time,
                                str_shared& name) const
{
    // A linked pin takes precedence over the sources, and they are asked only when it is empty.
    if (m_process.block)
        return m_process.block->next_event_nodata(names, context, time, name);
    return m_choice.next_event_nodata(names, context, time, name);
}

int signal_debug(const update_context&)
{
    return 0;
}

} // namespace as
