/*
 * Checks before each step whether the running script may go on and installs another when it may
 * not. scripted_task::update calls process_script_select, which hands the id from select_script,
 * or from select_fail_script after a failed part, to commit_scr; install then looks it up and
 * passes it to cur_scr. The brain's state_script_set bit links the two classes: cleared before a
 * choice, set once cur_scr has installed on the current task.
 */
#include "ai/tasks/script_selector_task.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script_manager.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"

int script_selector_task::can_be_active(int restricted, int dead) const
{
    (void)restricted;
    return dead == 0 ? 1 : 0;
}

ai::scripts script_selector_task::select_script()
{
    return ai::scr_fail;
}

ai::scripts script_selector_task::select_fail_script() const
{
    return fail_scr_id != ai::scr_none ? ai::scripts(fail_scr_id) : ai::scr_fail;
}

ai::scripts script_selector_task::chosen_script()
{
    const ai::scripts chosen = select_script();
    return chosen != ai::scr_none ? chosen : default_script();
}

bool script_selector_task::script_is_valid() const
{
    const ai_script* s = script();
    const base_brain_unit* brain = brains();
    if (!s || s->parts.size() == 0 || !brain)
        return false;
    // Copies, so that what update_interrupts adds or removes does not reach the library's script.
    ai::preconds interrupts = s->_interrupts, negative = s->_neg_interrupts;
    update_interrupts(interrupts, negative);
    const ai::preconds& held = brain->preconds;
    // Interrupts 0110 with held 0100 give a nonzero first test and end the script; negative 0011
    // with held 0001 gives 0001 instead of 0011 and ends it too.
    for (u32 w = 0; w < ai::preconds::word_count; ++w)
        if ((held.words[w] & interrupts.words[w]) != 0 || (held.words[w] & negative.words[w]) != negative.words[w])
            return false;
    return !held.test(ai::precond_scr_done) && m_status != part_failed;
}

int script_selector_task::is_interrupts(ai::precond precondition) const
{
    const ai_script* s = script();
    if (!s || s->parts.size() == 0)
        return 0;
    ai::preconds interrupts = s->_interrupts, negative = s->_neg_interrupts;
    update_interrupts(interrupts, negative);
    return interrupts.test(precondition) ? 1 : 0;
}

int script_selector_task::process_script_select(u32 time, int restricted, int dead)
{
    (void)time, (void)restricted, (void)dead;
    base_brain_unit* brain = brains();
    if (!brain)
        return 0;
    if (!script_is_valid() || (brain->inner_state & base_brain_unit::inner_reselect)) {
        // An install on the current task zeroes preconds_updated; without this update the choice
        // would rest on the set carried over from the old script.
        if (!brain->preconds_updated)
            brain->update_preconds(0);
        if (m_status == part_failed && !(brain->inner_state & base_brain_unit::inner_reselect)) {
            const ai::scripts id = select_fail_script();
            m_dest_scr_id = id;
            commit_scr(id);
        } else {
            // A requested choice passes over the fail script even when a part failed. The bit is
            // cleared first, so one request leads to one choice.
            brain->inner_state &= u8(~base_brain_unit::inner_reselect);
            brain->state_bits &= ~base_brain_unit::state_script_set;
            commit_scr(chosen_script());
        }
    }
    // The chosen id may have no script in the library. The ordinary choice gets one more try; a 0
    // after that makes update call cur_scr with none.
    if (!script()) {
        brain->state_bits &= ~base_brain_unit::state_script_set;
        commit_scr(chosen_script());
        if (!script())
            return 0;
    }
    const ai_script* s = script();
    return s->parts.size() != 0 && part_index() < s->parts.size() ? 1 : 0;
}

void script_selector_task::commit_scr(ai::scripts id)
{
    base_brain_unit* brain = brains();
    if (brain)
        brain->state_bits &= ~base_brain_unit::state_script_set;
    const ai::scripts mapped = trans_script(id);
    // The subclass installed a script itself inside trans_script.
    if (brain && (brain->state_bits & base_brain_unit::state_script_set))
        return;
    install(mapped);
}

void script_selector_task::cur_scr_id(ai::scripts id)
{
    install(id);
}

void script_selector_task::install(u32 id)
{
    const ai_script* found = ai_script_manager::instance().scr_by_id(id);
    if (!found && id != ai::scr_none) {
        const uobject* body = object();
        rlog("! %s: task '%s' has no script of id %u to run", body ? body->name().c_str() : "", debug_info(), id);
    }
    // Written before cur_scr: an enter part run in there may commit another script, and that later
    // id has to be the one that remains.
    m_cur_scr_id = found ? id : ai::scr_none;
    cur_scr(found);
}

ai::scripts script_selector_task::select_new_script()
{
    if (base_brain_unit* brain = brains())
        brain->state_bits &= ~base_brain_unit::state_script_set;
    const ai::scripts id = select_script();
    commit_scr(id);
    return id;
}

void script_selector_task::on_cur_scr(const ai_script* s)
{
    // The fail script belongs to one script. cur_scr calls this before the enter parts, so a
    // part_set_fail_scr among them still takes effect.
    fail_scr_id = ai::scr_none;
    if (!s)
        m_cur_scr_id = ai::scr_none;
}

void script_selector_task::clear_scr()
{
    scripted_task::clear_scr();
    m_cur_scr_id = 255;
    m_dest_scr_id = ai::scr_none;
}

int script_selector_task::part_start(const ai_script_part& part)
{
    switch (part.code) {
    // Success does not complete the part: cur_scr has already reset status and index for the new
    // script, and completing here would skip its first part.
    case ai::part_set_scr: {
        const u32 id = part._data_0.as_u32();
        if (id == ai::scr_none || id >= ai::script_count)
            on_part_failed(*this, "ai::part_set_scr : script not found");
        else
            commit_scr(ai::scripts(id));
        return 1;
    }
    case ai::part_set_fail_scr:
        fail_scr_id = part._data_0.as_u32();
        on_part_completed(*this, false);
        return 1;
    default:
        return scripted_task::part_start(part);
    }
}

void script_selector_task::on_path_completed()
{
    // A part already completed or failed keeps its status. This replaces the base handling, so the
    // stopping action and the path callback are not issued from here.
    if (m_status == part_wait_path)
        on_part_completed(*this, false);
    else if (m_status == part_none || m_status == part_running)
        m_status = part_path_done;
    on_movement_completed();
}

void script_selector_task::save_network(ai::state_data& state) const
{
    scripted_task::save_network(state);
    // Id 7 is stored as 7 << 5 = 224. The base class puts the part code in bits 13 to 20, right
    // above this field.
    state.word = (state.word & ~(u64(0xFF) << 5)) | u64(m_cur_scr_id & 0xFF) << 5;
}

void script_selector_task::save_active(u_archive& out, uobject* body)
{
    scripted_task::save_active(out, body);
    out.w_u32(0, "_cur_scr_id", "u32", m_cur_scr_id);
    out.w_u32(0, "_dest_scr_id", "u32", m_dest_scr_id);
    out.w_u32(0, "_fail_scr_id", "u32", fail_scr_id);
}

void script_selector_task::load_active(u_archive& in, uobject* body, u16 version)
{
    scripted_task::load_active(in, body, version);
    m_cur_scr_id = in.r_u32(0, "_cur_scr_id");
    m_dest_scr_id = in.r_u32(0, "_dest_scr_id");
    fail_scr_id = in.r_u32(0, "_fail_scr_id");
    if (!script())
        m_cur_scr_id = ai::scr_none;
}
