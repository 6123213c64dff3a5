#pragma once
// Covers: the points of a level where non-player characters take cover,
// owned by the level's cover manager, the one process-wide
// `ucover_manager`.
//
// Only what the script blocks and the player's brain ask of it is here
// yet: the cover table (a cover's id is its position in it), the name
// table of the named covers, cover links, which find a cover again by its
// id, the listeners told when a non-player character takes a cover, and
// the search for the nearest human combat cover. Loading the
// tables from the level, the cover types, groups, links between covers,
// locks and the searches come with the AI's cover work.
//
// Other objects hold covers only through weak pointers or cover links: a
// cover dies when the manager drops it, and every weak pointer to it then
// reads empty.
//
// Threads: the tables are filled while a level loads and read by the
// threads that run scripts and AI, with no lock.

#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/memory/u_link_t.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;
struct guid;

namespace ucover {
class cover;
}

// Told when a non-player character reaches a cover or passes one over a
// link.
class icover_listener {
public:
    virtual void on_trigger(const gtl::weak_ptr<ucover::cover>& cover, const gtl::weak_ptr<uobject>& object) = 0;

protected:
    ~icover_listener() = default;
};

namespace ucover {

class cover : public gtl::intrusive_base {
public:
    static constexpr u16 no_id = 0xFFFF;
    // The bit of allowed_actions that marks a cover whose name an editor
    // may offer.
    static constexpr u8 named_flag = 0x80;

    bool named() const { return (allowed_actions & named_flag) != 0; }
    // The world transform at which something is put at the cover (a copy
    // placed there by the level's serial clones).
    _matrix create_xform() const { return xform; }
    // The cover's display name; covers carry none in the game.
    const str_shared& debug_name() const { return str_shared::empty; }

    // Equal to the cover's position in the manager's table.
    u16 cover_id = no_id;
    u8 allowed_actions = 0;
    _matrix xform = m4f_identity;
    // Engine time (ms) until which the cover stays reserved for what was
    // placed at it (the clone blocks set it); 0 for never reserved.
    u32 next_lock = 0;
    // A human combat cover: one a human (the player among them) fights
    // from. A combat cover is its own corresponding combat cover.
    bool combat = false;

    _vec3<float> position() const { return {xform.c.x, xform.c.y, xform.c.z}; }
};

class manager {
public:
    struct named_id {
        str_shared name;
        u16 id = cover::no_id;   // no_id: the name stands for no cover
    };

    // The cover with the id, or empty: no_id and ids at or beyond the
    // table's count find none.
    gtl::weak_ptr<cover> find(u16 id);

    // ---- the human combat covers ----
    // The combat cover that belongs to `item` (itself when it is one);
    // false, `out` emptied, for none.
    bool find_corresponding_hcc(const gtl::weak_ptr<cover>& item, gtl::weak_ptr<cover>& out);
    // The nearest combat cover no farther than `distance` across and
    // `radius` up or down from `position`: `out` and its combat cover
    // `hcc`; false, both emptied, when none lies there.
    bool find_nearest_hcc(const _vec3<float>& position, float distance, float radius, gtl::weak_ptr<cover>& out,
                          gtl::weak_ptr<cover>& hcc);

    // In id order. Growing the table makes new covers: weak pointers to the
    // old ones read empty.
    u_vector<cover> covers;
    // In the level's order; lookups take the first entry of a name.
    u_vector<named_id> names;

    // ---- listeners: raw pointers, so a listener leaves before it goes ----
    // False when the list is full.
    [[nodiscard]] bool add_listener(icover_listener* listener);
    // Removes every entry of the listener; each removal moves the last
    // entry into its place.
    void remove_listener(const icover_listener* listener);
    u32 listener_count() const { return m_listeners.size(); }
    // Tells every listener in list order, the count read again after each
    // call, so a listener may leave from inside its call.
    void on_trigger(const gtl::weak_ptr<cover>& item, const gtl::weak_ptr<uobject>& npc);

private:
    u_vector<icover_listener*> m_listeners;
};

// A brain's hold on the cover it stands in: the cover held (empty for
// none) and, after a release, the engine ms until which the cover stays
// reserved for it. Taking and releasing covers come with the AI's cover
// work.
class cover_locker {
public:
    bool locked() const { return held.get() != nullptr; }

    gtl::weak_ptr<cover> held;
    u32 reserved_until = 0;
};

} // namespace ucover

// Never null: a manager with empty tables until a level fills them.
extern ucover::manager* ucover_manager;

struct ucover_link_base {
    static constexpr u16 no_id = ucover::cover::no_id;

    // The cover with the id in ucover_manager; the identity is not compared.
    static gtl::weak_ptr<ucover::cover> link(u16 id, const guid* identity);
    static u16 id_of(const ucover::cover& item) { return item.cover_id; }
};

// A weak pointer to a cover that finds it again by its id.
using cover_link = u_link_t<ucover_link_base, ucover::cover>;
