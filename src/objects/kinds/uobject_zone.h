#pragma once
// uobject_zone ("O_BASEZONE"): a trigger volume. A restrictor whose form
// reports, through the physics world, which objects touch it; the zone
// counts each object's touching contacts and turns the first contact into
// an enter and the last one into a leave for three kinds of listener:
//
//   1. the script zone triggers linked to the zone (add_listener), which
//      learn of the objects already inside when they link (on_filter_register);
//   2. the level, which passes the events of every typed zone to its
//      level-wide triggers of the same type (igame_level's zone registry);
//   3. its forwarder: script requests made on the zone act on the objects
//      inside (forwarding_object.h); an object that leaves has them
//      withdrawn, an object that comes back gets the lasting ones again.
//
// The physics world reports contacts through ph_on_trigger, which only
// queues; the registry's physics pass calls on_trigger on the game thread.
// Static props never enter a zone. The list of objects inside, the
// listeners and the forwarder's records are not saved: after a load the
// list fills from new contacts.
//
// The game's zone kinds (water, bush, heap and web zones) derive from it.
//
// Threads: game thread, no lock.

#include "core/containers/u_hvector.h"
#include "objects/kinds/forwarding_object.h"
#include "objects/kinds/uobject_restrictor.h"

namespace vs {
class itrigger_zone;
}

class uobject_zone : public forwarding_object<uobject_restrictor> {
public:
    struct touching_entry {
        object_ref object;
        // The object's contacts that touch the zone now; at least 1.
        int count = 0;
    };

    // The restrictor's, then the zone leaves the level's registry.
    void unload_dynamic() override;
    // The restrictor's fields, then "zone_type"; a typed zone registers
    // with the level.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void on_trigger(const hit_trigger& report) override;
    uobject_zone* dcast_uobject_zone() override { return this; }
    bool zone_ground_word(u32& word) const override
    {
        word = ground_word;
        return true;
    }
    // Forgets the objects inside: no leave, no undo, no listener call.
    void clear_touching_ents() override;

    // 1 when the object entered (first contact), 0 for a further contact.
    int on_trigger_in(const object_ref& object);
    // 1 when the object left (last contact) or was not inside, else 0.
    int on_trigger_out(const object_ref& object);
    // The listener hears on_enter for every object inside, in order.
    void on_filter_register(vs::itrigger_zone* listener);
    // The object's contact count, 0 when it is not inside.
    int is_in_zone(const object_ref& object) const;

    u8 zone_type() const { return m_zone_type; }
    // The ground of characters standing on the zone's restrictor shapes:
    // the low 16 bits are a ground-material id (0xFFFF: none), bit 17
    // marks a slippery zone.
    u32 ground_word = 0xFFFF;
    // The objects inside leave the old type and enter the new one at the
    // level; the registration follows the change from or to 0.
    void zone_type(u8 type);

    // A script zone trigger links (unlinks) itself. Adding appends (twice
    // added, twice called); false, with one "!" line, when the list is full.
    // Removing takes every entry of the listener, each by moving the last
    // listener into the freed place.
    bool add_listener(vs::itrigger_zone* listener);
    void remove_listener(const vs::itrigger_zone* listener);

    u_hvector<vs::itrigger_zone*, 8> listeners;
    u_vector<touching_entry> touching;

protected:
    void forward_targets(forwarding::target_list& out) override;

private:
    void on_touch_began(const object_ref& other);
    void on_touch_ended(uobject& other_object, const object_ref& other);
    void redo_or_undo(const object_ref& other, void (vs::proxy::*step)(const object_ref&));
    template <class Call>
    void notify_listeners(Call call);
    touching_entry* find_touching(const object_ref& object);

    u8 m_zone_type = 0;
};
