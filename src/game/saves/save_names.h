#pragma once
// The names under which games and carried players are stored, and the
// checks that a save's level and name may be put into a console line.
//
// A save's name and its level come from outside (the console, scripts, the
// header of a save file): they become file names in the user data folder
// and parts of "change_map <level> -save <name>" lines, so each is checked
// here before it is used. Any thread.

#include "core/strings/str_shared.h"

// The file of a named save: the core's edition id, an underscore and the
// name ("auto_save" for a null or empty one), e.g. "Oska_auto_save". Empty,
// with a "!" line, when the name is not a plain file name (see
// save_file_name_allowed).
str_shared make_save_name(const char* edition, const char* name);

// The player file of a level: the level with ".player" appended and every
// backslash replaced by an underscore ("Oska\l01_hunter" gives
// "Oska_l01_hunter.player"). Empty, with a "!" line, when the result is not
// a plain file name.
str_shared make_level_save_name(const char* level);

// A name that stays a file inside the user data folder: not empty, no '/',
// no '\\', no ':', no ".." anywhere, no leading '~', no control characters.
bool save_file_name_allowed(const char* name);

// A save's level may become part of a console line: letters, digits, '_'
// and single backslashes between them, and the content holds
// "content\maps\<level>\level".
bool save_level_allowed(const char* level);

// A save name may become part of a console line: letters, digits, '_' and
// '.', without "..", at most 168 characters (an edition's full name of it
// stays within the longest file name allowed).
bool save_name_allowed(const char* name);
