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
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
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

// The user data folder first, then the content root and the working folder.
gtl::intrusive_ptr<vfs::ireader> open_config(const char* name)
{
    gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen_safe(name, false);
    if (!file)
        file = vfs::ropen_os(name);
    return file;
}

void run_lines(vfs::ireader& file)
{
    char line[line_size];
    while (!file.eof()) {
        file.r_string(line, line_size);
        console()->execute("%s", line);
    }
}

bool run_config_file(const char* name)
{
    gtl::intrusive_ptr<vfs::ireader> file = open_config(name);
    if (!file) {
        rlog("~ Cannot open config file.");
        return false;
    }
    run_lines(*file);
    return true;
}

// With the profile state the reading is a storage access: io_lock keeps it
// apart from the writing of saves and of the configuration. Only the
// reading: the files are whole in memory once open, and their lines run
// after the lock is let go, since running a line takes the console's lock,
// which a "config_load" line already holds when it takes io_lock. A network
// game first runs the platform's cloud copy, then the local file, whose
// lines win.
bool run_profile_config(xbox_state& state, const char* name)
{
    gtl::intrusive_ptr<vfs::ireader> cloud;
    gtl::intrusive_ptr<vfs::ireader> local;
    {
        threading::scoped_lock<threading::mutex> lock(state.io_lock);
        if (engine.network_mode != 0 && content_cloud_load(name, cloud))
            content_close();
        content_open(name, 0, nullptr);
        local = open_config(name);
        content_close();
    }
    if (cloud)
        run_lines(*cloud);
    if (!local) {
        rlog("~ Cannot open config file.");
        return false;
    }
    run_lines(*local);
    return true;
}

bool refused(const char* name, config_origin origin)
{
    if (origin == config_origin::person || config_name_allowed(name))
        return false;
    rlog("! config file name '%s' refused: it leaves the allowed folders", name);
    return true;
}

// Every saved command's lines, in name order, in memory: a half-built
// configuration never reaches the disk.
class config_builder {
public:
    config_builder() : m_storage(new vfs::istorage)
    {
        console()->enumerate(fastdelegate::MakeDelegate<&config_builder::add>(this));
    }
    const gtl::intrusive_ptr<vfs::istorage>& storage() const { return m_storage; }

private:
    void add(command* item) { item->save(m_storage); }

    gtl::intrusive_ptr<vfs::istorage> m_storage;
};

// The file goes through a save item, which holds the storage icon while it
// lives and records the file in the profile. A game hands pending items to
// the streaming server while a level runs; without one, or when the
// process is about to end, the item writes at once.
bool write_config(const str_shared& name, const gtl::intrusive_ptr<vfs::istorage>& storage,
                  config_write when)
{
    save_content_wi* item =
        new save_content_wi(name, str_shared(), storage, L"Preferences", save_content_wi::mode_storage);
    if (when == config_write::pending && g_game) {
        g_game->push_pending_wi(item, 1);
        return true;
    }
    item->process();
    const bool written = item->written();
    delete item;
    return written;
}

class cmd_save_cfg : public command {
public:
    cmd_save_cfg(const char* name, config_write when)
        : command(name, flag_enabled | flag_lower_case | flag_empty_arguments), m_when(when)
    {
    }

    void execute(const char* arguments) override { config_save(arguments, config_origin::console_line, m_when); }
    void info(status_text& text) override { std::strcpy(text, "[file name]"); }

private:
    config_write m_when;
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
        if (!grown(ids.insert(u16(id), u16(id)).first != nullptr, "id list"))
            return at;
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
    return !vfs::has_parent_step(name);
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
    if (xbox_state* state = xbox_state::instance)
        return run_profile_config(*state, file_name);
    return run_config_file(file_name);
}

bool config_save(const char* name, config_origin origin, config_write when)
{
    if (!name || !name[0]) {
        name = console()->config_name();
        origin = config_origin::person;
    }
    if (refused(name, origin))
        return false;
    const str_shared file_name = g_game ? g_game->user_app_data(nullptr, name) : str_shared(name);
    config_builder content;
    // Without the profile state there is no storage access to go through.
    const bool written = xbox_state::instance ? write_config(file_name, content.storage(), when)
                                              : content.storage()->write(file_name.c_str(), false);
    if (written)
        return true;
    rlog("! config file '%s' could not be saved", file_name.c_str());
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
    static cmd_save_cfg s_save("config_save", config_write::pending);
    static cmd_save_cfg s_save_exit("config_save_exit", config_write::at_once);
    static cmd_load_cfg s_load;
}

} // namespace uconsole
