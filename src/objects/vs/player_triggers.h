#pragma once
// The script triggers that listen to the player, as the player sees them.
// A trigger links to a player by adding its interface to the player's list
// of its kind and unlinks by removing it; the player never owns them.
//
// A list is told in the order of its entries: the order listeners joined,
// but a listener leaving outside a walk hands its place to the last one.
// A listener may unlink itself or any other, or link a new one, from
// inside its own call: a listener unlinked during the walk is not called
// any more (its entry is left empty and squeezed out, in order, when the
// outermost walk ends), one linked during the walk is told from the next
// event on, and none is told twice.
// A listener destroyed while linked withdraws from its list in its
// destructor; a list destroyed first (its player went) forgets every
// listener, which then counts as unlinked.
//
// Threads: the game thread only (script execution and the player's update);
// no lock.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;
struct hit_info;

namespace vs {

class listener_list_base;

// The part every player-trigger interface shares: the list it is in.
class linked_listener {
public:
    linked_listener() = default;
    linked_listener(const linked_listener&) = delete;
    linked_listener& operator=(const linked_listener&) = delete;
    // Withdraws from the list it is in.
    virtual ~linked_listener();
    bool linked() const { return m_list != nullptr; }
    // Withdraws from the list it is in, whichever player holds it (a trigger
    // unlinking after its player changed or went); nothing when unlinked.
    void leave();

private:
    friend class listener_list_base;
    listener_list_base* m_list = nullptr;
};

// A list of listeners (16-bit count), each listed once.
class listener_list_base {
public:
    listener_list_base() = default;
    listener_list_base(const listener_list_base&) = delete;
    listener_list_base& operator=(const listener_list_base&) = delete;
    // Every listener still in it counts as unlinked.
    ~listener_list_base();
    // Appends the listener (it leaves any other list first); nothing for one
    // already listed here. False, with a log line, when the list is full.
    bool add(linked_listener* listener);
    // Takes the listener out; false when it was not listed here. Outside a
    // walk the last listener moves into its place (the order changes).
    bool remove(linked_listener* listener);
    // The listeners listed now.
    u32 size() const { return u32(m_items.size()) - m_holes; }
    bool empty() const { return size() == 0; }
    bool contains(const linked_listener* listener) const { return listener && listener->m_list == this; }

protected:
    // A walk over the entries listed when it began; entries emptied during
    // it are skipped. The list is squeezed when the outermost walk ends.
    template <class F>
    void walk(F&& tell)
    {
        ++m_walking;
        const u32 count = m_items.size();
        for (u32 i = 0; i < count; ++i)
            if (linked_listener* listener = m_items[i])
                tell(listener);
        if (--m_walking == 0 && m_holes != 0)
            squeeze();
    }

private:
    void squeeze();

    u_vector16<linked_listener*> m_items;
    u16 m_walking = 0;
    u16 m_holes = 0;
};

template <class Listener>
class listener_list : public listener_list_base {
public:
    // Typed, so that a trigger of several kinds names the list's own.
    bool add(Listener* listener) { return listener_list_base::add(listener); }
    bool remove(Listener* listener) { return listener_list_base::remove(listener); }
    bool contains(const Listener* listener) const { return listener_list_base::contains(listener); }
    template <class F>
    void tell(F&& call)
    {
        walk([&](linked_listener* listener) { call(*static_cast<Listener*>(listener)); });
    }
    // The first listener for which `test` holds; null for none.
    template <class F>
    Listener* find(F&& test)
    {
        Listener* found = nullptr;
        walk([&](linked_listener* listener) {
            if (!found && test(*static_cast<Listener*>(listener)))
                found = static_cast<Listener*>(listener);
        });
        return found;
    }
};

// ---- the interfaces, one per kind of trigger ----

// What every player-state trigger answers (gas mask, night vision, medkit,
// torch, milestone, god mode, active item, busy): the start of a state with
// its value, a change of it, and the two answers of a yes-or-no state. Only
// the change has no default; the others do nothing unless a trigger
// overrides them.
class itrigger_state {
public:
    virtual ~itrigger_state() = default;
    virtual void trigger_begin(int) {}
    virtual void trigger(int value) = 0;
    virtual void yes() {}
    virtual void no() {}
};

class itrigger_gasmask : public linked_listener, public itrigger_state {
public:
    void trigger_begin(int value) override = 0;
};

// The one-value triggers: night vision, milestone, gas-mask clear, torch,
// medkit; god mode and active item, whose lists nothing walks (they answer
// only their check).
class itrigger_value : public linked_listener, public itrigger_state {};
class itrigger_nightvision : public itrigger_value {};
class itrigger_milestone : public itrigger_value {};
class itrigger_gasmask_clear : public itrigger_value {};
class itrigger_torch : public itrigger_value {};
class itrigger_medkit : public itrigger_value {};
class itrigger_god_mode : public itrigger_value {};
class itrigger_active_item : public itrigger_value {};

// The triggers told without a value: in flames, night vision added.
class itrigger_plain : public linked_listener {
public:
    virtual void trigger() = 0;
};
class itrigger_in_flames : public itrigger_plain {};
class itrigger_nightvision_added : public itrigger_plain {};

// Told yes or no; a busy value is either.
class itrigger_player_busy : public linked_listener, public itrigger_state {
public:
    void yes() override = 0;
    void no() override = 0;
};

class itrigger_weapon_taking : public linked_listener {
public:
    virtual void trigger(int value) = 0;
    virtual void trigger_fast_weapons(int value) = 0;
    virtual void trigger_ammo_weapons(int value) = 0;
};

class itrigger_charger : public linked_listener {
public:
    virtual void trigger(float a, float b) = 0;
};

class itrigger_player_die : public linked_listener {
public:
    // The killing hit.
    virtual void trigger(const hit_info& h) = 0;
};

// A body's listener (base_npc::notify_is_fire): told of a shot of a
// weapon whose kind and mode the masks let through, or of a thrown
// dynamite when it asks for those.
class itrigger_is_fire : public linked_listener {
public:
    virtual void trigger() = 0;
    // Bit i: the weapon kind i (the weapons' token order) in its primary,
    // or its secondary, fire.
    virtual u32 enabled_weapons_primary() const = 0;
    virtual u32 enabled_weapons_secondary() const = 0;
    virtual bool enabled_dynamite() const = 0;
    virtual bool enabled_launcher() const = 0;
    virtual bool enabled_shotgun() const = 0;
};

// A human's in-cover listener (base_npc::on_cover_enter, on_cover_leave):
// told when the body has finished entering its cover and when it has
// finished leaving it.
class itrigger_in_cover : public linked_listener {
public:
    virtual void begin() = 0;
    virtual void end() = 0;
};

class itrigger_low_ammo : public linked_listener {
public:
    virtual void trigger() = 0;
    // Told only by a forced notice.
    virtual bool once() const = 0;
};

// The two-count triggers: out of filters, ammunition absent.
class itrigger_counts : public linked_listener {
public:
    virtual void trigger(u32 a, u32 b) = 0;
};
class itrigger_out_of_filters : public itrigger_counts {};
class itrigger_ammo_absent : public itrigger_counts {};

class itrigger_money : public linked_listener {
public:
    virtual void trigger(u32 amount) = 0;
};

class itrigger_player_on_map : public linked_listener {
public:
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void check_state() = 0;
};

class itrigger_can_lean : public linked_listener {
public:
    virtual void trigger(u8 old_state, u8 new_state, bool flag) = 0;
};

class itrigger_process_lean : public linked_listener {
public:
    virtual void trigger(u8 state, float value) = 0;
};

class itrigger_net_base_used : public linked_listener {
public:
    virtual void on_enemy() = 0;
    virtual void on_ammo() = 0;
    virtual void on_medkit() = 0;
    virtual void on_base_a() = 0;
    virtual void on_base_b() = 0;
    virtual void on_base_c() = 0;
};

class itrigger_heap : public linked_listener {
public:
    virtual void trigger(uobject* heap) = 0;
};

class itrigger_has_target : public linked_listener {
public:
    // The object under the crosshair, null for none.
    virtual void trigger(uobject* target) = 0;
    virtual uobject* has_target() const = 0;
    virtual u32 tid() const = 0;
};

class itrigger_filters_spend : public linked_listener {
public:
    virtual void on_check(float value) = 0;
};

class itrigger_gold_saved : public linked_listener {
public:
    virtual void on_check(u32 value) = 0;
};

class itrigger_gold_spend : public linked_listener {
public:
    // What a spend took: minus the amount in the place of its kind (1, 4, 2,
    // 8 for the first to the fourth), 0 elsewhere; any other kind is four
    // zeros.
    struct money_spend {
        s32 values[4] = {0, 0, 0, 0};
        static money_spend of(s32 amount, u8 kind);
    };
    virtual void on_check(const money_spend& spend, u8 kind) = 0;
};

class itrigger_weapon_customize : public linked_listener {
public:
    virtual void on_trigger(u32 id) = 0;
};

// A human's listener (human::ammo_spend): told after every shot of its
// magazine weapon.
class itrigger_ammo_spend : public linked_listener {
public:
    // The cartridges left loaded after the shot.
    virtual void trigger(u32 cartridges_left) = 0;
};

// A human's alert-search listener (human::alert_search_triggers): told
// when the human's alert search starts and stops.
class itrigger_alert_search : public linked_listener {
public:
    virtual void begin() = 0;
    virtual void end() = 0;
};

// A human brain's cover-invalid listener (its cover_invalid_triggers):
// asked after each check of the brain's cover that did not give it up.
class itrigger_cover_invalid : public linked_listener {
public:
    // The drop of the cover's weight beyond which the listener is told.
    virtual float weight_delta() const = 0;
    virtual void cover_invalid() = 0;
    // The script block that listens, as a save names it.
    virtual const void* listening_block() const = 0;
};

// A human's interest listener (human::new_interest_triggers): told of
// each new interest object the human takes.
class itrigger_auto_interest : public linked_listener {
public:
    virtual void check(const gtl::weak_ptr<uobject>& interest) = 0;
};

// A human's ram listener (human::assault_taran_triggers): told when the
// human's combat runs a ram attack.
class itrigger_taran : public linked_listener {
public:
    virtual void trigger() = 0;
};

// A human's wounded listener (human::wounded_triggers): told when the
// wounded state begins and ends.
class itrigger_wounded : public linked_listener {
public:
    virtual void trigger_enabled() = 0;
    virtual void trigger_disabled() = 0;
};

// A human's dialog listener (human::dialog_triggers): told when a dialog
// the human takes part in begins (true) and ends (false).
class itrigger_npc_begin_end_dialog : public linked_listener {
public:
    virtual void on_event(bool begin) = 0;
};

// A human's movement-direction listener (human::movement_dir_triggers):
// tests the human after each of its transform updates.
class itrigger_movement_dir : public linked_listener {
public:
    virtual void check(uobject& body) = 0;
};

// A human's property listener (human::property_triggers): told when the
// value of the property it names changes. A trigger may listen to several
// humans, so it is a plain interface that each human lists.
class itrigger_property {
public:
    virtual ~itrigger_property() = default;
    // The property's name; null for none.
    virtual const char* property_name() const = 0;
    virtual void on_changed(s32 old_value, s32 new_value) = 0;
};

class itrigger_ammo_ready : public linked_listener {
public:
    // `id`: the ammunition's static-data key, 0xFFFFFFFF for none.
    virtual void on_trigger(int ready, u32 id, int unused) = 0;
};

// The player's lists, one per kind (the player-state, die-end and
// pneumatic-weapon lists are the player's own).
struct player_trigger_lists {
    listener_list<itrigger_gasmask> gasmask;
    listener_list<itrigger_nightvision> nightvision;
    listener_list<itrigger_in_flames> in_flames;
    listener_list<itrigger_milestone> milestone;
    listener_list<itrigger_god_mode> god_mode;
    listener_list<itrigger_active_item> active_item;
    listener_list<itrigger_player_busy> player_busy;
    listener_list<itrigger_weapon_taking> weapon_taking;
    listener_list<itrigger_gasmask_clear> gasmask_clear;
    listener_list<itrigger_charger> charger;
    listener_list<itrigger_torch> torch;
    listener_list<itrigger_player_die> player_die;
    listener_list<itrigger_low_ammo> low_ammo;
    listener_list<itrigger_out_of_filters> out_of_filters;
    listener_list<itrigger_ammo_absent> ammo_absent;
    listener_list<itrigger_money> money;
    listener_list<itrigger_medkit> medkit;
    listener_list<itrigger_nightvision_added> nightvision_added;
    listener_list<itrigger_player_on_map> player_on_map;
    listener_list<itrigger_can_lean> can_lean;
    listener_list<itrigger_process_lean> process_lean;
    listener_list<itrigger_net_base_used> net_base_used;
    listener_list<itrigger_heap> heap;
    listener_list<itrigger_has_target> has_target;
    listener_list<itrigger_filters_spend> filters_spend;
    listener_list<itrigger_gold_saved> gold_saved;
    listener_list<itrigger_gold_spend> gold_spend;
    listener_list<itrigger_weapon_customize> weapon_customize;
    listener_list<itrigger_ammo_ready> ammo_ready;
};

} // namespace vs
