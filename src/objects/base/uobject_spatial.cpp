// The world object's entry in the spatial database: its sphere and boxes,
// registration and moves, the per-update movement tracking that also
// drives sleeping, the sector, and force_transform.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "core/math/object_math.h"
#include "core/threading/atomic_bits.h"
#include "objects/base/network_interp.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/root_mover.h"
#include "physics/forms/cform.h"
#include "physics/world/physics_world.h"
#include "spatial/trimodel.h"
#include "uRender/front/server.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

using object_math::transform_point;
using object_math::unit_axes_of;

namespace {

constexpr _aabb3 empty_box = {{FLT_MAX, FLT_MAX, FLT_MAX, 0}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0}};

void grow_box(_aabb3& box, const _vector& p)
{
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z), box.min.w};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z), box.max.w};
}

_vector box_middle(const _aabb3& box)
{
    return {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f, 1.0f};
}

bool moved_by(const _vector& c, const _vec3<float>& saved, float dist)
{
    return !(std::fabs(c.x - saved.x) < dist) || !(std::fabs(c.y - saved.y) < dist) ||
           !(std::fabs(c.z - saved.z) < dist);
}

// The sphere as the kind answers it: uobject's own body, called directly,
// where the kind keeps it (most kinds; each update asks both).
_vector kind_center(const uobject& object)
{
    return object.keeps_step(update_step::center) ? object.uobject::center() : object.center();
}

float kind_radius(const uobject& object)
{
    return object.keeps_step(update_step::radius) ? object.uobject::radius() : object.radius();
}

void save_attached_records(uobject& object)
{
    for (const uobject::object_ref& ref : object.children) {
        uobject* child = ref.get();
        if (child && child->att_bone_id != uobject::no_bone) {
            child->spatial_update_saved();
            save_attached_records(*child);
        }
    }
}

} // namespace

bool uobject::is_scaled() const
{
    return std::fabs(scale.x - 1.0f) >= 0.005f || std::fabs(scale.y - 1.0f) >= 0.005f ||
           std::fabs(scale.z - 1.0f) >= 0.005f;
}

// A resting object sets the same count in every update: the locked
// exchange is made only when the count changes.
void uobject::still_count(u32 count)
{
    const u32 bits = (count << object_flag::still_count_shift) & object_flag::still_count;
    u32 seen = object_flags.load(std::memory_order_relaxed);
    while ((seen & object_flag::still_count) != bits &&
           !object_flags.compare_exchange_weak(seen, (seen & ~object_flag::still_count) | bits))
    {
    }
}

void uobject::set_object_flag(u32 bit, bool on)
{
    if (on)
        object_flags.fetch_or(bit);
    else
        object_flags.fetch_and(~bit);
}

// ---- the physics owner -----------------------------------------------------

uph_shape_base* uobject::physics_controller() const
{
    return slow_mov_control();
}

// The kinds' virtual casts are not const; the answers only read.
bool uobject::is_entity() const
{
    return const_cast<uobject*>(this)->dcast_centity() != nullptr;
}

bool uobject::is_npc() const
{
    return const_cast<uobject*>(this)->dcast_base_npc() != nullptr;
}

bool uobject::is_level_player() const
{
    return g_level && g_level->player() == this;
}

bool uobject::is_controlled_player() const
{
    return const_cast<uobject*>(this)->dcast_cplayer() && g_level && g_level->controlled == this;
}

// ---- sphere and boxes ------------------------------------------------------

// An unscaled object's transform is used where it lies: each update asks,
// and a copy of the matrix cost as much as the product.
_vector uobject::placed_center() const
{
    const uspatial::entity::sphere at = entry().placed();
    if (!(at.radius > 0))
        return center();
    return {at.center.x, at.center.y, at.center.z, 1};
}

_vector uobject::center() const
{
    if (!model)
        return xform.c;
    const _vec3<float>& c = model->bounding_sphere.c;
    if (!is_scaled())
        return transform_point(xform, c.x, c.y, c.z, 1.0f);
    return transform_point(unit_axes_of(xform), c.x, c.y, c.z, 1.0f);
}

float uobject::radius() const
{
    return model ? model->bounding_sphere.r : 0.5f;
}

bool uobject::model_bounding_box(_aabb3& box) const
{
    if (!model)
        return false;
    box = model->bounding_box;
    return true;
}

bool uobject::extended_bounding_box(_aabb3& box) const
{
    if (model_bounding_box(box))
        return true;
    if (!cform)
        return false;
    box = cform->local_box;
    return true;
}

// The box is carried by the rotation rows as center() uses them: unit rows
// for a scaled object, else the transform where it lies (a copy of the
// matrix, read back float by float, cost as much as the product).
bool uobject::spatial_bounding_box(_aabb3& box) const
{
    _aabb3 local;
    if (!extended_bounding_box(local))
        return false;
    box = is_scaled() ? object_math::carried_box(unit_axes_of(xform), local) : object_math::carried_box(xform, local);
    return true;
}

// The grown box goes from registers into `own` and `box`: a copy of `box`
// made after the grow, whose floats were stored one at a time, stalled its
// wide loads.
bool uobject::spatial_aabb(_aabb3& box, _aabb3* own, int* has_own) const
{
    _aabb3 b;
    const bool self = spatial_bounding_box(b);
    if (self) {
        _aabb3 grown = box;
        grow_box(grown, b.min);
        grow_box(grown, b.max);
        if (own)
            *own = grown;
        box = grown;
    } else if (own) {
        *own = box;
    }
    if (has_own)
        *has_own = self ? 1 : 0;
    bool any = self;
    for (const object_ref& ref : children) {
        const uobject* child = ref.get();
        if (child && child->att_bone_id != no_bone && child->parent.get() == this)
            any = child->spatial_aabb(box, nullptr, nullptr) || any;
    }
    return any;
}

void uobject::update_bounding_box()
{
    if (!model) {
        bounding_box = {{-0.5f, -0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
        return;
    }
    const _aabb3& b = model->bounding_box;
    bounding_box = {{std::min(b.min.x, b.max.x), std::min(b.min.y, b.max.y), std::min(b.min.z, b.max.z), 0},
                    {std::max(b.min.x, b.max.x), std::max(b.min.y, b.max.y), std::max(b.min.z, b.max.z), 0}};
}

namespace {

// The entry's sphere: around the boxes of the object and its attached
// children, or the kind's sphere where there is no box. `center` and
// `radius` answer the kind's, each asked only when it is used.
template <class Center, class Radius>
void place_sphere(uobject& object, const Center& center, const Radius& radius)
{
    _aabb3 box = empty_box;
    _aabb3 own = empty_box;
    int has_own = 0;
    const bool any = object.spatial_aabb(box, &own, &has_own);
    const _vector c = has_own ? box_middle(own) : center();
    object.entry().center = {c.x, c.y, c.z};
    if (any) {
        const _vector m = box_middle(box);
        const float dx = box.max.x - m.x, dy = box.max.y - m.y, dz = box.max.z - m.z;
        object.entry().radius = std::sqrt(dx * dx + dy * dy + dz * dz);
    } else {
        object.entry().radius = radius();
    }
}

} // namespace

// The sphere as the kind answers it (kind_center, kind_radius): every move
// of the entry makes it, so a kind that keeps uobject's own pays no call.
void uobject::spatial_update_sphere()
{
    place_sphere(*this, [this] { return kind_center(*this); }, [this] { return kind_radius(*this); });
}

// ---- registration and moves -----------------------------------------------

void uobject::spatial_register()
{
    still_count(0);
    spatial_update_sphere();
    spatial_entity::spatial_register();
}

void uobject::spatial_unregister(u8 reason)
{
    if (!registered())
        return;
    still_count(0);
    spatial_entity::spatial_unregister(reason);
    if (g_spatial_space)
        g_spatial_space->commit();
}

namespace {

// A move of the object's entry without the stale-sector mark: true when
// the sector is to be looked up again (false for a frozen, placed sector,
// whose mark is cleared). The update decides when to mark: most of its
// moves would otherwise set the mark and clear it at once, two locked
// writes per move. The dao request mostly stands already. The caller has
// set the still count to 0.
template <class Center, class Radius>
bool move_entry(uobject& object, const Center& center, const Radius& radius)
{
    threading::set_bits(object.render_word0, renderable::dao_request);
    place_sphere(object, center, radius);
    if ((object.object_flags & object_flag::sector_frozen) && object.sector != uobject::no_sector) {
        take_stale_sector(object);
        return false;
    }
    object.uspatial::entity::spatial_move();
    return true;
}

void mark_stale_sector(uobject& object)
{
    threading::set_bits(object.type_flags, query_flag::sector_dirty, std::memory_order_relaxed);
}

u16 look_up_sector(uobject& object)
{
    uspatial::collider collider;
    const u16 found = g_render->get_sector_at_position(collider, object.spatial_sector_point());
    if (found != uobject::no_sector)
        object.sector = found;
    return object.sector;
}

} // namespace

void uobject::spatial_move()
{
    still_count(0);
    if (move_entry(*this, [this] { return kind_center(*this); }, [this] { return kind_radius(*this); }))
        mark_stale_sector(*this);
}

// ---- movement tracking -----------------------------------------------------

// A sphere that grew by `dist` counts as a move, not only one whose radius
// changed by `rad`: the entry is made from the model's box, which an
// animated body's pose changes every frame. A body's first pose (the player
// given a soldier's body, whose box reached to 1.5 m before its first
// animated frame and to 1.8 m after it) grew the sphere by 0.3 m with its
// middle within 0.1 m, and the entry kept the small sphere: rays at head
// height never asked the body, and every bullet passed through it. A
// shrinking sphere leaves a larger entry, which only costs a test.
bool uobject::spatial_moved(float dist, float rad) const
{
    const float radius = kind_radius(*this);
    if (!(std::fabs(radius - saved_radius) < rad) || !(radius - saved_radius < dist))
        return true;
    if (moved_by(kind_center(*this), saved_center, dist))
        return true;
    for (const object_ref& ref : children) {
        const uobject* child = ref.get();
        if (child && child->att_bone_id != no_bone && child->spatial_moved(dist, rad))
            return true;
    }
    return false;
}

namespace {

void save_sphere(uobject& object, const _vector& center, float radius)
{
    object.saved_center = {center.x, center.y, center.z};
    object.saved_radius = radius;
    object.saved_time = engine.timing().engine_time();
}

// The update of an object whose sphere moved. The kind's sphere is asked
// once for the test of a far move, the entry's move and the saved record
// (the update holds the object, so it cannot change meanwhile). Out of
// line, so that the far more common resting update keeps its few values in
// registers; flattened as the update is.
[[gnu::noinline, gnu::flatten]] void track_move(uobject& object, float dist)
{
    const _vector center = kind_center(object);
    const float radius = kind_radius(object);
    object.still_count(0);
    if (const uobject* up = object.parent.get(); up && up->is_alive())
        return;
    const bool was_dirty = (object.query_flags() & query_flag::sector_dirty) != 0;
    const bool far_move = moved_by(center, object.saved_center, dist);
    const bool entry_moved = move_entry(object, [&] { return center; }, [&] { return radius; });
    // Children never run this step, so their records are kept here; a
    // record left invalid would count as a move in every update, and the
    // hierarchy would never rest.
    save_attached_records(object);
    const bool new_sector = far_move || object.sector == uobject::no_sector || was_dirty;
    if (new_sector)
        save_sphere(object, center, radius);
    else
        // The radius is kept for spatial_moved's tests even where the sector
        // and the centre's record stay: left behind, a sphere that grew or
        // shrank would count as a move in every update, and never rest.
        object.saved_radius = radius;
    // A short move keeps its sector: no mark is left. A longer one marks
    // the sector stale, unless this thread looks it up at once.
    const bool stale = entry_moved && new_sector;
    if (!stale)
        take_stale_sector(object);
    const _sphere sphere = {object.entry().center, object.entry().radius};
    if (!engine.camera().view.overlap_sphere(sphere)) {
        if (stale)
            mark_stale_sector(object);
        return;
    }
    if (object.sched_parallel_update.load(std::memory_order_relaxed) || !g_entities) {
        if (stale) {
            take_stale_sector(object);
            look_up_sector(object);
        }
        return;
    }
    if (stale)
        mark_stale_sector(object);
    // The job holds a share of the registry's claim, which the frame waits
    // for before objects can go away (taken after a claim held alone ends).
    g_entities->ser_share();
    object.sector_jobs.queued();
    engine.pool().add(fastdelegate::MakeDelegate<&uobject::calc_spatial_sector_mt>(&object));
}

} // namespace

void uobject::spatial_update(float dist, float rad)
{
    if (spatial_moved(dist, rad)) [[unlikely]] {
        track_move(*this, dist);
        return;
    }
    // A count at its top stays: most resting updates only read it.
    if (const u32 count = still_count(); count < 7)
        still_count(count + 1);
}

void uobject::spatial_update_saved()
{
    save_sphere(*this, kind_center(*this), kind_radius(*this));
}

void uobject::spatial_invalidate_saved()
{
    saved_center = {FLT_MAX, FLT_MAX, FLT_MAX};
    saved_radius = FLT_MAX;
}

u16 uobject::calc_spatial_sector()
{
    // The mark is taken before the look-up, so that a move meanwhile marks
    // the sector stale again and a gathering asking at once leaves the
    // look-up to this thread.
    if (!take_stale_sector(*this))
        return sector;
    return look_up_sector(*this);
}

// The object may go once sector_jobs is told: that comes last.
void uobject::calc_spatial_sector_mt()
{
    calc_spatial_sector();
    g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
    sector_jobs.finished();
}

// A queued job gives back its share of the registry's claim with it.
void uobject::withdraw_sector_jobs()
{
    threading::taskpool& pool = engine.pool();
    const u32 withdrawn = sector_jobs.withdraw(pool, fastdelegate::MakeDelegate<&uobject::calc_spatial_sector_mt>(this));
    if (withdrawn && g_entities)
        g_entities->ser_jobs.fetch_sub(s32(withdrawn), std::memory_order_release);
    sector_jobs.wait(pool);
}

// ---- placing -----------------------------------------------------------------

void uobject::force_transform(const _matrix& m, int)
{
    const float lengths[3] = {object_math::length3(m.i), object_math::length3(m.j), object_math::length3(m.k)};
    const bool unit = object_math::unit_axes(m);
    xform = m;
    if (scale_allowed() && unit && is_scaled()) {
        const float s[3] = {scale.x, scale.y, scale.z};
        _vector* rows[3] = {&xform.i, &xform.j, &xform.k};
        float out[3];
        for (u32 k = 0; k < 3; ++k) {
            const float length = s[k] * lengths[k];
            out[k] = length + 1.1f * (s[k] - length);
            *rows[k] = object_math::scaled(*rows[k], out[k]);
        }
        scale = {out[0], out[1], out[2]};
    } else {
        scale = unit ? _vec3<float>{1, 1, 1} : _vec3<float>{lengths[0], lengths[1], lengths[2]};
    }
    // The render state is the commit's: the next one shows no motion.
    reset_motion();
    if (root_mover) {
        if (root_mover->local())
            root_mover->rebind = true;
        else
            root_mover->bind();
    }
    if (network_interp)
        network_interp->clear();
    update_once();
}
