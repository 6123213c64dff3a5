#pragma once
// Triggers that hear what happens to a gameplay entity (centity): each one
// enters one of the listener lists of the entities its "target" output
// names while it is linked, and the entity calls it from its hit and death
// processing (objects/vs/entity_triggers.h has the interfaces).
//
//   trigger_hit               "triggers/hit": a hit of the chosen type,
//                             weapon class, bone and power range, or a
//                             bullet flying by
//   trigger_die               "triggers/die": the entity's death, signalled
//                             in the next game frame
//   trigger_collision         "triggers/collision": an impact, by the
//                             "initiator" objects or a collision group
//   trigger_health_threshold  "triggers/entity/health threshold": health
//                             crossing a level ("Event"), and every drop
//                             (or rise) larger than a step ("step out")
//   trigger_health_threshold2 the same with "event above" and "event below"
//   trigger_ameba_die         "triggers/ameba_die": an ameba's death
//                             ("Death", by its killer) and suicide
//                             ("Suicide", by the ameba itself)
//   trigger_interest          "triggers/interest": the character "who"
//                             names has looked at the attach point "bone"
//                             of the entity "look at what" names (its
//                             brain's sight tells it); once per activation
//   trigger_velocity          "triggers/velocity": the entity's speed
//                             went above "velocity" ("greater") or back to
//                             it or below ("less"), once per change of side
//   trigger_df_base           (not registered) the base of the
//                             death-report triggers: the game's death
//                             listeners, told of every non-player body
//                             that dies
//
// Their names are those of the entity's listener interfaces, which they
// implement, so they stand in a namespace of their own.
//
// An entity holds plain pointers to its listeners: each trigger notes the
// entities it entered (listed_in.h) and its destructor withdraws from those
// still alive; the die trigger's destructor also drops its pending signal.
//
// Level data after trigger_ee's "player":
//   hit        "hit_type" (u8), "weapon_type" (u32 class id; a string below
//              graph version 8), "bone" (locator_str), "range_min",
//              "range_max" (fp32, powers 0..100; a maximum above 100 is no
//              limit), "fly_by" (bool)
//   die        "from_fire" (bool)
//   collision  (after the trigger's "active") "collisions_group" (u32)
//   thresholds "threshold", "threshold_step" (fp32), "positive" (bool)
//   interest   (after the trigger's "active") "entity", "interest" (entity
//              links: the character and the object when the outputs name
//              none), "bone" (locator_str), "distance", "fov" (fp32),
//              "time" (u32, milliseconds), "reload" (bool)
//   velocity   (after the trigger's "active") "entity" (entity link: one
//              more entity watched), "velocity" (fp32, metres a second)
// The thresholds' data carries no "player": they hear every change of
// health, whoever caused it.
// Damaged data keeps the block's defaults with one "!G" line.
//
// Game thread (the thread that runs the graph and processes hits).

#include "core/archive/serializable_callback.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/cgame/cgame.h"
#include "game/monsters/ameba.h"
#include "objects/vs/entity_link_field.h"
#include "objects/vs/entity_triggers.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"

class centity;

namespace vs::entity_events {

// A power 0..100 as the u16 the hit trigger keeps: NaN and powers below 0
// as 0, powers above 100 as 100.
u16 stored_power(float power);

class trigger_hit final : public trigger_ee, public itrigger_hit {
public:
    static constexpr u32 any_type = 255;
    static constexpr u16 open_max = 0xFFFF;

    u32 hit_type = 5;
    u32 weapon_class = 0xFFFFFFFFu;
    str_shared bone;
    u16 range_min = 0;
    u16 range_max = open_max;
    bool fly_by = false;

    trigger_hit() = default;
    trigger_hit(const trigger_hit& other) = default;
    ~trigger_hit() override;

    // "Event" when the hit passes every test.
    void trigger(uobject* entity, const hit_info& h, int fly) override;
    bool filter_info(int type) const override;
    // Whether the hit passes, the trigger's state aside.
    bool accepts(uobject* entity, const hit_info& h, int fly);

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    bool bone_matches(uobject* entity, u16 hit_bone) const;
    bool weapon_matches(u32 hit_class) const;

    listed_in m_listed;
};

class trigger_die final : public trigger_ee, public vs::trigger_die {
public:
    bool from_fire = false;

    trigger_die() = default;
    trigger_die(const trigger_die& other) = default;
    ~trigger_die() override;

    // The filter and the "from_fire" test now, "Event" in the next frame.
    void begin(const object_ref& killer) override;
    // The deferred signal ("trigger_die:on_begin").
    void on_begin() { signal(); }

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    serializable_callback begin_callback();
    bool died_from_fire() const;

    listed_in m_listed;
};

class trigger_collision final : public trigger_base, public vs::trigger_collision {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    static constexpr u32 any_group = 0xFFFF;

    target_ref initiator;
    u32 group = any_group;

    trigger_collision() = default;
    trigger_collision(const trigger_collision& other) = default;
    ~trigger_collision() override;

    // "Event", then "target", then "initiator".
    void enumerate_output_pins(output_enumerator each) override;
    // "Event" once per match: see the header of the .cpp.
    void trigger(uobject* other) override;

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    listed_in m_listed;
};

class trigger_health_threshold : public trigger_ee, public vs::trigger_health_threshold {
public:
    pin_output step_out;
    pin_input check{this, on<&trigger_health_threshold::on_check_input>{}};

    float threshold = 0.3f;
    float threshold_step = 0;
    // Watching for a rise instead of a fall.
    bool positive = false;
    // Not saved: the level last reported and the level steps count from.
    float last = 1.0f;
    float base = 0;

    trigger_health_threshold() = default;
    trigger_health_threshold(const trigger_health_threshold& other) = default;
    ~trigger_health_threshold() override;

    void enumerate_input_pins(input_enumerator each) override;
    // "Event", "target", "step out".
    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;

    void trigger_out(uobject* entity, bool from_hit) override;
    // While on: the object's health as after a hit.
    void begin(const object_ref& object) override;
    // While on: "End", whoever ended.
    void end(const object_ref& object) override;
    virtual void on_check();

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    virtual void on_threshold_above() { signal(); }
    virtual void on_threshold_below() { signal(); }
    // The first object "target" names, when it is an entity.
    centity* first_entity() const;

private:
    void on_check_input() { on_check(); }

    listed_in m_listed;
};

class trigger_health_threshold2 final : public trigger_health_threshold {
public:
    pin_output above;
    pin_output below;

    // "target", "event above", "event below", "step out".
    void enumerate_output_pins(output_enumerator each) override;
    void on_check() override;

protected:
    void on_threshold_above() override { above.signal(); }
    void on_threshold_below() override { below.signal(); }
};

class trigger_ameba_die final : public trigger_ee, public iameba_listener {
public:
    trigger_ameba_die() = default;
    trigger_ameba_die(const trigger_ameba_die& other) = default;
    ~trigger_ameba_die() override;

    // "Death", "Suicide", "target".
    void enumerate_output_pins(output_enumerator each) override;
    void on_ameba_death(ameba& who, const object_ref& killer) override;
    void on_ameba_suicide(ameba& who) override;

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

private:
    listed_in m_listed;
};

class trigger_interest final : public trigger_abstract, public itrigger_interest {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    target_ref who;
    target_ref what;
    mutable u_link entity;
    mutable u_link interest;
    str_shared bone;
    float distance = 10.0f;
    // 120 degrees.
    float fov = 2.0943952f;
    u32 time = 10000;
    // Passed to the character with the interest.
    bool reload = false;

    trigger_interest() = default;
    trigger_interest(const trigger_interest& other) = default;
    ~trigger_interest() override;

    // "Event", "who", "look at what".
    void enumerate_output_pins(output_enumerator each) override;
    // While on: the interest registered with the character.
    void link() override;
    void unlink() override;
    void e_clear_targets() override;
    // While on: "Event", then off until activated again.
    void trigger() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    // The character and the object: the first each output names, else the
    // entity link.
    uobject* character() const;
    uobject* object() const;

    // The character and the entity the interest was registered with.
    object_ref m_registered_with;
    object_ref m_registered_on;
};

class trigger_velocity final : public trigger_base, public vs::trigger_velocity {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    enum side : u8 { none, greater, less };

    pin_output less_out;
    mutable u_link entity;
    float velocity = 0;
    // Not saved: each link starts with no side.
    side last_side = none;

    trigger_velocity() = default;
    trigger_velocity(const trigger_velocity& other) = default;
    ~trigger_velocity() override;

    // "greater" (the event output), "less", "entity" (the target output).
    void enumerate_output_pins(output_enumerator each) override;
    // While on: the targets, then the entity link's object.
    void link() override;
    void unlink() override;
    void e_clear_targets() override { entity.clear(); }
    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

    // From the entity's state update: a signal when the speed changed side.
    void test_velocity(float speed) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    listed_in m_listed;
};

class trigger_df_base : public trigger_abstract, public itrigger_death {
public:
    target_ref target;

    trigger_df_base() = default;
    trigger_df_base(const trigger_df_base& other) = default;
    ~trigger_df_base() override;

    // "Event", "target".
    void enumerate_output_pins(output_enumerator each) override;
    // While on: in the game's death listeners; unlink leaves them.
    void link() override;
    void unlink() override;
    // Told of each death; nothing in this base.
    void trigger(uobject* dead, const hit_info& hit, int a, int b) override;

private:
    void leave_death_listeners();
};

} // namespace vs::entity_events
