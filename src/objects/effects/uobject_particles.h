#pragma once
// uobject_particles: a short-lived world object (class "PARTICLES") that
// carries one particle effect through the world and destroys itself when
// the effect has finished. The level plays its free particle effects
// through these.
//
// The effect is the object's render model; the object has no collision,
// casts no shadow, has no static parameters and no state data, and is
// updated by the scheduler (off the game thread when it may) while its
// effect plays. It ends 100 ms after the effect stopped playing, which the
// effect counts in its own ticks (its time limit is a soft stop there), so
// on a slow machine, where the ticks fall behind the clock, the object
// lives as long as its particles do. A caller's limit runs on the engine's
// timer queue ("uobject_particles:on_life_time") and ends it sooner.
//
// Threads: the object is in the scheduler from its construction, so its
// update may run on any worker from then on, under the object's update
// lock (gtl::intrusive_base::owner_lock). Everything the update reads or
// writes (model, xform, saved_time, the place in the spatial database,
// life_time, expiry) is written under that lock alone: play_particles and
// set_life_time take it on whichever thread calls them (a task-pool job
// of the level), the life-time callback and unload_dynamic on the
// secondary thread. life_time and expiry are atomic so that a save or a
// test reads them without the lock. stop_request may be set anywhere.

#include <atomic>

#include "objects/base/uobject.h"

class uobject_particles : public uobject {
public:
    static constexpr s32 no_expiry = -1;
    // What is left of an object whose effect has stopped playing.
    static constexpr s32 after_effect_ms = 100;

    uobject_particles();

    iconstructable* _construct() override;
    _vector center() const override;
    bool spatial_bounding_box(_aabb3& box) const override;
    void update_state(u32 time) override;
    void update_renderable(uscheduler_spu::renderstate&) const override {}
    void on_load_static_data() override {}
    void unload_dynamic() override;
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
    u32 update_type() const override;
    uobject_particles* dcast_uobject_particles() override { return this; }
    void on_load_dynamic() override {}
    bool update_renderable_rs(uscheduler_spu::rcommit_list& list, int i, int j, const object_ref& parent,
                              bool draw_self, bool async) const override;
    bool is_dynamic() const override { return true; }
    bool has_active_state() const override { return false; }

    // Starts the named effect at `where`; false, changing nothing, when the
    // renderer knows no such effect. The bool is not used.
    bool play_particles(const matrix_43T& where, const _vec3<float>& velocity, const str_shared& effect, bool,
                        u32 max_life, u32 color);
    // Takes a ready particle model: tinted by `color` (0xAARRGGBB), living
    // until it stops playing, and at most `max_life` ms of the clock
    // (0xFFFFFFFF: no limit).
    void play_particles(const matrix_43T& where, const gtl::intrusive_ptr<urender::model>& effect, u32 max_life,
                        u32 color);
    void stop_particles(int keep);
    // Sets the clock life (ms from now; below 1: none) and re-arms the
    // timer when it changed. Any thread; takes the update lock.
    void set_life_time(s32 ms);
    void on_life_time();
    // The function of the saved life-time callback: on_life_time, on a
    // particle object only (a damaged save may name another kind's object).
    static void life_time_call(void* target);

    // Set from any thread (the level retiring the effect): the effect stops
    // emitting at the next state update; its particles live on.
    std::atomic<bool> stop_request{false};
    // Milliseconds from the moment it was last set; below 1: no limit.
    std::atomic<s32> life_time{-1};
    // Engine time the life-time callback is due; no_expiry: none pending.
    std::atomic<s32> expiry{no_expiry};

private:
    serializable_callback life_time_callback();
    // Under the update lock: re-arms the timer for life_time.
    void on_life_time_changed();
};
