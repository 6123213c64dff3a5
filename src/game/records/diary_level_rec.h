#pragma once
// The diary's records (types_load.h): for each level of a campaign its
// title, chapter title and text and the notes the player collects there.
// Two tables named "levels", one per edition, in the files "diary_Oska" and
// "diary_Tuvo", without tokens; the level records in id order, the notes of
// each in file order.
//
// A note counts as collected when the network property at the position of
// the note's id holds a value other than 0 in the network record of the
// level's controlled object; no level, no controlled object or no record:
// nothing is collected.
//
// A record whose data ends early keeps its defaults (record_defaults.h).

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/types/user_data_rec.h"

class u_archive;

// "id" (u32), then the choice string "text". No head of its own.
struct diary_level_entry {
    u32 id = 0;
    str_shared text;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The head (the name is the level's), the choice strings "title",
// "chapter_title" and "text", then the array "entries" of "rec_%04d" notes.
struct diary_level_rec : user_data_rec {
    str_shared title;
    str_shared chapter_title;
    str_shared text;
    u_hvector<diary_level_entry, 2> entries;

    void load(u_archive& in);
    void save(u_archive& out) const;

    // Appends the level's notes to `texts` and `ids` (which it does not
    // empty) and sets `count` and `total` (the number of notes).
    // With a placeholder: every note, an uncollected one as the placeholder
    // and the id 0xFFFFFFFF; count is the number of notes. Without one:
    // count is the number of collected notes, and the first `count` notes
    // in file order are appended (the first ones, not the collected ones).
    void active_entries(u_vector16<str_shared>& texts, u_vector<u32>& ids, u32& count, u32& total,
                        const str_shared* placeholder) const;
};

// Whether the note `id` is collected by the level's controlled object.
bool diary_note_collected(u32 id);
