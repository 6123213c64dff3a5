#pragma once
// Random blocks: flow blocks that fire one of their numbered outputs, drawn
// at random, on each "activate".
//
//   random<N>, random_param             uniform, in cycles without
//                                       repetition, on the block's own
//                                       generator
//   random_chooser<N>, ..._param        weighted by a float per output on
//                                       the block's own generator; the cycle
//                                       pick when the weights add up to
//                                       almost nothing
//   random_ex<N>, random_ex_param       weighted by a byte per output, each
//                                       switched on and off by its "on-<i>"
//                                       and "off-<i>" inputs, on the game's
//                                       generator; "failed" when none is on
//
// Each block seeds its own generator with one step of urandom::game when it
// is made or cloned. A target query through a random block (get_output)
// draws exactly as an activation does. Nothing of a random block is saved
// with the game: a loaded game starts a new cycle.
//
// A pick's cycle is a 32-bit mask, so a block uses at most its first 30
// outputs: level data asking for more keep all the pins (links to them
// hold) and say so with one "!G" line; the outputs beyond never fire.
//
// Level data: the holder's ("posx", "posy", "quant"); the chooser then
// "prob_count" (u8) and "prob<i>" (fp32); the extended block "states_count"
// (u8), then "on_<i>" (bool) and, from graph format version 2, "wgt_<i>"
// (u8). Values beyond the outputs are read and dropped; outputs without one
// keep theirs. Damaged data keep the values as they were, with one "!G"
// line.
//
// Threads: the thread that runs the graph; neither the blocks nor the game
// generator's steps are locked.

#include <algorithm>

#include "core/containers/u_vector.h"
#include "core/math/urandom.h"
#include "vs_blocks/logic/vs_outputs_holder.h"

namespace vs {

// The outputs a pick chooses among: the first 30 at most.
constexpr unsigned random_outputs_used = 30;

// One pick in cycles without repetition over `count` (1 to 30) outputs:
// one step of `seed`; `used_mask` holds the outputs used in this cycle.
// Inline, so that a block of a fixed count divides by a constant.
inline unsigned random_cycle_pick(u32& seed, u32& used_mask, unsigned count)
{
    const u32 draw = urandom::draw_owned(seed);
    unsigned index = ((draw >> 8) | draw) % count;
    const u32 full = (1u << count) - 1;
    if ((used_mask & full) == full)
        used_mask &= ~full;
    // A drawn output already used moves up to the next one free.
    while (used_mask & (1u << index))
        index = index + 1 == count ? 0 : index + 1;
    used_mask |= 1u << index;
    // The output that closes a cycle counts as used in the next one, so
    // none fires twice in a row.
    if ((used_mask & full) == full)
        used_mask = (used_mask & ~full) | (1u << index);
    return index;
}

template <class H>
class random_t : public outputs_holder_t<H, block, random_outputs_used> {
public:
    using holder = outputs_holder_t<H, block, random_outputs_used>;

    u32 seed = urandom::game.draw();
    u32 used_mask = 0;

    random_t() = default;
    // A clone draws its own seed and continues the source's cycle.
    random_t(const random_t& other) : holder(other), used_mask(other.used_mask) {}

    bool calc_output(unsigned& index, int query) override
    {
        (void)query;
        if (picked_count() == 0)
            return false;
        index = random_cycle_pick(seed, used_mask, picked_count());
        return true;
    }

    void load_dynamic(u_archive& in, u16 version) override
    {
        holder::load_dynamic(in, version);
        if (this->output_count() > random_outputs_used)
            rlog("!G script [%s]: random block of %u outputs, only the first %u are picked", this->dbg_script(),
                 this->output_count(), random_outputs_used);
    }

protected:
    unsigned picked_count() const { return std::min(this->output_count(), random_outputs_used); }
};

template <unsigned N>
class random final : public random_t<outputs_holder_static<N>> {};

class random_param final : public random_t<outputs_holder_dynamic> {};

// ---- the chooser ----

// N outputs with a probability each.
template <unsigned N>
class random_chooser_static : public random_t<outputs_holder_static<N>> {
public:
    float* probabilities() { return m_prob; }
    const float* probabilities() const { return m_prob; }

private:
    float m_prob[N] = {};
};

// Outputs and probabilities in lists of one length.
class random_chooser_dynamic : public random_t<outputs_holder_dynamic> {
public:
    float* probabilities() { return m_prob.data(); }
    const float* probabilities() const { return m_prob.data(); }

    // Sets both lists to `n` entries (new probabilities 0); false, with one
    // "!" line and both as they were, when either cannot take it.
    bool quantity(unsigned n);

protected:
    void take_quantity(unsigned n) override { (void)quantity(n); }

private:
    u_vector<float> m_prob;
};

template <class S>
class random_chooser_t : public S {
public:
    bool calc_output(unsigned& index, int query) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

template <unsigned N>
class random_chooser final : public random_chooser_t<random_chooser_static<N>> {};

class random_chooser_param final : public random_chooser_t<random_chooser_dynamic> {};

// ---- the extended block ----

// The state of one output: its weight and whether it takes part in picks;
// its two inputs ("on-<i>", "off-<i>") switch it, signalling nothing.
class random_ex_locker : public input {
public:
    pin_input off{this, vs::on<&random_ex_locker::on_deactivate>{}};
    u8 weight = 1;
    bool on = true;

    void on_activate() override { on = true; }
    void on_deactivate() { on = false; }
};

template <unsigned N>
class random_ex_static : public random_t<outputs_holder_static<N>> {
public:
    random_ex_static() { adopt_states(); }
    random_ex_static(const random_ex_static& other) : random_t<outputs_holder_static<N>>(other)
    {
        for (unsigned i = 0; i < N; ++i) {
            m_states[i].weight = other.m_states[i].weight;
            m_states[i].on = other.m_states[i].on;
        }
        adopt_states();
    }

    random_ex_locker* states() { return m_states; }
    const random_ex_locker* states() const { return m_states; }

protected:
    void adopt_states()
    {
        for (random_ex_locker& state : m_states)
            state.owner(this);
    }

private:
    random_ex_locker m_states[N];
};

class random_ex_dynamic : public random_t<outputs_holder_dynamic> {
public:
    random_ex_dynamic() = default;
    random_ex_dynamic(const random_ex_dynamic& other);

    random_ex_locker* states() { return m_states.data(); }
    const random_ex_locker* states() const { return m_states.data(); }

    // Sets outputs and states to `n` (new states weight 1 and on); false,
    // with one "!" line and both as they were, when either cannot take it.
    bool quantity(unsigned n);

protected:
    void take_quantity(unsigned n) override { (void)quantity(n); }
    void adopt_states();

private:
    u_vector<random_ex_locker> m_states;
};

template <class S>
class random_ex_t : public S {
public:
    pin_output failed;

    random_ex_t() = default;
    // "failed" starts without links.
    random_ex_t(const random_ex_t& other) : S(other) {}

    bool calc_output(unsigned& index, int query) override;
    void on_failed() override { failed.signal(); }

    void enumerate_input_pins(block::input_enumerator each) override;
    void enumerate_output_pins(block::output_enumerator each) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

template <unsigned N>
class random_ex final : public random_ex_t<random_ex_static<N>> {};

class random_ex_param final : public random_ex_t<random_ex_dynamic> {
public:
    random_ex_param() { (void)quantity(2); }
    random_ex_param(const random_ex_param& other) = default;
};

extern template class random_chooser_t<random_chooser_static<2>>;
extern template class random_chooser_t<random_chooser_static<3>>;
extern template class random_chooser_t<random_chooser_static<4>>;
extern template class random_chooser_t<random_chooser_static<5>>;
extern template class random_chooser_t<random_chooser_dynamic>;
extern template class random_ex_t<random_ex_static<2>>;
extern template class random_ex_t<random_ex_static<3>>;
extern template class random_ex_t<random_ex_static<4>>;
extern template class random_ex_t<random_ex_static<5>>;
extern template class random_ex_t<random_ex_dynamic>;

} // namespace vs
