/*
 * Plays a script's parts in order and reports its end. In update each pass moves past a completed
 * part, asks process_script_select whether the script may go on, and starts or runs the current
 * part. Handlers report through on_part_completed and on_part_failed, which set m_status; the
 * index moves later, in advance_part. Scripts are swapped in cur_scr, which runs exit and enter
 * parts around the change, while clear_scr and a refused load drop the script without them.
 */
#include "ai/tasks/scripted_task.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

const base_npc* npc_of(const uobject* body)
{
    return body ? const_cast<uobject*>(body)->dcast_base_npc() : nullptr;
}

const char* name_of(const uobject* body)
{
    return body ? body->name().c_str() : "";
}

// Hands a set callback to the brain's pending list and clears it.
void queue_callback(base_brain_unit& brain, serializable_callback& callback)
{
    if (callback.empty())
        return;
    if (!brain.callbacks.push_back(callback))
        rlog("! %s: the brain's pending callbacks cannot grow: a script's callback is lost", name_of(brain.owner()));
    // Cleared even when the push failed, so a callback is handed over at most once for each time
    // it is set.
    callback = serializable_callback();
}

// Status values a save may hold.
bool known_status(u32 status)
{
    return status <= scripted_task::part_failed || status == scripted_task::part_initial;
}

} // namespace

// ---- activity and the step loop ---------------------------------------------

int scripted_task::can_be_active(int restricted, int dead) const
{
    (void)restricted, (void)dead;
    const ai_script* s = m_player.script;
    // Below the count rather than unequal to it: the index never passes
    // the count, and a part past the list is never read.
    return s && s->parts.size() != 0 && m_player.part_index < s->parts.size() ? 1 : 0;
}

int scripted_task::process_script_select(u32 time, int restricted, int dead)
{
    (void)time;
    // Without a selector nothing replaces a failed part: the script ends.
    return m_status != part_failed && can_be_active(restricted, dead);
}

// Without a brain both read 0, the same as an uncontrolled, living body.
void scripted_task::activity_args(int& restricted, int& dead) const
{
    const base_brain_unit* brain = brains();
    restricted = brain ? brain->controlled() : 0;
    dead = brain ? brain->dead() : 0;
}

void scripted_task::update(u32 time)
{
    base_brain_unit* brain = brains();
    if (!brain)
        return;
    u32 limit = pass_limit;
    u32 passes = 0;
    bool stop = false;
    while (passes < limit && !stop) {
        advance_part();
        // Cleared in every pass, so that at the check below the bit tells of an install made in
        // this pass and not of an earlier one.
        brain->state_bits &= ~base_brain_unit::state_script_set;
        int restricted = 0, dead = 0;
        activity_args(restricted, dead);
        // For this class a finished script ends here: its index equals the count, so can_be_active
        // answers 0. The return also skips on_script_completed and the closing update_actions.
        if (!can_be_active(restricted, dead) || !process_script_select(time, restricted, dead)) {
            cur_scr(nullptr);
            return;
        }
        stop = step_pass();
        ++passes;
        // Lets a row of parts that complete at once finish in one update. With a limit of 2, a
        // second pass that completes its part raises it to 3; had that pass installed a script,
        // the limit would stay 2, so scripts that keep replacing each other cannot hold the loop.
        if (passes >= limit && !stop && (brain->state_bits & base_brain_unit::state_script_set) == 0)
            ++limit;
        if (!m_player.script)
            on_script_completed();
    }
    brain->update_actions();
}

void scripted_task::advance_part()
{
    // The index may already equal the count; it must not go beyond it, as current_part and
    // validate_loaded rely on that bound.
    if (!m_player.script || m_status != part_completed || m_player.part_index >= m_player.script->parts.size())
        return;
    m_status = part_none;
    ++m_player.part_index;
    reset_part_state();
    // With three parts, completing index 2 moves the index to 3 and sets precond_scr_done. That
    // bit makes script_is_valid false, which is how a selector comes to choose the next script.
    if (m_player.part_index == m_player.script->parts.size())
        if (base_brain_unit* brain = brains())
            brain->preconds.set(ai::precond_scr_done);
}

bool scripted_task::step_pass()
{
    base_brain_unit& brain = *brains();
    // process_script_select answered true: the index holds a part.
    const ai_script_part& part = m_player.script->parts[m_player.part_index];
    const bool started = m_status == part_none;
    if (started)
        start_part(part);
    brain.update_actions();
    switch (m_status) {
    // After a start, part_none means the part installed another script, since cur_scr resets the
    // status. Going on lets the new script begin within the same update.
    case part_none:
    case part_completed:
        return false;
    // A waiting part is not run; its status has to be changed from outside, as a selector does on
    // path completion. A failed part ends the update, and the next one decides what follows.
    case part_wait_path:
    case part_failed:
        return true;
    default:
        break;
    }
    // A part started in this pass first runs in the next update: the
    // brain's run handlers look for what their start asked of the world
    // (a path query, a goal, an action), which answers between updates.
    if (started)
        return true;
    // The part may replace the script while it runs: it is read again.
    for (u32 calls = 0; calls < run_calls; ++calls) {
        const ai_script_part* running = current_part();
        if (!running)
            break;
        part_run(*running);
        if (part_stage == 0 || m_status == part_completed || m_status == part_failed)
            break;
    }
    return m_status != part_completed;
}

void scripted_task::start_part(const ai_script_part& part)
{
    if (base_brain_unit* brain = brains())
        brain->on_new_part();
    // Set before part_start, because the part may complete, fail or replace the script in there;
    // setting it afterwards would overwrite that result.
    m_status = part_running;
    m_part_started = engine.timing().engine_time();
    part_start(part);
}

const ai_script_part* scripted_task::current_part() const
{
    const ai_script* s = m_player.script;
    return s && m_player.part_index < s->parts.size() ? &s->parts[m_player.part_index] : nullptr;
}

// ---- installing and dropping scripts ----------------------------------------

bool scripted_task::is_current() const
{
    // No manager, or a manager with no current task, counts as current, so a task used on its own
    // still gets its exit and enter parts.
    return !manager || !manager->cur_task() || manager->cur_task() == this;
}

// Swaps the script in a fixed order: exit parts of the old one, player state, the on_cur_scr hook,
// the brain's preconditions, then the enter parts of the new one. A null script goes the same way
// and just has no enter parts.
void scripted_task::cur_scr(const ai_script* script)
{
    // The lock also refuses a null script. Callers that must get through, such as interrupt_script
    // and on_deactivate, release it first.
    if (m_locked)
        return;
    base_brain_unit* brain = brains();
    bool current = is_current();
    const ai_script* old = m_player.script;
    // Copied before the exit parts and on_new_scr get a chance to change the set, as
    // reset_brain_preconds needs the state from before the swap.
    const ai::preconds old_preconds = brain ? brain->preconds : ai::preconds{};
    if (current && brain) {
        on_script_change();
        run_exit_parts(old);
        brain->uprise_priority_ai(0);
    }
    if (brain)
        brain->on_new_scr(script);
    m_player.script = script;
    m_player.part_index = 0;
    reset_part_state();
    // Also wipes the status the exit parts left behind, so the first part of the new script counts
    // as not started.
    m_status = part_none;
    // A dropped script's failure stays readable until the next one starts.
    if (script)
        m_fail_reason = nullptr;
    on_cur_scr(script);
    if (current && brain)
        reset_brain_preconds(old_preconds);
    // The script is stored before the manager is asked, because can_be_active judges the task by
    // it. If the task does not become current, its enter parts are not run here.
    if (!current && manager) {
        int restricted = 0, dead = 0;
        activity_args(restricted, dead);
        if (manager->try_select_task(this, restricted, dead) && can_be_active(restricted, dead))
            manager->select_task(restricted, dead);
        current = manager->cur_task() == this;
    }
    if (current && brain)
        run_enter_parts();
}

void scripted_task::run_exit_parts(const ai_script* old)
{
    if (!old)
        return;
    // Exit parts may stand anywhere in the list and run whether or not the script got that far.
    // They are started but not run, so their work has to be done in part_start.
    for (const ai_script_part& part : old->parts)
        if (part._on_exit)
            start_part(part);
}

void scripted_task::run_enter_parts()
{
    const ai_script* s = m_player.script;
    if (!s)
        return;
    // Starts the unbroken row of enter parts at the head and leaves the index on the last of them.
    // With parts 0 and 1 marked and 2 not, the index stays at 1, and advance_part moves to 2 once
    // that part completes. Each start resets the status, so the last one's result is what counts.
    while (m_player.part_index < s->parts.size() && s->parts[m_player.part_index]._on_enter) {
        start_part(s->parts[m_player.part_index]);
        // The part may have installed another script.
        if (m_player.script != s)
            return;
        const u32 next = m_player.part_index + 1;
        if (next >= s->parts.size() || !s->parts[next]._on_enter)
            return;
        m_player.part_index = next;
    }
}

void scripted_task::reset_brain_preconds(const ai::preconds& old)
{
    base_brain_unit& brain = *brains();
    // Begins from the brain's memory set and adds what preserve_preconds takes over from the old
    // one; other bits end with the old script.
    ai::preconds rebuilt = brain.memory_preconds;
    preserve_preconds(old, rebuilt);
    brain.preconds = rebuilt;
    // Makes a selector ask for fresh preconditions before its next choice.
    brain.preconds_updated = 0;
    if (brain.state_bits & base_brain_unit::state_turning)
        brain.stop_turning();
    if (brain.animation.animmove_mode == 1)
        brain.animation.animmove_mode = 0;
    // Tells commit_scr that trans_script has installed a script itself, and keeps update from
    // granting this pass an extra one.
    brain.state_bits |= base_brain_unit::state_script_set;
}

void scripted_task::interrupt_script()
{
    m_locked = false;
    cur_scr(nullptr);
}

void scripted_task::clear_scr()
{
    // Writes the player directly instead of through cur_scr, so this works under a lock, runs no
    // exit parts and does not tell the brain.
    reset_part_state();
    m_status = part_none;
    m_player.script = nullptr;
    m_player.part_index = 0;
}

void scripted_task::on_deactivate(int reason)
{
    base_task::on_deactivate(reason);
    // Released first, or cur_scr would refuse. Exit parts run in it only while is_current still
    // holds for this task.
    m_locked = false;
    cur_scr(nullptr);
}

void scripted_task::preserve_preconds(const ai::preconds& src, ai::preconds& dst) const
{
    if (const base_brain_unit* brain = brains())
        brain->preserve_preconds(src, dst);
}

// ---- parts ------------------------------------------------------------------

int scripted_task::part_start(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_set_path_completed_callback:
        // A value of any other kind stores an empty callback, so such a part withdraws one set
        // earlier.
        m_path_completed = part._data_0.kind() == uskeleton::variant_callback ? part._data_0.as_callback()
                                                                          : serializable_callback();
        on_part_completed(*this, false);
        return 1;
    case ai::part_set_scr_failed_callback:
        m_fail_callback = part._data_0.kind() == uskeleton::variant_callback ? part._data_0.as_callback()
                                                                         : serializable_callback();
        on_part_completed(*this, false);
        return 1;
    case ai::part_lock_task:
        // A second lock fails the part, and on_part_failed then releases the first lock too.
        if (m_locked) {
            on_part_failed(*this, "task's been already locked");
            return 1;
        }
        // From here cur_scr changes nothing until an unlock, a failure, an interruption or a
        // deactivation, and parts go on in the same script.
        m_locked = true;
        on_part_completed(*this, false);
        return 1;
    case ai::part_unlock_task:
        if (!m_locked) {
            on_part_failed(*this, "task's been already unlocked");
            return 1;
        }
        m_locked = false;
        on_part_completed(*this, false);
        return 1;
    default:
        break;
    }
    // Every other code belongs to the brain, whose handlers report back through the task passed
    // along.
    base_brain_unit* brain = brains();
    return brain ? brain->part_start(*this, part) : 0;
}

int scripted_task::part_run(const ai_script_part& part)
{
    base_brain_unit* brain = brains();
    return brain ? brain->part_run(*this, part) : 0;
}

void scripted_task::on_part_completed(base_task& task, bool force)
{
    (void)task;
    // A failure sticks: a handler that reports completion afterwards cannot hide it unless it
    // forces the change.
    if (m_status != part_failed || force)
        m_status = part_completed;
}

void scripted_task::on_part_failed(base_task& task, const char* reason)
{
    (void)task;
    m_status = part_failed;
    m_fail_reason = reason;
    // Released even without a brain, since a locked task could not be given the script that
    // follows the failure.
    m_locked = false;
    base_brain_unit* brain = brains();
    if (!brain)
        return;
    brain->stop_turning();
    // Only queued: the callback leaves this task through the brain's list and does not run inside
    // the failing part.
    queue_callback(*brain, m_fail_callback);
}

int scripted_task::chain_part_start(ai::parts code, u32 v)
{
    return chain_part_start(code, value::uint32(v), value(), value());
}

int scripted_task::chain_part_run(ai::parts code, u32 v)
{
    return chain_part_run(code, value::uint32(v), value(), value());
}

// Runs another part's code as a step of the current one. start_part is bypassed, so status and
// start time are not renewed, and a chained part that completes or fails does so for the outer
// part. The virtual call lets codes handled by subclasses work too.
int scripted_task::chain_part_start(ai::parts code, const value& a, const value& b, const value& c)
{
    // Lives on the stack until the call returns, so a handler must not keep its address.
    ai_script_part part;
    part.code = code;
    part._data_0 = a, part._data_1 = b, part._data_2 = c;
    return part_start(part);
}

int scripted_task::chain_part_run(ai::parts code, const value& a, const value& b, const value& c)
{
    ai_script_part part;
    part.code = code;
    part._data_0 = a, part._data_1 = b, part._data_2 = c;
    return part_run(part);
}

// ---- movement callbacks -----------------------------------------------------

str_shared scripted_task::stopped_action() const
{
    const ai_script* s = m_player.script;
    const u32 next = m_player.part_index + 1;
    // Looks one part ahead: when the script enters cover next, there is no stopping action to play
    // in between.
    if (s && next < s->parts.size() && s->parts[next].code == ai::part_enter_cover)
        return str_shared();
    const base_brain_unit* brain = brains();
    return brain ? brain->stopped_action() : str_shared();
}

int scripted_task::can_skip_stopping_path() const
{
    const ai_script_part* part = current_part();
    // Without a current part the answer is 0 as well.
    return part && part->code != ai::part_stop_moving ? 1 : 0;
}

void scripted_task::on_cannot_find_path_to_enemy()
{
    on_part_failed(*this, "no route: ai_brain_unit::update_enemy_pos");
}

void scripted_task::on_cannot_find_path_to_target()
{
    on_part_failed(*this, "no route: ai_brain_unit::update_target_pos");
}

void scripted_task::on_path_completed()
{
    base_brain_unit* brain = brains();
    if (!brain)
        return;
    const str_shared action = stopped_action();
    // An empty name, as before part_enter_cover, requests nothing. The part's status is not
    // touched here; a subclass that waits for the path has to complete it.
    if (!brain->is_player() && action.size() != 0)
        brain->target_action_request(action, 0, 0);
    queue_callback(*brain, m_path_completed);
}

int scripted_task::on_move_blocked(emoveresult& result)
{
    (void)result;
    if (base_brain_unit* brain = brains())
        brain->cur_action(stopped_action(), 0, 1, 0);
    return 0;
}

int scripted_task::on_move_stalled(const ai_local_movement_goal& goal)
{
    (void)goal;
    if (base_brain_unit* brain = brains())
        brain->cur_action(stopped_action(), 0, 1, 0);
    return 0;
}

void scripted_task::on_movement_failed(const char* reason)
{
    base_brain_unit* brain = brains();
    // The part fails whatever happens here; only the stopping action depends on the brain, which
    // may still need to complete the movement.
    if (brain && !brain->need_complete_movement())
        brain->cur_action(stopped_action(), 0, 1, 0);
    on_part_failed(*this, reason);
}

// ---- saves, network and debug texts -----------------------------------------

void scripted_task::save_active(u_archive& out, uobject* body)
{
    // load_active reads the fields in this same order, so a change here needs the same change
    // there.
    base_task::save_active(out, body);
    m_player.save_active(out, npc_of(body));
    serializable_callback::serialize(out, "_fail_callback", &m_fail_callback);
    serializable_callback::serialize(out, "_path_completed_callback", &m_path_completed);
    out.w_u8(0, "_partstatus", "u8", u8(m_status));
    save_time(out, "_cur_part_started_time", m_part_started, engine.timing().engine_time());
    out.w_bool(0, "_locked", "bool", m_locked);
}

void scripted_task::load_active(u_archive& in, uobject* body, u16 version)
{
    base_task::load_active(in, body, version);
    const bool reference_ok = m_player.load_active(in, npc_of(body));
    serializable_callback::deserialize(in, "_fail_callback", &m_fail_callback);
    serializable_callback::deserialize(in, "_path_completed_callback", &m_path_completed);
    const u32 status = in.r_u8(0, "_partstatus");
    m_part_started = load_time(in, "_cur_part_started_time", engine.timing().engine_time());
    m_locked = in.r_bool(0, "_locked");
    m_fail_reason = nullptr;
    m_status = status;
    // Checked after the last field has been read, so a refused script does not leave part of its
    // data unread in the archive.
    if (!validate_loaded(status, reference_ok, body)) {
        // Dropped without cur_scr: no exit parts are to run for a script whose saved state did not
        // fit.
        m_player.script = nullptr;
        m_player.part_index = 0;
        m_status = part_none;
        m_locked = false;
        reset_part_state();
    }
}

bool scripted_task::validate_loaded(u32 status, bool reference_ok, const uobject* body)
{
    // May be null: a task saved without a script passes as long as the reference itself was read
    // and the status is known.
    const ai_script* s = m_player.script;
    if (!reference_ok) {
        rlog("! %s: the saved script of task '%s' is no longer known: no script", name_of(body), debug_info());
        return false;
    }
    if (!known_status(status)) {
        rlog("! %s: task '%s' saved part status %u: no script", name_of(body), debug_info(), status);
        return false;
    }
    // The index may equal the count: the last part completed before the save.
    if (s && m_player.part_index > s->parts.size()) {
        rlog("! %s: task '%s' saved part %u of script '%s' (%u parts): no script", name_of(body), debug_info(),
             m_player.part_index, s->_name.c_str(), s->parts.size());
        return false;
    }
    // At the count only "no part started" fits: a completed part there
    // would move the index past the list.
    if (s && m_player.part_index == s->parts.size() && status != part_none) {
        // With those 4 parts, index 4 is accepted with part_none, the state advance_part leaves at
        // the end, and refused with part_running.
        rlog("! %s: task '%s' saved a started part past the %u parts of script '%s': no script", name_of(body),
             debug_info(), s->parts.size(), s->_name.c_str());
        return false;
    }
    return true;
}

void scripted_task::save_network(ai::state_data& state) const
{
    const ai_script_part* part = current_part();
    // The code fills bits 13 to 20 and is cleared first, so a task with no current part sends 0
    // there.
    state.word &= ~(u64(0xFF) << 13);
    if (!part)
        return;
    state.word |= u64(u32(part->code) & 0xFF) << 13;
    // The argument fills bits 48 to 63, and higher bits of the value are cut: 0x12345 is sent as
    // 0x2345.
    const auto put_arg = [&state](u64 v) { state.word = (state.word & ~(u64(0xFFFF) << 48)) | (v & 0xFFFF) << 48; };
    switch (part->code) {
    case ai::part_play_cover_action:
        // The brain does not keep its last network cover action yet.
        state.word &= ~(u64(1) << 39);
        put_arg(0xFFFF);
        break;
    case ai::part_danger_activity:
        put_arg(part->_data_0.as_u32());
        break;
    case ai::part_script_action:
        // Both flags are cleared and then set from whether the values are nonzero: 5 and 0 set bit
        // 39 and leave bit 40 clear.
        state.word = (state.word & ~(u64(3) << 39)) | u64(part->_data_1.as_u32() != 0) << 39 |
                     u64(part->_data_2.as_u32() != 0) << 40;
        // A string does not fit the 16 bits, so the argument field stays as it was.
        if (part->_data_0.kind() != uskeleton::variant_string)
            put_arg(part->_data_0.as_u32());
        break;
    default:
        break;
    }
}

const char* scripted_task::debug_scr() const
{
    return m_player.script ? m_player.script->_name.c_str() : "no script";
}

const char* scripted_task::debug_part() const
{
    const ai_script_part* part = current_part();
    if (!part)
        return "-";
    // The code is compared as unsigned before it indexes the name table, so a negative one is
    // caught too.
    return u32(part->code) < ai::part_count ? ai::parts_names[part->code].name : "part_invalid";
}
