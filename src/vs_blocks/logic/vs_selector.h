#pragma once
// Selectors: flow blocks that fire the output chosen last on every
// activation ("logic/select-2" to "logic/select-5", and
// "logic/select_param" whose level data give the number). One select input
// per output ("sel-0", "sel-1", ...) makes the choice and fires "selected";
// choosing the output already chosen fires it again only when
// `same_selected_allowed` is set. A choice fires no numbered output.
//
// Pins: inputs "activate", "sel-0" to "sel-<count-1>"; outputs "out-0" to
// "out-<count-1>", then "selected".
//
// The choice (`current`) is 0 after construction, after a clone and after
// reading level data; only the select inputs and a save game change it. A
// choice at or past the count (a save game's "_current") fires nothing
// until a select input chooses again. Target queries name the chosen
// output and never change it, whatever their flag.
//
// A "logic/select_param" keeps as many select inputs as outputs: when
// either list cannot take a new count, both keep the old one ("!" line).
//
// Level data: the holder's ("posx", "posy", "quant"), then
// "same_selected_allowed" (bool). Save game: "_current" (u8).

#include "vs_blocks/logic/vs_outputs_holder.h"

namespace vs {

// A select input: calls its owner's set_output with its own position in
// the owner's row. S is the selector storage that holds the row.
template <class S>
class selector_input final : public input {
public:
    void on_activate() override
    {
        S& selector = *static_cast<S*>(owner());
        selector.set_output(u32(this - selector.inputs()));
    }
};

// N outputs and N select inputs inside the block.
template <unsigned N>
class selector_static : public outputs_holder_t<outputs_holder_static<N>, block, N> {
public:
    using select_input = selector_input<selector_static>;

    selector_static() { adopt_inputs(); }
    selector_static(const selector_static& other)
        : outputs_holder_t<outputs_holder_static<N>, block, N>(other)
    {
        adopt_inputs();
    }

    virtual void set_output(unsigned index) = 0;

    u32 input_count() const { return N; }
    select_input* inputs() { return m_inputs; }

protected:
    void adopt_inputs()
    {
        for (select_input& each : m_inputs)
            each.owner(this);
    }

private:
    select_input m_inputs[N];
};

// Lists of outputs and select inputs of one length, in heap arrays.
class selector_dynamic : public outputs_holder_t<outputs_holder_dynamic, block, 30> {
public:
    using select_input = selector_input<selector_dynamic>;

    selector_dynamic() = default;
    selector_dynamic(const selector_dynamic& other);

    virtual void set_output(unsigned index) = 0;

    u32 input_count() const { return m_inputs.size(); }
    select_input* inputs() { return m_inputs.data(); }

    // Sets both lists to `n` entries, the block owning every input; false,
    // with one "!" line and both lists as they were, when either cannot
    // take it.
    bool quantity(unsigned n);

protected:
    void take_quantity(unsigned n) override { (void)quantity(n); }
    void adopt_inputs();

private:
    u_vector<select_input> m_inputs;
};

template <class S>
class selector_t : public S {
public:
    bool same_selected_allowed = false;
    u8 current = 0;
    pin_output selected;

    selector_t() = default;
    // A clone keeps the numbered outputs' links and same_selected_allowed;
    // its choice is output 0 and "selected" starts without links.
    selector_t(const selector_t& other) : S(other), same_selected_allowed(other.same_selected_allowed) {}

    bool calc_output(unsigned& index, int query) override;
    void set_output(unsigned index) override;

    void enumerate_input_pins(block::input_enumerator each) override;
    void enumerate_output_pins(block::output_enumerator each) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

template <unsigned N>
class selector final : public selector_t<selector_static<N>> {};

class selector_param final : public selector_t<selector_dynamic> {
public:
    selector_param() { (void)quantity(2); }
    selector_param(const selector_param& other) = default;
};

extern template class selector_t<selector_static<2>>;
extern template class selector_t<selector_static<3>>;
extern template class selector_t<selector_static<4>>;
extern template class selector_t<selector_static<5>>;
extern template class selector_t<selector_dynamic>;

} // namespace vs
