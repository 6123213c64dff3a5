// The vision's passes: the view volume, the reconciliation of the items
// with the candidates, the choice of the items a ray pass tests and the ray
// jobs.

#include "ai/vision/feel_vision.h"

#include <cmath>
#include <utility>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "animation/skeleton/skeleton.h"
#include "core/math/frustum.h"
#include "core/math/matrix4.h"
#include "core/threading/taskpool.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "spatial/spatial_db.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace feel {

namespace {

_vec3<float> sub(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
_vec3<float> add(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
_vec3<float> mul(const _vec3<float>& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}
float dot(const _vec3<float>& a, const _vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The frustum query's receiver: each entity's object (and what hangs on a
// non-human object) when valid for the viewer's AI. A child is read under
// its update lock, taken only when free at once (its parent's update on
// another worker may be changing it: a particle effect drops its model as
// it ends); one that updates now is left out of this pass.
struct frustum_walker {
    const uobject* viewer;
    const receiver* out;

    // Hands the object on, then goes down its children through itself, so a child must be valid
    // for the viewer too and may bring children of its own. An object that is refused takes
    // everything hanging on it out of the pass.
    void visit(uobject& object)
    {
        if (!object.is_valid_for_ai(viewer))
            return;
        (*out)(&object);
        if (object.dcast_human())
            return;
        for (const gtl::weak_ptr<uobject>& link : object.children) {
            uobject* child = link.get();
            if (!child)
                continue;
            const gtl::intrusive_base::owner_lock hold(*child, true);
            // The child's lock stays held while its own children are visited, down the whole
            // chain.
            if (hold.held() && child->model && child->att_bone_id != uobject::no_bone && child->parent.get())
                visit(*child);
        }
    }
    void call(uspatial::entity** entities, unsigned int count)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (uobject* object = static_cast<spatial_entity*>(entities[i])->dcast_uobject())
                visit(*object);
    }
};

// What blocks a vision ray: any object but the viewer, the target, what
// hangs on a live parent and water zones.
struct test_callback {
    const uphysics::iphysics_owner* viewer;
    const uphysics::iphysics_owner* target;

    // True counts the hit as blocking. A hit that has no owner blocks nothing.
    bool call(const uspatial::ray_defs&, uphysics::iphysics_owner* hit)
    {
        return hit && !hit->owner_parent() && hit != viewer && hit != target && !hit->dcast_iwaterzone();
    }
};

// The filter compares pointers to the physics base, so viewer and target are converted to that
// base once, here; null stays null.
const uphysics::iphysics_owner* owner_of(const uobject* object)
{
    return object;
}

u32 engine_now()
{
    return engine.timing().engine_time();
}

} // namespace

// Builds a six-sided volume along the look and passes what the spatial query finds in it through
// frustum_walker to the receiver. Without a spatial space nothing is reported.
void frustum(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction, float range, float near,
             float fov, const receiver& out, int)
{
    if (!g_spatial_space)
        return;
    // The volume's right hand is the look's own (up across the direction),
    // not the viewer's transform, which its update may be moving on
    // another worker while this runs.
    _vec3<float> r = cross({0, 1, 0}, direction);
    const float rl = std::sqrt(dot(r, r));
    // A look straight up or down has no sideways part, so the cross product is zero and the x axis
    // stands in for the right hand.
    r = rl == 0 ? _vec3<float>{1, 0, 0} : mul(r, 1 / rl);
    _vec3<float> u = cross(direction, r);
    const float ul = std::sqrt(dot(u, u));
    // Only a zero direction gets here, since the fallback above already gives a vertical look a
    // usable up vector; fixed axes keep the corners finite.
    if (ul == 0) {
        u = {0, 1, 0};
        r = {1, 0, 0};
    } else {
        u = mul(u, 1 / ul);
    }
    // The near face lies behind the eye, not before it, so that objects touching the viewer are
    // still gathered. With near 0.2 it sits 0.2 m back and is 0.2 m wide.
    const _vec3<float> nc = sub(eye, mul(direction, near)), fc = add(eye, mul(direction, range));
    // Both are half sides: a range of 50 with a field of view of 90 degrees gives a far half side
    // of 50 * tan(45) = 50. The faces are square, as the same half side serves width and height.
    const float h = near * 0.5f, t = range * std::tan(fov * 0.5f);
    auto corner = [&](const _vec3<float>& c, float side, float sr, float su) {
        return add(c, add(mul(r, sr * side), mul(u, su * side)));
    };
    const _vec3<float> nlt = corner(nc, h, -1, 1), nrt = corner(nc, h, 1, 1), nlb = corner(nc, h, -1, -1),
                       nrb = corner(nc, h, 1, -1);
    const _vec3<float> flt = corner(fc, t, -1, 1), frt = corner(fc, t, 1, 1), flb = corner(fc, t, -1, -1),
                       frb = corner(fc, t, 1, -1);
    ::frustum volume;
    // The faces go in as near, left, right, top, bottom and far, three corners each. The order of
    // the corners sets the way the normal points, so it must not be changed for one face alone.
    volume._add(nlt, nrt, nlb);
    // Its three corners in the other order: as listed the left face's
    // normal points into the volume, unlike the other five.
    volume._add(flt, nlt, flb);
    volume._add(nrt, frt, nrb);
    volume._add(nlt, flt, nrt);
    volume._add(nrb, frb, nlb);
    volume._add(frt, flt, frb);
    volume._finalize();
    frustum_walker walker{viewer, &out};
    g_spatial_space->q_frustum(uspatial::dbase::batch_receiver::bind<&frustum_walker::call>(&walker),
                               frustum_type_mask, frustum_flags, &volume, nullptr, 0, 3.4e38f);
}

// A point spread evenly over the unit sphere: equal steps of height cut equal areas off a sphere,
// so an even z and an even angle are enough. Draws of 0.75 and 0.25 give z 0.5, r 0.866 and the
// point (0, 0.866, 0.5).
_vec3<float> sphere_point(urandom::simple& random)
{
    const float z = 2 * random.unit() - 1;
    const float angle = 6.2831853f * random.unit();
    // Rounding may take 1 - z * z just below zero near the poles, and the root of that would be
    // NaN.
    const float r = std::sqrt(std::fmax(0.0f, 1 - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
}

// Answers true when something blocks the ray between the origin and the end of the length. The
// direction must be a unit vector for the length to be in metres.
bool raytrace(uspatial::ray_cache& cache, const _vec3<float>& origin, const _vec3<float>& direction, float length,
              const uobject* viewer, const uobject* target, int ray_flag)
{
    // A ray of no length can have nothing in its way.
    if (length < 1e-7f)
        return false;
    uspatial::ray_defs ray;
    ray.origin = origin;
    ray.dir = direction;
    ray.range = length;
    ray.options = ray_flag ? ray_mask_flagged : ray_mask;
    ray.query_flags = 2;
    test_callback filter{owner_of(viewer), owner_of(target)};
    return uspatial::ray_test(ray, &cache, fastdelegate::MakeDelegate<&test_callback::call>(&filter));
}

namespace {

// One list over another. When both hold the same objects in the same order
// (a ray pass after the first of a frustum pass) only the items' values
// move: their references stay, with no count taken and dropped for each.
void copy_list(u_vector<vision::item>& to, const u_vector<vision::item>& from)
{
    // Order matters as much as content here: the values are copied by index, so a list with the
    // same objects in another order takes the slow way.
    bool same = to.size() == from.size();
    for (u32 i = 0; same && i < from.size(); ++i)
        same = to[i].object == from[i].object;
    if (same) {
        for (u32 i = 0; i < from.size(); ++i) {
            vision::item& t = to[i];
            const vision::item& f = from[i];
            // These are the fields of an item apart from its object, which is known to be equal. A
            // field added to the item must be added here too, or passes over an unchanged list
            // would leave it stale.
            t.cache = f.cache;
            t.time = f.time;
            t.alt_time = f.alt_time;
            t.spoint = f.spoint;
            t.wpoint = f.wpoint;
            t.alt_pos = f.alt_pos;
            t.flags = f.flags;
        }
        return;
    }
    // When no room can be had the target list ends up empty, not half filled.
    to.clear();
    if (!grown(to.reserve(from.size()), "vision items"))
        return;
    for (const vision::item& it : from)
        (void)to.push_back(it);
}

// The candidates by their references' shared parts, an open-addressed
// table of indices (held inline up to 128 candidates): the reconciliation
// looks each item up once instead of walking the candidates.
class candidate_index {
public:
    static constexpr u32 none = 0xFFFFFFFF;

    template <class List>
    explicit candidate_index(const List& candidates)
    {
        // The size is a power of two, so that the mask can replace a division, and at least twice
        // the number of candidates, so that an empty slot is left to end each probe. 40 candidates
        // need 80 slots and get 128.
        u32 size = 16;
        while (size < 2 * candidates.size())
            size *= 2;
        // Without slots find answers none for everything, so process_frustum drops its items and
        // takes the candidates in as new ones.
        if (!grown(m_slots.resize(size), "vision candidate index"))
            return;
        m_mask = size - 1;
        for (u32 i = 0; i < size; ++i)
            m_slots[i] = none;
        for (u32 c = 0; c < candidates.size(); ++c) {
            u32 at = slot_of(candidates[c]);
            // On a collision the candidate goes to the next free slot, wrapping round at the end;
            // find walks the same way.
            while (m_slots[at] != none)
                at = (at + 1) & m_mask;
            m_slots[at] = c;
        }
    }
    // The first candidate with that reference, or none.
    template <class List>
    u32 find(const List& candidates, const gtl::weak_ptr<uobject>& ref) const
    {
        if (m_slots.empty() || !ref.has_part())
            return none;
        // The walk ends at the first empty slot. Should a reference occur twice, the lowest index
        // wins, which makes the answer the same as that of a walk over the list.
        u32 best = none;
        for (u32 at = slot_of(ref); m_slots[at] != none; at = (at + 1) & m_mask)
            if (candidates[m_slots[at]] == ref && m_slots[at] < best)
                best = m_slots[at];
        return best;
    }

private:
    u32 slot_of(const gtl::weak_ptr<uobject>& ref) const
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(ref.shared_part());
        // The lowest bits of an aligned address hardly differ from one part to the next, so they
        // are shifted out and higher ones mixed in.
        return u32((p >> 4) ^ (p >> 12)) & m_mask;
    }

    u_hvector<u32, 128> m_slots;
    u32 m_mask = 0;
};

} // namespace

// ---- items ------------------------------------------------------------------------

void vision::item::init(const gtl::weak_ptr<uobject>& obj)
{
    // The two sphere and world points are not set here. With all flags clear the first fsm_step
    // draws spoint before it is used, and cast then writes wpoint.
    cache = {};
    object = obj;
    time = alt_time = 0;
    flags = 0;
    alt_pos = v3f_max;
}

// Replaces the four state bits of one channel and keeps the rest of the flags. With a shift of 4,
// flags 0xF3 and b 0x5 give 0x53.
void vision::item::set_bits(int channel, u32 b)
{
    const u32 shift = channel ? alt_shift : main_shift;
    flags = (flags & ~(0xFu << shift)) | ((b & 0xF) << shift);
}

// Picks the point of the unit sphere that the channel's next ray aims at and moves the state on;
// ray_result then enters what the ray found. The answer, 0 or 1, tells cast whether to use the
// ordinary body or the probe's. An unseen target gets a new random point each time until one has a
// clear line. That point is kept while it works, and once it is visible, random probes are cast
// beside it.
int vision::item::fsm_step(int channel, _vec3<float>& out, urandom::simple& random)
{
    u32 b = bits(channel);
    int probe = 0;
    if (!(b & los)) {
        spoint = sphere_point(random);
        out = spoint;
        // Nothing known about the old point holds for the new one, so the later states are cleared
        // with it.
        b &= ~(visible | probe_visible | probing);
    } else if (!(b & visible)) {
        // The line is clear but the point was not seen, for instance outside the cone: the same
        // point is tried again, as the target may come into view.
        out = spoint;
        b &= ~(probe_visible | probing);
    } else if (!(b & probing)) {
        // First probe after the main point was seen. The main point stays in spoint, since only
        // the output takes the random one.
        out = sphere_point(random);
        b |= probing;
        probe = 1;
    } else if (b & probe_visible) {
        // While probes succeed they go on, each at another point, and the main point is not
        // tested.
        out = sphere_point(random);
        probe = 1;
    } else {
        // The last probe failed, so the main point is tested again. If it is blocked too,
        // ray_result clears los and visible and the search starts over; if it is seen, the next
        // step probes again.
        out = spoint;
        b &= ~probing;
    }
    set_bits(channel, b);
    return probe;
}

// Enters a ray's outcome into the state that fsm_step left. Blocked is about the line alone; seen
// also asks that the point was within the cone.
void vision::item::ray_result(int channel, bool blocked, bool seen, u32 now)
{
    u32 b = bits(channel);
    const bool in_probe = (b & probing) != 0;
    if (blocked) {
        // A blocked probe costs only its own bit: the target stays visible until the main point is
        // tested and blocked as well.
        b &= in_probe ? ~u32(probe_visible) : ~u32(los | visible);
    } else {
        if (in_probe)
            b = seen ? b | probe_visible : b & ~u32(probe_visible);
        else
            b = (seen ? b | visible : b & ~u32(visible)) | los;
        // Any clear ray of either channel counts, whether in the cone or not; a blocked one leaves
        // the time of the last clear one.
        time = now;
    }
    set_bits(channel, b);
}

// ---- passes -----------------------------------------------------------------------

bool vision::add_candidate(uobject& object)
{
    // References compare by their shared part: no object is read.
    gtl::weak_ptr<uobject> ref(&object);
    // Keeps the candidates free of duplicates, which process_frustum relies on: it marks one
    // candidate per item and would add an unmarked twin as a second item.
    for (const gtl::weak_ptr<uobject>& c : m_candidates)
        if (c == ref)
            return true;
    return grown(m_candidates.push_back(std::move(ref)), "vision candidates");
}

bool vision::frustum(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction, float range,
                     float near, float fov)
{
    // The old candidates go first, so that a range of about zero leaves an empty list along with
    // the answer false.
    m_candidates.clear();
    if (std::fabs(range) < 0.001f)
        return false;
    struct proxy {
        vision* self;
        const uobject* viewer;
        void call(uobject* object)
        {
            if (object && object != viewer)
                (void)self->add_candidate(*object);
        }
    } receiver_proxy{this, viewer};
    feel::frustum(viewer, eye, direction, range, near, fov, receiver::bind<&proxy::call>(&receiver_proxy));
    return true;
}

// Starts a pass: takes the published items into the work list, drops those no longer among the
// candidates, adds the new candidates and casts rays. Items that stay keep their state and
// priority; a target that left and came back starts from nothing.
void vision::process_frustum(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction,
                             float near, float cone, u32 extra_rays, int ray_flag, const priority_query& priority)
{
    // The jobs of a running pass write into the work list without a lock, so it must not be
    // touched until they are done.
    if (running() != 0)
        return;
    {
        threading::owner_spin_lock::holder hold(m_lock);
        // The pass starts from the published list because that is where changes made between
        // passes arrive, such as a loaded, cleared or prepared item.
        copy_list(m_work, m_items);
    }
    u_hvector<u8, 32> marked;
    if (!grown(marked.resize(m_candidates.size()), "vision marks"))
        return;
    for (u32 i = 0; i < marked.size(); ++i)
        marked[i] = 0;
    candidate_index index(m_candidates);
    for (u32 i = 0; i < m_work.size();) {
        const u32 found = index.find(m_candidates, m_work[i].object);
        if (found == candidate_index::none || !m_candidates[found].get()) {
            // The index stays where it is, since another item may now stand there. The marks are
            // not disturbed, as they go by candidate and not by item.
            m_work.erase_fast(i);
            continue;
        }
        marked[found] = 1;
        ++i;
    }
    (void)m_work.reserve(m_candidates.size());
    for (u32 c = m_candidates.size(); c-- > 0;) {
        // The viewer never sees itself (a caller's candidates may hold it).
        if (marked[c] || !m_candidates[c].get() || m_candidates[c].get() == viewer)
            continue;
        item fresh;
        fresh.init(m_candidates[c]);
        // When memory runs out the pass goes on with the items it has.
        if (!grown(m_work.push_back(fresh), "vision items"))
            break;
    }
    do_raycasts(viewer, eye, direction, near, cone, extra_rays, ray_flag, priority);
}

// Chooses the items this pass tests. Each pass raises every item's priority by one, and a chosen
// item falls back to 0, so the ones passed over move up and get their turn. The query can force an
// item in ahead of that order.
void vision::choose_slots(const uobject* viewer, u32 extra_rays, const priority_query& priority)
{
    (void)viewer;
    const u32 k = m_work.size() < max_slots ? m_work.size() : max_slots;
    for (slot& s : m_slots)
        s.index = 0xFFFFFFFF, s.priority = 0xFF;
    u32 forced = 0;
    for (u32 i = 0; i < m_work.size();) {
        item& it = m_work[i];
        const uobject* object = it.object.get();
        if (!object) {
            // Slots hold indices below i only, and the removal changes places from i on, so the
            // indices already stored stay right.
            m_work.erase_fast(i);
            continue;
        }
        u32 p = u32(it.priority()) + 1;
        if (priority && priority(*object, p)) {
            p = forced_priority;
            ++forced;
        } else if (p > max_priority) {
            p = max_priority;
        }
        it.set_priority(p);
        u32 target = 0xFFFFFFFF;
        // Free slots are taken from the front, which keeps the used ones together; the count at
        // the end relies on that.
        for (u32 s = 0; s < k && target == 0xFFFFFFFF; ++s)
            if (m_slots[s].priority == 0xFF)
                target = s;
        if (target == 0xFFFFFFFF) {
            target = 0;
            // With the slots full, the item must beat the weakest holder. On a tie the earlier
            // item keeps the slot.
            for (u32 s = 1; s < k; ++s)
                if (m_slots[s].priority < m_slots[target].priority)
                    target = s;
        }
        if (k && (m_slots[target].priority == 0xFF || m_slots[target].priority < p)) {
            m_slots[target].index = i;
            m_slots[target].priority = u8(p);
        }
        ++i;
    }
    // Forced items get rays on top of the extra ones, up to the number of slots: 2 forced and 1
    // extra with k 4 give 3.
    const u32 wanted = forced + extra_rays;
    const u32 n = k < wanted ? k : wanted;
    // Sorting is needed only when some slots will be left out. It puts the highest priority first
    // and empty slots last; 0xFF marks an empty slot and is not a high priority. The priorities 2,
    // 5, 0xFF, 3 become 5, 3, 2, 0xFF.
    if (n < k && k >= 2)
        for (u32 a = 0; a + 1 < k; ++a)
            for (u32 b = 0; b + 1 < k - a; ++b)
                if (m_slots[b + 1].priority != 0xFF &&
                    (m_slots[b].priority == 0xFF || m_slots[b].priority < m_slots[b + 1].priority)) {
                    const slot held = m_slots[b];
                    m_slots[b] = m_slots[b + 1];
                    m_slots[b + 1] = held;
                }
    m_slot_count = 0;
    // A slot can be empty even below k, since k was taken before dead items were removed.
    while (m_slot_count < n && m_slots[m_slot_count].priority != 0xFF && m_slots[m_slot_count].index < m_work.size()) {
        m_work[m_slots[m_slot_count].index].set_priority(0);
        ++m_slot_count;
    }
}

namespace {

// A box of half the sphere's radius round where the spatial database placed
// the object, upright: its body while its own update holds its transform.
void placed_body(_matrix& out, const uobject& object)
{
    const float half = object.entry().placed().radius * 0.5f;
    // The axes carry the size, so transform_point puts a point of the unit sphere at half the
    // placed radius from the centre.
    out.i = {half, 0, 0, 0};
    out.j = {0, half, 0, 0};
    out.k = {0, 0, half, 0};
    out.c = object.placed_center();
}

} // namespace

// The target's own update may move its transform on another pool worker
// meanwhile: its body is read under its update lock, taken only when it is
// free at once (two brains that see each other would otherwise wait for
// each other); while it updates, the rays aim at where it was placed.
void vision::take_bodies(slot& s, const item& it) const
{
    const uobject* object = it.object.get();
    s.target = object;
    // A slot without a target stays in the pass; raycast_mt sees the null and casts nothing for
    // it.
    if (!object)
        return;
    const gtl::intrusive_base::owner_lock hold(const_cast<uobject&>(*object), true);
    if (!hold.held()) {
        for (_matrix& body : s.body)
            placed_body(body, *object);
        return;
    }
    object->surface_xform(s.body[0], v3f_max, 0);
    object->surface_xform(s.body[1], v3f_max, 1);
    object->surface_xform(s.body[2], it.alt_pos, 0);
    object->surface_xform(s.body[3], it.alt_pos, 1);
}

// Casts for the work list as it stands, without reconciling it, so it can also run on its own
// after a frustum pass. It checks for a running pass itself for that reason.
void vision::do_raycasts(const uobject* viewer, const _vec3<float>& eye, const _vec3<float>& direction, float near,
                         float cone, u32 extra_rays, int ray_flag, const priority_query& priority)
{
    if (running() != 0)
        return;
    choose_slots(viewer, extra_rays, priority);
    // The jobs read these without a lock, so they must be complete before the first job is posted.
    m_params = {eye, direction, near, cone, viewer, ray_flag, engine_now()};
    for (u32 i = 0; i < m_slot_count; ++i) {
        take_bodies(m_slots[i], m_work[m_slots[i].index]);
        // Each job draws from its own generator, seeded from the vision's
        // in slot order, so that jobs share no state.
        m_slots[i].random.seed = random.draw() | (u32(random.draw()) << 16);
    }
    // With no job there is nobody to publish at the end, yet the list may have lost or gained
    // items, so it is published here.
    if (m_slot_count == 0) {
        publish();
        return;
    }
    post_jobs();
}

// Three counters steer a pass: m_pending hands out the slots, m_running tells which job is last
// and publishes, and m_in_flight tells when no job touches the vision any more. All three are set
// before any job can start.
void vision::post_jobs()
{
    const u32 count = m_slot_count;
    // Added, not stored, so that a count some finishing job has yet to drop is not lost.
    m_in_flight.fetch_add(count, std::memory_order_acq_rel);
    m_pending.store(count, std::memory_order_relaxed);
    m_running.store(count, std::memory_order_release);
    const threading::taskpool::job job = fastdelegate::MakeDelegate<&vision::raycast_mt>(this);
    if (serial) {
        // In serial mode the jobs run here one after another, and the results are published by the
        // time this returns.
        for (u32 i = 0; i < count; ++i) {
            if (g_entities)
                g_entities->ser_jobs.fetch_add(1, std::memory_order_acq_rel);
            raycast_mt();
        }
        return;
    }
    // Counted before the jobs are added, as a job may finish and count itself down at once.
    if (g_entities)
        g_entities->ser_jobs.fetch_add(s32(count), std::memory_order_acq_rel);
    for (u32 i = 0; i < count; ++i)
        engine.pool().add(job);
}

// Tests one point of the target for one channel. The job is the only user of its slot, which is
// why it may move the slot's generator on.
void vision::cast(item& it, const slot& s, int channel)
{
    _vec3<float> local;
    const int probe = it.fsm_step(channel, local, const_cast<slot&>(s).random);
    const _vec3<float> target = transform_point(local, s.body[channel * 2 + probe]);
    const _vec3<float> to = sub(target, m_params.eye);
    const float d = std::sqrt(dot(to, to));
    if (channel == 0)
        it.wpoint = target;
    // A point nearer than this counts as seen without a ray and whatever the look's direction, so
    // a target that touches the viewer is noticed from behind too.
    if (d < m_params.near) {
        it.ray_result(channel, false, true, m_params.now);
        return;
    }
    // Reached only with a near distance that is zero or tiny. The point has no direction from the
    // eye, so it is clear but not seen, and the division below is avoided.
    if (d < 1e-7f) {
        it.ray_result(channel, false, false, m_params.now);
        return;
    }
    const _vec3<float> dir = mul(to, 1 / d);
    const bool blocked = raytrace(it.cache, m_params.eye, dir, d, m_params.viewer, s.target, m_params.ray_flag);
    // The cone is given as a cosine: with 0.5 a clear point is seen up to 60 degrees off the look.
    it.ray_result(channel, blocked, !blocked && dot(dir, m_params.direction) >= m_params.cone, m_params.now);
}

// The jobs are all alike and each takes a slot by counting down: with three jobs they get 2, 1 and
// 0. No two slots hold the same item, so each job writes its item without a lock.
void vision::raycast_mt()
{
    const u32 index = m_pending.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (index < m_slot_count) {
        const slot& s = m_slots[index];
        item& it = m_work[s.index];
        if (s.target) {
            cast(it, s, 0);
            if (it.flags & flag_alt_on)
                cast(it, s, 1);
        }
    }
    // Every job counts itself down, even one that had nothing to cast; the one that brings the
    // count to zero publishes for all.
    if (m_running.fetch_sub(1, std::memory_order_acq_rel) == 1)
        publish();
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
    // The last touch of the vision: its owner may go once this drops.
    m_in_flight.fetch_sub(1, std::memory_order_acq_rel);
}

// Brings the work list out under the lock, so readers see either the old pass or the new one,
// never a mixture.
void vision::publish()
{
    threading::owner_spin_lock::holder hold(m_lock);
    copy_list(m_items, m_work);
}

// Takes back the jobs not yet begun and waits for the rest; afterwards no job refers to this
// vision. Must come before the vision is destroyed.
void vision::withdraw()
{
    if (m_in_flight.load(std::memory_order_acquire) == 0)
        return;
    // Bound to the same object and method as in post_jobs, which is how this vision's jobs are
    // told from others in the queue.
    const threading::taskpool::job job = fastdelegate::MakeDelegate<&vision::raycast_mt>(this);
    const u32 blanked = g_entities ? g_entities->remove_ser_task(job) : engine.pool().blank(job);
    if (blanked) {
        // A blanked job never runs, so its counts are taken off here. A pass cut short this way
        // may end without publishing, and the items then stay as they were.
        m_in_flight.fetch_sub(blanked, std::memory_order_acq_rel);
        m_running.fetch_sub(blanked, std::memory_order_acq_rel);
        if (g_entities)
            g_entities->ser_jobs.fetch_sub(s32(blanked), std::memory_order_release);
    }
    while (m_in_flight.load(std::memory_order_acquire) != 0)
        engine.pool().help();
}

// ---- the published list -----------------------------------------------------------

void vision::copy_items(u_vector<item>& out) const
{
    out.clear();
    threading::owner_spin_lock::holder hold(m_lock);
    if (!grown(out.reserve(m_items.size()), "vision items"))
        return;
    for (const item& it : m_items)
        (void)out.push_back(it);
}

void vision::clear_items()
{
    threading::owner_spin_lock::holder hold(m_lock);
    // Clearing the published list is enough to forget everything, since the next frustum pass
    // starts from it.
    m_items.clear();
}

u32 vision::published() const
{
    threading::owner_spin_lock::holder hold(m_lock);
    return m_items.size();
}

// Takes no lock itself: the caller holds m_lock, and the pointer is good only as long as it does.
// Null finds nothing, not even an item whose object has gone.
vision::item* vision::find_published(const uobject* object)
{
    for (item& it : m_items)
        if (object && it.object.get() == object)
            return &it;
    return nullptr;
}

namespace {

// Where an interest looks: the object's centre, or its attachment point in
// the world (the centre while the point's locator was never computed).
_vec3<float> interest_point(const uobject& object, u16 attp)
{
    const _vector centre = object.center();
    if (attp == interest::no_attp || !object.skeleton())
        return {centre.x, centre.y, centre.z};
    matrix_43T local;
    if (!object.skeleton()->attp_transform_nocalc(attp, local))
        return {centre.x, centre.y, centre.z};
    // The local placement comes first and the object's transform second, which takes the point
    // from the object's space to the world.
    const _matrix world = matrix4::mul(matrix4::from_43T(local), object.xform);
    return {world.c.x, world.c.y, world.c.z};
}

} // namespace

// An interest asks only for a clear line to its object, not for visible, because it brings a cone
// and a distance of its own. A null object is not found in the list, so it is never read below.
bool vision::looked_at(const interest& it, const _vec3<float>& eye, const _vec3<float>& direction) const
{
    const uobject* object = it.object.get();
    {
        threading::owner_spin_lock::holder hold(m_lock);
        const item* seen = const_cast<vision*>(this)->find_published(object);
        if (!seen || !seen->has(0, los))
            return false;
    }
    const _vec3<float> d = sub(interest_point(*object, it.attp), eye);
    const float dist = std::sqrt(dot(d, d));
    if (dist > it.max_distance)
        return false;
    // A point at the eye is straight ahead.
    return dist < 1e-7f || dot(d, direction) / dist >= it.cone_cos;
}

// Adds up how long each interest is looked at and collects the callbacks that are due. They are
// not called here, so the caller can run them when the interests may safely change.
void vision::update_interests(const _vec3<float>& eye, const _vec3<float>& direction, u_vector<interest>& interests,
                              u_hvector<serializable_callback, 2>& out, u32 dt) const
{
    const float s = float(dt) / 1000.0f;
    for (u32 i = 0; i < interests.size();) {
        interest& it = interests[i];
        if (!it.object.get()) {
            interests.erase(i);
            continue;
        }
        if (!looked_at(it, eye, direction)) {
            // Time looked away is taken off at the rate it was gained, unless the interest asks to
            // start over: 1.5 s gained and 0.5 s away leave 1.0 s.
            it.accumulated = it.reset ? 0.0f : std::fmax(it.accumulated - s, 0.0f);
            ++i;
            continue;
        }
        it.accumulated += s;
        if (it.accumulated < it.time_needed) {
            ++i;
            continue;
        }
        (void)grown(out.push_back(it.callback), "interest callbacks");
        // A repeating interest keeps its time, so it is due again at each update while it is still
        // looked at.
        if (it.repeat)
            ++i;
        else
            interests.erase(i);
    }
}

// The milliseconds left of the object's alternative position; 0 when it has run out or the object
// is not in the list.
u32 vision::alt_time(const uobject* object, u32 now) const
{
    threading::owner_spin_lock::holder hold(m_lock);
    const item* it = const_cast<vision*>(this)->find_published(object);
    return it && it->alt_time > now ? it->alt_time - now : 0;
}

namespace {

bool prepare_in(u_vector<vision::item>& list, const gtl::weak_ptr<uobject>& object, const _vec3<float>& pos,
                u32 bits, u32 duration, bool create, u32 now)
{
    vision::item* found = nullptr;
    for (vision::item& it : list)
        if (it.object.get() && it.object == object)
            found = &it;
    if (!found) {
        if (!create || !object.get())
            return false;
        vision::item fresh;
        fresh.init(object);
        // The zero point is the centre of the body, a usable aim should the bits given say that
        // the line is already clear.
        fresh.spoint = {0, 0, 0};
        fresh.wpoint = pos;
        if (!grown(list.push_back(fresh), "vision items"))
            return false;
        found = &list.back();
    }
    found->alt_pos = pos;
    found->alt_time = now + duration;
    found->set_bits(1, bits);
    // Prepared is not yet on: rays for the second channel wait for alt_on, and preparing again
    // switches them off.
    found->flags = (found->flags & ~u32(vision::flag_alt_on)) | vision::flag_alt_prepared;
    return true;
}

} // namespace

// Sets up a second position at which an object can be tested beside its real one, with the state
// its channel starts from. The answer is about the published list alone.
bool vision::alt_prepare(const gtl::weak_ptr<uobject>& object, const _vec3<float>& pos, bool los_bit,
                         bool visible_bit, bool probe_visible_bit, bool probing_bit, u32 duration, bool create,
                         bool published_only, u32 now)
{
    const u32 bits = (los_bit ? u32(los) : 0u) | (visible_bit ? u32(visible) : 0u) |
                     (probe_visible_bit ? u32(probe_visible) : 0u) | (probing_bit ? u32(probing) : 0u);
    threading::owner_spin_lock::holder hold(m_lock);
    const bool prepared = prepare_in(m_items, object, pos, bits, duration, create, now);
    // The work list belongs to a running pass's jobs meanwhile.
    if (!published_only && running() == 0)
        (void)prepare_in(m_work, object, pos, bits, duration, create, now);
    return prepared;
}

void vision::alt_on(const uobject* object)
{
    threading::owner_spin_lock::holder hold(m_lock);
    if (item* it = find_published(object))
        it->flags |= flag_alt_on;
}

void vision::alt_unprepare(const uobject* object)
{
    threading::owner_spin_lock::holder hold(m_lock);
    if (item* it = find_published(object)) {
        // The time and the channel's state bits remain; without the flags no ray uses them.
        it->flags &= ~u32(flag_alt_on | flag_alt_prepared);
        it->alt_pos = v3f_max;
    }
}

// ---- what the player's sight reads ------------------------------------------------

void vision::copy_records(u_vector<record>& out) const
{
    out.clear();
    threading::owner_spin_lock::holder hold(m_lock);
    // Only objects seen on the main channel are given out. If memory runs out, the records
    // gathered so far stand.
    for (const item& it : m_items)
        if (it.has(0, visible) && !grown(out.push_back(record{it.object, 1.0f, in_view}), "vision records"))
            return;
}

void vision::set_front(const front& seen)
{
    threading::owner_spin_lock::holder hold(m_lock);
    m_front = seen;
}

// Returned as a copy made under the lock, so it cannot change in the reader's hands.
vision::front vision::front_seen() const
{
    threading::owner_spin_lock::holder hold(m_lock);
    return m_front;
}

namespace {

bool related(const uobject& owner, const uobject& other, vision::relation wanted)
{
    if (wanted == vision::enemies)
        return owner.is_enemy(&other);
    if (wanted == vision::friends)
        return owner.is_friend(&other);
    return true;
}

} // namespace

// Finds the visible, living object closest to a line of sight, not closest in distance. The border
// is the value an object must stay below; when none does, the answer has no object and the border
// as its value.
vision::nearest vision::nearest_to_direction(const uobject& owner, const _vec3<float>& from,
                                             const _vec3<float>& direction, float border, relation wanted) const
{
    nearest best;
    best.value = border;
    threading::owner_spin_lock::holder hold(m_lock);
    for (const item& it : m_items) {
        const uobject* object = it.object.get();
        if (!it.has(0, visible) || !object || object == &owner || !object->is_alive() ||
            !related(owner, *object, wanted))
            continue;
        const _vector c = object->center();
        const _vec3<float> to = {c.x - from.x, c.y - from.y, c.z - from.z};
        const float d = std::sqrt(dot(to, to));
        const float along = dot(to, direction);
        // Leaves out what is behind or exactly at the start point. Written as negations, the tests
        // refuse NaN as well.
        if (!(d > 0) || !(along > 0))
            continue;
        const float cosine = along / d;
        // The squared sine of the angle times the distance, so both count. An object 10 m away and
        // 30 degrees off gets 0.25 * 10 = 2.5; one 20 m away and 10 degrees off gets about 0.6 and
        // wins.
        const float v = (1 - cosine * cosine) * d;
        if (v < best.value) {
            best.object = it.object;
            best.point = c;
            best.value = v;
        }
    }
    return best;
}

// ---- active data ------------------------------------------------------------------

void vision::save_active(u_archive& out, u32 now) const
{
    out.w_s32(0, "random", "s32", s32(random.seed));
    threading::owner_spin_lock::holder hold(m_lock);
    out.w_u32(0, "_outer", "u32", m_items.size());
    for (const item& it : m_items) {
        out.w_vec3f(0, "spoint", "vec3f", it.spoint);
        out.w_vec3f(0, "wpoint", "vec3f", it.wpoint);
        out.w_vec3f(0, "alt_pos", "vec3f", it.alt_pos);
        const uobject* object = it.object.get();
        out.w_u16(0, "object", "u16", object ? object->id : uobject::no_id);
        save_time(out, "time", it.time, now);
        save_time(out, "alt_time", it.alt_time, now);
        out.w_u32(0, "flags", "u32", it.flags);
    }
}

// Replaces the published items with the saved ones. They are built in a list of their own, so a
// damaged record leaves no items instead of some broken ones.
void vision::load_active(u_archive& in, u32 now)
{
    random.seed = u32(in.r_s32(0, "random"));
    const u32 count = in.r_u32(0, "_outer");
    u_vector<item> loaded;
    if (in.failed() || count > item_limit) {
        rlog("! vision: %u saved items are beyond the list's limit or the record; none loaded", count);
    } else {
        // Read one by one (no room taken for the count up front): a count
        // beyond the data fails at the end of the record.
        for (u32 i = 0; i < count && !in.failed(); ++i) {
            item it;
            it.spoint = in.r_vec3f(0, "spoint");
            it.wpoint = in.r_vec3f(0, "wpoint");
            it.alt_pos = in.r_vec3f(0, "alt_pos");
            const u16 id = in.r_u16(0, "object");
            // An item whose object was gone at the save, or is not found now, keeps an empty
            // reference and is dropped by the next frustum pass.
            it.object = id == uobject::no_id ? gtl::weak_ptr<uobject>() : a_find_entity(id);
            it.time = load_time(in, "time", now);
            it.alt_time = load_time(in, "alt_time", now);
            it.flags = in.r_u32(0, "flags");
            if (!in.failed() && !grown(loaded.push_back(it), "vision items"))
                break;
        }
        if (in.failed()) {
            rlog("! vision: the saved items are damaged; none loaded");
            loaded.clear();
        }
    }
    threading::owner_spin_lock::holder hold(m_lock);
    // The old items leave through the local list, which is destroyed after the lock is released,
    // so their references are not dropped under it.
    std::swap(m_items, loaded);
}

} // namespace feel
