/*
 * Plays a static motion while steering its root toward a target, by running an ideal-move
 * processor beside the inherited playback. The base class starts and advances the motion; after a
 * successful start or step, one processor update refreshes the move kept in the record.
 * Calculation hands out that stored move, so it sees the result of the latest start or update.
 * Playback reads the settings in m_move and writes the record, which lets one block serve several
 * records.
 */
#include "animation/graph/motions/as_cover_motion.h"

#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "vEdiroz/engine/cengine.h"

namespace as {

namespace {

// The cast is unchecked: the record must have been made by this class's create_runtime_data. Null
// stays null.
cover_motion_runtime_data* cover_record(runtime_data* rd)
{
    return static_cast<cover_motion_runtime_data*>(rd);
}

const cover_motion_runtime_data* cover_record(const runtime_data* rd)
{
    return static_cast<const cover_motion_runtime_data*>(rd);
}

} // namespace

template <class Data, class Final>
void cover_motion_t<Data, Final>::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    // The base's fields come first in the archive, the order save_dynamic writes them in.
    base::load_dynamic(owner, in, context);
    m_move.load_dynamic(in, *this, context);
}

template <class Data, class Final>
void cover_motion_t<Data, Final>::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    base::save_dynamic(owner, out, context);
    m_move.save_dynamic(out, *this, context);
}

template <class Data, class Final>
void cover_motion_t<Data, Final>::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    if (cover_motion_runtime_data* record = runtime_data::create<cover_motion_runtime_data>(rd, context))
        record->cover.flags = 0;
}

template <class Data, class Final>
bool cover_motion_t<Data, Final>::start_ex(runtime_data* rd, u32 time, update_context& context,
                                           const str_shared& name) const
{
    if (!base::start_ex(rd, time, context, name))
        return false;
    cover_motion_runtime_data& record = *cover_record(rd);
    // A fresh move drops the targets and flags of an earlier play in the same record before the
    // processor starts on it.
    record.cover = uskeleton::move_ideal();
    const gtl::weak_ptr<uobject> owner = context.skeleton ? context.skeleton->owner : gtl::weak_ptr<uobject>();
    (void)ideal_move::processor::start(record.cover, time, owner, block_move_source(m_move, {*this, rd, context}));
    // The first update runs at once, so a calculation made before the next step already finds a
    // processed move.
    step_cover(record, context);
    return true;
}

template <class Data, class Final>
void cover_motion_t<Data, Final>::step_cover(cover_motion_runtime_data& record, update_context& context) const
{
    // Validity has to be earned again at each step: if the processor does not set the valid flag,
    // calc_move_info reports no move.
    record.cover.flags &= ideal_frozen_targets;
    (void)ideal_move::processor::update(record.cover, block_move_source(m_move, {*this, &record, context}));
}

template <class Data, class Final>
void cover_motion_t<Data, Final>::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version,
                                              update_context& context)
{
    base::load_active(rd, owner, in, version, context);
    // Without a record the saved move is still read, into a scratch value, so that later reads
    // stay in step.
    uskeleton::move_ideal scratch;
    uskeleton::move_ideal& cover = rd ? cover_record(rd)->cover : scratch;
    (void)load_move_ideal(in, "move_ideal", cover, engine.timing().engine_time());
}

template <class Data, class Final>
void cover_motion_t<Data, Final>::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                              const ls_context& context) const
{
    base::save_active(rd, owner, out, context);
    const uskeleton::move_ideal none;
    save_move_ideal(out, "move_ideal", rd ? cover_record(rd)->cover : none, engine.timing().engine_time());
}

template <class Data, class Final>
bool cover_motion_t<Data, Final>::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    // A record whose motion is over is released by the runner: its cover
    // move is left as it was.
    if (!base::update(rd, from, to, context, ended))
        return false;
    step_cover(*cover_record(rd), context);
    return true;
}

template <class Data, class Final>
bool cover_motion_t<Data, Final>::calc_move_info(const runtime_data* rd, const calc_context& context, int& moving,
                                                 uskeleton::motion_key& key, uskeleton::move_ideal& ideal,
                                                 int& absolute, uskeleton::motion_key& second, float& cycle) const
{
    if (!rd)
        return false;
    (void)base::calc_move_info(rd, context, moving, key, ideal, absolute, second, cycle);
    const uskeleton::move_ideal& cover = cover_record(rd)->cover;
    // An invalid cover move also clears whatever the base put into ideal.
    if (cover.flags & ideal_move_valid)
        ideal = cover;
    else
        ideal.flags = 0;
    return true;
}

template <class Data, class Final> bool cover_motion_t<Data, Final>::need_start_stop(const runtime_data* rd) const
{
    if (this->flags() & base::flag_cover)
        return true;
    // A missing record answers true as well.
    return !(rd && (cover_record(rd)->cover.flags & ideal_move_valid));
}

// The family's final class.
template class cover_motion_t<static_motion_data, cover_motion>;

} // namespace as
