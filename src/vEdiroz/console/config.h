#pragma once
// The user configuration: a text file of console lines.
//
// The user's settings live in one file, by default "user.cfg" in the user
// data folder. "config_load" runs its lines; "config_save" writes back, in
// command-name order and one "\r\n"-ended line each, every command that
// saves itself (flag 8 with a non-empty status, or its own `save`). Before
// the user file, start-up runs the embedded default configuration so that a
// first start or a damaged file still gives a complete set of settings.
//
// Where a name comes from matters: console lines can come from content and
// scripts, so a name given on a console line must stay inside the user data
// folder, the content root or the working folder (no absolute path, no ".."
// step). The command line's "-cfg" is the person's own choice; start-up
// passes it with `config_origin::person` and it may name any readable file.
//
// Threads: the thread that runs the console line (the main thread for typed
// and deferred lines).

#include "core/containers/u_map.h"
#include "core/types.h"

namespace uconsole {

// The embedded default configuration, in order; an empty line does nothing.
inline constexpr u32 default_user_config_lines = 107;
extern const char* const default_user_config[default_user_config_lines];

// Runs the embedded default configuration line by line through execute, with
// the input manager's test vibrations disallowed meanwhile.
void run_default_config();

enum class config_origin {
    console_line,  // content, scripts or a typed line: confined
    person,        // the command line's "-cfg": any file
};

// False when a console line may not name this file: an absolute path, a
// ".." step (either slash), or an empty name.
bool config_name_allowed(const char* name);

// Reads the configuration `name` with its extension replaced by ".cfg" and
// runs every line (up to 4,096 characters) at once. The user data folder is
// tried first, then the content root and the working folder. With the
// profile state this is a storage access ("*SL: content_open" ... "[read]")
// under its io_lock, and a network game runs the platform's cloud copy
// first. False (logged) when the name is refused or no file opens.
bool config_load(const char* name, config_origin origin);

// When "config_save" and "config_save_exit" write: the first hands the
// file to the game's pending saves, which are written while a level runs;
// the second writes at once, so the file is there before the process ends.
enum class config_write { pending, at_once };

// Writes every saved command into the user-folder file named by the game's
// user_app_data of `name` (of the console's config_name when null or
// empty). With the profile state the file goes through a save item, which
// holds the storage icon and records the file in the profile. At once, or
// without a game: true only when the whole file reached the disk. Pending:
// true once the game took the item; the write logs its own failure. A
// failure is logged and the previous file stays.
bool config_save(const char* name, config_origin origin, config_write when = config_write::at_once);

// The profile-data lines of the configuration: lists in parentheses of
// hexadecimal ids, "(3,1a)", or of id=value pairs, "(5=64,7=1)". Both skip
// to the first '(' and stop at ')', at the end of the text or at an item
// that is empty or holds no hexadecimal number. They return where the
// reading stopped (after the ')' when there was one), so a second list can
// be read from there.
const char* read_id_list(const char* text, u_set<u16, u16>& ids);
const char* read_pairs(const char* text, u_map<u32, s32>& pairs);

// Registers "gamepad_preset", "popup_preset", "_gamepad_preset_sens" and
// "keyboard_defaults", which apply the game's control presets
// (vEdiroz/game/control_presets.h); without an input manager or presets they
// do nothing.
void cmd_register_presets();

// Register "xbox_state_data" and "xbox_net_data", the profile-data lines;
// cmd_register calls them at their places in the engine's table.
void cmd_register_xbox_state_data();
void cmd_register_xbox_net_data();

// Registers "config_save", "config_save_exit" and "config_load"; cmd_register
// calls it at their place in the engine's table.
void cmd_register_config();

} // namespace uconsole
