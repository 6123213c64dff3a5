#pragma once
// feel::vision: the player's tracker of the objects in front of it. The
// pickup job hands it the pass's candidates and asks it to update its
// tracked records for the view; the player's update copies the records.
//
// It sits with the player (not with the AI's perception, which is below the
// object model) because it holds weak references to world objects.
//
// Threads: the candidate list belongs to the pickup job (one at a time: the
// player's update queues it once a frame and the next is queued only after
// the player's update ran again; the update never touches the list). The
// tracked records are written by the job and copied or cleared by the
// player's update, both only under `m_lock`.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "objects/base/uobject.h"

namespace feel {

class vision {
public:
    // A tracked object: how well it is seen (0 not at all, 1 fully) and the
    // record bits.
    struct record {
        gtl::weak_ptr<uobject> object;
        float visibility = 0;
        u32 flags = 0;
    };
    // Record bit: the object was in front of the owner in the last pass.
    static constexpr u32 in_view = 0x2;

    // ---- the job's candidate list ----
    void clear_candidates() { m_candidates.clear(); }
    // False (with a log line) when the list has no room.
    bool add_candidate(uobject& object);
    u32 candidates() const { return m_candidates.size(); }

    // The records become the candidates (other than the owner) whose
    // centres lie further than `min_distance` from `origin` and within the
    // cone of `min_cosine` about `direction` (unit), each with visibility 1
    // and in_view. The player's pass is (0.001, cos 90 degrees). The
    // candidate list is used up.
    void process_frustum(const uobject& owner, const _vec3<float>& origin, const _vec3<float>& direction,
                         float min_distance, float min_cosine);

    // ---- the results, under the lock ----
    void copy_records(u_vector<record>& out) const;
    void clear_records();
    // The NPC in front of the owner and whether an enemy is near (what the
    // pickup job found), read by the owner's next update.
    struct front {
        gtl::weak_ptr<uobject> npc;
        bool enemy_near = false;
    };
    void set_front(const front& seen);
    front front_seen() const;

    // ---- the search of a call-out ----
    // Which tracked objects a search takes, as the owner regards them.
    enum relation : u32 { enemies = 1, friends = 2, any = 3 };
    struct nearest {
        gtl::weak_ptr<uobject> object;
        _vector point = {0, 0, 0, 1};
        // sin² of the angle off the ray times the distance.
        float value = 0;
    };
    // The living tracked object of the relation nearest to the ray from
    // `from` along `direction` (unit): the smallest value v = sin²(a) d
    // below `border`, for d the distance to the object's centre and a its
    // angle off the ray, ahead of `from` only. Empty when none qualifies.
    nearest nearest_to_direction(const uobject& owner, const _vec3<float>& from, const _vec3<float>& direction,
                                 float border, relation wanted) const;

private:
    u_vector<gtl::weak_ptr<uobject>> m_candidates;
    mutable threading::spin_lock m_lock;
    u_vector<record> m_records;
    front m_front;
};

} // namespace feel
