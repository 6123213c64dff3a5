// The player's vision tracker: the job's candidates become the tracked
// records of the objects in front.

#include "game/player/sight/feel_vision.h"

#include <cmath>
#include <utility>

namespace feel {

bool vision::add_candidate(uobject& object)
{
    return grown(m_candidates.push_back(gtl::weak_ptr<uobject>(&object)), "vision candidates");
}

void vision::process_frustum(const uobject& owner, const _vec3<float>& origin, const _vec3<float>& direction,
                             float min_distance, float min_cosine)
{
    // The new records are built in a local list without the lock, so readers keep seeing the last
    // pass until the swap.
    u_vector<record> seen;
    // One block for the pass; a refusal shows at the first push below.
    (void)seen.reserve(m_candidates.size());
    for (gtl::weak_ptr<uobject>& candidate : m_candidates) {
        uobject* object = candidate.get();
        if (!object || object == &owner)
            continue;
        const _vector c = object->center();
        const _vec3<float> to = {c.x - origin.x, c.y - origin.y, c.z - origin.z};
        const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        // Written as a negated comparison so that a NaN distance is dropped too. With a limit of 0
        // or more it also keeps the division below from dividing by zero.
        if (!(distance > min_distance))
            continue;
        const float cosine = (to.x * direction.x + to.y * direction.y + to.z * direction.z) / distance;
        // A cosine equal to the limit passes: with a limit of 0, an object exactly to the side is
        // kept and one slightly behind is dropped.
        if (cosine < min_cosine)
            continue;
        // The pass uses its candidates up: their references move on.
        if (!grown(seen.push_back(record{std::move(candidate), 1.0f, in_view}), "vision records"))
            break;
    }
    m_candidates.clear();
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        std::swap(m_records, seen);
    }
    // The last pass's records go outside the lock.
}

void vision::copy_records(u_vector<record>& out) const
{
    out.clear();
    // The old contents of out are released before the lock is taken. If out cannot grow, it keeps
    // the records copied so far.
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (const record& r : m_records)
        if (!grown(out.push_back(r), "vision records"))
            return;
}

void vision::clear_records()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_records.clear();
}

void vision::set_front(const front& seen)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_front = seen;
}

namespace {

bool related(const uobject& owner, const uobject& other, vision::relation wanted)
{
    // Any relation other than enemies or friends accepts every object.
    if (wanted == vision::enemies)
        return owner.is_enemy(&other);
    if (wanted == vision::friends)
        return owner.is_friend(&other);
    return true;
}

} // namespace

vision::nearest vision::nearest_to_direction(const uobject& owner, const _vec3<float>& from,
                                             const _vec3<float>& direction, float border, relation wanted) const
{
    nearest best;
    // The border serves as the first best value, so an object must be strictly below it, and of
    // two equal objects the earlier record stays.
    best.value = border;
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (const record& r : m_records) {
        const uobject* object = r.object.get();
        if (!object || object == &owner || !object->is_alive() || !related(owner, *object, wanted))
            continue;
        const _vector c = object->center();
        const _vec3<float> to = {c.x - from.x, c.y - from.y, c.z - from.z};
        const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        const float along = to.x * direction.x + to.y * direction.y + to.z * direction.z;
        // An object straight behind would have a sine of 0 and win, so only those ahead count. The
        // test of d also protects the division.
        if (!(d > 0) || !(along > 0))
            continue;
        const float cosine = along / d;
        // For a centre 3 ahead and 4 aside, d is 5, the cosine 0.6 and v = 0.64 * 5 = 3.2. The
        // value equals the squared offset from the ray divided by d, so at the same offset the
        // farther object wins.
        const float v = (1 - cosine * cosine) * d;
        if (v < best.value) {
            best.object = r.object;
            best.point = c;
            best.value = v;
        }
    }
    return best;
}

vision::front vision::front_seen() const
{
    // Returned as a copy made under the lock, so the NPC and the enemy flag come from the same
    // set_front call.
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_front;
}

} // namespace feel
