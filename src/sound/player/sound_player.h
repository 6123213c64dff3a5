#pragma once
// The game-side player of one object's sound scheme. An owner (the player,
// an NPC's voice, a monster, an ambient zone) gives its player a scheme by
// name and then plays the scheme's items by item name.
//
// What is here is the scheme's side: assign_schema takes the scheme from
// the sound manager and copies its item list, which stays while the scheme
// is unknown; find_sound answers an item by name. The active items (the
// random delays, the masks, the positions, the game data) come with the
// player's own work.
//
// Threads: the owner's update thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "sound/defs/sound_schemes.h"

class sound_player {
public:
    sound_player() = default;
    virtual ~sound_player() = default;
    sound_player(const sound_player&) = delete;
    sound_player& operator=(const sound_player&) = delete;

    // unload(); then the scheme of that name from the sound manager and a
    // copy of its items. An unknown name is logged, and the items stay.
    void assign_schema(const str_shared& name);
    // Ends every active item.
    void unload() {}
    // The item of that name (by the name's identity), or null.
    usound::scheme_item* find_sound(const str_shared& name) const;

    const gtl::weak_ptr<scheme_handle>& scheme() const { return m_scheme; }
    const u_vector<scheme_item_ref>& items() const { return m_items; }

private:
    gtl::weak_ptr<scheme_handle> m_scheme;
    u_vector<scheme_item_ref> m_items;
};
