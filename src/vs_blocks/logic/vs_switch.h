#pragma once
// Switches: flow blocks that fire their numbered outputs in turn, one per
// activation, starting again at the first ("logic/switch-2" to
// "logic/switch-5", and "logic/switch_param" whose level data give the
// number of outputs).
//
// `current` is the output the next activation fires. After the last output
// the switch follows its `type`: 0 stops (current 255: nothing fires until
// "reset"), 1 starts again at the first, any other value keeps firing the
// last. The switch moves on before it signals, so a block reached through
// the fired output that activates the switch again gets the next output,
// and one that fires "reset" makes the next activation fire "out-0".
//
// A target query names the output the next activation would fire; a
// non-zero query flag leaves the switch where it is, a zero flag moves it
// on as an activation would. A current index at or past the count (a
// stopped switch, or a save game's "_current") fires nothing.
//
// Level data: the holder's ("posx", "posy", "quant"), then "type" (u8).
// Save game: "_current" (u8).

#include "vs_blocks/logic/vs_outputs_holder.h"

namespace vs {

template <class H>
class switch_t : public outputs_holder_t<H, block, 30> {
public:
    // The current index of a switch that ran past its last output with
    // type 0.
    static constexpr u8 stopped = 255;

    pin_input reset{this, on<&switch_t::on_reset>{}};
    u8 current = 0;
    u8 type = 1;

    bool calc_output(unsigned& index, int query) override;
    void on_reset() { current = 0; }

    void enumerate_input_pins(block::input_enumerator each) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

template <unsigned N>
class switch_ final : public switch_t<outputs_holder_static<N>> {};

class switch_param final : public switch_t<outputs_holder_dynamic> {};

extern template class switch_t<outputs_holder_static<2>>;
extern template class switch_t<outputs_holder_static<3>>;
extern template class switch_t<outputs_holder_static<4>>;
extern template class switch_t<outputs_holder_static<5>>;
extern template class switch_t<outputs_holder_dynamic>;

} // namespace vs
