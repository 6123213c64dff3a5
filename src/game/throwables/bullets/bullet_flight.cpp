// The flight step of one bullet (bullet_server::calc_bullet), run inside the
// bullet's task-pool job: one ray query, the entries paired with their
// exits, one event per hit while the power lasts, the fly-by point near the
// camera, the move with gravity, and the player's fly-by noise for the AI.
#include <algorithm>
#include <cmath>

#include "core/containers/shell_sort.h"
#include "core/containers/u_hvector.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/world/materials/game_material_desc.h"
#include "objects/base/base_npc.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "physics/world/physics_owner.h"
#include "physics/world/ray_front.h"
#include "sound/sound_event.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using results_t = u_hvector<uspatial::rq_result, 16>;

// Below this dot product of normal and direction the ray meets a front face.
constexpr float front_face = -0.001f;
// Both kinds are needed: static forms stop the bullet at walls, dynamic ones let it meet
// characters and objects.
constexpr u32 ray_options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;

uobject* owner_of(const uspatial::rq_result& result)
{
    // Null means that the surface belongs to no object; hit_material then treats the hit as
    // static.
    const icform* form = result.form.get();
    return form ? form->owner.get() : nullptr;
}

float dot3(const _vec3<float>& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The object filter of a bullet's ray and the appender of its results.
struct lbm_test_callback {
    uobject* initiator = nullptr;
    results_t* results = nullptr;

    static bool rejected_npc(uobject* object)
    {
        base_npc* body = object->dcast_base_npc();
        return body && (body->npc_flags & base_npc_flag::vs_invulnerable) != 0;
    }
    // The root test covers whatever hangs from the shooter, such as the gun in its hands, which
    // would otherwise catch the bullet as it leaves.
    bool shooter(uobject* object) const { return object == initiator || object->root() == initiator; }

    bool call(const uspatial::ray_defs&, uphysics::iphysics_owner* candidate)
    {
        uobject* object = uphysics::owner_ref(candidate).get();
        return !object || object->dcast_web() || !rejected_npc(object);
    }
    bool call_io(const uspatial::ray_defs&, uphysics::iphysics_owner* candidate)
    {
        uobject* object = uphysics::owner_ref(candidate).get();
        if (!object || shooter(object))
            return false;
        // Webs are let through before the NPC test, so the invulnerable flag does not hide them
        // from the ray.
        return object->dcast_web() || !rejected_npc(object);
    }
    // Webs react to burning bullets once the web's part of the world has
    // them; until then a burning bullet is filtered as any other.
    bool call_fire(const uspatial::ray_defs& ray, uphysics::iphysics_owner* candidate) { return call(ray, candidate); }
    bool call_fire_io(const uspatial::ray_defs& ray, uphysics::iphysics_owner* candidate)
    {
        return call_io(ray, candidate);
    }

    void append_result(uspatial::rq_result& result)
    {
        // A result the array refuses is dropped, and the query carries on without being told.
        if (!results->push_back(result))
            return;
    }
};

uspatial::ray_filter choose_filter(lbm_test_callback& callback, const cbullet& bullet)
{
    // The returned delegate holds the callback's address, so the callback has to outlive the ray
    // query. A null initiator selects the variants without the shooter test.
    const uobject* gun = bullet.weapon.get();
    const bool burns = gun && gun->can_burn();
    if (burns)
        return callback.initiator ? fastdelegate::MakeDelegate<&lbm_test_callback::call_fire_io>(&callback)
                                  : fastdelegate::MakeDelegate<&lbm_test_callback::call_fire>(&callback);
    return callback.initiator ? fastdelegate::MakeDelegate<&lbm_test_callback::call_io>(&callback)
                              : fastdelegate::MakeDelegate<&lbm_test_callback::call>(&callback);
}

// Pairs every entry with its exit (shoot-through bullets only) and enters
// an NPC once per ray.
void build_hits(results_t& results, const cbullet& bullet, float step, u_hvector<bullet_server::rq_result, 16>& hits)
{
    for (u32 i = 0; i < results.size(); ++i) {
        const uspatial::rq_result& entry = results[i];
        // Relies on the results being sorted by distance: the first entry beyond the step ends the
        // search, and the next step finds it again.
        if (entry.distance > step)
            break;
        // The dot product is -1 for a head-on hit and near 0 for a grazing one. Back faces and
        // grazing contacts do not start a hit; they can only serve as exits.
        if (dot3(entry.normal, bullet.dir) >= front_face)
            continue;
        bullet_server::rq_result* hit = hits.emplace_back();
        if (!hit)
            return;
        hit->in = entry;
        // Until an exit is found the thickness is 0. A bullet that cannot shoot through keeps it
        // so.
        hit->out = entry;
        if (!bullet.shoot_through)
            continue;
        const icform* form = entry.form.get();
        uobject* owner = owner_of(entry);
        const base_npc* npc = owner ? owner->dcast_base_npc() : nullptr;
        // An erased result's place takes the next one, which is tested there.
        for (u32 j = i + 1; j < results.size();) {
            const uspatial::rq_result& other = results[j];
            bool taken = false;
            if (dot3(other.normal, bullet.dir) >= front_face) {
                if (other.form.get() == form) {
                    // A later exit from the same form replaces an earlier one: entering at 2 with
                    // exits at 2.2 and 2.5 leaves 2.5, so a hollow form counts as one thickness.
                    hit->out = other;
                    taken = true;
                }
            } else {
                uobject* other_owner = owner_of(other);
                // Further entries into the same NPC, through whichever form, are removed, so that
                // one bullet does not hurt it several times in a step.
                taken = npc && other_owner && other_owner->dcast_base_npc() == npc;
            }
            // Erasing touches only places after i, so the reference to the current entry stays
            // good.
            if (taken)
                results.erase(j);
            else
                ++j;
        }
    }
}

u16 default_material()
{
    return game_material::instance().find(game_material::library::default_material_name());
}

// The game material of a hit and whether it takes damage.
u16 hit_material(uobject* owner, const uspatial::rq_result& entry, bool& dynamic)
{
    dynamic = owner != nullptr;
    // Surfaces without an owner carry an engine material, which has to be translated into a game
    // material.
    if (!owner)
        return engine.materials().game_material(entry.material);
    if (owner->dcast_waterzone())
        return default_material();
    // A skeletal object's results already carry a game material, so no translation is made; 0xFFFF
    // means none was given.
    if (owner->skeleton())
        return entry.material == 0xFFFF ? default_material() : entry.material;
    // An object that cannot receive damage is delivered as a static hit: marks and effects, but no
    // hit record.
    dynamic = owner->can_receive_damage();
    return engine.materials().game_material(entry.material);
}

_vector along(const cbullet& bullet, float distance)
{
    return {bullet.pos.x + bullet.dir.x * distance, bullet.pos.y + bullet.dir.y * distance,
            bullet.pos.z + bullet.dir.z * distance, 1};
}

void post_flyby_noise(const cbullet& bullet, const _vector& from)
{
    uobject* shooter = bullet.initiator.get();
    // Only bullets of the entity the player controls make this noise.
    if (!g_level || !shooter || shooter != g_level->controlled_entity())
        return;
    usound::event noise;
    noise.data = create_game_data(shooter, {bullet.pos.x, bullet.pos.y, bullet.pos.z}, &bullet.start_pos,
                                  bullet_server::flyby_sound_type, "bullet flyby sound", 5000);
    if (!noise.data)
        return;
    // The noise spans the stretch flown in this step, which is why the caller passes the position
    // from before the move.
    noise.p0 = {from.x, from.y, from.z};
    noise.p1 = {bullet.pos.x, bullet.pos.y, bullet.pos.z};
    noise.time = engine.timing().engine_time() + 200;
    g_level->sound_event_register(noise);
}

} // namespace

bool bullet_server::calc_bullet(cbullet& bullet, u_vector<event>& events, float& t, bool& missed) const
{
    // With speed 800 and t 0.02 the step is 16. If fire_distance is 100 and 90 are travelled, it
    // is cut to 10.001; the extra 0.001 takes the total past the limit, so the bullet ends on this
    // step.
    float step = bullet.speed * t;
    const float remaining = bullet.fire_distance - bullet.travelled;
    if (remaining < step) {
        step = remaining + 0.001f;
        missed = true;
    }
    results_t results;
    lbm_test_callback callback{bullet.initiator.get(), &results};
    uspatial::ray_defs ray;
    ray.origin = {bullet.pos.x, bullet.pos.y, bullet.pos.z};
    ray.dir = {bullet.dir.x, bullet.dir.y, bullet.dir.z};
    // The ray reaches a little over 1 beyond the step so that exits can be found: with a step of
    // 10, an entry at 9.8 pairs with its exit at 10.3, while an entry at 10.5 waits for the next
    // step.
    ray.range = step + 1.0f + 0.001f;
    ray.options = ray_options;
    // A shoot-through bullet goes without the one-sided flag because build_hits needs back faces
    // as exits.
    ray.query_flags = uspatial::ray_defs::flag_normal | (bullet.shoot_through ? 0u : uspatial::ray_defs::flag_one_sided);
    uspatial::ray_query(ray, fastdelegate::MakeDelegate<&lbm_test_callback::append_result>(&callback),
                        choose_filter(callback, bullet));
    // build_hits depends on this order, both to stop early and to look for exits behind their
    // entries.
    _shell_sort(results.data(), results.size(),
                [](const uspatial::rq_result& a, const uspatial::rq_result& b) { return a.distance < b.distance; });
    u_hvector<rq_result, 16> hits;
    build_hits(results, bullet, step, hits);

    float nearest = step;
    for (const rq_result& hit : hits) {
        bool dynamic = false;
        uobject* owner = owner_of(hit.in);
        const u16 material = hit_material(owner, hit.in, dynamic);
        // Weakens the bullet through object_hit, so the hits have to be registered from near to
        // far; each sees the power left by the one before.
        register_event(events, dynamic, bullet, hit, material);
        nearest = std::min(nearest, hit.in.distance);
        missed = false;
        if (bullet.power < 0.01f)
            break;
    }
    // The minimum keeps the bullet advancing even when speed or time is close to 0.
    const float move = std::max(step, 0.001f);
    // Has to run before the move, since it measures from the position at the start of the step.
    // The nearest hit limits it, so no fly-by is reported behind the first surface struck.
    add_air_event(events, bullet, nearest);

    const _vector from = bullet.pos;
    bullet.pos = along(bullet, move);
    bullet.travelled += move;
    // Gravity changes the velocity after the move, so this step runs straight along the old
    // direction and the bend shows from the next one on.
    _vector velocity = {bullet.speed * bullet.dir.x, bullet.speed * bullet.dir.y - gravity_const * t,
                        bullet.speed * bullet.dir.z, 0};
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    bullet.speed = speed;
    // A bullet stopped dead keeps its direction (and ends: speed 0).
    if (speed > 0 && std::isfinite(speed))
        bullet.dir = {velocity.x / speed, velocity.y / speed, velocity.z / speed, 0};
    // The whole time has been used up; the caller's variable is cleared through the reference.
    t = 0;
    post_flyby_noise(bullet, from);
    return bullet.travelled < bullet.fire_distance && bullet.power >= 0.01f;
}

void bullet_server::add_air_event(u_vector<event>& events, const cbullet& bullet, float nearest) const
{
    const uobject* shooter = bullet.initiator.get();
    if (g_level && shooter == g_level->controlled_entity())
        return;
    const _vector& eye = m_view_position;
    // The distance along the path to the point closest to the camera. For a bullet at the origin
    // flying along x and an eye at (5, 1, 0) it is 5, and the point passes the eye at a distance
    // of 1.
    const float d = (eye.x - bullet.pos.x) * bullet.dir.x + (eye.y - bullet.pos.y) * bullet.dir.y +
                    (eye.z - bullet.pos.z) * bullet.dir.z;
    // A camera behind the bullet gives no event, nor does a closest point beyond the nearest hit
    // or the end of the step; in the latter case a following step can still report it.
    if (!(d > 0 && d < nearest))
        return;
    const _vector point = along(bullet, d);
    const float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
    if (dx * dx + dy * dy + dz * dz < air_event_radius * air_event_radius)
        register_event(events, bullet, point);
}

void bullet_server::register_event(u_vector<event>& events, bool dynamic, cbullet& bullet, const rq_result& result,
                                   u16 material) const
{
    event* e = events.emplace_back();
    if (!e)
        return;
    // Copied before object_hit changes the bullet, so the event keeps the power, impulse and
    // position the bullet had on arrival.
    e->bullet = bullet;
    e->type = type_hit;
    const _vector point = along(bullet, result.in.distance);
    e->dynamic = dynamic;
    object_hit(bullet, point, result, material, e->hit, e->in.valid, e->out.valid);
    e->target = owner_of(result.in);
    e->element = result.in.element;
    e->geometry_material = result.in.material;
    e->material = material;
    e->in.pos = point;
    e->in.normal = {result.in.normal.x, result.in.normal.y, result.in.normal.z, 0};
    e->in.distance = result.in.distance;
    if (e->out.valid) {
        // Measured from the event's copy, because object_hit may already have shifted the live
        // bullet's position.
        e->out.pos = along(e->bullet, result.out.distance);
        e->out.normal = {result.out.normal.x, result.out.normal.y, result.out.normal.z, 0};
        e->out.distance = result.out.distance;
    }
    // Only a bullet's first hit may leave its trail.
    bullet.leave_trail(point, result.in.distance);
    bullet.flags |= cbullet::flag_trail_done;
}

void bullet_server::register_event(u_vector<event>& events, const cbullet& bullet, const _vector& point) const
{
    event* e = events.emplace_back();
    if (!e)
        return;
    e->bullet = bullet;
    e->type = type_air;
    e->in.pos = point;
    e->in.valid = true;
}

void bullet_server::object_hit(cbullet& bullet, const _vector& point, const rq_result& result, u16 material,
                               hit_values& out, bool& in_valid, bool& out_valid) const
{
    (void)point;
    const float dist = bullet.travelled + result.in.distance;
    // Both limits are shares of fire_distance: with 100, a minimum of 0.2 and a maximum of 0.8,
    // the values fall off between 20 and 80.
    const float near = std::clamp(bullet.fire_distance_min, 0.0f, 1.0f) * bullet.fire_distance;
    const float far = std::clamp(bullet.fire_distance_max, 0.0f, 1.0f) * bullet.fire_distance;
    float power_factor = 1, impulse_factor = 1, head_factor = bullet.head_coef;
    // The second test keeps full values up to near even when far lies closer than near. It also
    // means the branch below is reached only with far above near, so its division cannot be by
    // zero.
    if (dist >= far && dist > near) {
        power_factor = std::clamp(bullet.power_falloff, 0.0f, 1.0f);
        impulse_factor = std::clamp(bullet.impulse_falloff, 0.0f, 1.0f);
        head_factor = 1;
    } else if (dist > near) {
        // Halfway, at 50 between 20 and 80, k is 0.5: a power_falloff of 0.4 gives a factor of
        // 0.7, and a head_coef of 3 shrinks to 2.
        const float k = (dist - near) / (far - near);
        power_factor = std::clamp(bullet.power_falloff * k + (1 - k), 0.0f, 1.0f);
        impulse_factor = std::clamp(bullet.impulse_falloff * k + (1 - k), 0.0f, 1.0f);
        head_factor = (1 - k) * bullet.head_coef + k;
    }
    // The falloff goes into the event's values and not into the bullet, so a later hit computes it
    // afresh from its own distance and does not compound it.
    out.power = power_factor * bullet.power;
    out.impulse = impulse_factor * bullet.impulse;
    const uobject* owner = owner_of(result.in);
    if (owner && owner->is_headshot(u16(result.in.element)))
        out.power *= head_factor;
    in_valid = true;
    out_valid = false;

    const game_material::bullet_desc* pair = bullet_pair(bullet.material, material);
    const float shoot_factor = pair ? pair->shoot_factor : 0;
    const float shoot_dist = pair ? pair->shoot_dist : 0;
    // Without a material pair both factors are 0, so pen is 0 and the bullet is stopped.
    const float pen = std::clamp(shoot_factor * bullet.pierce, 0.0f, 1.0f);
    float r = 0;
    if (bullet.shoot_through && shoot_dist > 0.001f) {
        const float thickness = result.out.distance - result.in.distance;
        const float s = std::clamp(thickness / shoot_dist, 0.0f, 1.0f);
        if (s < 0.999f) {
            // The loss grows with thickness: pen 0.5, shoot_dist 0.4 and a thickness of 0.1 give s
            // 0.25 and leave 0.875 of the power. From 0.999 of shoot_dist upwards r stays 0 and
            // the bullet stops inside.
            r = 1 - (1 - pen) * s;
            // A wall no thicker than 0.01 gets no exit mark or effect of its own.
            out_valid = thickness > 0.01f;
        }
    } else if (bullet.shoot_through) {
        r = pen;
    } else {
        // Other bullets need a penetration of at least 0.4 to go on: 0.3 stops them, 0.5 leaves
        // half the power.
        r = pen < 0.4f ? 0 : pen;
    }
    if (r >= 1e-7f)
        bullet.pos = along(bullet, 1e-5f);
    // Done after the event's values are taken, so this target feels the full arriving power and
    // only later ones the remainder.
    bullet.power *= r;
    bullet.impulse *= r;
}

const game_material::bullet_desc* bullet_server::bullet_pair(u16 bullet_material, u16 surface)
{
    const game_material::library& library = game_material::instance();
    // Either material may be unknown, and callers must be ready for null: the flight step then
    // gives no penetration, and the delivery shows no marks, effects or sound.
    if (bullet_material == 0xFFFF || surface == 0xFFFF)
        return nullptr;
    const str_shared name = library.name(bullet_material);
    if (name == str_shared::empty)
        return nullptr;
    // Found in two steps, from the bullet material's name to its collection and from there to the
    // entry for the surface.
    return library.bullet(library.bullet_collection(name), surface);
}
