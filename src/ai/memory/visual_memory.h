#pragma once
// visual_memory_manager: the engine side of an NPC's sight. Every memory
// update reads the published items of its feel::vision into a snapshot and
// turns each into a visibility value (visibility.h) that rises while the
// object is seen and falls while it is not; the threat level makes the
// object a threat of the squad, the visible level visible. The results go
// into the squad's two lists (visibles, threats), one bit of this member
// (member_mask) in each record's masks. Beside them it keeps the values of
// objects out of sight (not-yet-visible values), ghosts (an assumed place
// of an object that just left plain sight, tested on the vision's
// alternative channel) and the objects of interest.
//
//   memory.construct(owner);                 // binds it, makes the lists
//   u32 events = visual.update(dt, callbacks, 0);   // in the memory job
//
// The lists belong to the squad's storage: the create and destroy
// operations are the game side's.
//
// Threads: update runs in the NPC's memory job on a task-pool worker while
// the vision's ray jobs run on others and the brain asks from its own
// thread. Locks, each a spin lock: the interests' (m_interests_lock), the
// not-yet-visible values' (nyv.lock), the snapshot's (m_snapshot_lock), each
// list's, and the vision's own. Nesting: snapshot -> vision, snapshot ->
// not-yet-visible, snapshot -> list, interests -> vision; never the other
// way. parameters, the view state and the list pointers are written by
// construct/destroy and by the job and read by the brain while no job of
// its brain runs.

#include <atomic>

#include "ai/memory/feel_manager.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/perception_view.h"
#include "ai/memory/sense_lists.h"
#include "ai/memory/visibility.h"
#include "ai/vision/feel_vision.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class memory_manager;
class u_archive;

class visual_memory_manager : public feel_manager {
public:
    using list = memory_space::objects<memory_space::visible_object>;
    // The channels of a value.
    enum : u8 { main_channel = 0, ghost_channel = 1 };
    // The not-yet-visible records a save may hold.
    static constexpr u32 nyv_limit = 0xFFFF;

    visual_memory_manager();
    ~visual_memory_manager() override;

    // Binds the owner, subscribes the debug drawing, makes the lists.
    void construct(memory_manager* memory) override;
    // Unbinds, gives the lists back, forgets the interests and withdraws
    // the vision's jobs.
    void destroy() override;
    // The vision's active data, then "_not_yet_visible_objects" and its
    // records ("object", "value", "flags"). A count beyond the data or the
    // limit loads no record, with a "!" line.
    virtual void load_active(u_archive& in, u32 now);
    virtual void save_active(u_archive& out, u32 now) const;
    // One update over dt ms: the view, the interests, the lists' lapsed
    // bits, the snapshot's values and ghosts, the decay of what is out of
    // sight. The count of new events (objects newly visible or threats
    // newly known that on_danger_vision / on_alert_vision accepted).
    virtual u32 update(u32 dt, u_hvector<serializable_callback, 2>& callbacks, int unused);
    virtual list* create_visibles() = 0;
    virtual void destroy_visibles() = 0;
    virtual list* create_threats() = 0;
    virtual void destroy_threats() = 0;
    // Told under the list's lock of a record newly seen or newly a threat;
    // true counts it as an event.
    // Both are called with a copy of the record, the list's lock released
    // (the threat memory takes it to read the list).
    virtual bool on_alert_vision(memory_space::visible_object& record) { return (void)record, false; }
    virtual bool on_danger_vision(memory_space::visible_object& record) { return (void)record, false; }
    virtual void set_range(float range) = 0;
    // Draws nothing (no debug drawing is built).
    void debug_render(void*) {}

    // ---- scheduling of the vision's passes (vision_schedule.cpp) ----
    static constexpr u32 unscheduled = 0xFFFFFFFF;
    // The brain's per-frame call: a frustum pass when one is due, else a
    // ray pass, within the frame's quota for all NPCs (the player's own
    // vision outside it); a due NPC over the quota waits in its queue.
    // Most calls find nothing due: that test stays inline, before the lock.
    void try_update()
    {
        const u32 now = memory_now();
        if (std::atomic_ref<u32>(next_frustum_time).load(std::memory_order_relaxed) > now &&
            std::atomic_ref<u32>(next_raycast_time).load(std::memory_order_relaxed) > now)
            return;
        serve_due();
    }
    // Under queue_lock: a frustum pass, else a ray pass (try_update's
    // slow path).
    void serve_due();
    // Under queue_lock: this manager was served.
    bool try_frustum();
    bool try_raycast();
    // Start one pass (at most one per manager and frame) and schedule the
    // other kind; under queue_lock, with the waits of the view the last
    // update published (view_for_pass, under the view lock inside it).
    void do_frustum();
    void do_raycast();
    // The jobs' bodies, under work_lock while bound.
    void frustum_mt();
    void raycasts_mt();
    // After every game-side update: the due times pulled earlier when the
    // parameters now ask for shorter waits; returns the ray wait.
    u32 check_next_times();
    u32 calc_next_frustum_time() const;
    u32 calc_next_raycast_time() const;
    // Under queue_lock (vision_schedule.h).
    u32 next_frustum_time = unscheduled - 1;
    u32 next_raycast_time = unscheduled - 1;
    u32 frustum_interval = unscheduled - 1;
    u32 raycast_interval = unscheduled - 1;
    u32 last_frame = unscheduled;
    u32 schedule_random = 1;

    // ---- ghosts ----
    // Hearing's ghost: when the object allows one, its ghost is prepared at
    // `position` on both lists, for as long as until allows.
    void try_setup_ghost(const gtl::weak_ptr<uobject>& object, const _vec3<float>& position, bool los_bit,
                         bool visible_bit, bool probe_visible_bit, u32 until);
    bool setup_ghost(const gtl::weak_ptr<uobject>& object, const _vec3<float>& position, bool los_bit,
                     bool visible_bit, bool probe_visible_bit, bool probing_bit, u32 duration, bool create,
                     bool published_only);
    void turnon_ghost(const gtl::weak_ptr<uobject>& object, const _vec3<float>& position);
    void turnoff_ghost(const gtl::weak_ptr<uobject>& object);

    // ---- the sense steps of the memory's queries ----
    void update_object(memory_space::memory_info& info, const gtl::weak_ptr<uobject>& obj, int only_valid) const
    {
        memory_space::merge_object(info, visibles, member_mask, obj, &memory_space::memory_object::visual, 0,
                                   only_valid);
    }
    // The caller holds the threat list's lock.
    const memory_space::visible_object* threat(const memory_space::object_data& data) const
    {
        return memory_space::find_threat(threats, member_mask, data);
    }

    // ---- what friends hand over ----
    // Under the snapshot lock: every living friend of the owner seen
    // clearly (main los, visible and probe visible) that the view shows
    // alarmed hands its threat to this member's threat list, valid for at
    // least a second (its los and visible bits from the friend's item); a
    // dead friend seen so, whose record here says dead, hands over its
    // living killer at the body's place, valid for ever.
    void take_over_threats(const perception_view& view, u32 now);
    // The object's record in the visible list says dead.
    bool known_dead(const gtl::weak_ptr<uobject>& object) const;

    // ---- interests ----
    // Replaces the interest of the same object and key; tells the object it
    // is looked at.
    void add_interest(const gtl::weak_ptr<uobject>& object, u16 attp, float max_distance, float angle,
                      float time_needed, int reset, int repeat, const serializable_callback& callback,
                      const void* key);
    void remove_interest(const uobject* object, const void* key);
    bool find_interest(const uobject* object) const;
    u32 interest_count() const;
    void clear_interests();

    // ---- queries (visual_queries.cpp); an empty or dead object answers 0 ----
    // The object's record's masks and'ed with this member's bit (0 when
    // the record's squad mask lacks the bit; los answers regardless).
    u32 los(const gtl::weak_ptr<uobject>& object) const;
    u32 visible(const gtl::weak_ptr<uobject>& object) const;
    u32 visible_strict(const gtl::weak_ptr<uobject>& object) const;
    // True when the object's record is known to this member; then its
    // three masks and'ed with the member's bit.
    bool visible(const gtl::weak_ptr<uobject>& object, u32& los_out, u32& visible_out, u32& strict_out) const;
    // The snapshot item's main los (visible) bit, else whether its time is
    // within `t` ms of now.
    bool los_feel(const gtl::weak_ptr<uobject>& object, u32 t) const;
    bool visible_feel(const gtl::weak_ptr<uobject>& object, u32 t) const;
    // The grade (0 to 4) of the object's main-channel value; without a
    // value 1 when `data` has this member in its visible mask, else 0.
    int border_type(const gtl::weak_ptr<uobject>& object, const memory_space::visible_data* data) const;
    // A threat this member knows lies within 15 degrees of the data's
    // direction from the owner.
    bool valid_threat(const memory_space::object_data& data) const;
    // Every record of both lists emptied, for all members.
    void clear_lists();
    // The ghost of the object's snapshot item while its alternative
    // channel is on: ms left until its alt time, its assumed position
    // (v3f_max without).
    u32 ghost_time(const gtl::weak_ptr<uobject>& object) const;
    _vec3<float> ghost_pos(const gtl::weak_ptr<uobject>& object) const;
    // The seen living object nearest to the aim line (friend type 2 the
    // owner's friends, 1 its enemies, else any): score sin^2(a) d for its
    // aim point ("auto_aim_head" of the way from its body's centre to its
    // eye), d its distance and a its angle off the aim (at most fov / 2);
    // the smallest below `limit` wins, the first on ties. False without.
    bool find_ntd_enemy(const _vec3<float>& eye, const _vec3<float>& aim, float limit,
                        gtl::weak_ptr<uobject>& out_object, _vec3<float>& out_point, float& out_score,
                        int friend_type) const;

    // The object's snapshot item's time, flags and value (false without).
    bool snapshot_item(const uobject* object, feel::vision::item& out) const;
    bool value(const uobject* object, u8 channel, float& out) const
    {
        return const_cast<not_yet_visible_objects&>(nyv).nyv_value(object, channel, out);
    }

    // The owner's eye and unit view direction as the last update took
    // them (what the pass jobs looked from).
    const _vec3<float>& view_position() const { return m_view_position; }
    const _vec3<float>& view_direction() const { return m_view_direction; }
    // Under the snapshot lock: the owner is told the current value of every
    // living object the snapshot has a time for, and whether it reaches the
    // threat and visible levels (the brain's precondition update).
    void update_vision_triggers();

    vision_parameters parameters;
    u32 member_mask = 0;
    list* visibles = nullptr;
    list* threats = nullptr;
    not_yet_visible_objects nyv;
    feel::vision vision;
    float viewer_size = 0;

private:
    struct seen_item {
        float value = 0;
        bool strict_allowed = true;
        _vec3<float> point = {0, 0, 0};
        bool has_real = false;
        _vec3<float> real = {0, 0, 0};
    };

    void take_view();
    void lapse_lists(u32 now);
    u32 update_snapshot(u32 dt, u32 now);
    void decay_unseen(u32 dt);
    float update_item(u32 dt, const feel::vision::item& item, u8 channel);
    u32 update_ghost(u32 dt, u32 max_time, const feel::vision::item& item, float value, u32 now);
    void end_ghost(const feel::vision::item& item);
    seen_item value_of(u32 dt, const feel::vision::item& item, u32 now);
    visibility_step calc_visibility(const uobject& object, u8 channel, u32 dt, bool in_view,
                                    const _vec3<float>& point) const;
    u32 update_visible_object(const gtl::weak_ptr<uobject>& object, const _vec3<float>& point,
                              const _vec3<float>* real, u32 until, bool los_bit, bool seen, bool strict, u32 now);
    u32 update_threat(const gtl::weak_ptr<uobject>& object, const _vec3<float>& point, const _vec3<float>* real,
                      u32 until, bool los_bit, bool at_threat, u32 now);
    static memory_space::visible_object& take_record(list& records, u32 now);
    void fill_record(memory_space::visible_object& record, const gtl::weak_ptr<uobject>& object,
                     const _vec3<float>& point, const _vec3<float>* real, u32 until, u32 now);
    float highest_level() const;

    // The view as the last update took it, for the pass jobs, and the two
    // parameters the schedule reads: another brain's thread serves this
    // manager's passes (try_frustum) while this brain may change the
    // parameters in force.
    struct pass_view {
        _vec3<float> eye = {0, 0, 0};
        _vec3<float> direction = {0, 0, 1};
        float size = 0;
        float range = 0, bwd_range = 0, fov = 0;
        u32 extra_rays = 1;
        u32 min_update_time = 0;
        u32 raycast_divisor = 4;
    };
    pass_view view_for_pass() const;
    // Written by the memory job (take_view), read by the brain between jobs.
    _vec3<float> m_view_position = {0, 0, 0};
    _vec3<float> m_view_direction = {0, 0, 1};
    void post_pass(void (visual_memory_manager::*body)());
    void end_pass();
    // Out of both queues, the pass jobs withdrawn or finished (destroy).
    void withdraw_passes();

protected:
    // Serialises the manager's pass jobs, its destruction and the game
    // side's changes of the parameters in force.
    threading::spin_lock m_work_lock;

private:
    mutable threading::spin_lock m_view_lock;
    pass_view m_pass_view;
    // Pass jobs posted and not yet finished or withdrawn.
    std::atomic<u32> m_passes_in_flight{0};

    mutable threading::spin_lock m_interests_lock;
    u_vector<feel::interest> m_interests;

protected:
    // The vision's published items as the last update read them.
    mutable threading::spin_lock m_snapshot_lock;
    u_vector<feel::vision::item> m_item_snapshot;
};
