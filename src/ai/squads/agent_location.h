#pragma once
// agent_manager_location: the places a squad's members avoid for a while.
// A danger location is a point (where a member was hurt or died) or an
// object (an explosive about to go off) with a radius, a weight, a
// duration and the members it concerns; the cover evaluators and the
// brains' memory updates ask the squad for the penalty of a point, and the
// cover choice asks whether a cover would take another member's.
//
//   squad.locations().add(new danger_point_location(now, 5000, 4, 100, ~0u, 1, where));
//   float cost = squad.locations().penalty(cover_point, body);
//
// Threads: add, update and penalty take the list's spin lock; add tells
// the concerned members (their brains' on_danger_location_add) before it
// takes it. The members' memory jobs add and ask, the squad's job updates.

#include "ai/squads/agent_manager.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class u_archive;
class uobject;
namespace ucover {
class cover;
} // namespace ucover

class danger_location : public gtl::intrusive_base {
public:
    danger_location(u32 time, u32 duration, float radius, float weight, u32 mask, u32 fade)
        : time(time), duration(duration), radius(radius), weight(weight), mask(mask), fade(fade)
    {
    }
    virtual ~danger_location() = default;

    virtual bool operator==(const uobject* object) const { return (void)object, false; }
    virtual bool useful() const = 0;
    virtual _vec3<float> position() const = 0;

    u32 time;
    u32 duration;
    float radius;
    float weight;
    // The members it concerns, one bit per member index (~0: all).
    u32 mask;
    // Set: the penalty fades out linearly over the duration.
    u32 fade;
};

// An object to keep away from while it exists, where it is now.
class danger_object_location final : public danger_location {
public:
    danger_object_location(u32 time, u32 duration, float radius, float weight, u32 mask, u32 fade, uobject* object);
    bool operator==(const uobject* other) const override;
    bool useful() const override;
    // The zero vector once the object is gone.
    _vec3<float> position() const override;

    gtl::weak_ptr<uobject> object;
};

// A fixed place, useful until its duration has passed.
class danger_point_location final : public danger_location {
public:
    danger_point_location(u32 time, u32 duration, float radius, float weight, u32 mask, u32 fade,
                          const _vec3<float>& at)
        : danger_location(time, duration, radius, weight, mask, fade), point(at)
    {
    }
    bool useful() const override;
    _vec3<float> position() const override { return point; }

    _vec3<float> point;
};

class agent_manager_location : public agent_manager {
public:
    // The members whose bits are in the location's mask are told; then a
    // stored location within 1 mm of it on every axis absorbs it (masks
    // joined, its time, the longer duration, the larger radius), else it
    // is appended.
    void add(const gtl::intrusive_ptr<danger_location>& location);
    // Drops every location no longer useful (objects gone, points past
    // their duration). The squad's slow step.
    void update();
    // The summed penalty of the locations `member` is concerned by at
    // `point`, moving there from where it stands (an object that is no
    // member: only the locations meant for every member).
    float penalty(const _vector& point, const uobject* member) const;
    // The same for a move from `from` to `to` of the members in `mask`:
    // each location within its radius gives weight x (radius - d) / radius,
    // less its fade; a move heading at a location further than 1 m gains
    // 10 x weight.
    float penalty(const _vector& to, const _vector& from, unsigned mask) const;
    // False when another member within `range` of `cover` holds its own
    // cover that it could block there, is further from it than npc is from
    // `cover` (by squared distance + 2), and npc could not take it instead.
    int check_member_covers(uobject* npc, const ucover::cover& cover, float range) const;

    u32 size() const;
    // Danger locations are not saved: both take the lock and leave the
    // archive alone.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out);

private:
    // A move asked about, with its heading when it is long enough for the
    // move-toward bonus.
    struct move_to {
        _vec3<float> to, from;
        bool long_enough = false;
        float heading = 0;
    };
    float location_penalty(const danger_location& at, const move_to& move, u32 now) const;

    mutable threading::spin_lock m_lock;
    u_vector<gtl::intrusive_ptr<danger_location>> m_locations;
};
