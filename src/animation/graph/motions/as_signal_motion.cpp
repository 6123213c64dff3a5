/*
 * Plays a motion and adds a name from its script record to the context's signals when the motion
 * starts, stops or reaches its end.
 */
#include "animation/graph/motions/as_signal_motion.h"

#include "animation/graph/as_events.h"
#include "core/archive/u_archive.h"

namespace as {

namespace {

// A name already in the list goes in again: each occasion is heard.
void send(update_context& context, const str_shared& name)
{
    // An empty name sends nothing, so callers need not test for an occasion left unset.
    if (context.signals && name.size() != 0)
        (void)context.signals->add(name);
}

} // namespace

void signal_motion::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    base::load_dynamic(owner, in, context);
    on_start = in.r_str(0, "on_start");
    on_stop = in.r_str(0, "on_stop");
    on_end = in.r_str(0, "on_end");
}

void signal_motion::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    base::save_dynamic(owner, out, context);
    out.w_str(0, "on_start", "stringz", on_start);
    out.w_str(0, "on_stop", "stringz", on_stop);
    out.w_str(0, "on_end", "stringz", on_end);
}

bool signal_motion::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    // The start signal goes out whatever the base start returns.
    const bool started = base::start_ex(rd, time, context, name);
    send(context, on_start);
    return started;
}

void signal_motion::stop_ex(runtime_data*, u32, update_context& context, int flag) const
{
    // A non-zero flag makes the stop silent.
    if (flag == 0)
        send(context, on_stop);
}

bool signal_motion::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    if (!rd)
        return false;
    // Collected locally so that on_end works even when the caller passes no `ended`; the result is
    // then OR-ed in, keeping what was already set there.
    int own_end = 0;
    motion_runtime_data& record = *record_of(rd);
    // A record that does not play on is stopped instead of moved, before on_end is sent.
    if (!record.step(from, to, context, &own_end, resident_of(record, context.skeleton_data)))
        stop(rd, to, context, 0);
    else
        update_p2p(rd, context);
    if (ended)
        *ended |= own_end;
    if (own_end)
        send(context, on_end);
    // Stays true after the motion has run out, unlike motion_t's update, which returns the step's
    // answer.
    return true;
}

} // namespace as
