// The four stages of a blast (explosion_manager's essay): gather what is in
// reach, probe the free space around the blast on task-pool jobs, cast rays
// from that space to each candidate on jobs, then deliver the hits of the
// candidates a ray reached, 20 a frame.
#include <algorithm>
#include <cmath>

#include "core/containers/u_hvector.h"
#include "core/fs/compression.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "game/throwables/explosion_manager.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "physics/world/hit_info.h"
#include "physics/world/ray_front.h"
#include "sound/sound_manager.h"
#include "spatial/spatial_db.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using entitydata = explosion_manager::entitydata;
using candidates = u_vector<entitydata>;

constexpr u32 blast_ray_options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
constexpr u32 cast_class = 1;
constexpr u32 npc_cast_class = 5;
constexpr float probe_length = 1.0f;
// Bounds the redraws of a probe's direction. Attempts count from 0, so a direction can be turned
// down six times, and the seventh draw is taken whatever its weight.
constexpr u32 probe_tries = 6;

_vec3<float> point_of(const _vector& v)
{
    return {v.x, v.y, v.z};
}

uobject* form_owner(const uspatial::rq_result& result)
{
    const icform* form = result.form.get();
    return form ? form->owner.get() : nullptr;
}

// A hit that stops a blast's ray: no form, or static geometry that is not
// a live breakable object.
bool blocks(const uspatial::rq_result& result)
{
    const icform* form = result.form.get();
    if (!form)
        return true;
    if (form->kind != icform::kind_static_mesh)
        return false;
    // A breakable lets the ray through, so do_cast can count it as reached and go on to what
    // stands behind it. Static geometry whose owner is gone still blocks.
    uobject* owner = form->owner.get();
    return !owner || !owner->dcast_uobject_static_breakable();
}

// The test depends on the blast. With a sector, the sound manager's virtual distance must be under
// the radius. Without one, a propagated blast (type 2) measures the straight distance to the
// object's centre, since do_cast counts its candidates as reached without a ray. Other types
// accept everything here and leave the sorting to the rays and to the falloff in stage_hit_object.
bool in_reach(const explosion_data& data, uobject& object)
{
    const _vector c = object.center();
    const float radius = data.wave.blast_radius_max;
    if (data.sector != explosion_data::no_sector) {
        const float d = g_sound->virtual_distance_approximate(u16(object.entry().sector), data.sector, point_of(c),
                                                              point_of(data.position), radius + 0.001f, 0.3f, false);
        return d < radius;
    }
    if (data.wave.blast_raycast_type != 2)
        return true;
    const float dx = c.x - data.position.x, dy = c.y - data.position.y, dz = c.z - data.position.z;
    return dx * dx + dy * dy + dz * dz < radius * radius;
}

// Adds the object and then, recursively, its children, each under the same conditions. An object
// turned down here takes its whole subtree with it. The object itself is appended before its
// children, which is what lets stage_box find the carrier at list[0].
void stage_box_add_object(candidates& list, uobject* object)
{
    const icform* form = object->cform.get();
    if (!form)
        return;
    if (form->kind == icform::kind_static_mesh && !object->dcast_uobject_static_breakable())
        return;
    if (!(object->object_flags.load(std::memory_order_relaxed) & object_flag::collidable))
        return;
    // An NPC is entered alone: its children get no entry of their own, and attached ones are
    // struck through it in stage_hit_object.
    if (base_npc* npc = object->dcast_base_npc()) {
        if (!npc->explosion_proof)
            (void)list.emplace_back(gtl::weak_ptr<uobject>(object));
        return;
    }
    if (!list.emplace_back(gtl::weak_ptr<uobject>(object)))
        return;
    for (const gtl::weak_ptr<uobject>& child : object->children)
        if (uobject* c = child.get())
            stage_box_add_object(list, c);
}

void stage_box_check_object(candidates& list, uobject* object, const explosion_data& data)
{
    if (in_reach(data, *object))
        stage_box_add_object(list, object);
}

// The box query's receiver.
struct box_gather {
    bool take(uspatial::entity* e)
    {
        if (uobject* object = static_cast<spatial_entity*>(e)->dcast_uobject())
            (void)found->push_back(object);
        return false;
    }
    u_vector<uobject*>* found;
};

// The object at the top of the source's parent chain, or null when there is no source or the
// source is its own root.
uobject* carrier_of(uobject* source)
{
    if (!source)
        return nullptr;
    uobject* top = source->root();
    return top != source ? top : nullptr;
}

// Binary search by object address. It relies on the order stage_box leaves behind, and jobs may
// run it side by side because the list is neither grown nor reordered while they run. Null means
// that the object is not a candidate.
entitydata* find_entity(u_vector<entitydata>& list, const uobject* object)
{
    entitydata* at = std::lower_bound(list.begin(), list.end(), object, [](const entitydata& e, const uobject* o) {
        return e.object.get() < o;
    });
    return at != list.end() && at->object.get() == object ? at : nullptr;
}

// A random point of the box (centre, half size) through `xform`.
_vec3<float> point_in_box(explosion_manager::workdata& w, const _vec3<float>& centre, const _vec3<float>& half,
                          const _matrix& xform)
{
    // Each draw lies in 0..1, so a coordinate runs from centre - half to centre + half. With
    // centre 1 and half 2, a draw of 0.25 gives 1 + 1 - 2 = 0, within -1..3. A zero half size
    // yields the centre.
    const float ux = w.unit(), uy = w.unit(), uz = w.unit();
    const _vec3<float> local = {centre.x + ux * 2 * half.x - half.x, centre.y + uy * 2 * half.y - half.y,
                                centre.z + uz * 2 * half.z - half.z};
    return transform_point(local, xform);
}

// What one ray of a blast found.
struct cast_result {
    _vec3<float> end;
    float length = 0;
    float free = 0;
};

// Credits whichever candidate the ray met, not just the one it was aimed at, so an object standing
// in the way is reached too. The target's counter is at hand and needs no search. Probes pass a
// null target, so whatever they meet goes through the search.
void count_reached(explosion_manager::workdata& w, uobject* owner, const uobject* target, std::atomic<s32>& counter)
{
    if (!owner)
        return;
    if (owner == target) {
        counter.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (entitydata* e = find_entity(w.entities, owner))
        e->hits.fetch_add(1, std::memory_order_relaxed);
}

// Pulls the ray's end back 0.1 from the surface at distance g, so that rays later started there do
// not begin inside it. A hit at 2 leaves 1.9 free, one at 0.15 leaves the minimum of 0.1, and one
// at 0.05 leaves 0, which puts the end on the start.
void shorten(cast_result& out, const _vec3<float>& start, const _vec3<float>& dir, float g)
{
    out.free = g > 0.1f ? std::max(g - 0.1f, 0.1f) : 0.0f;
    out.end = {start.x + dir.x * out.free, start.y + dir.y * out.free, start.z + dir.z * out.free};
}

struct all_hits {
    void take(uspatial::rq_result& result) { (void)results.push_back(result); }
    u_hvector<uspatial::rq_result, 16> results;
};

// The fast blast's ray looks at a single hit instead of collecting them all. A dynamic form is
// counted and leaves `out` at full length; a static mesh, breakable or not, shortens it. With no
// hit, `out` keeps the open length do_cast set beforehand.
void do_npc_cast(explosion_manager::workdata& w, const _vec3<float>& start, const _vec3<float>& dir, float range,
                 cast_result& out, const uobject* target, std::atomic<s32>& counter)
{
    uspatial::ray_defs ray;
    ray.origin = start;
    ray.dir = dir;
    ray.range = range;
    ray.options = blast_ray_options;
    ray.query_flags = npc_cast_class;
    uspatial::rq_result hit;
    if (!uspatial::ray_pick(ray, nullptr, hit, w.data.source))
        return;
    const icform* form = hit.form.get();
    if (form && form->kind != icform::kind_static_mesh)
        count_reached(w, form_owner(hit), target, counter);
    else
        shorten(out, start, dir, hit.distance);
}

// 1 when a ray was cast; 0 when none was needed (no length, or a
// propagated blast), the record counted as reached.
int do_cast(explosion_manager::workdata& w, const _vec3<float>& start, const _vec3<float>& end, float range,
            const uobject* target, std::atomic<s32>& counter, cast_result& out)
{
    const _vec3<float> d = {end.x - start.x, end.y - start.y, end.z - start.z};
    out.length = object_math::length_of(d);
    // Until a blocker is found the way counts as open: free equals the length and the end is the
    // one asked for. Every return below relies on these defaults.
    out.free = out.length;
    out.end = end;
    // Guards the division below. Start and end coincide, so there is nothing to cast and the
    // record counts as reached. For a probe the counter is its claim, which merely stays above
    // zero.
    if (out.length < 1e-7f) {
        counter.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    const _vec3<float> dir = {d.x / out.length, d.y / out.length, d.z / out.length};
    const u8 type = w.data.wave.blast_raycast_type;
    if (type == 1) {
        do_npc_cast(w, start, dir, range, out, target, counter);
        return 1;
    }
    if (type == 2) {
        counter.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    uspatial::ray_defs ray;
    ray.origin = start;
    ray.dir = dir;
    ray.range = range;
    ray.options = blast_ray_options;
    ray.query_flags = cast_class;
    all_hits hits;
    uspatial::ray_query(ray, fastdelegate::MakeDelegate<&all_hits::take>(&hits), w.data.source);
    // Nearest first, so that the loop can stop at the first blocker and count only what lies
    // before it. With a crate at 1, a wall at 2 and a barrel at 3, the crate is counted, the free
    // length becomes 1.9 and the barrel is left unreached by this ray.
    std::sort(hits.results.begin(), hits.results.end(),
              [](const uspatial::rq_result& a, const uspatial::rq_result& b) { return a.distance < b.distance; });
    for (const uspatial::rq_result& hit : hits.results) {
        if (blocks(hit)) {
            shorten(out, start, dir, hit.distance);
            break;
        }
        count_reached(w, form_owner(hit), target, counter);
    }
    return 1;
}

// Resets the entries whose rays are still to be cast; the rays pending.
u32 update_workdata_cast(explosion_manager::workdata& w)
{
    u32 pending = 0;
    // The index advances only past entries that stay, because erasing brings the next entry to the
    // same place. Erasing also requires that no stage job of this blast is running, as jobs hold
    // references into the list.
    for (u32 i = 0; i < w.entities.size();) {
        entitydata& e = w.entities[i];
        uobject* object = e.object.get();
        if (!object) {
            w.entities.erase(i);
            continue;
        }
        ++i;
        // A reached entry needs no more rays, and its position stays as it was. For the carrier
        // that is the blast's own position, set in stage_box.
        if (e.hits.load(std::memory_order_relaxed) != 0)
            continue;
        e.position = object->center();
        // The wanted count is read afresh on each pass while casts_done carries over, so an object
        // wanting 4 rays with 1 already cast adds 3 to the pending sum.
        e.casts_wanted = s32(object->explosion_casts());
        const s32 done = e.casts_done.load(std::memory_order_relaxed);
        if (done < e.casts_wanted)
            pending += u32(e.casts_wanted - done);
    }
    return pending;
}

bool has_shell(uobject& object)
{
    centity* entity = object.dcast_centity();
    return entity && object.physics_controller();
}

bool takes_blast(uobject& object)
{
    urender::model* model = object.model.get();
    return (model && model->control()) || object.dcast_uobject_static_breakable();
}

// Strikes the object, then its attached children, all measured from the same `pos`, so a child
// shares its parent's distance and falloff. One `hit` is reused throughout: direction, bone, power
// and impulse are rewritten for each object before ph_hit. The budget drops only for a hit
// delivered, so objects turned down cost nothing.
void stage_hit_object(const explosion_data& data, uobject* object, const _vector& pos, const _vector& normal,
                      hit_info& hit, u32& budget)
{
    if (budget == 0 || !object || !takes_blast(*object))
        return;
    uobject* source = data.source.get();
    const bool carrier = source && source->root() == object;
    const float dx = pos.x - data.position.x, dy = pos.y - data.position.y, dz = pos.z - data.position.z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The upward share grows with distance: an object 3 away on x with a factor of 0.5 is pushed
    // along (3, 1.5, 0) before normalising. When almost nothing is left to normalise, as for the
    // carrier at distance 0, the push is straight up.
    _vec3<float> push = {dx, dy + data.wave.blast_up_throw_factor * dist, dz};
    const float push_length = object_math::length_of(push);
    push = push_length > 0.01f ? _vec3<float>{push.x / push_length, push.y / push_length, push.z / push_length}
                               : _vec3<float>{0, 1, 0};
    hit.direction = compression::compress::normal(push);
    hit.bone = object->bone_explosion_hit();
    const float outer = data.outer_radius();
    // Falloff is 1 up to the inner radius and reaches 0 at the outer one. With radii 2 and 10, an
    // object at 6 gets (10 - 6) / 8 = 0.5, and hit values of 20 and 100 then give a power of 60.
    // outer_radius() keeps the divisor at 0.001 or more. This is also what drops candidates that
    // were gathered beyond the radius.
    const float k = std::clamp((outer - dist) / (outer - data.wave.blast_radius_min), 0.0f, 1.0f);
    if (k < 0.001f)
        return;
    const wave_data& wave = data.wave;
    hit.power = carrier ? wave.blast_hit_max : wave.blast_hit_min + (wave.blast_hit_max - wave.blast_hit_min) * k;
    if (hit.power < 0.001f)
        return;
    // An entity with a physics controller gets the full impulse factor at any distance within the
    // blast; for the others it fades with k.
    hit.impulse = has_shell(*object) ? wave.blast_hit_impulse_factor : wave.blast_hit_impulse_factor * k;
    hit.second_direction = compression::compress::normal(point_of(normal));
    --budget;
    object->ph_hit(hit);
    for (const gtl::weak_ptr<uobject>& link : object->children) {
        if (budget == 0)
            return;
        uobject* child = link.get();
        if (!child || child->att_bone_id == uobject::no_bone || child->parent.get() != object ||
            !(child->object_flags.load(std::memory_order_relaxed) & object_flag::collidable))
            continue;
        stage_hit_object(data, child, pos, normal, hit, budget);
    }
}

} // namespace

// ---- gather ---------------------------------------------------------------------------------

s32 explosion_manager::stage_box(workdata& w)
{
    const explosion_data& data = w.data;
    uobject* source = data.source.get();
    if (source)
        source->on_explosion(point_of(data.position), data.wave.blast_radius_max, 500.0f, 6.0f, 300);
    u_vector<uobject*> found;
    if (g_spatial_space) {
        box_gather gather{&found};
        const float r = data.wave.blast_radius_max;
        const u32 mask = data.wave.blast_raycast_type == 1 ? query_flag::fast_explosion : query_flag::collideable;
        g_spatial_space->q_box(fastdelegate::MakeDelegate<&box_gather::take>(&gather), 0, mask, point_of(data.position),
                               {r, r, r});
    }
    candidates list;
    (void)list.reserve(found.size() + 2);
    // The carrier goes in first and is marked as reached, so it needs no ray. Its position becomes
    // the blast's, which gives distance 0 and so full falloff later. Only a propagated blast tests
    // its reach first.
    uobject* carrier = carrier_of(source);
    if (carrier) {
        if (data.wave.blast_raycast_type == 2)
            stage_box_check_object(list, carrier, data);
        else
            stage_box_add_object(list, carrier);
        if (!list.empty()) {
            list[0].position = data.position;
            list[0].hits.fetch_add(1, std::memory_order_relaxed);
        }
    }
    for (uobject* object : found)
        if (object != carrier && object != source)
            stage_box_check_object(list, object, data);
    // The player is tested apart from the box query. If the query found the same object as well,
    // the pass below removes the duplicate.
    uobject* player = g_level ? g_level->player() : nullptr;
    if (player && player != carrier)
        stage_box_check_object(list, player, data);
    // Sorted by identity, each object once (its first entry: the carrier's
    // counts as struck).
    std::stable_sort(list.begin(), list.end(),
                     [](const entitydata& a, const entitydata& b) { return a.object.get() < b.object.get(); });
    // The stable sort keeps equal objects in insertion order, so the carrier's marked entry comes
    // before any duplicate, and keeping the first of each run preserves its hit count.
    candidates unique;
    (void)unique.reserve(list.size());
    for (const entitydata& e : list)
        if (unique.empty() || unique.back().object.get() != e.object.get())
            (void)unique.push_back(e);
    w.entities = std::move(unique);
    return w.entities.empty() ? stage_nothing : stage_done;
}

// ---- probes ---------------------------------------------------------------------------------

s32 explosion_manager::stage_sphere_cast(workdata& w)
{
    // This pass drops dead candidates and refreshes the rest. With no ray pending, probes would
    // serve nothing, so the stage ends without queuing any.
    if (update_workdata_cast(w) == 0)
        return stage_done;
    // The list is filled before any job is queued, since jobs keep references into it. If memory
    // runs out, the blast goes on with the probes it got.
    while (w.spheres.size() < probe_count)
        if (!w.spheres.emplace_back())
            break;
    u32 free_probes = 0;
    for (const spheredata& probe : w.spheres)
        free_probes += probe.claimed.load(std::memory_order_relaxed) == 0 ? 1 : 0;
    // A quarter of the probes a pass: 20 probes make 5 jobs, so four passes claim them all and the
    // fifth finds none free and ends the stage.
    const u32 jobs = std::min(free_probes, w.spheres.size() / 4);
    threading::taskpool& pool = engine.pool();
    for (u32 i = 0; i < jobs; ++i) {
        // Counted before it is added, because a worker may run the job to its end before add
        // returns.
        w.jobs.queued();
        pool.add(fastdelegate::MakeDelegate<&workdata::stage_sphere_cast_mt>(&w));
    }
    return jobs == 0 ? stage_done : stage_again;
}

namespace {

// The weight of a probe direction: the free ratios of the finished probes
// that point its way.
float direction_weight(const explosion_manager::workdata& w, const explosion_manager::spheredata& self,
                       const _vec3<float>& dir)
{
    // An average of free ratios weighted by how closely each finished probe points along `dir`. A
    // ratio of 1 at dot 0.5 and one of 0.2 at dot 1 give 0.7 / 1.5, about 0.47. With no probe to
    // judge by, the weight is 1 and the direction is accepted.
    float weighted = 0, total = 0;
    for (const explosion_manager::spheredata& other : w.spheres) {
        // The acquire pairs with the release on `done` at the end of the probe job, so a probe
        // seen as finished has its direction and ratio fully written.
        if (&other == &self || !other.done.load(std::memory_order_acquire) || other.free_ratio < 1e-7f)
            continue;
        const float d = other.dir.x * dir.x + other.dir.y * dir.y + other.dir.z * dir.z;
        if (d < 0.001f)
            continue;
        weighted += other.free_ratio * d;
        total += d;
    }
    return total < 1e-7f ? 1.0f : weighted / total;
}

} // namespace

void explosion_manager::workdata::stage_sphere_cast_mt()
{
    const u32 count = spheres.size();
    spheredata* probe = nullptr;
    // Starting at a random probe spreads the jobs over the list, so they contend less for the same
    // claim.
    const u32 first = count ? draw() % count : 0;
    for (u32 n = 0; n < count && !probe; ++n) {
        spheredata& candidate = spheres[(first + n) % count];
        // Whoever raises the count from 0 owns the probe. A loser takes back only its own
        // increment, so the owner's claim stands and the probe cannot be handed out twice.
        if (candidate.claimed.fetch_add(1, std::memory_order_acq_rel) == 0)
            probe = &candidate;
        else
            candidate.claimed.fetch_sub(1, std::memory_order_relaxed);
    }
    if (probe) {
        const _vec3<float> centre = transform_point(point_of(data.box_center), data.xform);
        _vec3<float> start = centre, end = centre, dir = {0, 1, 0};
        for (u32 attempt = 0;; ++attempt) {
            const _vec3<float> s = point_in_box(*this, point_of(data.box_center), point_of(data.box_extent), data.xform);
            // A uniform height and a uniform angle give a point spread evenly over the unit
            // sphere; max() keeps rounding from putting a negative number under the root.
            const float z = 2 * unit() - 1, a = unit() * 2 * 3.14159265f, r = std::sqrt(std::max(0.0f, 1 - z * z));
            const _vec3<float> f = {centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z + z};
            const _vec3<float> d = {f.x - s.x, f.y - s.y, f.z - s.z};
            const float len = object_math::length_of(d);
            if (len >= 1e-7f) {
                start = s;
                end = f;
                dir = {d.x / len, d.y / len, d.z / len};
                // Rejection sampling: a direction of weight 0.47 passes about 47 times in 100, so
                // probes lean towards space already found open.
                if (attempt >= probe_tries || direction_weight(*this, *probe, dir) >= unit())
                    break;
            } else if (attempt >= probe_tries) {
                break;
            }
        }
        // The probe's end lies on the unit sphere around the box's centre, so
        // from a start elsewhere in the box it may be more than the probe's
        // metre away. Its ray looks the whole way: an end past what the ray
        // looked at could lie under the floor or behind a wall, and the
        // blast's rays that start there would pass under the wall.
        const _vec3<float> way = {end.x - start.x, end.y - start.y, end.z - start.z};
        cast_result result;
        do_cast(*this, start, end, std::max(probe_length, object_math::length_of(way)), nullptr, probe->claimed,
                result);
        probe->end = {result.end.x, result.end.y, result.end.z, 1};
        probe->dir = {dir.x, dir.y, dir.z, 0};
        // When no usable direction was drawn, start and end may both be the centre; the ratio is
        // then 1 instead of a division by zero.
        probe->free_ratio = result.length < 1e-7f ? 1.0f : result.free / result.length;
        // Comes last: the release publishes the fields above to direction_weight in other jobs.
        probe->done.fetch_add(1, std::memory_order_release);
    }
    // Runs even when no probe was claimed, since the job was counted on queuing and whoever waits
    // for the count would otherwise wait on.
    jobs.finished();
}

// ---- rays ---------------------------------------------------------------------------------

s32 explosion_manager::stage_cast(workdata& w)
{
    const u32 pending = update_workdata_cast(w);
    if (pending == 0)
        return stage_done;
    const u32 jobs = std::min(pending, ray_jobs_per_frame);
    threading::taskpool& pool = engine.pool();
    for (u32 i = 0; i < jobs; ++i) {
        w.jobs.queued();
        pool.add(fastdelegate::MakeDelegate<&workdata::stage_cast_mt>(&w));
    }
    // Done means that every ray still pending has been queued. If 50 are pending and none reaches
    // anything, the passes queue 20, 20 and 10, and the third ends the stage.
    return jobs >= pending ? stage_done : stage_again;
}

void explosion_manager::workdata::stage_cast_mt()
{
    const u32 count = entities.size();
    const u32 first = count ? draw() % count : 0;
    for (u32 n = 0; n < count; ++n) {
        entitydata& e = entities[(first + n) % count];
        if (e.hits.load(std::memory_order_relaxed) != 0)
            continue;
        // Claims one of the entry's rays. With 4 wanted and 4 done, the add returns 4, the claim
        // fails and the count goes back to 4, so jobs racing for the last ray cannot both have it.
        if (e.casts_done.fetch_add(1, std::memory_order_acq_rel) >= e.casts_wanted) {
            e.casts_done.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        uobject* target = e.object.get();
        if (!target)
            continue;
        // A blast re-announced after its probes ran with nothing pending
        // has no probes: its rays start at the blast.
        const _vec3<float> start = spheres.empty() ? point_of(data.position) : point_of(spheres[draw() % spheres.size()].end);
        const _aabb3& box = target->bounding_box;
        const _vec3<float> centre = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2,
                                     (box.min.z + box.max.z) / 2};
        const _vec3<float> half = {(box.max.x - box.min.x) / 2, (box.max.y - box.min.y) / 2,
                                   (box.max.z - box.min.z) / 2};
        // The bounding box is in the object's own space, so the random point goes through its
        // transform. Different rays thus aim at different parts of the target, and a partly
        // covered one can still be reached.
        const _vec3<float> end = point_in_box(*this, centre, half, target->xform);
        cast_result result;
        // A job ends after one real ray. When none was needed it moves on to the next entry, so
        // for a propagated blast a single job can mark the whole list as reached.
        if (do_cast(*this, start, end, data.wave.blast_radius_max, target, e.hits, result))
            break;
    }
    jobs.finished();
}

// ---- hits ---------------------------------------------------------------------------------

s32 explosion_manager::stage_hit(workdata& w)
{
    if (w.entities.empty())
        return stage_done;
    const explosion_data& data = w.data;
    hit_info hit;
    hit.initiator = data.initiator;
    // A placeholder: stage_hit_object sets the direction before each ph_hit.
    hit.direction = compression::compress::normal(v3f_invalid);
    hit.point = point_of(data.position);
    hit.explosion_center = point_of(data.position);
    hit.fraction = 65535;
    // Stored in hundredths in 16 bits: 12.5 becomes 1250, and the cap keeps a radius above 655.35
    // from wrapping round.
    hit.explosion_radius = u16(std::min(data.outer_radius() * 100.0f, 65535.0f));
    hit.type = data.wave.blast_hit_type;
    hit.weapon_class = data.weapon_clsid;
    hit.flags = hit_info::no_parent | hit_info::explosion;
    hand_stage_hit(data);
    u32 budget = hits_per_frame;
    // Works from the back, so what remains for the next pass stays in place at the front. Entries
    // that no ray reached are dropped without using budget. With 45 reached candidates taking one
    // hit each, three passes deliver 20, 20 and 5.
    while (!w.entities.empty() && budget > 0) {
        entitydata& e = w.entities.back();
        if (e.hits.load(std::memory_order_relaxed) > 0)
            stage_hit_object(data, e.object.get(), e.position, e.normal, hit, budget);
        w.entities.pop_back();
    }
    m_hits.fetch_add(hits_per_frame - budget, std::memory_order_relaxed);
    return w.entities.empty() ? stage_done : stage_again;
}
