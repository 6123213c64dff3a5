#pragma once
// The script triggers that listen to a gameplay entity (centity), as the
// entity sees them: each trigger adds its interface to one of the entity's
// listener lists when it links to the entity and removes it when it
// unlinks; the entity never owns them. The blocks themselves come with the
// script block library.
//
// The NPC triggers (below the entity's) hear what an NPC's brain decides:
// its mental state, its enemy and threat coming and going, a cover passed,
// and the light on it. Each appends its interface to one of the body's
// lists when it links to the body (once per link: a trigger linked twice
// stands twice and is told twice) and takes out every copy when it
// unlinks. Threads: the lists change on the thread that links the graph
// (the game thread); the body walks them from its brain's update, on the
// thread that runs it. A listener told from a worker does no more there
// than what is safe beside the game thread (the mental-state trigger only
// queues a callback).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;
class human;
class base_brain_unit;
struct hit_info;

namespace ai {
enum emental_state : u8;
} // namespace ai

namespace ucover {
class cover;
} // namespace ucover

namespace vs {

// The hit interface of a script hit trigger.
class itrigger_hit {
public:
    virtual ~itrigger_hit() = default;
    virtual void trigger(uobject* entity, const hit_info& h, int a) = 0;
    // Whether the trigger wants hits of the kind; type 0 asks about the
    // fast-explosion query bit.
    virtual bool filter_info(int type) const = 0;
};

class trigger_collision {
public:
    virtual ~trigger_collision() = default;
    // The other object, null when it is gone.
    virtual void trigger(uobject* other) = 0;
};

class trigger_health_threshold {
public:
    virtual ~trigger_health_threshold() = default;
    virtual void trigger_out(uobject* entity, bool changed) = 0;
};

class trigger_die {
public:
    virtual ~trigger_die() = default;
    virtual void begin(const gtl::weak_ptr<uobject>& killer) = 0;
};

// The player-state interface of a script player-state trigger: the
// player's movement masks before and after a change of its state.
class itrigger_player_state {
public:
    virtual ~itrigger_player_state() = default;
    virtual void trigger(u32 old_mask, u32 new_mask) = 0;
};

// The use interface of a script use trigger, with the fields the entity
// reads.
class itrigger_use {
public:
    virtual ~itrigger_use() = default;
    // Whether the trigger offers use to the character.
    virtual bool active(const human* who) const = 0;
    virtual void begin(const gtl::weak_ptr<uobject>& user) = 0;
    virtual void end(const gtl::weak_ptr<uobject>& user) = 0;
    virtual void can_use(const gtl::weak_ptr<uobject>& user) = 0;
    virtual void cant_use(const gtl::weak_ptr<uobject>& user) = 0;

    float usage_distance = 0;
    str_shared use_action;
    _vec2<float> use_offset = {0, 0};
    u8 in_reloading = 0;
};

// The use interface of a script on-use trigger.
class itrigger_on_use {
public:
    virtual ~itrigger_on_use() = default;
    virtual bool active() const = 0;
    virtual void begin(const gtl::weak_ptr<uobject>& user) = 0;
    virtual void end(const gtl::weak_ptr<uobject>& user) = 0;
};

class trigger_velocity {
public:
    virtual ~trigger_velocity() = default;
    virtual void test_velocity(float speed) = 0;
};

// Added by an NPC body; the entity only counts them. The body calls
// `trigger` when it has looked at the object.
class itrigger_interest {
public:
    virtual ~itrigger_interest() = default;
    virtual void trigger() = 0;
};

class itrigger_mouse_interest {
public:
    virtual ~itrigger_mouse_interest() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    // Milliseconds.
    virtual u32 timer() const = 0;
};

class itrigger_object_is_close {
public:
    virtual ~itrigger_object_is_close() = default;
    // The squared threshold distance.
    virtual float distance_sq() const = 0;
    // The watched object's squared distance went from `previous` (-1: not
    // measured yet) to `current` across the threshold.
    virtual void check_object(float previous, float current) = 0;
};

// ---- the NPC triggers ----
class itrigger_npc_state {
public:
    virtual ~itrigger_npc_state() = default;
    // `force`: asked by the trigger's own check, not by a change.
    virtual void trigger(ai::emental_state state, bool force, const gtl::weak_ptr<uobject>& enemy) = 0;
};

class itrigger_npc_enemy {
public:
    virtual ~itrigger_npc_enemy() = default;
    virtual void begin(const gtl::weak_ptr<uobject>& enemy) = 0;
    virtual void end(const gtl::weak_ptr<uobject>& enemy) = 0;
    // The enemy came back onto the body's navigation map, or left it.
    virtual void aimap_enter() = 0;
    virtual void aimap_leave() = 0;
};

class itrigger_npc_threat {
public:
    virtual ~itrigger_npc_threat() = default;
    virtual void begin(const gtl::weak_ptr<uobject>& threat) = 0;
    virtual void end(const gtl::weak_ptr<uobject>& threat) = 0;
    // The threat rose to the danger level.
    virtual void uber(const gtl::weak_ptr<uobject>& threat) = 0;
};

class itrigger_npc_pass_cover {
public:
    virtual ~itrigger_npc_pass_cover() = default;
    virtual void on_event(const gtl::weak_ptr<ucover::cover>& cover, base_brain_unit& brain) = 0;
};

class itrigger_npc_illuminated {
public:
    virtual ~itrigger_npc_illuminated() = default;
    // The brain's lit flag before and after its update, and the squared
    // distance (m²) from the body's centre to the controlled object's eye.
    virtual void on_event(int was_lit, int is_lit, float squared_distance) = 0;
};

class itrigger_npc_illumination {
public:
    virtual ~itrigger_npc_illumination() = default;
    virtual void on_event(float luminosity) = 0;
};

// What the body perceives and meets on its way, told from its brain's
// update (the same thread rule as above).
class itrigger_feel {
public:
    virtual ~itrigger_feel() = default;
    // An object seen (its visibility value) or heard (the sound's power);
    // again on every perception update while it stays perceived.
    virtual void check(const uobject* object, float value) = 0;
};

class itrigger_corpse {
public:
    virtual ~itrigger_corpse() = default;
    // A dead object seen or heard.
    virtual void signal() = 0;
};

class itrigger_cover_locking {
public:
    virtual ~itrigger_cover_locking() = default;
    // A cover group taken from the body held its cover, or its cover path.
    virtual void trigger_cover() = 0;
    virtual void trigger_path() = 0;
};

class itrigger_ai_map_state {
public:
    virtual ~itrigger_ai_map_state() = default;
    // The squared distance (m²) a step was pushed back onto the navigation
    // map, or the body stands off it.
    virtual void ai_map_state(float squared_distance) = 0;
};

// A script's zombie trigger, linked to a body while it may bring the body
// back: told of the body's death, and (for the kinds that ask for it) of
// its suicide. Called on the thread that kills the body (the game
// thread's hit or the body's own update).
class itrigger_zombie {
public:
    virtual ~itrigger_zombie() = default;
    // The body died (or killed itself); `initiator` is its killer or
    // victim.
    virtual void begin(const gtl::weak_ptr<uobject>& initiator) = 0;
    // Told of a suicide too.
    virtual bool signal_on_suicide() const = 0;
};

// A body's list of one kind of listener (16-bit count, in the order of
// linking, duplicates kept).
//
// A listener told may unlink itself or another listener, or link one: the
// walk re-reads the count before each step and reads only below it, so it
// never reads a freed slot. An unlink moves the last entry into the hole,
// so the moved listener may be passed over for that event, as with any
// list that keeps no order.
template <class Listener>
class npc_listener_list {
public:
    // False when the list is full (the caller logs).
    [[nodiscard]] bool link(Listener* listener) { return listener && m_items.push_back(listener); }
    // Every copy; the number taken out.
    u32 unlink(const Listener* listener) { return m_items.erase_fast_every(listener); }
    u32 size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    // Const: the listeners are the triggers', not the list's; a body tells
    // them from its const perception hooks too.
    template <class F>
    void tell(F&& call) const
    {
        for (u32 i = 0; i < m_items.size(); ++i)
            call(*m_items[i]);
    }

private:
    u_vector16<Listener*> m_items;
};

} // namespace vs
