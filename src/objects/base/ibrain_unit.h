#pragma once
// ibrain_unit: the brain of a body as the object model sees it. The brains
// live in the AI (ai/brain/base_brain_unit.h), the layer above the world
// object; a body (base_npc) owns its brain through this interface and calls
// it each frame and at the end of its update, as npc_body_owner lets the
// physics body call its body. uobject::base_brains() gives the brain itself
// to the layers above, which know its class.
//
//   body.brain(std::make_unique<simple_brain_unit>());  // constructed for the body
//   brain->on_frame(dt);                                 // base_npc::ai_update
//
// Threads: the thread that updates the body.

#include "core/math/vector.h"
#include "core/types.h"

class base_brain_unit;
class serializable_callback;
class u_archive;
class uobject;
namespace ground {
// The navigation ground graph's holder (the pathfinding layer's).
class holder;
} // namespace ground

class ibrain_unit {
public:
    virtual ~ibrain_unit() = default;
    // The brain itself, by the AI's class.
    virtual base_brain_unit* base_brain() = 0;
    // The brain thinks for `owner` from now on (its tasks are added here);
    // destroy() undoes it before the body lets the brain go.
    virtual void construct(uobject* owner, ground::holder* holder) = 0;
    virtual void destroy() = 0;
    // The frame step of `delta` ms, between the body's AI position steps.
    virtual void on_frame(u32 delta) = 0;
    // The end of the body's update: the memory job the frame asked for is
    // queued.
    virtual void commit_update_mem() = 0;
    // Brings the next heavy update forward to now + ms at the latest (0: by
    // a second); the due time before.
    virtual u32 uprise_priority_ai(u32 ms) = 0;
    // ---- what the body's frame asks of its brain (base_npc) ----
    // The body is to face its enemy now: the face-enemy switch is on and
    // its start time (game ms) has come. `turn_rate` gets the facing turn
    // rate (rad/s; below 0.00001 in magnitude the body snaps).
    virtual bool faces_enemy(u32 game_time, float& turn_rate) const { return (void)game_time, (void)turn_rate, false; }
    // The enemy the brain holds: live, with all six memories and the
    // enemy memory's current object live; null otherwise. `last_known`
    // gets the brain's remembered enemy position, `combat` false in
    // no-combat mode.
    virtual uobject* held_enemy(_vec3<float>& last_known, bool& combat) const
    {
        return (void)last_known, (void)combat, nullptr;
    }
    // The body touched `other` while alive.
    virtual void on_touch(uobject& other) { (void)other; }
    // The body heard a sound at `position` made by `source` (null for none;
    // `real` the sound's source point when it carries one), of the game's
    // event type `type` and loudness `power`; `motion_time` and
    // `valid_until` as the sound memory keeps them.
    virtual void on_sound(uobject* source, const _vec3<float>* real, const _vec3<float>& position, u32 motion_time,
                          u32 valid_until, u32 type, float power)
    {
        (void)source, (void)real, (void)position, (void)motion_time, (void)valid_until, (void)type, (void)power;
    }
    // The brain hears: all six memories, the sound memory among them.
    virtual bool hears() const { return false; }
    // Script switched the body's updates off: the scripted task drops its
    // script, the animation its goal, the turning stops and the brain's
    // target action becomes "idle" (a current "idle" is reset first).
    virtual void on_body_deactivated() {}

    // The brain's part of the body's saved state, after the body's own.
    virtual void load_active(u_archive& in, u16 version) = 0;
    virtual void save_active(u_archive& out) = 0;
    // A script's look interest on `target` in the brain's visual memory,
    // `key` its trigger; only a brain with its whole memory takes or drops
    // one (false otherwise; a brain without sight has none).
    virtual bool add_interest(uobject* target, u16 attp, float distance, float fov, float seconds, bool reload,
                              bool repeat, const serializable_callback& callback, const void* key)
    {
        (void)target, (void)attp, (void)distance, (void)fov, (void)seconds, (void)reload, (void)repeat,
            (void)callback, (void)key;
        return false;
    }
    virtual bool remove_interest(const uobject* target, const void* key) { return (void)target, (void)key, false; }
};
