// Console lines come from users, configuration files and scripts unchecked.
// The input is run as a line at once, as a deferred line and as keys typed
// into the console window, with a few variables of every kind registered
// and the renderer's variables and commands (options, switches, resets) and
// the player's look and key settings, and the sound settings (the buses'
// volumes, the sound language, the HDR mix's variables).
#include <cstdint>
#include <string>

#include "core/strings/u_string.h"
#include "game/player/cplayer_look.h"
#include "sound/manager/sound_manager_impl.h"
#include "uRender/front/crender.h"
#include "vEdiroz/console/server_impl.h"
#include "vEdiroz/console/variables.h"
#include "fuzz_target.h"

namespace {

constexpr u8 flags = uconsole::command::flag_enabled | uconsole::command::flag_saved;

bool s_bool = false;
u32 s_mask = 0;
const u_token s_tokens[] = {{"off", 0}, {"on", 1}, {"auto", 2}, {nullptr, 0}};

// Runs its arguments as a further line at once or deferred, so that
// nesting and re-deferring are reached from the input.
class runner final : public uconsole::command {
public:
    runner(const char* name, bool deferred)
        : command(name, flag_enabled | flag_empty_arguments), m_deferred(deferred)
    {
    }
    void execute(const char* arguments) override
    {
        if (m_deferred)
            console()->execute_deferred("%s", arguments);
        else
            console()->execute("%s", arguments);
    }

private:
    bool m_deferred;
};

void register_commands()
{
    static uconsole::cmd_bool on_off("fz_bool", flags, &s_bool);
    static uconsole::cmd_mask mask("fz_mask", flags | uconsole::command::flag_lower_case, &s_mask, 1, 3, 1);
    static uconsole::c_int integer("fz_int", flags, -5, 70000, 3);
    static uconsole::c_int_token named("fz_named", flags, 0, 2, s_tokens, 1);
    static uconsole::c_fp real("fz_float", flags, -1.0f, 1.0e30f, 0.5f);
    static uconsole::c_int token_value("fz_token_value", 0, 0, 0, 0);
    static s32 token = 0;
    static uconsole::cmd_token tokens("fz_token", flags, &token, s_tokens);
    static runner now("fz_run", false);
    static runner later("fz_defer", true);
    static const bool renderer = (u_render_initconsole(), true);
    static const bool look = (player_register_look_settings(), true);
    // The running manager registers its volume and language commands.
    static sound_manager& sounds = sound_manager_impl();
    (void)renderer, (void)look, (void)sounds;
}

void type_keys(uconsole::server_impl& window, const uint8_t* data, size_t size)
{
    window.show();
    for (size_t i = 0; i + 1 < size; i += 2) {
        // The second byte picks the event and the key's high bits.
        const int key = data[i] | ((data[i + 1] & 0x1) << 8);
        const int shift = (data[i + 1] >> 1) & 1;
        switch ((data[i + 1] >> 2) & 3) {
        case 0: window.r_on_key_press(0, key, shift, 0); break;
        case 1: window.r_on_key_hold(0, key, shift); break;
        case 2: window.r_on_key_release(0, key, shift, 0); break;
        default: window.r_on_mouse_move(0, 0, int(int8_t(data[i])), shift); break;
        }
        if (data[i + 1] & 0x80)
            window.on_frame();
    }
    window.execute_commit();
    window.hide();
}

} // namespace

FUZZ_TARGET(console_line)(const uint8_t* data, size_t size)
{
    register_commands();
    uconsole::server_impl& window = *static_cast<uconsole::server_impl*>(console());
    const std::string text(reinterpret_cast<const char*>(data), size);

    window.execute("%s", text.c_str());
    window.execute_line(text.c_str());
    window.execute_deferred("%s", text.c_str());
    window.execute_commit();
    for (const char* name : {"fz_bool", "fz_int", "fz_float", "fz_token", text.c_str()})
        window.get_token(name);

    type_keys(window, data, size);
    return 0;
}
