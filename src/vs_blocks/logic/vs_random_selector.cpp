/*
 * Splits a signal between two outputs by one random draw and lets a failure signal fire the
 * opposite output once. The two flags carry the state between signals: on_in opens the second try
 * and second_try uses it up.
 */
#include "vs_blocks/logic/vs_random_selector.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"

namespace vs {

void random_selector_2::on_in()
{
    me_called = true;
    other_called = false;
    // A NaN probability compares false: "out_2".
    if (probability > urandom::game.unit())
        out_1.signal();
    else
        out_2.signal();
}

// Ignores a failure that comes before any "in", unless the level data set me_called, and one that
// comes after the try is spent.
void random_selector_2::second_try(const pin_output& other)
{
    if (!me_called || other_called)
        return;
    // Set before signalling, so a failure raised inside the signal finds the try spent instead of
    // bouncing between the outputs.
    other_called = true;
    other.signal();
}

void random_selector_2::enumerate_input_pins(input_enumerator each)
{
    each(in, "in");
    each(failed_1, "failed_1");
    each(failed_2, "failed_2");
}

void random_selector_2::enumerate_output_pins(output_enumerator each)
{
    each(out_1, "out_1");
    each(out_2, "out_2");
}

void random_selector_2::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const float read_probability = in.r_fp32(0, "probability");
    const bool read_me = in.r_bool(0, "me_called");
    const bool read_other = in.r_bool(0, "other_called");
    if (in.failed()) {
        rlog("!G script [%s]: damaged random selector, defaults kept", dbg_script());
        return;
    }
    probability = read_probability;
    me_called = read_me;
    other_called = read_other;
}

void random_selector_2::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_fp32(0, "probability", "fp32", probability);
    out.w_bool(0, "me_called", "bool", me_called);
    out.w_bool(0, "other_called", "bool", other_called);
}

} // namespace vs
