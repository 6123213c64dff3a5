#pragma once
// The console settings of the sound manager (shared inside sound/ only):
// the user volumes of the buses, the requested sound language and the HDR
// mix's variables.
//
// The five volume commands and "lang_sound" are bound to the manager's
// state and made with it (sound_commands, owned by the running manager);
// the volume commands store the buses' user volumes under the update lock,
// which the update holds as it reads them. The float and integer variables
// register themselves before main; their values are plain floats written
// by the console (the thread that runs a console line, as a configuration
// is read or a person types) and read by the update: a change takes effect
// at the next update.

#include <memory>

#include "core/types.h"

class sound_manager;

namespace sound_settings {

// "s_master_headroom": the share of bus 0's volume the output keeps.
float master_headroom();
// "s_hdr_lmin_top": the lowest top of the HDR window, dB.
float hdr_lmin_top();
// "s_hdr_release_speed": dB a second the window's top falls.
float hdr_release_speed();
// "s_hdr_lsize": the window's size, dB; held at 1 dB at least, since the
// gains divide by it.
float hdr_lsize();

} // namespace sound_settings

// The manager's console commands; they leave the console as they go.
class sound_commands;
struct sound_commands_deleter {
    void operator()(sound_commands* commands) const;
};
using sound_commands_ptr = std::unique_ptr<sound_commands, sound_commands_deleter>;
sound_commands_ptr make_sound_commands(sound_manager& manager);
