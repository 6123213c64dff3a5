#pragma once
// The script triggers that listen to a gameplay entity (centity), as the
// entity sees them: each trigger adds its interface to one of the entity's
// listener lists when it links to the entity and removes it when it
// unlinks; the entity never owns them. The blocks themselves come with the
// script block library.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;
class human;
struct hit_info;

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

} // namespace vs
