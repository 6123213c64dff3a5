// The state machine of as::state at run time: its record, start and stop,
// requests, the path step that fires the transitions of a pending path,
// request completion with its callbacks, forced transitions and the saved
// record. The search that makes a path is in as_state_path.cpp.

#include <utility>

#include "animation/graph/as_events.h"
#include "animation/graph/states/as_state.h"
#include "animation/graph/transitions/as_transition.h"
#include "core/archive/u_archive.h"

namespace as {

namespace {

// Largest u32, used as the starting value of a fire moment. A transition that fires without
// reporting a moment leaves it beyond the end of the step, so the pre-update neither calls on_eval
// nor shortens the step.
constexpr u32 unset_time = 0xFFFFFFFFu;
// A transition faster than this may fire while the previous one of its
// path still runs.
constexpr float overtaking_speed = 50.0f;

} // namespace

// ---- the record ------------------------------------------------------------------

void state_runtime_data::request_data::init_path(path_type& path, u32 n)
{
    // Emptied first, so the resize makes every node afresh.
    path.clear();
    if (n > 0xFFFF)
        return;
    (void)path.resize(n);
}

// Only grows a path: a smaller or equal n, or one above 0xFFFF, changes nothing, and neither does
// a failed resize. There is no return value, so a caller that depends on the size must compare it
// afterwards, as process_auto_trans does.
void state_runtime_data::request_data::resize_path(path_type& path, u32 n)
{
    if (n > 0xFFFF || n <= path.size())
        return;
    const u32 was = path.size();
    if (!path.resize(n))
        return;
    // Nodes that were there before keep their levels and records. The added ones get
    // already_there, and process_auto_trans then sets level 1 on just those it wants tried.
    for (u32 i = was; i < n; ++i) {
        path[i] = path_node();
        path[i].level = already_there;
    }
}

void state::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void state::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

void state::put_record(runtime_data*& rd, pre_update_context& context) const
{
    runtime_data::put_runtime_data<record_type>(rd, context);
}

// Every entry of the list is a transition: the load keeps no other.
transition* state::trans_at(u32 index) const
{
    return index < m_transitions.size() ? static_cast<transition*>(m_transitions[index]) : nullptr;
}

// Transitions are listed by the CRC-32 of their request names.
void state::named_run(const str_shared& name, u32& first, u32& end) const
{
    first = end = 0;
    if (name.size() == 0)
        return;
    // A lower-bound search, so the list must stay sorted by CRC. With CRCs 5, 9, 9, 12 and a name
    // of CRC 9, the probes at 2, 1 and 0 leave low at 1; the walk below then moves end to 3 if
    // both entries carry the name. An empty run is first == end.
    const u32 crc = name.crc();
    u32 low = 0, high = m_transitions.size();
    while (low < high) {
        const u32 mid = (low + high) / 2;
        if (trans_at(mid)->condition.request_cond.crc() < crc)
            low = mid + 1;
        else
            high = mid;
    }
    first = end = low;
    while (end < m_transitions.size() && trans_at(end)->condition.request_cond == name)
        ++end;
}

bool state::can_process_request(const str_shared& name) const
{
    u32 first, end;
    named_run(name, first, end);
    return first != end;
}

// ---- the pending request -----------------------------------------------------------

void state::destroy_path_records(runtime_data* rd, update_context& context) const
{
    // A record can only be destroyed through the transition that made it, so both pointers are
    // needed. A node whose record was handed over to the running block has node_data null and is
    // passed by.
    for (path_node& node : own(rd).request.path) {
        if (node.node_block && node.node_data)
            node.node_block->destroy_runtime_data(node.node_data, context);
        node.node_data = nullptr;
    }
    own(rd).request.path.clear();
}

// Drops the pending request with its path, but leaves cb and param alone: those belong to a
// request already completed, whose end callback still waits for the block to end. Callers that
// need the name or callbacks afterwards copy them first.
void state::clear_request(runtime_data* rd, update_context& context) const
{
    state_runtime_data::request_data& request = own(rd).request;
    request.request = str_shared();
    request.cb_on_begin0 = request.cb_on_begin1 = request.cb_on_end = {};
    request.cb_on_end_for_looped = 0;
    request.transit = 0;
    request.level = 0;
    destroy_path_records(rd, context);
}

// Fills in everything but the level and the path. In request() the order is clear_request, then
// path and level, then this; clearing later would wipe the level and path just set.
void state::store_request(runtime_data* rd, const str_shared& name, const serializable_callback& begin0,
                          const serializable_callback& begin1, const serializable_callback& end, bool end_for_looped,
                          u32 transit) const
{
    state_runtime_data::request_data& request = own(rd).request;
    request.request = name;
    request.cb_on_begin0 = begin0;
    request.cb_on_begin1 = begin1;
    request.cb_on_end = end;
    request.cb_on_end_for_looped = end_for_looped ? 1 : 0;
    request.transit = transit;
}

void state::cb_set(runtime_data* rd, const serializable_callback& callback, const str_shared& name)
{
    own(rd).cb = callback;
    own(rd).param = name;
}

void state::cb_call(runtime_data* rd, request_callbacks& list)
{
    (void)list.add(own(rd).cb, own(rd).param);
    // Emptied once queued, so the end callback is delivered a single time; the update and stop_ex
    // both test cb.empty() before calling here.
    own(rd).cb = {};
}

void state::request_began0(runtime_data* rd, update_context& context)
{
    state_runtime_data::request_data& request = own(rd).request;
    if (request.request.size() == 0)
        return;
    // The callback leaves the record even when there is no list to take it, so a second call for
    // the same request cannot deliver it again. Forced transitions run with an empty request name
    // and return above.
    const serializable_callback begin0 = request.cb_on_begin0;
    request.cb_on_begin0 = {};
    if (context.callbacks)
        (void)context.callbacks->add(begin0, request.request);
}

// ---- start and stop ----------------------------------------------------------------

// A start-up name that names a transition starts its target directly.
bool state::start_up_request(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    u32 first, end;
    named_run(name, first, end);
    if (first == end)
        return false;
    const transition* item = trans_at(first);
    // A named transition that leads to the start block needs no special handling: false sends
    // start_ex down its normal route, which starts that block and looks for forced transitions.
    if (item->check_to(start_block()))
        return false;
    block_data* target = item->to(nullptr);
    process(rd, context, target, nullptr);
    if (target)
        target->start(process_data_ref(rd), time, context, name);
    return true;
}

bool state::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    // When the start-up name has picked a target, the whole branch is skipped, so the start block
    // is not started and no forced transitions are armed. In the normal route process_auto_trans
    // comes last because it returns early while there is no current block.
    if (name.size() == 0 || !start_up_request(rd, time, context, name)) {
        if (start_block())
            process(rd, context, start_block(), nullptr);
        if (block_data* current = own(rd).process)
            current->start(process_data_ref(rd), time, context, name);
        process_auto_trans(rd, context);
    }
    if (context.signals && on_start().size() != 0)
        (void)context.signals->add(on_start());
    return true;
}

// A running transition is finished first, so what gets stopped below is its target rather than the
// transition. The current block and the path records are released for every flag; callbacks and
// signals are sent only for flag 0.
void state::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    (void)check_trans_completion(rd, time, context, flag);
    state_runtime_data& run = own(rd);
    if (run.process) {
        if (run.process_data)
            run.process->stop(run.process_data, time, context, flag);
        run.process = nullptr;
        run.process_data = nullptr;
    }
    destroy_path_records(rd, context);
    if (flag != 0)
        return;
    // A request still waiting on its path gets its first begin callback here, since no later step
    // will fire it. A transit request is left out, as its callbacks are meant for the block it was
    // to be passed on to.
    if (run.request.level != 0) {
        run.request.level = 0;
        if (!run.request.transit)
            request_began0(rd, context);
    }
    if (context.callbacks && !run.cb.empty())
        cb_call(rd, *context.callbacks);
    if (context.signals && on_stop().size() != 0)
        (void)context.signals->add(on_stop());
}

// Makes the target of the running transition the current block. The callers make sure that
// run.process is a transition, since the cast result is used unchecked.
void state::finish_transition(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    state_runtime_data& run = own(rd);
    transition* item = run.process->dcast_transition();
    runtime_data* data = run.process_data;
    block_data* target = item->to(data);
    runtime_data* target_data = nullptr;
    // Swapping null into to_data takes the target's record away before the transition is stopped,
    // so the stop has no target record to let go. Without transition data the target becomes
    // current with a null record.
    if (data)
        std::swap(target_data, base_transition::record(data).to_data);  // the target plays on
    item->stop(run.process_data, time, context, flag);
    run.process = target;
    run.process_data = target ? target_data : nullptr;
}

bool state::check_trans_completion(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    if (!own(rd).process || !own(rd).process->dcast_transition())
        return false;
    finish_transition(rd, time, context, flag);
    if (flag == 0)
        request_completed(rd, context);
    return true;
}

// Called when a block has been reached, which need not be the end of the request. If no transition
// of the requested name leads to the current block, this was a hop on the way and the request
// stays pending with its remaining path.
void state::request_completed(runtime_data* rd, update_context& context) const
{
    state_runtime_data& run = own(rd);
    if (run.request.transit)
        return;
    const str_shared name = run.request.request;
    if (name.size() == 0) {
        process_auto_trans(rd, context);
        return;
    }
    u32 first, end;
    named_run(name, first, end);
    for (u32 i = first; i < end; ++i) {
        if (!trans_at(i)->check_to(run.process))
            continue;
        // Copied out before clear_request, which empties all three.
        const serializable_callback begin1 = run.request.cb_on_begin1;
        const serializable_callback end_callback = run.request.cb_on_end;
        const bool for_looped = run.request.cb_on_end_for_looped != 0;
        clear_request(rd, context);
        if (!end_callback.empty()) {
            int looped = 0;
            // The end callback is kept if the block gives no answer, is not looped, or the caller
            // asked for it on looped blocks too. For a looped block with for_looped false it is
            // dropped, as it would otherwise wait for an end of the loop.
            const bool answered = run.process && run.process->looped(run.process_data, calc_of(context), looped);
            if (!answered || !looped || for_looped)
                cb_set(rd, end_callback, name);
        }
        process_auto_trans(rd, context);
        if (context.callbacks)
            (void)context.callbacks->add(begin1, name);
        return;
    }
}

// Arms the forced transitions that can leave the current block, as a request without a name and
// with level 1. When one of them completes, request_completed sees the empty name and comes back
// here for the new block. While a transition runs nothing is armed.
void state::process_auto_trans(runtime_data* rd, update_context& context) const
{
    clear_request(rd, context);
    state_runtime_data& run = own(rd);
    const block_data* current = run.process;
    if (!current || run.process->dcast_transition())
        return;
    for (u32 i = 0; i < m_transitions.size(); ++i) {
        const transition* item = trans_at(i);
        // With block B current and transitions 1 (B to C) and 3 (any block to B) both forced, only
        // node 1 is armed: 3 would lead to where the state already is.
        if (!item->force_transition || item->check_to(current))
            continue;
        if (item->from_pin.block && item->from_pin.block != current)
            continue;
        // The path gets one node per transition even if a single one is armed, because the path
        // step uses the node index as the transition index.
        state_runtime_data::request_data::resize_path(run.request.path, m_transitions.size());
        if (run.request.path.size() != m_transitions.size())
            return;
        run.request.level = 1;
        run.request.path[i].level = 1;
        run.request.path[i].weight = 0;
    }
}

// ---- the step ----------------------------------------------------------------------

// The records of transitions under evaluation move into a packing step's
// arena with the rest; such a record runs nothing, so its pre-update only
// moves it.
void state::pack_path_records(runtime_data* rd, u32 from, u32 sync_flags, pre_update_context& context) const
{
    for (path_node& node : own(rd).request.path) {
        if (!node.node_block || !node.node_data)
            continue;
        // A fresh copy for each node, so that whatever a record's pre-update does to its end time
        // reaches neither the next node nor the step of the state.
        u32 ignored = from;
        (void)node.node_block->pre_update(node.node_data, from, ignored, sync_flags, nullptr, context);
    }
}

bool state::pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                       pre_update_context& context)
{
    // This may replace rd, so references into the record are taken only after it.
    put_record(rd, context);
    if (!rd)
        return false;
    pack_path_records(rd, from, sync_flags, context);
    if (!own(rd).process)
        return false;
    const bool path_pending = own(rd).request.level != 0;
    pre_update_context inner(context);
    // With a path pending, the current block and the path step share one event set even when the
    // caller supplied none. It lives on the stack and so lasts for this call only.
    anim_event_set own_events;
    if (path_pending && !inner.events)
        inner.events = &own_events;
    state_runtime_data& run = own(rd);
    int child_ended = 0;
    bool active = run.process->pre_update(run.process_data, from, to, sync_flags, &child_ended, inner);
    if (ended)
        *ended |= child_ended;
    // An end callback is waiting and the block ends within this step, so the step is cut at the
    // moment check_progress gives, and the callback is sent by the update that ends there. For a
    // step from 100 to 140 and a moment of 120, to becomes 120. A moment equal to from is refused,
    // as it would leave a step of no length.
    if (active && child_ended && !run.cb.empty()) {
        u32 at = 0;
        if (run.process->check_progress(run.process_data, 1.001f, from, calc_of(inner), at) && at > from)
            to = at;
    }
    // Runs after the cut above, so transitions are evaluated over the step as already shortened.
    if (path_pending && process_request_path(rd, 1, from, to, inner, ended))
        active = true;
    return active;
}

bool state::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    if (!rd || !own(rd).process)
        return false;
    update_context inner(context);
    anim_event_set own_events;
    if (own(rd).request.level != 0 && !inner.events)
        inner.events = &own_events;
    state_runtime_data& run = own(rd);
    int child_ended = 0;
    bool active = run.process->update(run.process_data, from, to, inner, &child_ended);
    // The end of a transition is not the end of the state: its target takes over and child_ended
    // is reset. The reset also keeps an end callback that request_completed has just set from
    // being sent at once, before the target has played.
    if (child_ended && run.process->dcast_transition()) {
        finish_transition(rd, to, inner, 0);
        request_completed(rd, inner);
        child_ended = 0;
    }
    if (ended)
        *ended |= child_ended;
    if (active && child_ended && !run.cb.empty() && context.callbacks)
        cb_call(rd, *context.callbacks);
    // The path step takes its end by reference; a copy keeps this step's end fixed. The level is
    // read again here because request_completed may have armed forced transitions a few lines
    // earlier.
    u32 until = to;
    if (run.request.level != 0 && process_request_path(rd, 0, from, until, inner, ended))
        active = true;
    update_p2p(rd, context);
    return active;
}

// ---- the path step -----------------------------------------------------------------

bool state::path_already_there(runtime_data* rd, int pre, u32 from, u32& to, update_context& context) const
{
    // The pre-update only shrinks the step to nothing, so a step from 200 to 216 becomes 200 to
    // 200, and the update that follows completes the request at that moment.
    if (pre) {
        to = from;
        return true;
    }
    state_runtime_data& run = own(rd);
    destroy_path_records(rd, context);
    // Must precede request_completed, which can arm forced transitions by setting the level to 1;
    // clearing it afterwards would switch them off.
    run.request.level = 0;
    // The requested block is already playing, so it is restarted in place if it needs start and
    // stop; otherwise it plays on and only the callbacks are sent.
    if (run.process && run.process_data && run.process->need_start_stop(run.process_data)) {
        run.process->stop_ex(run.process_data, to, context, 0);
        (void)run.process->start_ex(run.process_data, to, context, str_shared());
    }
    if (!run.request.transit)
        request_began0(rd, context);
    request_completed(rd, context);
    return true;
}

bool state::eligible(const path_node& node, const transition& item, const runtime_data* node_data,
                     const block_data* current, const block_data* running_target, update_context& context) const
{
    // A node recorded as reached from a certain block fires from that block alone. Without such a
    // block the transition's own check_from decides.
    if (node.reached_from == current || (!node.reached_from && item.check_from(current)))
        return true;
    // While a transition runs, current is that transition, so leaving from its target means
    // overtaking it. The speed must exceed the limit: exactly 50 is not enough.
    if (!running_target || item.transition_speed(node_data, context) <= overtaking_speed)
        return false;
    return node.reached_from == running_target || (!node.reached_from && item.check_from(running_target));
}

bool state::process_request_path(runtime_data* rd, int pre, u32 from, u32& to, update_context& context,
                                 const int* ended) const
{
    state_runtime_data& run = own(rd);
    if (run.request.level == state_runtime_data::request_data::already_there)
        return path_already_there(rd, pre, from, to, context);
    const transition* running = run.process ? run.process->dcast_transition() : nullptr;
    const block_data* running_target = running ? running->to(run.process_data) : nullptr;
    // Bounded by both lists: a loaded path may be shorter than the list.
    const u32 count = run.request.path.size() < m_transitions.size() ? run.request.path.size() : m_transitions.size();
    // The first node in list order that fires wins, and the later ones are not evaluated in this
    // step.
    for (u32 i = 0; i < count; ++i) {
        path_node& node = run.request.path[i];
        // The request level counts down as hops are made. At level 2, nodes of level 1 and 2 are
        // tried, while those of level 0 or 3 are skipped.
        if (node.level == 0 || node.level > run.request.level)
            continue;
        transition* item = trans_at(i);
        if (!eligible(node, *item, node.node_data, run.process, running_target, context))
            continue;
        u32 moment = unset_time;
        const bool fires = item->evaluate(node.node_data, pre, from, to, moment, ended, run.process, run.process_data,
                                          item->to_pin.block, item->events, context);
        // Evaluation may have created a record, kept in the node between steps. Its owner is noted
        // even if the transition does not fire, because pack_path_records and destroy_path_records
        // need it to reach the record.
        if (node.node_data)
            node.node_block = item;
        if (!fires)
            continue;
        if (pre) {
            if (moment <= to)
                item->on_eval(moment, context);
            // The step ends where the transition starts, which may be its
            // start: the update then fires it there, and the next step
            // goes on from that moment.
            if (moment < to)
                to = moment;
            return true;
        }
        return fire_path_node(rd, i, to, context);
    }
    return false;
}

bool state::fire_path_node(runtime_data* rd, u32 index, u32 to, update_context& context) const
{
    state_runtime_data& run = own(rd);
    transition* item = trans_at(index);
    runtime_data* data = run.request.path[index].node_data;
    const u8 hop = run.request.path[index].level_hop;
    // The record, and the hop count above, are taken out of the node first: finishing the previous
    // transition may complete the request and clear the path, which would destroy a record still
    // held there.
    run.request.path[index].node_data = nullptr;
    // A transition being overtaken is finished first, so the new one starts from its target block
    // and not from the transition itself.
    if (run.process && run.process->dcast_transition()) {
        finish_transition(rd, to, context, 0);
        request_completed(rd, context);
    }
    if (!item->start(data, run.process, run.process_data, to, context) && !data)
        return false;  // no record: the current block plays on
    run.process = item;
    run.process_data = data;
    // A hop of 0 counts as 1, and the level stops at 0 instead of wrapping. Level 3 with hop 2
    // leaves 1, so the path goes on; level 1 with hop 2 leaves 0, the last transition.
    const u16 step = hop ? hop : 1;
    run.request.level = run.request.level > step ? u16(run.request.level - step) : 0;
    if (run.request.level > 0)
        return true;
    // The last transition of a transit request leads to a block that is to handle the name itself.
    // The request is passed to that block with its callbacks, then cleared here, so this state
    // sends none of them.
    if (run.request.transit) {
        const state_runtime_data::request_data request = run.request;
        block_data* target = item->to(data);
        runtime_data* target_data = base_transition::record(data).to_data;
        if (target)
            (void)target->request(target_data, context, request.request, 0.0f, request.cb_on_begin0,
                                  request.cb_on_begin1, request.cb_on_end, request.cb_on_end_for_looped != 0, false);
        clear_request(rd, context);
        return true;
    }
    // Only the path goes. The name and the other callbacks stay until the transition ends, when
    // request_completed matches the name against the block reached.
    destroy_path_records(rd, context);
    request_began0(rd, context);
    return true;
}

// ---- requests ----------------------------------------------------------------------

bool state::request(runtime_data* rd, update_context& context, const str_shared& name, float blend_time,
                    const serializable_callback& begin0, const serializable_callback& begin1,
                    const serializable_callback& end, bool end_for_looped, bool flag1)
{
    if (!rd || !own(rd).process)
        return false;
    state_runtime_data& run = own(rd);
    if (name.size() != 0 && !m_transitions.empty()) {
        transition* running = run.process->dcast_transition();
        const block_data* current = running ? running->to(run.process_data) : run.process;
        u32 first, last;
        named_run(name, first, last);
        for (u32 i = first; i < last; ++i) {
            // The block asked for is current, is the target of the running transition, or the
            // named transition itself is running, so no search is needed.
            if (m_transitions[i] != run.process && !trans_at(i)->check_to(current))
                continue;
            clear_request(rd, context);
            // With a transition running, the level stays 0 and its end completes the request.
            // Otherwise already_there makes the next step complete it through path_already_there.
            if (!running) {
                state_runtime_data::request_data::resize_path(run.request.path, 1);
                run.request.level = state_runtime_data::request_data::already_there;
            }
            store_request(rd, name, begin0, begin1, end, end_for_looped, 0);
            return true;
        }
        // The search fills a scratch path, so the pending request and its path stay untouched
        // until a route has been found.
        state_runtime_data::path_type& path = spare_path();
        u16 level = 0;
        const search_result found = find_named_path(current, name, path, level);
        if (found == search_result::found) {
            clear_request(rd, context);
            state_runtime_data::request_data::assign_path(run.request.path, path);
            run.request.level = level;
            store_request(rd, name, begin0, begin1, end, end_for_looped, 0);
            return true;
        }
        // The request is answered here without going on to the current block, and the pending
        // request is left as it was.
        if (found == search_result::unreached)
            return true;
    }
    // The current block gets its chance before a transit path is searched. If it accepts, the
    // request pending at this level is dropped, so the state does not move away from the block now
    // handling the name.
    if (run.process->request(run.process_data, context, name, blend_time, begin0, begin1, end, end_for_looped,
                             flag1)) {
        clear_request(rd, context);
        return true;
    }
    if (m_trans_graph.empty())
        return false;
    transition* running = run.process->dcast_transition();
    const block_data* current = running ? running->to(run.process_data) : run.process;
    state_runtime_data::path_type& path = spare_path();
    u16 level = 0;
    if (find_transit_path(current, name, path, level) != search_result::found)
        return false;
    clear_request(rd, context);
    state_runtime_data::request_data::assign_path(run.request.path, path);
    run.request.level = level;
    store_request(rd, name, begin0, begin1, end, end_for_looped, 1);
    return true;
}

bool state::can_request(const runtime_data*, const str_shared& name, int flag) const
{
    if (can_process_request(name))
        return true;
    // The record is not used: the answer covers every block in the state, whichever one is
    // playing, and says nothing about a route to it.
    for (const block_data* child : m_blocks)
        if (child->can_request(nullptr, name, flag))
            return true;
    return false;
}

bool state::need_start_stop(const runtime_data* rd) const
{
    if (skip_start_stop())
        return false;
    const block_data* current = rd ? own(rd).process : nullptr;
    return !current || current->need_start_stop(own(rd).process_data);
}

bool state::loco_params(const str_shared& name, update_context& context, loco_items& items, loco_blends& blends,
                        u32& index) const
{
    for (const block_data* child : m_blocks)
        if (child->loco_params(name, context, items, blends, index))
            return true;
    return false;
}

// ---- saved state -------------------------------------------------------------------

void state::save_active(const runtime_data* rd, const state*, u_archive& out, const ls_context& context) const
{
    redirector::save_active(rd, this, out, context);
    if (!rd)
        return;
    // load_active reads these fields in the same order, so a change on one side needs the same
    // change on the other.
    const state_runtime_data& run = own(rd);
    out.w_str(0, "request", "stringz", run.request.request);
    serializable_callback::serialize(out, "cb_on_begin0", &run.request.cb_on_begin0);
    serializable_callback::serialize(out, "cb_on_begin1", &run.request.cb_on_begin1);
    serializable_callback::serialize(out, "cb_on_end", &run.request.cb_on_end);
    out.w_bool(0, "cb_on_end_for_looped", "bool", run.request.cb_on_end_for_looped != 0);
    out.w_bool(0, "transit", "bool", run.request.transit != 0);
    out.w_u16(0, "level", "u16", run.request.level);
    save_path(rd, out, context);
    serializable_callback::serialize(out, "cb", &run.cb);
    out.w_str(0, "param", "stringz", run.param);
}

void state::save_path(const runtime_data* rd, u_archive& out, const ls_context& context) const
{
    const state_runtime_data::path_type& path = own(rd).request.path;
    out.w_u32(0, "path", "u32", path.size());
    for (u32 i = 0; i < path.size(); ++i) {
        const path_node& node = path[i];
        out.w_u16(0, "level", "u16", node.level);
        out.w_u8(0, "level_hop", "u8", node.level_hop);
        // The weight is written as an unsigned byte and cast back on load, so -1 travels as 255
        // and returns as -1.
        out.w_u8(0, "weight", "u8", u8(node.weight));
        // No block is written for a node, since its index names the transition. The flag tells the
        // loader whether a record follows.
        const bool valid = node.node_block && node.node_data;
        out.w_bool(0, "valid_data", "bool", valid);
        if (valid)
            node.node_block->save_active(node.node_data, this, out, context);
    }
}

void state::load_active(runtime_data*& rd, state*, u_archive& in, u16 version, update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    redirector::load_active(rd, this, in, version, context);
    // After a failed read the rest of the record is left alone.
    if (!rd || in.failed())
        return;
    state_runtime_data& run = own(rd);
    run.request.request = in.r_str(0, "request");
    serializable_callback::deserialize(in, "cb_on_begin0", &run.request.cb_on_begin0);
    serializable_callback::deserialize(in, "cb_on_begin1", &run.request.cb_on_begin1);
    serializable_callback::deserialize(in, "cb_on_end", &run.request.cb_on_end);
    run.request.cb_on_end_for_looped = in.r_bool(0, "cb_on_end_for_looped") ? 1 : 0;
    run.request.transit = in.r_bool(0, "transit") ? 1 : 0;
    run.request.level = in.r_u16(0, "level");
    load_path(rd, in, version, context);
    serializable_callback::deserialize(in, "cb", &run.cb);
    run.param = in.r_str(0, "param");
}

void state::load_path(runtime_data* rd, u_archive& in, u16 version, update_context& context)
{
    destroy_path_records(rd, context);
    const u32 count = in.r_u32(0, "path");
    if (in.failed())
        return;
    if (count != 0 && count != m_transitions.size()) {
        in.fail("animation state: a saved path of %u nodes for %u transitions", count, m_transitions.size());
        return;
    }
    state_runtime_data::path_type& path = own(rd).request.path;
    state_runtime_data::request_data::init_path(path, count);
    // init_path reports nothing: above 0xFFFF, or when the resize fails, the path does not have
    // the wanted size. A count of 70000, for example, leaves it empty, and the load fails here
    // before any node is indexed.
    if (path.size() != count) {
        in.fail("animation state: no room for a path of %u nodes", count);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        path_node& node = path[i];
        node.level = in.r_u16(0, "level");
        node.level_hop = in.r_u8(0, "level_hop");
        node.weight = s8(in.r_u8(0, "weight"));
        // Set before the record is read, since this transition does the reading and later destroys
        // the record.
        node.node_block = m_transitions[i];
        if (in.r_bool(0, "valid_data")) {
            node.node_block->load_active(node.node_data, this, in, version, context);
            idle_evaluation_record(node.node_data, context);
        }
    }
}

// A transition under evaluation has not started: a saved record that plays
// its sides (a damaged save) lets them go, so that firing it cannot lose
// them nor its pre-update run them.
void state::idle_evaluation_record(runtime_data* rd, update_context& context)
{
    if (!rd)
        return;
    base_transition_runtime_data& run = base_transition::record(rd);
    // The sides are stopped with flag 1; in stop_ex above a nonzero flag releases the block
    // without sending callbacks or signals.
    if (run.from_block && run.from_data)
        run.from_block->stop(run.from_data, 0, context, 1);
    if (run.to_block && run.to_data)
        run.to_block->stop(run.to_data, 0, context, 1);
    // Cleared after the stops, so the record looks like one that has been evaluated but never
    // started.
    run.from_data = run.to_data = nullptr;
    run.valid = 0;
    run.last_update = base_transition_runtime_data::not_running;
}

} // namespace as
