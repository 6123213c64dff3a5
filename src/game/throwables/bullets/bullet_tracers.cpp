// The two ways a bullet is seen: its tracer, drawn at the bullet while it
// passes close to the camera's line of sight and has left its shooter (and
// once where it would first have been seen, when its first step flew far
// past that), and its trail,
// shown from where the shot came from to its first hit. A tracer whose
// streak comes within a metre of the eye while reaching ahead of it (a
// bullet flying at the eye) is not drawn: seen from so near, the streak's
// faces would cover much of the view.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "game/level/level_overlays.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/missile_vectors.h"
#include "objects/base/uobject.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Trails beyond this much flight only (metres).
constexpr float least_trail_distance = 20.0f;

// Numbers the trails of the whole process; bullet jobs take keys at once.
std::atomic<u32> trail_count{0};

float camera_radius()
{
    return g_level && g_level->bullets ? g_level->bullets->tracer_radius : 0.0f;
}

_vector unit_of(const _vector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? _vector{v.x / length, v.y / length, v.z / length, 0} : v;
}

// Rows X, Y, d of the tracer basis about unit d, no translation. X lies in
// the horizontal plane except for a vertical d, where it lies in x-y.
_matrix basis_along(const _vector& d)
{
    const bool vertical = std::fabs(std::fabs(d.y) - 1.0f) <= 1e-5f;
    const _vector x = unit_of(vertical ? _vector{-d.y, d.x, 0, 0} : _vector{d.z, 0, -d.x, 0});
    return {x, object_math::cross(d, x), d, {0, 0, 0, 1}};
}

_vector scaled(const _vector& v, float k)
{
    return {v.x * k, v.y * k, v.z * k, 0};
}

// Nearer than this (m) to the eye a streak that reaches ahead of it is
// not drawn: its end face, a bullet coming at the eye, would fill much of
// the view (a demo streak 10 cm across spans some 6 degrees at a metre).
constexpr float eye_clearance = 1.0f;

// Whether the eye stands within eye_clearance of the streak of `model`
// placed by `basis` (unit rows) at `at`, scaled by `across` and `along`,
// while some of the streak lies ahead of the eye along `view`. A streak
// wholly behind the eye (a bullet that leaves it along the view) is not
// seen at all and stays drawn.
bool crowds_eye(const urender::model& model, const _matrix& basis, const _vector& at, float across, float along,
                const _vector& eye, const _vector& view)
{
    if (!(across > 0) || !(along > 0))
        return false;
    using missile_vectors::dot3;
    const _vector offset = missile_vectors::minus(eye, at);
    const float x = dot3(offset, basis.i) / across, y = dot3(offset, basis.j) / across;
    const float z = dot3(offset, basis.k) / along;
    const float wide = eye_clearance / across, deep = eye_clearance / along;
    const _aabb3& box = model.bounding_box;
    const bool near = x >= box.min.x - wide && x <= box.max.x + wide && y >= box.min.y - wide &&
                      y <= box.max.y + wide && z >= box.min.z - deep && z <= box.max.z + deep;
    // Where the streak's two ends lie along the view, from the eye.
    const float ahead = dot3(basis.k, view) * along;
    const float to_start = -dot3(offset, view);
    return near && std::max(to_start + ahead * box.min.z, to_start + ahead * box.max.z) > 0;
}

} // namespace

// ---- the two tests -----------------------------------------------------------------------------

std::pair<bool, float> cbullet::need_tracer_min_dist() const
{
    const float bound = tracer_min_dist * tracer_min_dist;
    const uobject* shooter = initiator.get();
    if (!shooter)
        shooter = weapon.get();
    if (!shooter)
        return {true, bound};
    // The render reads this while the shooter may step on a pool worker,
    // whose update writes its transform under the object's update lock.
    _vector at;
    {
        gtl::intrusive_base::owner_lock update_lock(const_cast<uobject&>(*shooter));
        at = shooter->xform.c;
    }
    const float dx = pos.x - at.x, dy = pos.y - at.y, dz = pos.z - at.z;
    return {dx * dx + dy * dy + dz * dz > bound, bound};
}

std::pair<bool, float> cbullet::need_tracer_additional() const
{
    const float radius = camera_radius();
    const float bound = 4.0f * radius * radius;
    if (!(flags & flag_tracer))
        return {false, bound};
    const bullet_server* server = g_level ? g_level->bullets : nullptr;
    if (!server)
        return {false, bound};
    const _vector& eye = server->view_position();
    const _vector& along = server->view_direction();
    const _vector ahead_of_camera = {eye.x + along.x * radius, eye.y + along.y * radius, eye.z + along.z * radius, 1};
    const float dx = pos.x + dir.x * radius - ahead_of_camera.x;
    const float dy = pos.y + dir.y * radius - ahead_of_camera.y;
    const float dz = pos.z + dir.z * radius - ahead_of_camera.z;
    return {dx * dx + dy * dy + dz * dz < bound, bound};
}

void cbullet::make_particle_tracer()
{
    if (!need_tracer_min_dist().first || !need_tracer_additional().first)
        return;
    tracer = g_render->model_create_particles(bullet_particles);
    if (!tracer)
        rlog("!failed to load tracer particles [%s]", bullet_particles.c_str());
}

// ---- trails ----------------------------------------------------------------------------------

u32 bullet_server::next_trail_key()
{
    // 2^32 is a multiple of 16, so the keys stay in step when the count wraps.
    return (trail_count.fetch_add(1, std::memory_order_relaxed) + 1) % 16;
}

void cbullet::leave_trail(const _vector& hit, float entry) const
{
    const float flown = travelled + entry;
    if ((flags & flag_trail_done) || !trail_mesh || trail_time == 0 || !(flown > least_trail_distance))
        return;
    // The level would drop the trail of a gone weapon; it takes no key then.
    if (!g_level || !g_level->overlays || !weapon.get())
        return;
    const _vector d = unit_of(dir);
    const _matrix rotation = basis_along(d);
    const _vector from = {hit.x - d.x * flown, hit.y - d.y * flown, hit.z - d.z * flown, 1};
    const _vec3<float> start = {trail_beg_scale_xy.x, trail_beg_scale_xy.y, flown};
    const _vec3<float> end = {trail_end_scale_xy.x, trail_end_scale_xy.y, flown};
    g_level->overlays->add_cheat_render(weapon, trail_mesh, from, rotation, start, end, trail_time,
                                        bullet_server::next_trail_key(), true);
}

// ---- the render set --------------------------------------------------------------------------

void bullet_server::commit_render_set()
{
    static_assert(alignof(cbullet) >= 16, "the render set's records are 16-byte aligned");
    hold locked(m_lock);
    m_render_set.clear();
    const u32 count = m_pending.size() + m_first_sights.size();
    if (count == 0)
        return;
    if (m_render_set.capacity() < count) {
        m_render_set.release();
        if (!m_render_set.reserve(count)) {
            m_first_sights.clear();
            return;
        }
    }
    // The room is there: no copy can fail. A first sight is drawn once.
    for (const cbullet& bullet : m_pending)
        (void)m_render_set.push_back(bullet);
    for (const cbullet& bullet : m_first_sights)
        (void)m_render_set.push_back(bullet);
    m_first_sights.clear();
}

void bullet_server::render(gather_context& context)
{
    commit_render_set();
    for (cbullet& bullet : m_render_set) {
        if (!bullet.tracer || !bullet.need_tracer_min_dist().first || !bullet.need_tracer_additional().first)
            continue;
        bullet.dir = unit_of(bullet.dir);
        const _matrix basis = basis_along(bullet.dir);
        if (crowds_eye(*bullet.tracer, basis, bullet.pos, bullet.tracer_scale_xy, bullet.tracer_scale_z,
                       view_position(), view_direction()))
            continue;
        const _matrix placed = {scaled(basis.i, bullet.tracer_scale_xy), scaled(basis.j, bullet.tracer_scale_xy),
                                scaled(basis.k, bullet.tracer_scale_z), {bullet.pos.x, bullet.pos.y, bullet.pos.z, 1}};
        bullet.tracer_xform = matrix4::to_43T(placed);
        g_render->add_model(context, &bullet.tracer_xform, bullet.tracer, false, false, nullptr);
        ++m_tracers_drawn;
    }
}
