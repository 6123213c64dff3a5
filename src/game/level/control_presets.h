#pragma once
// The game's control presets, as the engine's preset commands read them.
//
// The content ships the default keyboard bindings, up to eight gamepad
// binding presets and the gamepad pop-up presets; the game object loads them
// from its configuration data. Only what the console's preset commands ask
// is declared here yet. The game sets g_control_presets when its data is
// loaded and clears it before the data goes; until then callers find null
// and apply nothing.
//
// Main thread.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"

// One binding of a preset: a key name of key_names and an action name of
// the game's action table.
struct bind_pair {
    str_shared key;
    str_shared action;
};

class control_presets_storage {
public:
    // At most 8.
    virtual u32 get_gamepad_presets_count() const = 0;
    // index < get_gamepad_presets_count().
    virtual const u_vector<bind_pair>& get_gamepad_preset(u32 index) const = 0;
    virtual u32 get_popup_presets_count() const = 0;
    virtual const u_vector<bind_pair>& keyboard_defaults() const = 0;

protected:
    ~control_presets_storage() = default;
};

extern control_presets_storage* g_control_presets;
