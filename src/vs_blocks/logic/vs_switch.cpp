/*
 * Steps through the outputs one per draw, with current holding the next one to fire. calc_output
 * hands out current and moves it on before returning, and the active load and save carry that
 * position through a save game.
 */
#include "vs_blocks/logic/vs_switch.h"

namespace vs {

template <class H>
bool switch_t<H>::calc_output(unsigned& index, int query)
{
    index = current;
    const u32 count = this->output_count();
    if (current >= count)
        return false;
    if (query != 0)
        return true;
    // With 3 outputs the indices run 0, 1, 2. After 2, type 1 goes back to 0, type 0 sets 255,
    // which the count test above turns down on the next call, and another type stays at 2.
    if (current + 1u < count)
        ++current;
    else if (type == 1)
        current = 0;
    else if (type == 0)
        current = stopped;
    return true;
}

template <class H>
void switch_t<H>::enumerate_input_pins(block::input_enumerator each)
{
    each(this->activate, "activate");
    each(reset, "reset");
}

template <class H>
void switch_t<H>::load_dynamic(u_archive& in, u16 version)
{
    outputs_holder_t<H, block, 30>::load_dynamic(in, version);
    if (in.failed())
        return;  // reported by the holder
    // Read only after the holder's data proved good, and kept in a local so that a failed read
    // leaves type as it was.
    const u8 stored_type = in.r_u8(0, "type");
    if (in.failed()) {
        rlog("!G script [%s]: damaged switch settings, defaults kept", this->dbg_script());
        return;
    }
    type = stored_type;
}

template <class H>
void switch_t<H>::save_dynamic(u_archive& out) const
{
    outputs_holder_t<H, block, 30>::save_dynamic(out);
    out.w_u8(0, "type", "u8", type);
}

template <class H>
void switch_t<H>::load_active(u_archive& in, u16 version)
{
    block::load_active(in, version);
    load_current_output(in, current, *this);
}

template <class H>
void switch_t<H>::save_active(u_archive& out) const
{
    block::save_active(out);
    save_current_output(out, current);
}

template class switch_t<outputs_holder_static<2>>;
template class switch_t<outputs_holder_static<3>>;
template class switch_t<outputs_holder_static<4>>;
template class switch_t<outputs_holder_static<5>>;
template class switch_t<outputs_holder_dynamic>;

} // namespace vs
