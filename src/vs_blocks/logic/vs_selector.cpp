/*
 * Remembers one chosen output and names it for every activation or query until a select input
 * changes it. A select input works out its position in the owner's row and passes it to
 * set_output, which stores it in current; calc_output only reads it back. The row of inputs and
 * the outputs must therefore keep one length, and each input must know its block, which quantity
 * and adopt_inputs see to.
 */
#include "vs_blocks/logic/vs_selector.h"

namespace vs {

// ---- dynamic storage ---------------------------------------------------------

selector_dynamic::selector_dynamic(const selector_dynamic& other)
    : outputs_holder_t<outputs_holder_dynamic, block, 30>(other), m_inputs(other.m_inputs)
{
    // A copy that found no room for its lists keeps none of either.
    if (!quantity(m_inputs.size())) {
        // Clearing the inputs and setting the outputs to 0 leaves both lists equal, so pin
        // enumeration still stays within bounds.
        m_inputs.clear();
        (void)oquantity(0);
    }
}

bool selector_dynamic::quantity(unsigned n)
{
    // Both lists get their room first, so that neither changes unless both
    // can: pins enumerated past a shorter input list would be read beyond
    // it.
    if (!grown(reserve_outputs(n) && m_inputs.reserve(n), "script selector pins"))
        return false;
    (void)oquantity(n);
    (void)m_inputs.resize(n);
    // Runs after the resize because new entries have no owner yet, and a select input casts and
    // dereferences its owner when activated.
    adopt_inputs();
    return true;
}

void selector_dynamic::adopt_inputs()
{
    for (select_input& each : m_inputs)
        each.owner(this);
}

// ---- the selector rule -------------------------------------------------------

template <class S>
bool selector_t<S>::calc_output(unsigned& index, int)
{
    // Index is written even when the result is false, so callers must test the result before using
    // it.
    index = current;
    return current < this->output_count();
}

template <class S>
void selector_t<S>::set_output(unsigned index)
{
    const u8 previous = current;
    // Stored before "selected" fires, so an activation made inside that signal already gets the
    // new choice.
    current = u8(index);
    if (current != previous || same_selected_allowed)
        selected.signal();
}

template <class S>
void selector_t<S>::enumerate_input_pins(block::input_enumerator each)
{
    each(this->activate, "activate");
    for (u32 i = 0; i < this->input_count(); ++i)
        each(this->inputs()[i].pin, numbered_pin_name("sel-", i).c_str());
}

template <class S>
void selector_t<S>::enumerate_output_pins(block::output_enumerator each)
{
    this->enumerate_numbered_outputs(each);
    each(selected, "selected");
}

template <class S>
void selector_t<S>::load_dynamic(u_archive& in, u16 version)
{
    S::load_dynamic(in, version);
    // Reset ahead of the failure test, so damaged level data also put the choice back to output 0.
    current = 0;
    if (in.failed())
        return;  // reported by the holder
    const bool allowed = in.r_bool(0, "same_selected_allowed");
    if (in.failed()) {
        rlog("!G script [%s]: damaged selector settings, defaults kept", this->dbg_script());
        return;
    }
    same_selected_allowed = allowed;
}

template <class S>
void selector_t<S>::save_dynamic(u_archive& out) const
{
    S::save_dynamic(out);
    out.w_bool(0, "same_selected_allowed", "bool", same_selected_allowed);
}

template <class S>
void selector_t<S>::load_active(u_archive& in, u16 version)
{
    block::load_active(in, version);
    load_current_output(in, current, *this);
}

template <class S>
void selector_t<S>::save_active(u_archive& out) const
{
    block::save_active(out);
    save_current_output(out, current);
}

template class selector_t<selector_static<2>>;
template class selector_t<selector_static<3>>;
template class selector_t<selector_static<4>>;
template class selector_t<selector_static<5>>;
template class selector_t<selector_dynamic>;

} // namespace vs
