/*
 * Keeps the inputs of the logic conditions as bits of one byte and evaluates them at once when
 * auto_touch is set, or through the engine's timing queue after do_activate. The queued callback
 * leads back to the block's virtual on_activate. The destructor and unload_dynamic both withdraw
 * it, so the queue keeps no pointer to a block that is gone.
 */
#include "vs_blocks/logic/vs_conditions.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/call_targets.h"

namespace vs {

// The registry restores the code only onto the seven condition types.
void condition_activate_target(void* target)
{
    // The pointer was stored as a block, so it must be cast back to block before going down to
    // condition.
    static_cast<condition*>(static_cast<block*>(target))->on_activate();
}

// ---- condition ----

condition::~condition()
{
    (void)engine.timing().queue().remove(activation_callback());
}

serializable_callback condition::activation_callback()
{
    // Adding and removing both build the callback here, so they always name the same entry.
    return vs_block_step(this, &condition_activate_target);
}

void condition::enumerate_output_pins(output_enumerator each)
{
    each(then, "then");
    each(otherwise, "else");
}

void condition::do_activate()
{
    engine_timing& timing = engine.timing();
    timing.queue().add(activation_callback(), timing.engine_time());
}

void condition::on_reset()
{
    inputs = 0;
    if (auto_touch)
        on_activate();
}

void condition::set_input(u32 index, bool value)
{
    // With inputs at 1, setting index 1 gives bit 2 and inputs 3; clearing index 0 then leaves 2.
    // Setting a bit that is already set still evaluates again under auto_touch.
    const u8 bit = u8(1u << index);
    inputs = u8(value ? inputs | bit : inputs & ~bit);
    if (auto_touch)
        on_activate();
}

void condition::unload_dynamic()
{
    (void)engine.timing().queue().remove(activation_callback());
}

void condition::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const bool touch = in.r_bool(0, "auto_touch");
    if (in.failed()) {
        rlog("!G script [%s]: damaged condition settings, defaults kept", dbg_script());
        return;
    }
    auto_touch = touch;
}

void condition::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_bool(0, "auto_touch", "bool", auto_touch);
}

void condition::load_active(u_archive& in, u16 version)
{
    block::load_active(in, version);
    const u8 saved = in.r_bool8(0, "flags0");
    if (in.failed()) {
        rlog("!G script [%s]: damaged condition state, defaults kept", dbg_script());
        return;
    }
    // Bits outside the mask are dropped: a saved 7 with a mask of 3 becomes 3. Nothing is
    // evaluated here, so loading signals no pin.
    inputs = u8(saved & input_mask());
}

void condition::save_active(u_archive& out) const
{
    block::save_active(out);
    out.w_bool8_bits(0, "flags0", "bool8", u8(inputs & input_mask()));
}

// ---- the pin rows ----

void condition_2::enumerate_input_pins(input_enumerator each)
{
    each(activate, "activate");
    each(reset, "*-");
    each(set_1, "1+");
    each(set_2, "2+");
    each(clear_1, "1-");
    each(clear_2, "2-");
}

void condition_3::enumerate_input_pins(input_enumerator each)
{
    each(activate, "activate");
    each(reset, "*-");
    each(set_1, "1+");
    each(set_2, "2+");
    each(set_3, "3+");
    each(clear_1, "1-");
    each(clear_2, "2-");
    each(clear_3, "3-");
}


// ---- and_2_ext ----

void and_2_ext::on_activate()
{
    if (!holds()) {
        otherwise.signal();
        return;
    }
    // Clearing comes before the signal, so inputs set again in answer to "then" are not wiped.
    // Under auto_touch, on_reset also evaluates the emptied inputs first.
    on_reset();
    then.signal();
}

} // namespace vs
