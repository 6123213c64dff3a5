/*
 * Loads, saves and tests the counter blocks. The input handlers in the base class step the number
 * and hand over to the kind's check(), which reads it through effective(), so an unset counter is
 * tested at its initial value. The loaders read their fields into locals and assign them only once
 * the archive reports no failure, so damaged data cannot leave a counter half changed.
 */
#include "vs_blocks/logic/vs_counters.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace vs {

// ---- counter_base ----

void counter_base::enumerate_input_pins(input_enumerator each)
{
    each(touch, "touch");
    each(inc, "+");
    each(dec, "-");
    each(reset, "reset");
}

bool counter_base::settings_read(u_archive& in) const
{
    if (!in.failed())
        return true;
    rlog("!G script [%s]: damaged counter settings, defaults kept", dbg_script());
    return false;
}

void counter_base::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const s32 initial = in.r_s32(0, "value");
    if (settings_read(in))
        value = initial;
}

void counter_base::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_s32(0, "value", "s32", value);
}

void counter_base::load_active(u_archive& in, u16 version)
{
    block::load_active(in, version);
    const s32 current = in.r_s32(0, "current_value");
    const s32 initial = in.r_s32(0, "initial_value");
    if (in.failed()) {
        rlog("!G script [%s]: damaged counter state, defaults kept", dbg_script());
        return;
    }
    // The saver writes this number raw, so a counter saved while unset comes back unset and goes
    // on following its initial value.
    current_value = current;
    value = initial;
}

void counter_base::save_active(u_archive& out) const
{
    block::save_active(out);
    out.w_s32(0, "current_value", "s32", current_value);
    out.w_s32(0, "initial_value", "s32", value);
}

// ---- counter ----

void counter::check()
{
    if (effective() == 0)
        is_zero.signal();
}

// ---- counter_ref ----

template <bool TouchOnStep>
void counter_ref<TouchOnStep>::enumerate_output_pins(output_enumerator each)
{
    each(is_zero, "? == 0");
    each(below, "? <  ref");
    each(equal, "? == ref");
    each(above, "? >  ref");
}

template <bool TouchOnStep>
void counter_ref<TouchOnStep>::check()
{
    // Each step reads the counter afresh: an earlier output may change it.
    if (effective() == 0)
        is_zero.signal();
    // With reference 5 and the counter at 4, a handler here that signals "+" makes it 5, and "? ==
    // ref" then fires in this same test. In counter_ref<true> that nested step also runs its own
    // test, so "? == ref" fires twice.
    if (effective() < reference)
        below.signal();
    if (effective() == reference)
        equal.signal();
    if (effective() > reference)
        above.signal();
}

template <bool TouchOnStep>
u_string<32> counter_ref<TouchOnStep>::view_info() const
{
    u_string<32> caption;
    caption.set("%d", reference);
    return caption;
}

template <bool TouchOnStep>
void counter_ref<TouchOnStep>::load_dynamic(u_archive& in, u16 version)
{
    // Goes to the block's loader and not to counter_base's, which would assign "value" before
    // "reference" is known to be whole.
    block::load_dynamic(in, version);
    const s32 initial = in.r_s32(0, "value");
    const s32 read_reference = in.r_s32(0, "reference");
    if (!this->settings_read(in))
        return;
    this->value = initial;
    reference = read_reference;
}

template <bool TouchOnStep>
void counter_ref<TouchOnStep>::save_dynamic(u_archive& out) const
{
    counter_base::save_dynamic(out);
    out.w_s32(0, "reference", "s32", reference);
}

// The member bodies exist only in this source, so both instantiations the header declares extern
// must be emitted here.
template class counter_ref<true>;
template class counter_ref<false>;

// ---- counter_sel ----

counter_sel::counter_sel()
{
    (void)numbered.oquantity(starting_outputs);
}

void counter_sel::enumerate_output_pins(output_enumerator each)
{
    each(negative, "? <  0");
    each(beyond, "? >= Qnt");
    for (u32 i = 0; i < numbered.output_count(); ++i)
        each(numbered.outputs()[i], numbered_pin_name("? == ", i).c_str());
}

void counter_sel::check()
{
    // Read once, so a handler that changes the counter cannot make a second output fire in this
    // test. The sign is tested before the cast, as u32(-1) would pass for a huge index. With two
    // numbered outputs, 1 fires "? == 1" and 2 fires "? >= Qnt".
    const s32 at = effective();
    if (at < 0)
        negative.signal();
    else if (u32(at) < numbered.output_count())
        numbered.outputs()[at].signal();
    else
        beyond.signal();
}

void counter_sel::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const s32 initial = in.r_s32(0, "value");
    const u8 quant = in.r_u8(0, "quant");
    if (!settings_read(in))
        return;
    value = initial;
    (void)numbered.oquantity(quant);
}

void counter_sel::save_dynamic(u_archive& out) const
{
    counter_base::save_dynamic(out);
    out.w_u8(0, "quant", "u8", u8(numbered.output_count()));
}

} // namespace vs
