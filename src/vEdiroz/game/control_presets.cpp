/*
 * Reads and writes binding lists through an archive and hands them out by index or by input mode.
 * Both list kinds share load_list and save_list; the overload of load_bind or save_bind for the
 * element type picks the record layout. The preset arrays add a level: load_presets opens each
 * outer element and lets the preset's list load itself from inside it. Loading sets the name that
 * a list's save uses, so a list is loaded before it is saved.
 */
#include "vEdiroz/game/control_presets.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/services/xbox_state.h"

control_presets_storage* g_control_presets = nullptr;

namespace {

constexpr const char* record_format = "rec_%04d";

void load_bind(u_archive& in, bind_storage::key_bind& bind)
{
    bind.key = in.r_str(0, "key");
    bind.action = in.r_str(0, "action");
}

// Field names and order mirror load_bind; change the two together, or saved records no longer read
// back.
void save_bind(u_archive& out, const bind_storage::key_bind& bind)
{
    out.w_str(0, "key", "stringz", bind.key);
    out.w_str(0, "action", "stringz", bind.action);
}

void load_bind(u_archive& in, popup_bind_storage::popup_bind& bind)
{
    bind.key_in = in.r_str(0, "key_in");
    bind.action_in = in.r_str(0, "action_in");
    bind.key_out = in.r_str(0, "key_out");
    bind.action_out = in.r_str(0, "action_out");
    bind.align = in.r_u8(0, "align");
    bind.base = in.r_u8(0, "base");
}

void save_bind(u_archive& out, const popup_bind_storage::popup_bind& bind)
{
    out.w_str(0, "key_in", "stringz", bind.key_in);
    out.w_str(0, "action_in", "stringz", bind.action_in);
    out.w_str(0, "key_out", "stringz", bind.key_out);
    out.w_str(0, "action_out", "stringz", bind.action_out);
    out.w_u8(0, "align", "u8", bind.align);
    out.w_u8(0, "base", "u8", bind.base);
}

// Appends one binding per element of the array `name`. A record cut short
// by the end of the data is dropped with a line naming the list.
template <class List>
void load_list(u_archive& in, const char* name, List& list)
{
    // The name is set before the array is looked up, so a missing array still leaves the list with
    // the name save_list writes it under. Using list.name from here on also keeps a null name away
    // from r_array.
    list.name = str_shared(name ? name : "");
    auto rows = in.r_array(0, list.name.c_str(), record_format);
    if (!rows)
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        typename decltype(list.binds)::value_type bind;
        load_bind(**row, bind);
        // Tested after the reads and before the push, so a half-filled binding never enters the
        // list. If the data ends inside the third record, the list gains the first two.
        if ((*row)->failed()) {
            rlog("! control presets: the list \"%s\" ends inside a binding", list.name.c_str());
            return;
        }
        if (!grown(list.binds.push_back(bind), "control preset bindings"))
            return;
    }
}

template <class List>
void save_list(u_archive& out, const List& list)
{
    // The element count is given before the first element is written, so the loop must take
    // exactly one next() per binding.
    auto rows = out.w_array(0, list.name.c_str(), record_format, list.binds.size());
    for (const auto& bind : list.binds)
        save_bind(**rows->next(), bind);
}

// Element i's array "preset" goes into preset i; reading stops once the
// eighth preset is read.
template <class Presets>
void load_presets(u_archive& in, const char* name, Presets& presets, const char* full_line)
{
    auto rows = in.r_array(0, name, record_format);
    if (!rows)
        return;
    u32 index = 0;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        // Adds one entry per element until eight are held, which keeps index below presets.size()
        // at the access that follows: from an empty start, element 0 makes the size 1 before
        // presets[0] is used.
        if (presets.size() < control_presets_storage::max_presets && !presets.emplace_back())
            return;
        presets[index].load(**row, "preset");
        // index has already moved past the element just read, so it reaches 8 after preset 7. The
        // line is logged for exactly eight elements too.
        if (++index == control_presets_storage::max_presets) {
            rlog("%s", full_line);
            return;
        }
    }
}

template <class Presets>
void save_presets(u_archive& out, const char* name, const Presets& presets)
{
    auto rows = out.w_array(0, name, record_format, presets.size());
    for (const auto& preset : presets)
        preset.save(**rows->next());
}

} // namespace

void bind_storage::load(u_archive& archive, const char* list_name)
{
    load_list(archive, list_name, *this);
}

void bind_storage::save(u_archive& archive) const
{
    save_list(archive, *this);
}

void popup_bind_storage::load(u_archive& archive, const char* list_name)
{
    load_list(archive, list_name, *this);
}

void popup_bind_storage::save(u_archive& archive) const
{
    save_list(archive, *this);
}

void control_presets_storage::load(u_archive& archive)
{
    m_menu_pc_preset.load(archive, "menu_pc_preset");
    m_menu_xbox_preset.load(archive, "menu_xbox_preset");
    m_keyboard_defaults.load(archive, "keyboard_defaults");
    load_gamepad(archive, "gamepad_presets", m_gamepad_presets);
    load_popup(archive, "popup_presets", m_popup_presets);
}

void control_presets_storage::save(u_archive& archive) const
{
    m_menu_pc_preset.save(archive);
    m_menu_xbox_preset.save(archive);
    m_keyboard_defaults.save(archive);
    save_gamepad(archive, "gamepad_presets", m_gamepad_presets);
    save_popup(archive, "popup_presets", m_popup_presets);
}

void control_presets_storage::load_gamepad(u_archive& archive, const char* name, gamepad_presets& presets)
{
    load_presets(archive, name, presets, "!Maximum gamepad presets allowed");
}

void control_presets_storage::load_popup(u_archive& archive, const char* name, popup_presets& presets)
{
    load_presets(archive, name, presets, "!Maximum popup presets allowed");
}

void control_presets_storage::save_gamepad(u_archive& archive, const char* name, const gamepad_presets& presets)
{
    save_presets(archive, name, presets);
}

void control_presets_storage::save_popup(u_archive& archive, const char* name, const popup_presets& presets)
{
    save_presets(archive, name, presets);
}

const u_vector<bind_storage::key_bind>& control_presets_storage::get_gamepad_preset(u32 index) const
{
    // A function static, so the reference returned for an index out of range stays valid after the
    // call. With two presets stored, index 2 gives this empty list.
    static const u_vector<bind_storage::key_bind> none;
    return index < m_gamepad_presets.size() ? m_gamepad_presets[index].binds : none;
}

const u_vector<popup_bind_storage::popup_bind>& control_presets_storage::get_popup_preset(u32 index) const
{
    static const u_vector<popup_bind_storage::popup_bind> none;
    return index < m_popup_presets.size() ? m_popup_presets[index].binds : none;
}

const u_vector<bind_storage::key_bind>& control_presets_storage::get_menu_preset() const
{
    // The mode is looked up on every call, so a switch shows at the next call; a reference kept
    // from before still names the old set.
    const xbox_state* state = xbox_state::instance;
    return state && state->gamepad_mode() ? m_menu_xbox_preset.binds : m_menu_pc_preset.binds;
}
