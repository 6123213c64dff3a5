#pragma once
// Blocks that drive the game's flow from a level graph: save and load by
// name, pause the engine, set the platform presence context, and mark the
// start and end of a cut scene.
//
//   "actions/engine/quick_save"  action_quick_save: queues "gamesave
//       <filename>" on the console (the game saves as "auto_save" when the
//       name is empty), moves the player's checkpoint on, and finishes:
//       "finish" fires once, until a load restores "finish_sig" clear (the
//       activation does not clear it).
//   "actions/engine/quick_load"  action_quick_load: queues "gameload
//       <filename>". No outputs.
//   "actions/engine/start_cut_scene", "actions/engine/end_cut_scene"
//       action_start_cut_scene, action_end_cut_scene: markers for the
//       editor; their activation does nothing. No outputs.
//   "actions/engine/pause"  action_pause: a plain block whose "activate"
//       (at once) asks the engine timing to pause at its next update, so
//       that any number of activations in one frame pause once.
//   "actions/engine/presence"  action_game_context: hands
//       "context_location_id" and "context_action_id" (raw u16, 0xFFFF by
//       default) to the platform state's presence context. No outputs.
//
// The save and load names come from level data and end up inside a console
// line: a name that could end the line or start another command (";", a
// control character), or reach outside the save folder ("/", "\", ".."),
// is refused with one "!G" line and nothing is queued; the quick save still
// finishes. A good name is the command's whole argument.
//
// Game thread (the thread that runs the graph); the console queues lines
// from any thread.

#include "core/strings/str_shared.h"
#include "objects/vs/vs_base_action.h"

namespace vs {

// Whether a level's save name may go into a "gamesave"/"gameload" line; an
// empty name may (the game takes its default).
bool save_name_allowed(const char* name);

// The file name and its level data, shared by the save and the load.
class action_save_base : public base_action {
public:
    str_shared filename;

    // "filename" stringz.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    // Logs "[frame] <what> [name]" and queues "<command> <name>" when the
    // name is allowed.
    void queue_command(const char* what, const char* command) const;
    const char* name() const { return filename.c_str() ? filename.c_str() : ""; }
};

class action_quick_save : public action_save_base {
public:
    // Does not clear finish_sig (see above).
    void on_activate() override;
};

class action_quick_load : public action_save_base {
public:
    void enumerate_output_pins(output_enumerator) override {}
    void on_activate() override;
};

// A marker: nothing happens, nothing is offered after it.
class action_cut_scene_marker : public base_action {
public:
    void enumerate_output_pins(output_enumerator) override {}
    void on_activate() override {}
};

class action_start_cut_scene final : public action_cut_scene_marker {};
class action_end_cut_scene final : public action_cut_scene_marker {};

class action_pause final : public block {
public:
    pin_input activate{this, on<&action_pause::on_activate>{}};

    void enumerate_input_pins(input_enumerator each) override { each(activate, "activate"); }
    void on_activate();
};

class action_game_context final : public base_action {
public:
    static constexpr u16 none = 0xFFFF;

    u16 location_id = none;
    u16 action_id = none;

    void enumerate_output_pins(output_enumerator) override {}
    void on_activate() override;

    // "context_location_id" u16, "context_action_id" u16, in every graph
    // version.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
