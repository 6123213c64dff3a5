/*
 * Answers questions about the running game: one check returns a yes or no, the other two signal an
 * output when activated.
 */
#include "vs_blocks/triggers/player/vs_checkers.h"

#include <cstring>

#include "core/u_core.h"
#include "vEdiroz/services/xbox_state.h"

namespace vs {

// Without a state instance the answer is no.
bool check_gamepad::check() const { return xbox_state::instance && xbox_state::instance->gamepad_mode(); }

void check_build_key::enumerate_output_pins(output_enumerator each)
{
    each(outputs[oska_default], "Oska (default)");
    each(outputs[tuvo], "Tuvo");
    each(outputs[oska_tuvo], "Oska_Tuvo");
}

check_build_key::answer check_build_key::answer_of(const char* key)
{
    if (key && std::strcmp(key, "Tuvo") == 0)
        return tuvo;
    if (key && std::strcmp(key, "Oska_Tuvo") == 0)
        return oska_tuvo;
    // The comparison is exact, so a null key, an unknown one or "tuvo" in lower case ends here.
    return oska_default;
}

void check_build_key::on_activate()
{
    base_action::on_activate();
    // The answer doubles as the output's index, so one output fires per activation.
    outputs[answer_of(::core.edition().c_str())].signal();
}

void check_platform::enumerate_output_pins(output_enumerator each)
{
    each(pc, "pc");
    each(xbox, "xbox");
    each(ps3, "ps3");
    each(appstore, "appstore");
}

void check_platform::on_activate()
{
    base_action::on_activate();
    pc.signal();
}

} // namespace vs
