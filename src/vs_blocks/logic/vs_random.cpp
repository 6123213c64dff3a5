/*
 * Keeps a weight per output for the random blocks and draws outputs by those weights. Both
 * calc_output methods walk the usable outputs once, holding a candidate that a later output may
 * replace in proportion to its share of the total so far, so no second pass is needed. The
 * quantity methods resize the weight list and the base's outputs together, because picks, pins and
 * level data index the one by the length of the other. Loading lets the base read first, gathers
 * the values in a local array and hands them to the block only when the archive reports no
 * failure.
 */
#include "vs_blocks/logic/vs_random.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace vs {

// ---- the chooser ----

bool random_chooser_dynamic::quantity(unsigned n)
{
    // The probabilities are resized first and put back to this length if the outputs refuse, so
    // calc_output does not read past the shorter list.
    const u32 old = m_prob.size();
    if (!grown(m_prob.resize(n), "random chooser probabilities"))
        return false;
    if (!oquantity(n)) {
        (void)m_prob.resize(old);
        return false;
    }
    for (u32 i = old; i < n; ++i)
        m_prob[i] = 0.0f;
    return true;
}

// An output replaces the candidate when its probability reaches u times the sum so far. With
// probabilities 1 and 3 and u between 0 and 1, output 0 is taken first; then the sum is 4 and
// output 1 replaces it for u up to 0.75, which leaves output 0 about a quarter of the picks.
template <class S>
bool random_chooser_t<S>::calc_output(unsigned& index, int query)
{
    (void)query;
    const unsigned count = this->picked_count();
    if (count == 0)
        return false;
    const float* prob = this->probabilities();
    unsigned chosen = 0;
    float sum = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        // Drawn before the NaN test, so the seed moves one step per usable output whatever the
        // probabilities hold.
        const float u = float(urandom::draw_owned(this->seed)) / 32767.0f;
        // A NaN probability takes no part: added to the sum it would make
        // every later comparison false and leave the choice where it was.
        if (std::isnan(prob[i]))
            continue;
        sum += prob[i];
        if (prob[i] >= u * sum)
            chosen = i;
    }
    // Within this method only the fallback touches used_mask: a weighted pick leaves the cycle as
    // it was.
    index = sum < 1.0e-7f ? random_cycle_pick(this->seed, this->used_mask, count) : chosen;
    return true;
}

template <class S>
void random_chooser_t<S>::load_dynamic(u_archive& in, u16 version)
{
    S::load_dynamic(in, version);
    const u8 stored = in.r_u8(0, "prob_count");
    // The stored count is a byte, so 255 entries hold the longest list an archive can name.
    float read[255];
    for (u32 i = 0; i < stored; ++i)
        read[i] = in.r_fp32(0, numbered_pin_name("prob", i).c_str());
    if (in.failed()) {
        rlog("!G script [%s]: damaged random chooser, probabilities kept", this->dbg_script());
        return;
    }
    // With 5 stored values and 3 outputs, 5 are read and 3 copied; with 2 stored and 4 outputs,
    // the last two keep theirs. The smaller bound also keeps the unfilled tail of the array out of
    // the block.
    const u32 taken = std::min<u32>(stored, this->output_count());
    std::copy(read, read + taken, this->probabilities());
}

template <class S>
void random_chooser_t<S>::save_dynamic(u_archive& out) const
{
    S::save_dynamic(out);
    const u32 count = this->output_count();
    out.w_u8(0, "prob_count", "u8", u8(count));
    for (u32 i = 0; i < count; ++i)
        out.w_fp32(0, numbered_pin_name("prob", i).c_str(), "fp32", this->probabilities()[i]);
}

// The member bodies are in this source file, so a chooser over another storage type or count needs
// its own line here to link.
template class random_chooser_t<random_chooser_static<2>>;
template class random_chooser_t<random_chooser_static<3>>;
template class random_chooser_t<random_chooser_static<4>>;
template class random_chooser_t<random_chooser_static<5>>;
template class random_chooser_t<random_chooser_dynamic>;

// ---- the extended block ----

random_ex_dynamic::random_ex_dynamic(const random_ex_dynamic& other)
    : random_t<outputs_holder_dynamic>(other), m_states(other.m_states)
{
    // A copy that found no memory for the states keeps no outputs either.
    if (m_states.size() != output_count())
        (void)quantity(0);
    adopt_states();
}

void random_ex_dynamic::adopt_states()
{
    for (random_ex_locker& state : m_states)
        state.owner(this);
}

bool random_ex_dynamic::quantity(unsigned n)
{
    const u32 old = m_states.size();
    if (!grown(m_states.resize(n), "random block states"))
        return false;
    if (!oquantity(n)) {
        (void)m_states.resize(old);
        return false;
    }
    adopt_states();
    return true;
}

// The first output that takes part becomes the candidate without a draw; each later one replaces
// it with a chance of weight out of total. With weights 1 and 3 the second wins when draw % 4 is
// below 3, three times in four. When none takes part, index is left unset and the result is false.
template <class S>
bool random_ex_t<S>::calc_output(unsigned& index, int query)
{
    (void)query;
    const unsigned count = this->picked_count();
    const random_ex_locker* states = this->states();
    bool any = false;
    u32 total = 0;
    for (unsigned i = 0; i < count; ++i) {
        const u32 weight = states[i].weight;
        if (!states[i].on || weight == 0)
            continue;
        // Cannot overflow: 30 outputs of weight 255 add up to 7650.
        total += weight;
        if (!any) {
            any = true;
            index = i;
        } else if (urandom::game.draw() % total < weight) {
            index = i;
        }
    }
    return any;
}

template <class S>
void random_ex_t<S>::enumerate_input_pins(block::input_enumerator each)
{
    each(this->activate, "activate");
    random_ex_locker* states = this->states();
    for (u32 i = 0; i < this->output_count(); ++i) {
        each(states[i].pin, numbered_pin_name("on-", i).c_str());
        each(states[i].off, numbered_pin_name("off-", i).c_str());
    }
}

template <class S>
void random_ex_t<S>::enumerate_output_pins(block::output_enumerator each)
{
    this->enumerate_numbered_outputs(each);
    each(failed, "failed");
}

template <class S>
void random_ex_t<S>::load_dynamic(u_archive& in, u16 version)
{
    S::load_dynamic(in, version);
    const u8 stored = in.r_u8(0, "states_count");
    struct stored_state {
        bool on = true;
        u8 weight = 1;
    } read[255];
    for (u32 i = 0; i < stored; ++i) {
        read[i].on = in.r_bool(0, numbered_pin_name("on_", i).c_str());
        // Older data hold no weights; each then stays 1, which makes the pick even among the
        // outputs that are on.
        if (version >= 2)
            read[i].weight = in.r_u8(0, numbered_pin_name("wgt_", i).c_str());
    }
    if (in.failed()) {
        rlog("!G script [%s]: damaged random block states, states kept", this->dbg_script());
        return;
    }
    random_ex_locker* states = this->states();
    // Unlike the chooser's load, this writes every output: those past the stored count become
    // weight 1 and on, whatever they held.
    for (u32 i = 0; i < this->output_count(); ++i) {
        states[i].owner(this);
        states[i].weight = i < stored ? read[i].weight : 1;
        states[i].on = i < stored ? read[i].on : true;
    }
}

template <class S>
void random_ex_t<S>::save_dynamic(u_archive& out) const
{
    S::save_dynamic(out);
    const u32 count = this->output_count();
    out.w_u8(0, "states_count", "u8", u8(count));
    const random_ex_locker* states = this->states();
    for (u32 i = 0; i < count; ++i) {
        out.w_bool(0, numbered_pin_name("on_", i).c_str(), "bool", states[i].on);
        out.w_u8(0, numbered_pin_name("wgt_", i).c_str(), "u8", states[i].weight);
    }
}

template class random_ex_t<random_ex_static<2>>;
template class random_ex_t<random_ex_static<3>>;
template class random_ex_t<random_ex_static<4>>;
template class random_ex_t<random_ex_static<5>>;
template class random_ex_t<random_ex_dynamic>;

} // namespace vs
