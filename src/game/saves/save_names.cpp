/*
 * Builds the file names of saves and player files and vets names and levels meant for console
 * lines. The two make functions format into a local buffer, pass the result through
 * save_file_name_allowed and return the empty string of refused when it fails. save_level_allowed
 * also asks the file system whether the level is there.
 */
#include "game/saves/save_names.h"

#include <cstdio>
#include <cstring>

#include "core/fs/package_registry.h"
#include "core/log/log.h"

namespace {

constexpr size_t longest_save_name = 200;
// A short save name leaves room for the edition and '_' before it, so that
// every short name allowed makes a full one.
constexpr size_t longest_short_save_name = longest_save_name - 32;

bool is_word_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

str_shared refused(const char* what, const char* name)
{
    rlog("! save: \"%s\" is not a plain file name; %s not used", name, what);
    return str_shared();
}

} // namespace

bool save_file_name_allowed(const char* name)
{
    if (!name || !name[0] || name[0] == '~' || std::strlen(name) > longest_save_name || std::strstr(name, ".."))
        return false;
    for (const char* at = name; *at; ++at) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and be
        // refused as a control character.
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

str_shared make_save_name(const char* edition, const char* name)
{
    const char* given = name && name[0] ? name : "auto_save";
    char full[longest_save_name + 64];
    const int length = std::snprintf(full, sizeof(full), "%s_%s", edition ? edition : "", given);
    // snprintf returns the length it wanted, so a length of the buffer's size or more means a
    // cut-off name, which is refused.
    if (length < 0 || size_t(length) >= sizeof(full) || !save_file_name_allowed(full))
        return refused("the save", given);
    return str_shared(full);
}

str_shared make_level_save_name(const char* level)
{
    if (!level || !level[0])
        return refused("the player file", "");
    char full[longest_save_name + 16];
    const int length = std::snprintf(full, sizeof(full), "%s.player", level);
    if (length < 0 || size_t(length) >= sizeof(full))
        return refused("the player file", level);
    // Must come before the check, which refuses backslashes; a '/' is not replaced and gets the
    // name refused.
    for (char* at = full; *at; ++at) {
        if (*at == '\\')
            *at = '_';
    }
    if (!save_file_name_allowed(full))
        return refused("the player file", level);
    return str_shared(full);
}

bool save_level_allowed(const char* level)
{
    if (!level || !is_word_char(level[0]) || std::strlen(level) > longest_save_name)
        return false;
    for (const char* at = level; *at; ++at) {
        if (*at == '\\' && is_word_char(at[1]))
            continue;
        if (!is_word_char(*at))
            return false;
    }
    char path[longest_save_name + 32];
    std::snprintf(path, sizeof(path), "content\\maps\\%s\\level", level);
    return vfs::exists(path);
}

bool save_name_allowed(const char* name)
{
    if (!name || !name[0] || std::strlen(name) > longest_short_save_name || std::strstr(name, ".."))
        return false;
    for (const char* at = name; *at; ++at) {
        if (!is_word_char(*at) && *at != '.')
            return false;
    }
    return true;
}
