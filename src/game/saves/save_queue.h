#pragma once
// This folder, game/saves/, holds saved games: the save and player files
// (igame_save_file.cpp, level_file.h), their names (save_names.h), the queue
// of files to write (below), and the game's and the level's saving and
// loading (cgame_save.cpp, cgame_load.cpp, clevel_save.cpp). The save record
// itself is the shell's (vEdiroz/game/save_data.h).
//
// The game's queue of save work items waiting for their storage: the
// player files and checkpoint saves that save_last_cp queues, and the
// configuration save. The platform state pops one item per frame while a
// level runs and hands it to the streaming server.
//
// Oldest first. The queue owns its items until pop hands one over. A fifth
// item never pushes an unrelated older one out: the usual four are only a
// size, and losing a queued write would lose the save it carries; an older
// item is dropped only for a newer one that writes the same file (or, with
// `replace`, one of the same kind). Main thread.

#include "core/containers/u_vector.h"
#include "core/types.h"

class save_content_wi;

class save_queue {
public:
    static constexpr u32 usual_size = 4;

    save_queue() = default;
    ~save_queue() { clear(); }
    save_queue(const save_queue&) = delete;
    save_queue& operator=(const save_queue&) = delete;

    // Takes the item (made with new). With `replace`, first deletes every
    // queued item of its kind.
    void push(save_content_wi* item, bool replace);
    // The last ready item, taken off the queue; null when none is ready.
    save_content_wi* pop();
    // Asks every item whether it is ready, deletes those that say they are
    // to be dropped; the index of the last ready item, or -1.
    s32 update();
    void clear();
    // Deletes every queued item with a "!" line naming its file: the writes
    // that will not happen (shut-down).
    void clear_unwritten();

    u32 size() const { return m_items.size(); }
    const save_content_wi* at(u32 index) const { return m_items[index]; }

private:
    // Deletes the queued items that match; true when one did.
    template <class Match>
    bool drop_if(Match match);

    u_vector<save_content_wi*> m_items;
};
