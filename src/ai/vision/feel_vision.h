#pragma once
// feel::vision: the eye of one viewer (an NPC, or the player for its
// pick-ups). A frustum pass asks the spatial database for the objects in a
// view volume (feel::frustum) and keeps one item per object; a ray pass
// casts rays from the eye to at most four items, one task-pool job each,
// to random points on their bodies chosen by each item's small state
// machine (fsm_step), on the main channel and, while a ghost is on, on the
// alternative channel around the assumed position. The visual memory reads
// the published items and turns their bits into visibility values.
//
//   vision.frustum(viewer, eye, direction, range, near, fov);   // candidates
//   vision.process_frustum(viewer, eye, direction, near, cone, extra, flag);
//   vision.copy_items(out);                                      // readers
//
// A pass takes what its jobs need when it posts them (the eye, the cone,
// and each chosen target's body transforms on the posting thread: under
// the target's update lock when that is free, else round the sphere the
// spatial database placed), so a ray job reads no object but through the
// ray front's own queries.
//
// Threads: a pass (frustum, process_frustum, do_raycasts) runs on one
// thread at a time, and never while the previous pass's jobs run: a new
// pass does nothing while `running()` is above 0. It writes the candidates,
// the work list, the slots and the ray parameters. Each ray job writes only
// its own slot's item of the work list (slots handed out by an atomic
// decrement of the pending count); the job that brings the running count to
// 0 copies the work list over the published list. The published list is
// guarded by `m_lock`, a thread-id word taken re-entrantly by everyone
// (readers, the alternative-channel operations and the two copy steps). A vision is
// destroyed only after withdraw(): its queued jobs are blanked and running
// ones waited for.

#include <atomic>

#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/urandom.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/owner_spin_lock.h"
#include "core/types.h"
#include "physics/world/ray_front.h"

class uobject;
class u_archive;

namespace feel {

// The spatial database's query of the view volume.
constexpr u32 frustum_type_mask = 8;
constexpr u32 frustum_flags = 0x300;
// Collision masks of the rays (the second with the ray flag set).
constexpr u32 ray_mask = 0x61000;
constexpr u32 ray_mask_flagged = 0x41000;

using receiver = fastdelegate::FastDelegate<void(uobject*)>;

// Calls `out` for every object valid for the viewer's AI inside the volume
// that reaches `range` ahead of the eye with the angle `fov` and `near`
// behind it (objects attached to a non-human object visited the same way).
void frustum(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction, float range, float near,
             float fov, const receiver& out, int unused = 0);

// A point on the unit sphere from two draws: z = 2u - 1, angle 2 pi u'.
_vec3<float> sphere_point(urandom::simple& random);

// Whether a ray is blocked by anything but the viewer, the target, objects
// attached to a live parent and water zones. False for a length below 1e-7.
bool raytrace(uspatial::ray_cache& cache, const _vec3<float>& origin, const _vec3<float>& direction, float length,
              const uobject* viewer, const uobject* target, int ray_flag);

// One object of interest: once the viewer has looked at its point (its
// centre, or an attachment point) within the distance and cone for the
// time needed, its callback fires (and, unless it repeats, it goes).
struct interest {
    static constexpr u16 no_attp = 0xFFFF;

    gtl::weak_ptr<uobject> object;
    u16 attp = no_attp;
    float max_distance = 0;
    float cone_cos = 1;
    // Seconds.
    float time_needed = 0;
    float accumulated = 0;
    serializable_callback callback;
    // Who registered it.
    const void* key = nullptr;
    int reset = 0;
    int repeat = 0;
};

class vision {
public:
    static constexpr u32 max_slots = 4;
    static constexpr u8 max_priority = 200;
    static constexpr u8 forced_priority = 201;
    // The published list's 16-bit count.
    static constexpr u32 item_limit = 0xFFFF;

    // Flag bits of an item: the low byte is the ray priority; a channel's
    // four bits start at main_shift or alt_shift.
    enum : u32 {
        los = 1,
        visible = 2,
        probe_visible = 4,
        probing = 8,
        main_shift = 8,
        alt_shift = 12,
        flag_alt_on = 1u << 16,
        flag_alt_prepared = 1u << 17,
    };

    struct item {
        uspatial::ray_cache cache;
        gtl::weak_ptr<uobject> object;
        u32 time = 0;
        u32 alt_time = 0;
        _vec3<float> spoint = {0, 0, 0};
        _vec3<float> wpoint = {0, 0, 0};
        _vec3<float> alt_pos = v3f_max;
        u32 flags = 0;

        void init(const gtl::weak_ptr<uobject>& obj);
        u32 bits(int channel) const { return (flags >> (channel ? alt_shift : main_shift)) & 0xF; }
        void set_bits(int channel, u32 b);
        bool has(int channel, u32 bit) const { return (bits(channel) & bit) != 0; }
        u8 priority() const { return u8(flags & 0xFF); }
        void set_priority(u32 p) { flags = (flags & ~0xFFu) | (p & 0xFF); }
        bool has_alt() const { return alt_pos.x < 1.7e38f; }
        // Steps the channel's state machine: the next target on the unit
        // sphere in `out`; returns the probe argument (1 for a probe ray).
        int fsm_step(int channel, _vec3<float>& out, urandom::simple& random);
        // Records one ray's result on the channel (the time is `now` when
        // the ray was not blocked).
        void ray_result(int channel, bool blocked, bool seen, u32 now);
    };

    // The viewer's answer whether it must ray-test an object this pass (it
    // may change the priority); empty answers never.
    using priority_query = fastdelegate::FastDelegate<bool(const uobject& object, u32& priority)>;

    vision() = default;
    ~vision() { withdraw(); }
    vision(const vision&) = delete;
    vision& operator=(const vision&) = delete;

    // The candidates become the objects of the view volume (the viewer and
    // repeats skipped); false when |range| < 0.001.
    bool frustum(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction, float range,
                 float near, float fov);
    bool add_candidate(uobject& object);
    void clear_candidates() { m_candidates.clear(); }
    u32 candidates() const { return m_candidates.size(); }

    // Reconciles the work items with the candidates, then do_raycasts.
    // Does nothing while the previous pass's jobs run.
    void process_frustum(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction, float near,
                         float cone, u32 extra_rays, int ray_flag, const priority_query& priority = {});
    // Chooses up to four items and posts one ray job each.
    void do_raycasts(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction, float near,
                     float cone, u32 extra_rays, int ray_flag, const priority_query& priority = {});
    // The body of one ray job.
    void raycast_mt();
    // The jobs of the pass run on the calling thread instead of the pool
    // (the serial path of a race hunt, and tests).
    bool serial = false;

    // Blanks queued ray jobs and waits for running ones.
    void withdraw();
    u32 running() const { return m_running.load(std::memory_order_acquire); }

    // ---- the published list ----
    void copy_items(u_vector<item>& out) const;
    void clear_items();
    u32 published() const;
    // Milliseconds left until the object's alt time (0 when past or none).
    u32 alt_time(const uobject* object, u32 now) const;
    // The alternative channel of the object's published item (and, unless
    // published_only, of its work item) from a ghost's assumed position.
    bool alt_prepare(const gtl::weak_ptr<uobject>& object, const _vec3<float>& pos, bool los_bit, bool visible_bit,
                     bool probe_visible_bit, bool probing_bit, u32 duration, bool create, bool published_only,
                     u32 now);
    void alt_on(const uobject* object);
    void alt_unprepare(const uobject* object);

    // The interests looked at over dt ms accumulate their time; those whose
    // time is reached append their callbacks to `out` (and go unless they
    // repeat); the others lose it (all at once with their reset flag).
    // Interests of gone objects go. The caller holds the interests' lock.
    void update_interests(const _vec3<float>& eye, const _vec3<float>& direction, u_vector<interest>& interests,
                          u_hvector<serializable_callback, 2>& out, u32 dt) const;

    // ---- what the player's sight reads ----
    // A seen object as the pick-up scores it: visibility 1 and in_view for
    // a published item whose main channel sees it.
    struct record {
        gtl::weak_ptr<uobject> object;
        float visibility = 0;
        u32 flags = 0;
    };
    static constexpr u32 in_view = 0x2;
    // The published items the main channel sees, as records.
    void copy_records(u_vector<record>& out) const;
    void clear_records() { clear_items(); }
    // The NPC in front of the owner and whether an enemy is near (what the
    // pick-up job found), read by the owner's next update.
    struct front {
        gtl::weak_ptr<uobject> npc;
        bool enemy_near = false;
    };
    void set_front(const front& seen);
    front front_seen() const;
    // Which seen objects a search takes, as the owner regards them.
    enum relation : u32 { enemies = 1, friends = 2, any = 3 };
    struct nearest {
        gtl::weak_ptr<uobject> object;
        _vector point = {0, 0, 0, 1};
        // sin² of the angle off the ray times the distance.
        float value = 0;
    };
    // The living seen object of the relation nearest to the ray from
    // `from` along `direction` (unit): the smallest v = sin²(a) d below
    // `border`, for d the distance to its centre and a its angle off the
    // ray, ahead of `from` only. Empty when none qualifies.
    nearest nearest_to_direction(const uobject& owner, const _vec3<float>& from, const _vec3<float>& direction,
                                 float border, relation wanted) const;

    // Active data: "random", "_outer", then per item "spoint", "wpoint",
    // "alt_pos", "object", "time", "alt_time", "flags". A count beyond
    // the data or the list's limit loads no item, with a "!" line.
    void save_active(u_archive& out, u32 now) const;
    void load_active(u_archive& in, u32 now);

    urandom::simple random;

private:
    struct slot {
        u32 index = 0xFFFFFFFF;
        u8 priority = 0xFF;
        // The target's body transforms taken at posting: main channel
        // anchor and probe, alternative anchor and probe.
        _matrix body[4];
        const uobject* target = nullptr;
        urandom::simple random;
    };
    struct ray_params {
        _vec3<float> eye = {0, 0, 0};
        _vec3<float> direction = {0, 0, 1};
        float near = 0;
        float cone = 0;
        const uobject* viewer = nullptr;
        int ray_flag = 0;
        u32 now = 0;
    };

    void publish();
    void choose_slots(const uobject* viewer, u32 extra_rays, const priority_query& priority);
    void take_bodies(slot& s, const item& it) const;
    void cast(item& it, const slot& s, int channel);
    item* find_published(const uobject* object);
    bool looked_at(const interest& it, const _vec3<float>& eye, const _vec3<float>& direction) const;
    void post_jobs();

    u_hvector<gtl::weak_ptr<uobject>, 32> m_candidates;
    mutable threading::owner_spin_lock m_lock;
    u_vector<item> m_work;
    u_vector<item> m_items;
    std::atomic<u32> m_pending{0};
    std::atomic<u32> m_running{0};
    // Jobs posted and not yet finished or withdrawn: what withdraw() waits
    // for (a job's last touch of the vision).
    std::atomic<u32> m_in_flight{0};
    ray_params m_params;
    slot m_slots[max_slots];
    u16 m_slot_count = 0;
    // Under m_lock.
    front m_front;
};

} // namespace feel
