#pragma once
// The logic room of the block library: the flow blocks that steer a graph's
// signals (conditions and hubs, counters, switches, selectors, random
// choosers, lockers, the graph path) and the delays and timers, from the
// engine's clock to the network server's (vs_delay_net.h) and the HUD's
// respawn timer. The blocks that fire one of a row of outputs share the
// shape below. Other rooms' blocks reach them only through their pins and,
// for the routing blocks, through target queries (refs/target_ref.h).
//
// Output holders: the shared shape of the flow blocks that fire one of a
// row of numbered outputs ("out-0", "out-1", ...) on their "activate" input
// (switches, selectors, the random blocks), and vs::input, the base of
// input pins that are objects of their own inside a block.
//
// outputs_holder_t<H, B, M> is the block: B its block base (vs::block), H
// the storage of the outputs (also a base), M the bound the family means to
// keep (the holder uses a stored quantity as it is; the random blocks are
// the ones that need M). A concrete block supplies the rule:
//
//   class pick_first : public vs::outputs_holder_t<vs::outputs_holder_static<3>, vs::block, 30> {
//       bool calc_output(unsigned& index, int query) override { index = 0; return true; }
//   };
//
// "activate" asks calc_output(index, 0) and signals output `index`, or
// calls on_failed when the rule names none. A target query (get_output)
// asks the same rule with the caller's flag: zero lets the block move on as
// an activation would (without signalling), non-zero only looks.
//
// Storage: outputs_holder_static<N> keeps N pins inside the block and its
// level data cannot change that; outputs_holder_dynamic keeps them in one
// heap array of exactly the count its level data give ("quant", 0 to 255).
// The count is final before the graph links the block (links are pin
// positions): it changes only in a constructor and while level data are
// read.
//
// Level data: the block base's "posx", "posy", then "quant" (u8); derived
// fields follow. Damaged data keep the count with one "!G" line.
//
// Threads: the thread that runs the graph; nothing is locked.

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/strings/u_string.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

namespace vs {

// A pin name of a numbered row ("out-3", "sel-12"), formed on the stack for
// one enumeration call; the callee copies it if it keeps it.
class numbered_pin_name {
public:
    numbered_pin_name(const char* prefix, u32 index) { m_text.set("%s%u", prefix, index); }
    const char* c_str() const { return m_text.c_str(); }

private:
    u_string<32> m_text;
};

// N output pins inside the block.
template <unsigned N>
class outputs_holder_static {
public:
    static constexpr bool fixed_count = true;

    u32 output_count() const { return N; }
    pin_output* outputs() { return m_outputs; }
    const pin_output* outputs() const { return m_outputs; }

private:
    pin_output m_outputs[N];
};

// A list of output pins in one heap array of exactly the pins it needs.
class outputs_holder_dynamic {
public:
    static constexpr bool fixed_count = false;

    u32 output_count() const { return m_outputs.size(); }
    pin_output* outputs() { return m_outputs.data(); }
    const pin_output* outputs() const { return m_outputs.data(); }

    // Sets the number of outputs. Growing takes an array of exactly `n`
    // pins (the existing ones keep their links, the new ones have none);
    // shrinking drops the pins past `n` with their links and keeps the
    // array. False, with one "!" line and the count unchanged, when the
    // array cannot be had.
    bool oquantity(unsigned n);
    // Room for `n` pins without changing the count; false when it cannot
    // be had (nothing logged).
    bool reserve_outputs(unsigned n) { return m_outputs.reserve(n); }

private:
    u_vector<pin_output> m_outputs;
};

template <class H, class B, unsigned M>
class outputs_holder_t : public B, public H {
public:
    static constexpr unsigned output_bound = M;

    pin_input activate{this, on<&outputs_holder_t::on_activate>{}};

    outputs_holder_t() = default;
    outputs_holder_t(const outputs_holder_t& other) = default;

    // The block's rule: true with the output to fire in `index`, false when
    // there is none. A zero `query` is an activation (the block may move
    // on); a non-zero one only asks which output is current.
    virtual bool calc_output(unsigned& index, int query) = 0;
    // An activation found no output.
    virtual void on_failed() {}

    void on_activate()
    {
        unsigned index = 0;
        if (current_pin(index, 0))
            this->outputs()[index].signal();
        else
            on_failed();
    }

    bool get_output(pin_output*& pin, int query) override
    {
        unsigned index = 0;
        if (!current_pin(index, query))
            return false;
        pin = &this->outputs()[index];
        return true;
    }

    void enumerate_input_pins(block::input_enumerator each) override { each(activate, "activate"); }
    void enumerate_output_pins(block::output_enumerator each) override { enumerate_numbered_outputs(each); }

    void load_dynamic(u_archive& in, u16 version) override
    {
        B::load_dynamic(in, version);
        const u8 quant = in.r_u8(0, "quant");
        if (in.failed()) {
            rlog("!G script [%s]: damaged output count, %u outputs kept", this->dbg_script(),
                 this->output_count());
            return;
        }
        if constexpr (!H::fixed_count)
            take_quantity(quant);
    }
    void save_dynamic(u_archive& out) const override
    {
        B::save_dynamic(out);
        out.w_u8(0, "quant", "u8", u8(this->output_count()));
    }

protected:
    // Gives the block the count its level data name (dynamic storage only).
    // A block with more pin rows than the outputs resizes them all here.
    virtual void take_quantity(unsigned n)
    {
        if constexpr (!H::fixed_count)
            (void)this->oquantity(n);
    }

    void enumerate_numbered_outputs(block::output_enumerator each)
    {
        for (u32 i = 0; i < this->output_count(); ++i)
            each(this->outputs()[i], numbered_pin_name("out-", i).c_str());
    }

private:
    // The rule's answer, checked against the pins really there: a rule may
    // name an index read from a save game.
    bool current_pin(unsigned& index, int query)
    {
        return calc_output(index, query) && index < this->output_count();
    }
};

// The save-game state of the blocks that keep a current output: "_current"
// (u8). A stored index may lie past the count (the blocks fire nothing
// then); damaged data keep `current` with one "!G" line.
void load_current_output(u_archive& in, u8& current, const block& item);
void save_current_output(u_archive& out, u8 current);

// An input pin that is an object of its own inside a block: the pin calls
// the object's on_activate, and the graph finds the block behind the pin
// by asking the object's dcast_block, which answers with the owner. A copy
// calls the copy and keeps the owner.
class input : public block {
public:
    pin_input pin{this, on<&input::fire>{}};

    input() = default;
    input(const input& other) = default;

    block* dcast_block() override { return m_owner; }
    virtual void on_activate() = 0;

    block* owner() const { return m_owner; }
    void owner(block* item) { m_owner = item; }

private:
    void fire() { on_activate(); }

    block* m_owner = nullptr;
};

} // namespace vs
