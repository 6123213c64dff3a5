#pragma once
// vs::net_prop_bit_trigger: the base of the triggers that watch one bit of
// a named integer property of the humans their "target" output names (as
// far as the player's property-bit trigger needs it,
// triggers/player/vs_life_triggers.h). "prop_id" picks the property by
// its id in the game's property table (properties_name); "idx" is the
// bit. While on, each target human lists the trigger among its property
// triggers (human::property_triggers); the trigger notes every human it
// entered (listed_in.h), so that unlinking and destruction leave those
// still alive.
//
// Level data after trigger_abstract's "active": "prop_id" (u32, all ones)
// and "idx" (u8, 255). Damaged data keeps the defaults with one "!G" line.
//
// Threads: the thread that runs the graph (the game thread).

#include "objects/vs/player_triggers.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

// The name of the game's property of that id (the property token table);
// null for an id the table does not hold.
const char* properties_name(u32 prop_id);

class net_prop_bit_trigger : public trigger_base, public itrigger_property {
public:
    static constexpr u32 no_property = 0xFFFFFFFF;
    static constexpr u8 no_bit = 255;

    u32 prop_id = no_property;
    u8 idx = no_bit;

    net_prop_bit_trigger() = default;
    // A clone has entered no human's list.
    net_prop_bit_trigger(const net_prop_bit_trigger& other) = default;

    const char* property_name() const override { return properties_name(prop_id); }
    // The target as a human lists the trigger; other objects are skipped.
    void do_link(const gtl::weak_ptr<uobject>& object) override;
    void do_unlink(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    // Kinds call it from their destructors, while their own part lives.
    void withdraw_all();

private:
    listed_in m_listed;
};

} // namespace vs
