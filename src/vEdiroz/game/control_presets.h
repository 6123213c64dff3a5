#pragma once
// The control presets the content ships: the default keyboard bindings, up
// to eight gamepad binding presets, up to eight presets of the gamepad
// pop-up menu, and the two binding sets of the menus (keyboard and mouse,
// gamepad).
//
// The game data owns one storage and loads it once, from its section
// "presets.controls_defaults", while the game object is constructed; it can
// write the storage back in the same form. The storage only keeps and hands
// out lists: the console commands "keyboard_defaults", "gamepad_preset" and
// "popup_preset" and the HUD's pop-up menu apply them through the input
// manager.
//
// The section holds, in this order, the arrays "menu_pc_preset",
// "menu_xbox_preset" and "keyboard_defaults" of key_bind records, then
// "gamepad_presets" and "popup_presets", whose elements each hold one array
// "preset" of key_bind or popup_bind records. Elements are "rec_%04d".
//
// g_control_presets points at the game data's storage while the game data
// lives and is null otherwise; callers then apply nothing.
//
// Main thread: loaded before the first frame, read by console commands.

#include "core/containers/u_svector.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"

class u_archive;

// One binding list, named after the archive array it was read from (the
// same name is used again when it is written).
struct bind_storage {
    // A key or button name of the input manager and an input action name.
    struct key_bind {
        str_shared key;
        str_shared action;
    };

    // Sets the name (null: the empty name), then appends one binding per
    // element of the array `name`; a missing array appends nothing.
    void load(u_archive& archive, const char* name);
    // The array under the remembered name, one element per binding.
    void save(u_archive& archive) const;

    str_shared name;
    u_vector<key_bind> binds;
};

// One pop-up menu preset. While the menu is shown, a press of key_in yields
// action_out together with key_out; align and base are layout bytes the
// menu takes over unchanged.
struct popup_bind_storage {
    struct popup_bind {
        str_shared key_in;
        str_shared action_in;
        str_shared key_out;
        str_shared action_out;
        u8 align = 0;
        u8 base = 0;
    };

    // As bind_storage::load and save, with popup_bind records.
    void load(u_archive& archive, const char* name);
    void save(u_archive& archive) const;

    str_shared name;
    u_vector<popup_bind> binds;
};

class control_presets_storage {
public:
    static constexpr u32 max_presets = 8;
    using gamepad_presets = u_svector<bind_storage, max_presets>;
    using popup_presets = u_svector<popup_bind_storage, max_presets>;

    // Reads the section's five arrays in order. Every load appends to what
    // the lists already hold (the game data loads an empty storage once).
    void load(u_archive& archive);
    // Writes the five arrays in the order load reads them.
    void save(u_archive& archive) const;

    // Read the preset array `name` into `presets`: element i's array
    // "preset" goes into preset i. Reading stops once the eighth preset is
    // read, with "!Maximum gamepad presets allowed" (or "... popup ...").
    static void load_gamepad(u_archive& archive, const char* name, gamepad_presets& presets);
    static void load_popup(u_archive& archive, const char* name, popup_presets& presets);
    // One element per stored preset, each list under its own name.
    static void save_gamepad(u_archive& archive, const char* name, const gamepad_presets& presets);
    static void save_popup(u_archive& archive, const char* name, const popup_presets& presets);

    u16 get_gamepad_presets_count() const { return u16(m_gamepad_presets.size()); }
    u16 get_popup_presets_count() const { return u16(m_popup_presets.size()); }
    // The preset's bindings; an empty list for an index at or beyond the
    // count.
    const u_vector<bind_storage::key_bind>& get_gamepad_preset(u32 index) const;
    const u_vector<popup_bind_storage::popup_bind>& get_popup_preset(u32 index) const;
    const u_vector<bind_storage::key_bind>& get_keyboard_defaults() const { return m_keyboard_defaults.binds; }
    // The menu bindings of the current input mode: the gamepad set while the
    // platform state's gamepad mode is on, the keyboard and mouse set
    // otherwise (also before the platform state exists).
    const u_vector<bind_storage::key_bind>& get_menu_preset() const;

private:
    gamepad_presets m_gamepad_presets;
    popup_presets m_popup_presets;
    bind_storage m_keyboard_defaults;
    bind_storage m_menu_pc_preset;
    bind_storage m_menu_xbox_preset;
};

extern control_presets_storage* g_control_presets;
