#pragma once
// map_texts: the objective texts written on the player's map by level
// scripts, kept sorted by their order after each addition, removed by key,
// saved with the map ("_map_texts_changed", "_map_texts", then per text
// "key", "type", "order"). The map's view model lays them out and draws
// them from its own copy; this list holds only what the scripts gave.
//
// Threads: the game thread; the view model copies the list under its own
// lock.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct map_text {
    // The string-table key: identifies the text for removal and saving.
    str_shared key;
    // 1: a heading; any other value: a task line.
    u8 type = 0;
    // Lower orders are drawn higher on the page.
    u8 order = 0;
};

class map_texts {
public:
    // The list's count is 16 bits.
    static constexpr u32 limit = 0xFFFF;

    // Appends the text (again when its key is on the map already) and
    // sorts by order; equal orders keep no fixed place. False when the list
    // is full.
    bool add(const str_shared& key, u8 type, u8 order);
    // Every text of the key goes, walking from the last: the last text
    // moves into each freed place, unsorted until the next add. Marks the
    // list changed even when nothing matched.
    void remove(const str_shared& key);
    void clear() { m_texts.clear(); }

    // A saved list replaces this one. A count above the limit or past the
    // data fails the archive with its "!" line and leaves no texts.
    void load(u_archive& in);
    void save(u_archive& out) const;

    const u_vector<map_text>& texts() const { return m_texts; }
    bool changed() const { return m_changed; }
    // The view model took its copy.
    void copied() { m_changed = false; }

private:
    u_vector<map_text> m_texts;
    bool m_changed = false;
};
