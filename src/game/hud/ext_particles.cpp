/*
 * Keeps a list of HUD particle effects and carries each from its request to its removal. play adds
 * a waiting item, update starts the items that are due and steps the running ones, and on_serial
 * takes out the finished ones and refreshes the render copy, which render and render_single draw.
 * The stop methods only note a request in the item; step_running passes it to the particle system
 * and marks the item finished once that no longer plays. m_lock guards m_effects but not the
 * render copy, so drawing must not overlap on_serial, on_map or clear.
 */
#include "game/hud/ext_particles.h"

#include <algorithm>
#include <cmath>

#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "game/cgame/cgame.h"
#include "game/records/achievement_type_rec.h"
#include "objects/base/uobject.h"
#include "particles/particle_effect.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// How far before the camera (or beyond a world point) an effect stands.
constexpr float particles_distance = 0.34f;
constexpr _vec3<float> particles_no_offset = {0, 0, 0};
constexpr _vec3<float> particles_unit_scale = {1, 1, 1};
constexpr matrix_43T particles_identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

using particles_hold = threading::scoped_lock<threading::spin_lock>;

u32 particles_now_ms()
{
    return engine.timing().engine_time();
}

const hud_particles_type_rec* particles_type_of(u8 id)
{
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    return game ? game->hud_particles_type(id) : nullptr;
}

rparticles::effect* particles_control_of(const ext_particles::item& effect)
{
    return effect.model ? effect.model->p_control() : nullptr;
}

// The camera's frame: its axes as rows (identity rows when unrotated) and
// its position.
_matrix particles_camera_frame(const engine_camera& camera, bool unrotated)
{
    _matrix frame = object_math::identity_matrix;
    if (!unrotated) {
        frame.i = camera.right;
        frame.j = camera.up;
        frame.k = camera.direction;
    }
    frame.c = camera.position;
    frame.c.w = 1;
    return frame;
}

// A frame that looks along `forward` from `at`.
_matrix particles_facing(const _vector& forward, const _vector& at, const _vector& up_hint)
{
    _matrix m = object_math::identity_matrix;
    m.k = object_math::unit_row(forward);
    // When forward runs along the up hint the cross product vanishes and gives no right axis, so
    // the x axis stands in for the hint. Looking along (0, 1, 0) with the same up is such a case.
    _vector right = object_math::cross(up_hint, m.k);
    if (object_math::length3(right) < 1e-6f)
        right = object_math::cross(_vector{1, 0, 0, 0}, m.k);
    m.i = object_math::unit_row(right);
    m.j = object_math::cross(m.k, m.i);
    m.c = at;
    m.c.w = 1;
    return m;
}

bool particles_start_reached(u32 start_time, u32 now)
{
    // The signed difference keeps working when the millisecond clock wraps. With a start of 16
    // after the wrap and now at 0xFFFFFFF0, the difference is -32 and the effect waits. This holds
    // for delays below 2^31 ms.
    return s32(now - start_time) >= 0;
}

bool particles_in_group(const ext_particles::item& effect, u8 type_id)
{
    // The two special ids are tested before the type's own id, and an effect without a type
    // belongs to all_groups alone.
    if (type_id == ext_particles::all_groups)
        return true;
    if (!effect.type)
        return false;
    if (type_id == ext_particles::controlled_groups)
        return effect.type->controlled;
    return effect.type->id == type_id;
}

} // namespace

// ---- adding and stopping ----------------------------------------------------------

void ext_particles::play(const str_shared& name, u8 type_id, bool camera_fixed, bool unrotated, u32 delay,
                         const _vector* point, const gtl::weak_ptr<uobject>& owner)
{
    item effect;
    effect.name = name;
    effect.start_time = particles_now_ms() + delay;
    effect.type = particles_type_of(type_id);
    effect.owner = owner;
    effect.has_owner = owner.get() != nullptr;
    effect.camera_fixed = camera_fixed;
    effect.unrotated = unrotated;
    // The z axis of view space is the camera's direction, so this default lies straight ahead.
    effect.position = {0, 0, particles_distance};
    if (point) {
        const engine_camera& camera = engine.camera();
        const _vector away = {point->x - camera.position.x, point->y - camera.position.y,
                              point->z - camera.position.z, 0};
        // A point at the camera has no direction: it plays straight ahead.
        if (object_math::length3(away) > 1e-6f) {
            const _vector pushed = {point->x, point->y, point->z, 1};
            const _vector beyond = {pushed.x + object_math::unit_row(away).x * particles_distance,
                                    pushed.y + object_math::unit_row(away).y * particles_distance,
                                    pushed.z + object_math::unit_row(away).z * particles_distance, 1};
            // The point is stored in view space as seen at this moment, so the effect later moves
            // with the camera. For a camera at the origin looking along z, the point (0, 0, 1) is
            // pushed to (0, 0, 1.34).
            const _vector seen = transform_point(beyond, camera.view_matrix);
            effect.position = {seen.x, seen.y, seen.z};
        }
    }
    particles_hold lock(m_lock);
    grown(m_effects.push_back(std::move(effect)), "HUD particles");
}

void ext_particles::stop(const str_shared& name, bool at_once)
{
    // Under the lock as well: a play from another thread may grow the
    // vector while this walks it.
    particles_hold lock(m_lock);
    for (item& effect : m_effects)
        if (effect.name == name)
            effect.stop = at_once ? stop_at_once : stop_fading;
}

void ext_particles::stop(u8 type_id, bool at_once)
{
    particles_hold lock(m_lock);
    // A waiting effect takes the request too: it still starts when due and is told to stop in the
    // next update. A later request replaces an earlier one.
    for (item& effect : m_effects)
        if (particles_in_group(effect, type_id))
            effect.stop = at_once ? stop_at_once : stop_fading;
}

void ext_particles::play_wipe_out()
{
    u_vector<str_shared> wipes;
    {
        particles_hold lock(m_lock);
        for (item& effect : m_effects)
            if (effect.type && effect.type->controlled)
                effect.stop = stop_fading;
        // Running effects of every type count here, not just the controlled ones, while waiting
        // effects add no wipe. Three running effects of which two name the same wipe give two
        // names.
        for (u32 i = m_effects.size(); i-- > 0;) {
            const item& effect = m_effects[i];
            if (effect.state != running || !effect.type || effect.type->wipe_particles.size() == 0)
                continue;
            const str_shared& wipe = effect.type->wipe_particles;
            if (std::find(wipes.begin(), wipes.end(), wipe) == wipes.end())
                grown(wipes.push_back(wipe), "HUD particle wipes");
        }
    }
    // play takes m_lock itself, so the names are gathered first and played after the block has
    // released it.
    for (const str_shared& wipe : wipes)
        play(wipe, wipe_group, true, false, 0, nullptr, {});
}

// ---- the frame ----------------------------------------------------------------------

void ext_particles::start(item& effect, const _matrix& frame)
{
    effect.model = g_render ? g_render->model_create_particles(effect.name) : nullptr;
    rparticles::effect* control = particles_control_of(effect);
    // No model or no control means nothing can play; the item goes straight to finished and the
    // next on_serial removes it.
    if (!control) {
        effect.model = nullptr;
        effect.state = finished;
        return;
    }
    const matrix_43T placed = effect.camera_fixed ? particles_identity : matrix4::to_43T(frame);
    control->play(placed, particles_no_offset, effect.camera_fixed ? 1 : 0, m_hud_flag);
    effect.state = running;
}

void ext_particles::step_running(item& effect, const engine_camera& camera, const _matrix& frame)
{
    bool orphaned = false;
    if (effect.has_owner) {
        const uobject* owner = effect.owner.get();
        if (owner && owner->is_alive()) {
            // The effect's point is taken from the camera's frame into the world, and the effect
            // is turned along the line from the camera to the owner's centre. The result waits in
            // the item until drawn_transform returns it for a camera-fixed effect.
            const _vector at =
                transform_point(_vector{effect.position.x, effect.position.y, effect.position.z, 1}, frame);
            const _vector centre = owner->center();
            const _vector toward = {centre.x - camera.position.x, centre.y - camera.position.y,
                                    centre.z - camera.position.z, 0};
            effect.transform = matrix4::to_43T(particles_facing(toward, at, camera.up));
        } else {
            orphaned = true;
        }
    }
    rparticles::effect* control = particles_control_of(effect);
    control->update(0);
    if (!control->playing()) {
        effect.state = finished;
        return;
    }
    // The request is never cleared, so it is passed on again in each step until the system stops
    // playing. An effect whose owner died or went is stopped with 1, like a fading one, unless
    // stop_at_once was asked for.
    if (effect.stop != no_stop || orphaned)
        control->stop(effect.stop == stop_at_once ? 0 : 1);
}

void ext_particles::update(const engine_camera& camera)
{
    const u32 now = particles_now_ms();
    const _matrix frame = particles_camera_frame(camera, false);
    particles_hold lock(m_lock);
    for (item& effect : m_effects) {
        // An item started in this pass gets its first step in the next update.
        if (effect.state == waiting && particles_start_reached(effect.start_time, now))
            start(effect, frame);
        else if (effect.state == running)
            step_running(effect, camera, frame);
    }
}

void ext_particles::on_serial()
{
    // The finished effects release their models and owners after the lock.
    u_vector<item> leaving;
    {
        particles_hold lock(m_lock);
        // Walking from the end keeps the indices still to be visited valid when an item is erased.
        for (u32 i = m_effects.size(); i-- > 0;) {
            if (m_effects[i].state != finished)
                continue;
            grown(leaving.push_back(std::move(m_effects[i])), "HUD particles leaving");
            m_effects.erase(i);
        }
        copy_for_drawing();
    }
}

// Item by item, each reference taken only where it changed: in a steady
// list the copy costs no reference counting.
void ext_particles::copy_for_drawing()
{
    const u32 count = m_effects.size();
    // A copy of 5 against a list of 3 loses two items here and has three refreshed; a copy of 2
    // against a list of 4 has two refreshed and two appended below.
    while (m_render_copy.size() > count)
        m_render_copy.pop_back();
    for (u32 i = 0; i < m_render_copy.size(); ++i) {
        item& to = m_render_copy[i];
        const item& from = m_effects[i];
        if (to.model.get() != from.model.get())
            to.model = from.model;
        if (!(to.owner == from.owner))
            to.owner = from.owner;
        to.name = from.name;
        // Replaces the matrix that the last drawing stored in the copy; the list's own transform
        // is written only by step_running.
        to.transform = from.transform;
        to.position = from.position;
        to.type = from.type;
        to.state = from.state;
        to.start_time = from.start_time;
        to.stop = from.stop;
        to.camera_fixed = from.camera_fixed;
        to.unrotated = from.unrotated;
        to.has_owner = from.has_owner;
    }
    for (u32 i = m_render_copy.size(); i < count; ++i)
        grown(m_render_copy.push_back(m_effects[i]), "HUD particles' render copy");
}

// ---- drawing ------------------------------------------------------------------------

ext_particles::camera_frames::camera_frames(const engine_camera& camera)
    : rotated(particles_camera_frame(camera, false)), unrotated(particles_camera_frame(camera, true)),
      rotated_43T(matrix4::to_43T(rotated)), unrotated_43T(matrix4::to_43T(unrotated))
{
}

matrix_43T ext_particles::drawn_transform(item& effect, const camera_frames& frames) const
{
    const _matrix& frame = effect.unrotated ? frames.unrotated : frames.rotated;
    // A camera-fixed effect with an owner is already placed by step_running. Without one it takes
    // the frame's axes and stands at its own point: a camera at (10, 0, 0) with identity axes and
    // the position (0, 0, 0.34) give (10, 0, 0.34). Any other effect has its particle system moved
    // to the camera's frame instead.
    if (effect.camera_fixed) {
        if (effect.has_owner)
            return effect.transform;
        _matrix placed = frame;
        placed.c = transform_point(_vector{effect.position.x, effect.position.y, effect.position.z, 1}, frame);
        return matrix4::to_43T(placed);
    }
    if (rparticles::effect* control = particles_control_of(effect))
        control->move(effect.unrotated ? frames.unrotated_43T : frames.rotated_43T, particles_no_offset,
                      particles_unit_scale);
    return effect.transform;
}

void ext_particles::render(gather_context& context, const engine_camera& camera)
{
    if (!g_render)
        return;
    renderable* lit_by = g_level ? g_level->controlled_entity() : nullptr;
    const camera_frames frames(camera);
    for (item& effect : m_render_copy) {
        if (effect.state != running || !effect.model)
            continue;
        // add_model receives a pointer to the matrix, so it is kept in the item rather than in a
        // local.
        effect.transform = drawn_transform(effect, frames);
        g_render->add_model(context, &effect.transform, effect.model, true, true, lit_by);
    }
}

bool ext_particles::render_single(const engine_camera& camera, u32& count)
{
    count = m_render_copy.size();
    bool drawn = true;
    if (!g_render)
        return drawn;
    const camera_frames frames(camera);
    for (item& effect : m_render_copy) {
        if (effect.state != running || !effect.model)
            continue;
        effect.transform = drawn_transform(effect, frames);
        // The draw call stands left of the && so that one failure does not keep the remaining
        // effects from being drawn.
        drawn = g_render->rsg_render_single_system(&effect.transform, effect.model) && drawn;
    }
    return drawn;
}

// ---- lifetime -----------------------------------------------------------------------

void ext_particles::on_map()
{
    u_vector<item> leaving;
    {
        particles_hold lock(m_lock);
        // The items move to a local declared outside the block, so their models and owners are
        // released after the lock.
        leaving = std::move(m_effects);
        m_effects.clear();
    }
    m_render_copy.clear();
}

void ext_particles::clear()
{
    u_vector<item> leaving;
    {
        particles_hold lock(m_lock);
        leaving = std::move(m_effects);
        m_effects.release();
    }
    m_render_copy.release();
}

u_vector<ext_particles::item> ext_particles::effects()
{
    particles_hold lock(m_lock);
    // The copied items hold references to their models, which keeps those alive as long as the
    // caller keeps the result; owners are held weakly.
    return m_effects;
}
