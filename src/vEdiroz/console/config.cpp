#include "vEdiroz/console/config.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/threading/fastdelegate.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace uconsole {

const char* const default_user_config[default_user_config_lines] = {
    "_show_subtitles 0",
    "aim_assist 1.",
    "auto_aim_border 0.22",
    "unbindall",
    "bind menu_back kinect_go_back",
    "bind show_pause_menu kinect_pause",
    "bind hide_pause_menu kinect_play",
    "bind changemenumap kESCAPE",
    "bind wpn_2 k1",
    "bind wpn_3 k2",
    "bind special k3",
    "bind wpn_4 k4",
    "bind wpn_5 k5",
    "bind popup_weapons kTAB",
    "bind medkit kQ",
    "bind forward kW",
    "bind use kE",
    "bind wpn_reload kR",
    "bind filter kT",
    "bind time kY",
    "bind wpn_next kLBRACKET",
    "bind wpn_prev kRBRACKET",
    "bind menu_enter kRETURN",
    "bind crouch kLCONTROL",
    "bind lstrafe kA",
    "bind back kS",
    "bind rstrafe kD",
    "bind wpn_light kF",
    "bind gasmask kG",
    "bind console kGRAVE",
    "bind sprint kLSHIFT",
    "bind crouch_toggle kZ",
    "bind accel kX",
    "bind wpn_dynamite kC",
    "bind wpn_fast_knife kV",
    "bind nightvision kN",
    "bind map kM",
    "bind jump kSPACE",
    "bind retranslate kF5",
    "bind cam_zoom_out kSUBTRACT",
    "bind cam_zoom_in kADD",
    "bind pause kPAUSE",
    "bind up kUP",
    "bind left kLEFT",
    "bind right kRIGHT",
    "bind down kDOWN",
    "bind wpn_fire mouse0",
    "bind wpn_aim mouse1",
    "bind wpn_knife mouse2",
    "bind time kY",
    "g_autopickup on",
    "g_diff_start -2",
    "g_game_difficulty 0",
    "g_input_hand 0",
    "g_laser 1",
    "g_quick_hints 1",
    "g_rangefinder 0",
    "g_show_crosshair on",
    "g_swap_l1r1_l2r2 0",
    "gamepad_preset 0",
    "gamepad_preset_mp 0",
    "_gamepad_preset_sens 0",
    "inv_y_controller 0",
    "invert_y_axis off",
    "mouse_curve_coef 70.",
    "mouse_curve_num 1",
    "name player",
    "net_friendly_fire 1",
    "ph_advanced_physX 0",
    "popup_preset 0",
    "preset0_aim_assist 1",
    "preset0_auto_aim_border 0.22",
    "preset0_joy_sens_aiming_x 0.45",
    "preset0_joy_sens_x 0.5",
    "preset1_aim_assist 1",
    "preset1_auto_aim_border 0.25",
    "preset1_joy_sens_aiming_x 0.3",
    "preset1_joy_sens_x 0.4",
    "r_af_level 1",
    "r_api 2",
    "r_blur_level 1",
    "r_dx11_tess 1",
    "r_fullscreen on",
    "r_gamma 1.",
    "r_hud_weapon on",
    "r_quality_level 3",
    "r_res_hor 2560",
    "r_res_vert 1600",
    "r_show 0",
    "r_supersample 1",
    "r_vsync off",
    "r_wireframe 0",
    "",
    "ranger_mode_game off",
    "s_dialogs_volume 1.00",
    "s_effects_volume 1.00",
    "s_master_volume 0.70",
    "s_music_volume 1.00",
    "sens 0.4",
    "sens_border 0.5",
    "show_game_ui 1",
    "stats off",
    "stats_graph 100.000000,400,5.000000,1,0.000000",
    "stats_graph_rect 300,200,1000,200",
    "stats_simple off",
    "vibration 2",
    "g_god off",
};

namespace {

// The name buffer of config_load: 1,023 characters with the ".cfg" ending.
constexpr u32 name_size = 1024;
// Lines of the file: up to 4,096 characters.
constexpr u32 line_size = 4097;

// Test vibrations are not wanted while settings are applied in bulk: the
// "vibration" line would pulse the pad on every load.
class vibration_test_block {
public:
    vibration_test_block()
    {
        if (g_input)
            g_input->allow_option_vibration(false);
    }
    ~vibration_test_block()
    {
        if (g_input)
            g_input->allow_option_vibration(true);
    }
    vibration_test_block(const vibration_test_block&) = delete;
    vibration_test_block& operator=(const vibration_test_block&) = delete;
};

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool has_parent_step(const char* name)
{
    for (const char* at = name; (at = std::strstr(at, "..")) != nullptr; at += 2) {
        const bool starts = at == name || is_separator(at[-1]);
        const bool ends = at[2] == 0 || is_separator(at[2]);
        if (starts && ends)
            return true;
    }
    return false;
}

// "user", "user.cfg" and "user.txt" all become "user.cfg". False when the
// result does not fit.
bool config_file_name(const char* name, char (&out)[name_size])
{
    const char* dot = std::strrchr(name, '.');
    const size_t stem = dot ? size_t(dot - name) : std::strlen(name);
    if (stem + 5 > name_size)
        return false;
    std::memcpy(out, name, stem);
    std::memcpy(out + stem, ".cfg", 5);
    return true;
}

gtl::intrusive_ptr<vfs::ireader> open_config(const char* name)
{
    gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen_safe(name, false);
    if (!file)
        file = vfs::ropen_os(name);
    return file;
}

// The profile's io_lock keeps the reading apart from the writing of saves
// and of the configuration. This platform has no cloud copy, so the local
// file is all there is.
gtl::intrusive_ptr<vfs::ireader> open_profile_config(const char* name)
{
    xbox_state* state = xbox_state::instance;
    if (!state)
        return open_config(name);
    threading::scoped_lock<threading::mutex> lock(state->io_lock);
    return open_config(name);
}

void run_lines(vfs::ireader& file)
{
    char line[line_size];
    while (!file.eof()) {
        file.r_string(line, line_size);
        console()->execute("%s", line);
    }
}

bool refused(const char* name, config_origin origin)
{
    if (origin == config_origin::person || config_name_allowed(name))
        return false;
    rlog("! config file name '%s' refused: it leaves the allowed folders", name);
    return true;
}

// Builds the file in memory, so a half-built configuration never reaches
// the disk.
class config_writer {
public:
    config_writer() : m_storage(new vfs::istorage) {}

    bool write(const char* name)
    {
        console()->enumerate(fastdelegate::MakeDelegate<&config_writer::add>(this));
        // With the profile state the write goes through the storage access,
        // which takes io_lock and records the file in the profile.
        if (xbox_state::instance)
            return save_storage(m_storage.get(), str_shared(name), str_shared(), L"Preferences",
                                save_content_wi::mode_storage);
        return m_storage->write(name, false);
    }

private:
    void add(command* item) { item->save(m_storage); }

    gtl::intrusive_ptr<vfs::istorage> m_storage;
};

// "config_save" and "config_save_exit" differ only in when the original
// wrote the file; here both write at once, so the answer is known.
class cmd_save_cfg : public command {
public:
    explicit cmd_save_cfg(const char* name) : command(name, flag_enabled | flag_lower_case | flag_empty_arguments) {}

    void execute(const char* arguments) override { config_save(arguments, config_origin::console_line); }
    void info(status_text& text) override { std::strcpy(text, "[file name]"); }
};

class cmd_load_cfg final : public command {
public:
    cmd_load_cfg() : command("config_load", flag_enabled | flag_lower_case) {}

    void execute(const char* arguments) override { config_load(arguments, config_origin::console_line); }
    void info(status_text& text) override { std::strcpy(text, "file name"); }
};

// Cuts the next item of a list at any of `ends`; false when it is empty or
// no hexadecimal number, which ends the list.
bool read_hex_item(const char*& at, const char* ends, u32& value)
{
    const char* end = at + std::strcspn(at, ends);
    if (end == at || !std::isxdigit(static_cast<unsigned char>(*at)))
        return false;
    value = u32(std::strtoul(at, nullptr, 16));
    at = end;
    return true;
}

// Moves past the '(' that opens a list; false when the text ends or a ')'
// comes first.
bool open_list(const char*& at)
{
    at += std::strcspn(at, "()");
    if (*at != '(')
        return false;
    ++at;
    return true;
}

// Moves past the item delimiter; false when the list is over.
bool next_item(const char*& at)
{
    if (*at == ',') {
        ++at;
        return true;
    }
    if (*at == ')')
        ++at;
    return false;
}

void write_pairs(vfs::istorage& storage, const u_map<u32, s32>& pairs)
{
    storage.w_printf("(");
    for (u32 i = 0; i < pairs.size(); ++i)
        storage.w_printf("%s%x=%x", i ? "," : "", pairs[i].first, u32(pairs[i].second));
    storage.w_printf(")");
}

// The profile's unlocked achievements and properties. Without the profile
// state both directions do nothing.
class cmd_xbox_state_data final : public command {
public:
    cmd_xbox_state_data() : command("xbox_state_data", flag_enabled | flag_lower_case | flag_empty_arguments | flag_saved) {}

    void execute(const char* arguments) override
    {
        xbox_state* state = xbox_state::instance;
        if (!state)
            return;
        state->properties().clear();
        state->achievements().clear();
        read_pairs(read_id_list(arguments, state->achievements()), state->properties());
    }
    void save(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        const xbox_state* state = xbox_state::instance;
        if (!state || !storage)
            return;
        storage->w_printf("%s (", name());
        const u_set<u16, u16>& ids = state->achievements();
        for (u32 i = 0; i < ids.size(); ++i)
            storage->w_printf("%s%x", i ? "," : "", u32(ids[i]));
        storage->w_printf(")");
        write_pairs(*storage, xbox_state::instance->properties());
        storage->w_printf("\r\n");
    }
};

class cmd_xbox_net_data final : public command {
public:
    cmd_xbox_net_data() : command("xbox_net_data", flag_enabled | flag_lower_case | flag_empty_arguments | flag_saved) {}

    void execute(const char* arguments) override
    {
        xbox_state* state = xbox_state::instance;
        if (!state)
            return;
        state->net_properties().clear();
        read_pairs(arguments, state->net_properties());
    }
    void save(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        xbox_state* state = xbox_state::instance;
        if (!state || !storage)
            return;
        storage->w_printf("%s ", name());
        write_pairs(*storage, state->net_properties());
        storage->w_printf("\r\n");
    }
};

} // namespace

const char* read_id_list(const char* text, u_set<u16, u16>& ids)
{
    const char* at = text;
    if (!open_list(at))
        return at;
    u32 id;
    do {
        if (!read_hex_item(at, ",)", id))
            return at;
        ids.insert(u16(id), u16(id));
    } while (next_item(at));
    return at;
}

const char* read_pairs(const char* text, u_map<u32, s32>& pairs)
{
    const char* at = text;
    if (!open_list(at))
        return at;
    u32 key;
    u32 value;
    for (;;) {
        if (!read_hex_item(at, "=)", key) || *at != '=')
            return at;
        ++at;
        if (!read_hex_item(at, ",)", value))
            return at;
        pairs.get(key) = s32(value);
        if (!next_item(at))
            return at;
    }
}

void run_default_config()
{
    vibration_test_block block;
    for (const char* line : default_user_config)
        console()->execute("%s", line);
}

bool config_name_allowed(const char* name)
{
    if (!name || !name[0])
        return false;
    if (is_separator(name[0]) || name[0] == '~' || std::strchr(name, ':'))
        return false;
    return !has_parent_step(name);
}

bool config_load(const char* name, config_origin origin)
{
    if (!name || refused(name, origin))
        return false;
    char file_name[name_size];
    if (!config_file_name(name, file_name)) {
        rlog("! config file name too long");
        return false;
    }
    vibration_test_block block;
    gtl::intrusive_ptr<vfs::ireader> file = open_profile_config(file_name);
    if (!file) {
        rlog("~ Cannot open config file.");
        return false;
    }
    run_lines(*file);
    return true;
}

bool config_save(const char* name, config_origin origin)
{
    if (!name || !name[0]) {
        name = console()->config_name();
        origin = config_origin::person;
    }
    if (refused(name, origin))
        return false;
    config_writer writer;
    if (writer.write(name))
        return true;
    rlog("! config file '%s' could not be saved", name);
    return false;
}

void cmd_register_xbox_state_data()
{
    static cmd_xbox_state_data s_state_data;
}

void cmd_register_xbox_net_data()
{
    static cmd_xbox_net_data s_net_data;
}

void cmd_register_config()
{
    static cmd_save_cfg s_save("config_save");
    static cmd_save_cfg s_save_exit("config_save_exit");
    static cmd_load_cfg s_load;
}

} // namespace uconsole
