// The profile's files and the lists the main menu derives from them: the
// checkpoint's level, the levels the player reached, the damaged-file bits.

#include <strings.h>

#include "core/fs/file_list.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "menu/menu_manager.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

constexpr const char* oska_edition = "Oska";
constexpr const char* tuvo_edition = "Tuvo";
// In memory the separator is a single backslash, as in the names enum_levels builds, so the two
// can be compared directly.
constexpr const char* oska_intro = "Oska\\l00_intro";
constexpr const char* tuvo_intro = "Tuvo\\l00_intro_1";
constexpr const char* oska_final = "Oska_final";
constexpr const char* tuvo_final = "Tuvo_final";

// Level names come from the content listing (lower case) and from the
// profile's files (as they were saved): they compare without case.
bool same_level(const str_shared& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Exact equality is tried first; the comparison without case then catches the same level spelled
// differently, which keeps opened_levels free of such duplicates.
bool holds_level(const u_vector<str_shared>& levels, const str_shared& level)
{
    for (const str_shared& held : levels) {
        if (held == level || same_level(held, level.c_str()))
            return true;
    }
    return false;
}

// Edition names, unlike level names, must match in case.
bool is_edition(const str_shared& edition, const char* name)
{
    return strcmp(edition.c_str(), name) == 0;
}

bool running_level(const str_shared& level)
{
    return g_level && same_level(g_level->name(), level.c_str());
}

// The content's level list as file-list names: "edition\folder\level".
constexpr const char* level_list_folder = "content\\maps\\";
constexpr const char* level_list_pattern = "*\\level";
// Must stay equal to the length of the pattern's tail, because enum_levels cuts this many
// characters from each name found.
constexpr u32 level_file_suffix = 6;  // "\level"

// The opened levels and the count of unreadable level player files.
void count_level_files(igame& game, const u_vector<igame::profile_file>* files)
{
    u_vector16<str_shared> levels;
    igame::enum_levels(levels);
    for (const str_shared& level : levels) {
        bool readable = false;
        str_shared file_level;
        // A level for which the check finds no save is skipped and counts neither as opened nor as
        // damaged. For a readable save, the level name reported by the file is what gets stored,
        // not the one from the listing.
        if (!content_check(game.get_level_save_name(level), files, readable, &file_level))
            continue;
        if (readable) {
            if (!holds_level(game.opened_levels, file_level) &&
                !grown(game.opened_levels.push_back(file_level), "opened levels"))
                return;
        } else {
            // The count shares a byte with other flags. Adding 1 and masking keeps only the
            // counter's bits, and the other flags are then put back unchanged. This needs
            // problem_level_saves to be a run of bits starting at bit 0.
            const u8 count = u8((game.menu_flags + 1) & igame::problem_level_saves);
            game.menu_flags = u8((game.menu_flags & ~igame::problem_level_saves) | count);
        }
    }
}

} // namespace

// A named edition accepts just its own intro: under "Oska", "Tuvo\l00_intro_1" gives false. Any
// other edition value accepts both intros.
bool is_intro_level(const str_shared& edition, const str_shared& level)
{
    const bool oska = same_level(level, oska_intro);
    const bool tuvo = same_level(level, tuvo_intro);
    if (is_edition(edition, oska_edition))
        return oska;
    if (is_edition(edition, tuvo_edition))
        return tuvo;
    return oska || tuvo;
}

// ---- the level lists ----------------------------------------------------------------

bool igame::is_level_open(const str_shared& level) const
{
    if (holds_level(opened_levels, level))
        return true;
    // A level outside the opened list can still count as open, but only if it is the edition's
    // intro.
    if (!is_intro_level(core.edition(), level))
        return false;
    // Any opened level implies that the intro is open too.
    if (!opened_levels.empty())
        return true;
    // With an empty list the intro needs some other sign of progress: it is running now, or a
    // checkpoint level is known. A fresh profile in the main menu has neither, so the intro is
    // closed.
    return running_level(level) || last_checkpoint_level.size() != 0;
}

// Without the menu_not_shown flag, the answer is true just for a profile with neither a checkpoint
// level nor an opened level. Both come from on_profile_loaded, so ask after the load.
bool igame::long_menu_load() const
{
    if (menu_flags & menu_not_shown)
        return true;
    if (last_checkpoint_level.size() != 0)
        return false;
    return opened_levels.empty();
}

void igame::enum_levels(u_vector16<str_shared>& out)
{
    u_vector<vfs::file> files;
    vfs::file_list(files, level_list_folder, level_list_pattern, 1, 0, 0, 0, {});
    for (const vfs::file& file : files) {
        char name[vfs::path_size];
        u32 length = file.name.length();
        // The length is tested before the subtraction because u32 would wrap below zero. The
        // second test leaves room for the terminator.
        if (length <= level_file_suffix || length - level_file_suffix >= sizeof name)
            continue;
        // "oska\l00_intro\level" has 20 characters; cutting 6 leaves the 14 of "oska\l00_intro".
        length -= level_file_suffix;
        memcpy(name, file.name.c_str(), length);
        // A name made up of separators shrinks to nothing here and is then left out of the list.
        while (length > 0 && name[length - 1] == '\\')
            --length;
        name[length] = 0;
        if (length != 0 && !grown(out.push_back(str_shared(name)), "level list"))
            return;
    }
}

// ---- the profile's load ---------------------------------------------------------------

bool cgame::start_profile_load()
{
    // While a level other than the menu's is running, no profile is loaded. Either the player is
    // asked about overwriting progress, or the running level is saved as the last checkpoint;
    // false tells the caller that the load has not started.
    if (g_level && !(g_level->name() == menu_level_name())) {
        str_shared map_name;
        s32 player_data = 0;
        if (touch_save(get_save_name("auto_save"), map_name, player_data, true)) {
            if (xbox_state::instance)
                xbox_state::instance->push_state(xbox_state::xstate_ask_overwrite_progress, false);
        } else {
            save_last_cp(g_level->name(), str_shared());
        }
        return false;
    }
    // Raises the level's loading state, which on_profile_loaded lowers again.
    if (g_level)
        g_level->loading_profile_data(true);
    console()->execute("config_load %s", console()->config_name());
    profile_loaded = true;
    return true;
}

bool cgame::profile_load_next()
{
    // The pending achievements are dropped before the sync. Without an xbox_state there is nothing
    // to do, and the step still reports success.
    if (xbox_state::instance) {
        xbox_state::instance->clear_pending_achievements();
        xbox_state::instance->sync_achievements();
    }
    return true;
}

void cgame::on_profile_loaded(const u_vector<profile_file>* files)
{
    // The damaged-file bits start from zero on each load, since count_level_files adds to the
    // counter it finds; the other menu flags are kept.
    menu_flags &= u8(~(problem_user_config | problem_auto_save | problem_level_saves));
    last_checkpoint_level = str_shared();
    opened_levels.clear();
    on_profile_changed();

    bool readable = false;
    // Only a config that is found but unreadable sets the bit; a missing one is no problem.
    if (content_check(user_app_data(nullptr, console()->config_name()), files, readable, nullptr) && !readable)
        menu_flags |= problem_user_config;
    // Reset so that the config's answer cannot stand in for the auto save's.
    readable = false;
    str_shared checkpoint_level;
    if (content_check(get_save_name("auto_save"), files, readable, &checkpoint_level)) {
        if (readable)
            last_checkpoint_level = checkpoint_level;
        else
            menu_flags |= problem_auto_save;
    }
    // Must follow the clearing of opened_levels and of the counter above, as it only adds to them.
    count_level_files(*this, files);

    mainmenu()->hide();
    if (g_level) {
        g_level->loading_profile_data(false);
        g_level->on_profile_changed();
    }
    xbox_state* state = xbox_state::instance;
    // Default settings are not saved when the user config was found damaged.
    if (state && !(menu_flags & problem_user_config))
        state->save_default_settings(files);
    notify_autosave_info(state && state->guest());
}

void cgame::on_profile_changed()
{
    cancel_save();
}

void cgame::load_levels_source(const str_shared& level)
{
    // An empty name, the menu's own level and a level already listed in any case are ignored, so
    // repeated calls for one level add it once.
    if (level.size() == 0 || level == menu_level_name() || holds_level(opened_levels, level))
        return;
    grown(opened_levels.push_back(level), "opened levels");
}

void cgame::enum_player_saves(u_vector<str_shared>& names)
{
    u_vector16<str_shared> levels;
    enum_levels(levels);
    const char* edition = core.edition().c_str();
    for (const str_shared& level : levels) {
        const str_shared name = get_level_save_name(level);
        // Keeps save names that contain the edition's name anywhere, in any case. The test for an
        // empty edition comes first because strcasestr finds an empty string in every name.
        if (*edition && strcasestr(name.c_str(), edition) && !grown(names.push_back(name), "player saves"))
            return;
    }
    // The final saves are added by fixed name, not through the level listing. A combined build
    // adds both; otherwise the edition picks its own.
    if (core.combined() || is_edition(core.edition(), oska_edition))
        grown(names.push_back(get_level_save_name(str_shared(oska_final))), "player saves");
    if (core.combined() || is_edition(core.edition(), tuvo_edition))
        grown(names.push_back(get_level_save_name(str_shared(tuvo_final))), "player saves");
}
