#pragma once
// uobject_hit<T>: the health of a kind that takes damage, and the hit
// pipeline its kinds share (gameplay entities and breakable statics).
//
// T derives from uobject and from uobject_hit<T>, and supplies the hooks the
// pipeline calls at its fixed steps: listeners of counted hits
// (notify_hit), damage scaling (process_hit), the queued death (mark_dying),
// the physical push (physics_shell_hit) and the hit passed on to the parent
// (check_parent_hit). A kind without one of these gives an empty hook.
//
// Threads: the game thread; hits from workers arrive through the entity
// registry's physics pass (uobject::ph_hit). `health` is written by the hit
// pipeline on the game thread and by the kinds' die, which the registry's
// death job runs on a worker holding its serial-job claim alone; a task-pool
// job that reads it (through is_alive) holds a share of that claim, as the
// level's use-flag pass does, so the two never meet. The main thread's HUD
// reads it while the pipeline runs: once an object lives, every write goes
// through store_health, a relaxed atomic store.

#include <atomic>

#include "core/math/constants.h"
#include "core/strings/str_shared.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"

template <class T>
class uobject_hit {
public:
    // Hits below this power change nothing unless forced.
    static constexpr float power_floor = 0.05f;
    // Health at or above this takes no damage.
    static constexpr float immune_health = 1000.0f;
    // Health of a condemned object while its queued death waits.
    static constexpr float condemned_health = 0.01f;

    virtual ~uobject_hit() = default;

    // Sets (does not add) the health; the reason is for the kinds.
    virtual void gain_health(float value, const str_shared& reason)
    {
        (void)reason;
        store_health(value);
    }
    virtual void reduce_health(const hit_info& h) { reduce_health(h, health); }
    virtual void reduce_health(const hit_info& h, float& value) { value -= h.power; }
    virtual bool die(const hit_info& h) = 0;

    // The common pipeline: true when the hit was processed here and not
    // cancelled. Changes the hit's power and flags in place.
    bool hit(hit_info& h);
    // A script's hit: a blank record (no point, full fraction) that the
    // action fills and delivers through the pipeline.
    void scripted_hit(const vs::iaction_hit* action);

    float health = 0;

protected:
    // Every write of the health once an object lives: other objects'
    // updates and the main thread's HUD read it (is_alive) while the
    // object's hits and its own update change it.
    void store_health(float value) { std::atomic_ref<float>(health).store(value, std::memory_order_relaxed); }

private:
    T& kind() { return static_cast<T&>(*this); }
    void decide_death(hit_info& h, float old);
};

template <class T>
bool uobject_hit<T>::hit(hit_info& h)
{
    T& object = kind();
    if (object.network_hit(h, 0))
        return false;
    if (object.object_flags & object_flag::scheduler_disabled)
        return false;
    const bool counted = !h.has(hit_info::cancelled) && (h.has(hit_info::forced) || h.power >= power_floor);
    if (counted) {
        object.notify_hit(h);
        const float old = health;
        if (object.hit_valid(h) && health < immune_health) {
            object.process_hit(h);
            reduce_health(h);
        }
        decide_death(h, old);
    }
    object.physics_shell_hit(h);
    if (!h.has(hit_info::no_parent))
        object.check_parent_hit(h);
    return !h.has(hit_info::cancelled);
}

template <class T>
void uobject_hit<T>::scripted_hit(const vs::iaction_hit* action)
{
    if (!action)
        return;
    hit_info h;
    h.point = v3f_invalid;
    h.fraction = 65535;
    kind().apply_scripted_hit(h, action);
}

template <class T>
void uobject_hit<T>::decide_death(hit_info& h, float old)
{
    T& object = kind();
    if (engine.network_mode != 0) {
        // Only the host decides deaths: a final hit kills here only when
        // the host sent it to this client; on the host a peer's final hit
        // is an ordinary one.
        if (h.has(hit_info::final_hit) && old > 0 && object.death_decided_elsewhere()) {
            object.die(h);
            return;
        }
        if (old > 0 && health <= 0) {
            store_health(condemned_health);
            object.network_hit(h, 1);
        }
        return;
    }
    if (old > 0 && health <= 0) {
        if (object.can_be_killed(h)) {
            object.mark_dying();
            if (g_entities)
                g_entities->register_death(typename T::object_ref(&object), h);
        }
        store_health(condemned_health);
    }
}
