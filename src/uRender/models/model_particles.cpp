/*
 * Ties an effect definition to a pooled model that holds a particle instance, and places, bounds,
 * stops and draws it. compile() has to come before play(), which starts nothing without a
 * definition; play() sets the clocks, and move() or update() then carry the transform along.
 * Instance state is changed under the instance's lock, while the transform, start time and clock
 * choice that drawing needs are mirrored in m_setup under m_bounds_lock. draw() works from the
 * published buffer, turns the time since the start into a blend factor and records instanced quads
 * in batches. A second path hands born and dying particles to the physics.
 */
#include "uRender/models/model_particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "particles/effect_def.h"
#include "particles/particle_manager.h"
#include "particles/particle_step.h"
#include "uRender/backend/buffers/sceneglobals.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/server.h"
#include "uRender/front/world_queries.h"
#include "uRender/models/model_pool.h"

namespace urender {

namespace {

using upapi::effect_def;
using upapi::effect_inst;
using upapi::particle_t;
using spin_hold = threading::scoped_lock<threading::spin_lock>;

constexpr u32 quad_triangle_list = 4;
// The registers of the particle constants (cb_particles).
constexpr u32 reg_t = 53, reg_r = 54, reg_u = 55, reg_params = 56, reg_flags = 57, reg_vel_scale = 58,
              reg_angle = 59;
// The half size of the box of an effect that has no particles yet.
constexpr float speck = 0.001f;


// Each row holds three rotation terms followed by its translation, so the position is the fourth
// column.
_vec3<float> translation(const matrix_43T& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

bool box_valid(const _vector& min, const _vector& max)
{
    return max.x >= min.x && max.y >= min.y && max.z >= min.z;
}

// The model's box from a box and the scale per axis (an axis of negative
// scale swapped), and its sphere.
model_base::bounds bounds_of(const _vector& min, const _vector& max, const _vec3<float>& scale)
{
    const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z}, s[3] = {scale.x, scale.y, scale.z};
    float out_lo[3], out_hi[3];
    for (u32 a = 0; a < 3; ++a) {
        out_lo[a] = lo[a] * s[a];
        out_hi[a] = hi[a] * s[a];
        // A negative scale reverses the interval: -1 to 3 scaled by -2 gives 2 and -6, swapped to
        // -6 to 2. Without the swap the box would count as invalid and its half extents would be
        // negative.
        if (s[a] < 0)
            std::swap(out_lo[a], out_hi[a]);
    }
    model_base::bounds b;
    b.box = {{out_lo[0], out_lo[1], out_lo[2], 0}, {out_hi[0], out_hi[1], out_hi[2], 0}};
    const _vec3<float> c = {(out_lo[0] + out_hi[0]) / 2, (out_lo[1] + out_hi[1]) / 2, (out_lo[2] + out_hi[2]) / 2};
    // Half extents, so the sphere passes through the corners of the scaled box.
    const float dx = out_hi[0] - c.x, dy = out_hi[1] - c.y, dz = out_hi[2] - c.z;
    b.sphere = {c, std::sqrt(dx * dx + dy * dy + dz * dz)};
    return b;
}

// The direction of still sprites from the definition's two angles, turned
// by the effect's rotation when it says so.
_vec3<float> still_direction(const effect_def& def, const matrix_43T& m)
{
    const float a = def.still_rotation.x, b = def.still_rotation.y;
    // A unit vector; both angles at zero give (0, 0, 1).
    const _vec3<float> d = {std::sin(b) * std::cos(a), -std::sin(a), std::cos(b) * std::cos(a)};
    if (!(def.flags & effect_def::fl_still_rot_local))
        return d;
    // Only the rotation columns are applied, since a direction has no position to translate.
    return {m.m[0][0] * d.x + m.m[0][1] * d.y + m.m[0][2] * d.z, m.m[1][0] * d.x + m.m[1][1] * d.y + m.m[1][2] * d.z,
            m.m[2][0] * d.x + m.m[2][1] * d.y + m.m[2][2] * d.z};
}

// Plain running totals for drawn_totals(); relaxed order is enough because no other data is
// published through them.
std::atomic<u32> s_drawn_effects{0}, s_drawn_particles{0};

// Selects by the same flag with which play() picked its clock; draw() subtracts the start time
// from this, so both have to count on the same clock.
u32 now_on(bool pausable)
{
    return pausable ? draw_context.particle_time_global : draw_context.particle_time_async;
}

} // namespace

// How far the picture has moved towards the latest simulated step. With step 10 covering 2 ticks
// and 9 ticks of time elapsed, one tick of the two is still ahead: 1 - 1/2 = 0.5. Once the elapsed
// time reaches the simulated time the result stays at 1.
float particle_step_blend(u32 elapsed_ms, u32 step, u32 step_ticks)
{
    const float simulated = float(upapi::tick_ms * step);
    const float reached = std::min(simulated, float(elapsed_ms));
    // A step_ticks of 0 is taken as 1, which keeps the divisor above zero.
    return 1 - (simulated - reached) / float(upapi::tick_ms * std::max<u32>(step_ticks, 1));
}

// ---- the effect: life ----------------------------------------------------------------

model_particle_effect::model_particle_effect() : m_inst(g_particles->alloc_inst())
{
    // An inverted box, invalid until play() or update() writes real bounds. m_inst may be null
    // after construction, which is why the methods test it.
    bounding_box = {{FLT_MAX, FLT_MAX, FLT_MAX, 0}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0}};
}

model_particle_effect::~model_particle_effect()
{
    if (m_inst) {
        if (!m_fluid.expired()) {
            // The physics has to let go of the particles while their buffer still exists. The lock
            // is part of the instance, so this hold ends before free_inst is called.
            spin_hold hold(m_inst->lock);
            cleanup_ph_effect(m_inst->count, m_inst->particles[m_inst->current], m_fluid);
        }
        // The manager frees the buffers with the instance.
        g_particles->free_inst(m_inst);
    }
    m_fluid = nullptr;
}

model_particle_effect* model_particle_effect::mem_allocate()
{
    void* slot = kind_pool<model_particle_effect, pool_chunk>().allocate();
    // Null when the pool gives no slot; otherwise the effect is constructed in place, to be ended
    // by mem_deallocate rather than delete.
    return slot ? new (slot) model_particle_effect() : nullptr;
}

void model_particle_effect::mem_deallocate()
{
    // The destructor runs by hand before the slot goes back, because the pool only deals in raw
    // storage here.
    this->~model_particle_effect();
    kind_pool<model_particle_effect, pool_chunk>().deallocate(this);
}

// ---- compile -------------------------------------------------------------------------

void model_particle_effect::compile(upapi::effect_def* definition)
{
    m_fluid = nullptr;
    if (m_inst) {
        // Held over the change of definition and buffers together, so nobody who takes the lock
        // finds a new definition with buffers of the old size.
        spin_hold hold(m_inst->lock);
        m_inst->def = definition;
        // An equal capacity keeps the buffers and the particles in them; so does a null
        // definition, which only detaches the effect.
        if (definition && m_inst->capacity != definition->max_particles)
            bind_buffers(definition->max_particles);
        if (definition)
            m_inst->simple_mode = true;
    }
    if (!definition) {
        m_shader = nullptr;
        return;
    }
    name(definition->name);
    bind_shader(*definition);
    if ((definition->flags & effect_def::fl_physx_enabled) && g_world_queries->particle_physics_variants())
        m_fluid = g_world_queries->add_peffect(u8(definition->physx_type()));
}

void model_particle_effect::compile(upapi::system_def* first, upapi::system_def* second) { (void)first, (void)second; }

// Under the instance's lock. The published buffer goes with the old ones.
void model_particle_effect::bind_buffers(u32 capacity)
{
    release_buffers();
    effect_inst& inst = *m_inst;
    const u32 bytes = capacity * u32(sizeof(particle_t));
    // Both buffers get the same size. A capacity of 0 allocates nothing and is not reported as a
    // failure below.
    for (particle_t*& buffer : inst.particles)
        buffer = bytes ? static_cast<particle_t*>(g_render->alloc_shared_memory(bytes, 16)) : nullptr;
    // One buffer alone is useless, so the capacity is set only when both exist. After a failure it
    // stays 0, and a later compile with a non-zero particle count tries again.
    inst.capacity = inst.particles[0] && inst.particles[1] ? capacity : 0;
    if (capacity && !inst.capacity) {
        rlog("! particles: no memory for the %u particles of \"%s\"", capacity, inst.def->name.c_str());
        // Gives back the one buffer that may have been allocated.
        release_buffers();
    }
}

void model_particle_effect::release_buffers()
{
    effect_inst& inst = *m_inst;
    for (particle_t*& buffer : inst.particles) {
        g_render->free_shared_memory(buffer);
        buffer = nullptr;
    }
    inst.capacity = 0;
    inst.count = 0;
    inst.current = 0;
    // Comes after the fields are cleared, so that what is published no longer refers to the freed
    // buffers.
    inst.publish();
}

// The definition made its shader when it loaded; one it could not make
// stays missing, and the effect draws nothing.
void model_particle_effect::bind_shader(upapi::effect_def& definition)
{
    const auto* material = static_cast<const particle_material*>(definition.shader.get());
    m_shader = material ? material->shader : nullptr;
    const bool named = definition.shader_name.size() != 0 && definition.texture_name.size() != 0;
    // The exchange comes last in the condition, so the flag is set only by a real miss, and
    // effects that share a definition log it once between them.
    if (!m_shader && named && !definition.shader_reported.exchange(true, std::memory_order_relaxed))
        rlog("! particles: the effect \"%s\" has no shader \"%s\" of \"%s\": it draws nothing",
             definition.name.c_str(), definition.shader_name.c_str(), definition.texture_name.c_str());
}

// ---- play and place ------------------------------------------------------------------

void model_particle_effect::play(const matrix_43T& transform, const _vec3<float>& velocity, int always_update,
                                 int pausable)
{
    // The short form plays in white, outside any system, and asks for simple mode.
    play(transform, velocity, {1, 1, 1, 1}, always_update != 0, pausable != 0, nullptr, true);
}

void model_particle_effect::play(const matrix_43T& transform, const _vec3<float>& velocity,
                                 const _vec4<float>& colour, bool always_update, bool pausable,
                                 model_particle_system* system, bool simple)
{
    if (!m_inst)
        return;
    const bool has_fluid = !m_fluid.expired();
    // The clock follows the pausable flag, which is also kept in m_setup so that drawing can make
    // the same choice.
    const u32 now = pausable ? g_particles->time_global() : g_particles->time_async();
    {
        spin_hold hold(m_inst->lock);
        effect_inst& inst = *m_inst;
        // Nothing is started without a definition; m_system and m_setup keep their earlier values.
        if (!inst.def)
            return;
        inst.start_time = now;
        inst.time = now - 1;
        inst.warmup_left = inst.def->warmup_time;
        inst.step = 0;
        inst.ticked = false;
        inst.step_ticks = 1;
        inst.always_update = always_update;
        // An effect with a live fluid does not run in simple mode, whatever the caller asked for.
        inst.simple_mode = simple && !has_fluid;
        inst.stopping = false;
        inst.playing = true;
        inst.pausable = pausable;
        const _vec3<float> at = translation(transform);
        // There are no simulated bounds at this point, so a cube around the emitter stands in: at
        // x = 10 with radius 2 it spans 8 to 12.
        const float r = inst.def->initial_radius;
        inst.bbox_min = {at.x - r, at.y - r, at.z - r, 0};
        inst.bbox_max = {at.x + r, at.y + r, at.z + r, 0};
        inst.transform = transform;
        inst.velocity = velocity;
        inst.parent_color = colour;
        const model_base::bounds b = bounds_of(inst.bbox_min, inst.bbox_max, {1, 1, 1});
        write_bounds(b.box, b.sphere);
    }
    m_system = system;
    spin_hold hold(m_bounds_lock);
    // Replaced as a whole under m_bounds_lock, so draw() cannot pair the new start time with the
    // old transform or clock.
    m_setup = {transform, now, pausable};
}

void model_particle_effect::move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale)
{
    if (!m_inst)
        return;
    {
        spin_hold hold(m_inst->lock);
        m_inst->velocity = velocity;
        m_inst->transform = transform;
        m_inst->scale = scale;
    }
    spin_hold hold(m_bounds_lock);
    // Only the transform changes; the start time and the clock choice from play() remain in force.
    m_setup.transform = transform;
}

void model_particle_effect::update(const matrix_43T& transform, const _vec3<float>& velocity,
                                   const _vec4<float>& colour, const _vec3<float>& scale)
{
    if (!m_inst)
        return;
    {
        spin_hold hold(m_inst->lock);
        effect_inst& inst = *m_inst;
        inst.transform = transform;
        inst.scale = scale;
        inst.velocity = velocity;
        inst.parent_color = colour;
        // A system holds no modifier until systems apply theirs.
        if (m_system) {
            inst.modifier_actions = nullptr;
            inst.modifier_actions_size = 0;
        }
    }
    {
        spin_hold hold(m_bounds_lock);
        m_setup.transform = transform;
    }
    // Called after both holds have ended, because update(0) takes the instance's lock itself.
    update(0);
}

void model_particle_effect::update(int unused)
{
    (void)unused;
    if (!m_inst)
        return;
    _vector min, max;
    _vec3<float> scale, at;
    {
        // Copies the inputs under the lock and leaves the arithmetic until after it, which keeps
        // the spin lock short.
        spin_hold hold(m_inst->lock);
        min = m_inst->bbox_min;
        max = m_inst->bbox_max;
        scale = m_inst->scale;
        at = translation(m_inst->transform);
    }
    // The scale is reset along with the box because bounds_of multiplies coordinates: a speck at x
    // = 10 with a scale of 2 would otherwise land at x = 20, away from the emitter.
    if (!box_valid(min, max)) {
        min = {at.x - speck, at.y - speck, at.z - speck, 0};
        max = {at.x + speck, at.y + speck, at.z + speck, 0};
        scale = {1, 1, 1};
    }
    const model_base::bounds b = bounds_of(min, max, scale);
    write_bounds(b.box, b.sphere);
}

void model_particle_effect::parent_color(const _vec4<float>& colour)
{
    if (!m_inst)
        return;
    spin_hold hold(m_inst->lock);
    m_inst->parent_color = colour;
}

// ---- stop and queries ----------------------------------------------------------------

void model_particle_effect::stop(int keep)
{
    if (!m_inst)
        return;
    spin_hold hold(m_inst->lock);
    effect_inst& inst = *m_inst;
    // Has to precede the reset of count below, since the cleanup walks that many particles of the
    // current buffer.
    if (!keep && !m_fluid.expired())
        cleanup_ph_effect(inst.count, inst.particles[inst.current], m_fluid);
    // A kept stop only raises the flag: the particles, the count and `playing` stay as they are.
    if (keep) {
        inst.stopping = true;
        return;
    }
    // An immediate stop empties the effect but leaves its definition and buffers, so play() can
    // start it again without a compile.
    inst.playing = false;
    inst.count = 0;
    inst.next_id = 0;
    inst.publish();
}

bool model_particle_effect::playing() const
{
    if (!m_inst)
        return false;
    spin_hold hold(m_inst->lock);
    // Still true after stop() with `keep`, for as long as the playing flag stays set.
    return m_inst->playing && m_inst->def;
}

upapi::effect_def* model_particle_effect::inst_def() const { return m_inst ? m_inst->def : nullptr; }

// 0 stands both for a definition with a zero limit and for an effect without a definition.
u32 model_particle_effect::time_limit() const
{
    const effect_def* def = inst_def();
    return def ? def->time_limit : 0;
}

bool model_particle_effect::forced_bb() const
{
    const effect_def* def = inst_def();
    return def && (def->flags & effect_def::fl_force_aabb);
}

// Counts the published buffer, the one draw() shows, which may differ from the instance's own
// count.
u32 model_particle_effect::count() const { return m_inst ? m_inst->drawn().count : 0; }

bool model_particle_effect::simple_mode() const
{
    if (!m_inst)
        return false;
    spin_hold hold(m_inst->lock);
    return m_inst->simple_mode;
}

bool model_particle_effect::pausable() const
{
    if (!m_inst)
        return false;
    spin_hold hold(m_inst->lock);
    return m_inst->pausable;
}

const particle_t* model_particle_effect::particles() const { return m_inst ? m_inst->drawn().particles : nullptr; }

// Needs an instance: the reference points into it and is valid only as long as it lives.
threading::spin_lock& model_particle_effect::locker() { return m_inst->lock; }

void model_particle_effect::freeze(bool frozen)
{
    if (!m_inst)
        return;
    spin_hold hold(m_inst->lock);
    m_inst->frozen = frozen;
}

// ---- the physics' particles ----------------------------------------------------------

void model_particle_effect::cleanup_ph_effect(u32 count, particle_t* particles,
                                              const gtl::weak_ptr<uphysics::i_ph_peffect>& fluid)
{
    // The fluid is held weakly; this strong reference keeps it alive for the whole loop, or ends
    // the call when it is already gone.
    const gtl::intrusive_ptr<uphysics::i_ph_peffect> held = fluid.lock();
    if (!held || !particles)
        return;
    for (u32 i = 0; i < count; ++i) {
        particle_t& p = particles[i];
        // Without a slot there is nothing to remove from the physics, and such a particle also
        // keeps its life state.
        if (p.slot() == particle_t::slot_none)
            continue;
        held->rem_particle(p);
        p.set_life_state(particle_t::state_dead);
    }
}

void model_particle_effect::physx_update(u32 count, particle_t* particles,
                                         const gtl::weak_ptr<uphysics::i_ph_peffect>& fluid)
{
    const gtl::intrusive_ptr<uphysics::i_ph_peffect> held = fluid.lock();
    if (!held || !particles)
        return;
    // Runs over the whole buffer before the loop hands over newborn particles and withdraws dying
    // ones.
    held->extract_data(particles, count, 0);
    for (u32 i = 0; i < count; ++i) {
        particle_t& p = particles[i];
        // The state moves on in the same pass, so the next call does not remove or add the same
        // particle again.
        if (p.life_state() == particle_t::state_dying) {
            p.set_life_state(particle_t::state_dead);
            held->rem_particle(p);
        } else if (p.life_state() == particle_t::state_born) {
            p.set_life_state(particle_t::state_alive);
            held->add_particle(p);
        }
    }
}

void model_particle_effect::physx_step()
{
    if (!m_inst)
        return;
    spin_hold hold(m_inst->lock);
    // Works on the current buffer under the instance's lock, not on the published one that drawing
    // reads.
    physx_update(m_inst->count, m_inst->particles[m_inst->current], m_fluid);
}

// ---- draw ------------------------------------------------------------------------------

u32 model_particle_effect::fill_gpu_particles(const particle_t* particles, u32 count, vformat::v_particle_quad* out)
{
    // Packs the kept particles without gaps: 5 particles of which 2 have the state_dying bit give
    // 3 records and a return value of 3. `out` needs room for all `count`.
    u32 written = 0;
    for (u32 i = 0; i < count; ++i)
        if (!(particles[i].state & particle_t::state_dying))
            std::memcpy(&out[written++], &particles[i], sizeof(vformat::v_particle_quad));
    return written;
}

void model_particle_effect::draw_setup_streams(int instanced)
{
    (void)instanced;
    cvar_sceneglobals* globals = backend_OGL.sceneglobals();
    // The quad's four corners are the shared vertex stream; the particles come in per instance
    // from record_batches. Without scene globals the vertex stream is null.
    backend_mt.st_geometry(vertex_declaration, globals ? globals->four_integers() : nullptr, backend_mt.r_quad_ib());
}

void model_particle_effect::draw()
{
    if (!m_inst)
        return;
    // One call supplies the pointer, count and step, so they belong to the same published state.
    const effect_inst::shown_buffer shown = m_inst->drawn();
    const effect_def* def = m_inst->def;
    if (shown.count == 0 || !shown.particles || !def)
        return;
    draw_setup_copy setup;
    {
        // Copied in one hold, so the start time, clock and transform used below match each other.
        spin_hold hold(m_bounds_lock);
        setup = m_setup;
    }
    // The unsigned difference stays right when the millisecond clock wraps around between start
    // and now.
    const float blend = particle_step_blend(now_on(setup.pausable) - setup.start_time, shown.step, shown.step_ticks);
    // The item's placement is in force: identity for the particles simulated
    // in world space, the emitter's frame for those simulated in its own
    // (a view model's flash, drawn with the view model).
    record_constants(*def, setup, blend);
    // The totals rise only when at least one particle was recorded; an effect whose particles are
    // all skipped does not count as drawn.
    if (const u32 recorded = record_batches(shown)) {
        s_drawn_effects.fetch_add(1, std::memory_order_relaxed);
        s_drawn_particles.fetch_add(recorded, std::memory_order_relaxed);
    }
}

model_particle_effect::draw_totals model_particle_effect::drawn_totals()
{
    return {s_drawn_effects.load(std::memory_order_relaxed), s_drawn_particles.load(std::memory_order_relaxed)};
}

void model_particle_effect::record_constants(const effect_def& def, const draw_setup_copy& setup, float blend)
{
    // The basis vectors of the inverse world-view are the view's axes in the space of the
    // particles, which lets quads be turned to face the viewer.
    const _matrix iwv = matrix4::inverse(backend_mt.wv());
    // The column count is stored as a power of two: 3 means 1 << 3 = 8 columns. The cap at 15
    // keeps the shift within the width of the type.
    const u32 columns_p2 = std::min<u32>(def.frame_wcount_p2, 15);
    const _vec3<float> still = still_direction(def, setup.transform);
    const bool flip_u = def.flags & effect_def::fl_uv_flip_u, flip_v = def.flags & effect_def::fl_uv_flip_v;
    // The w components of the axis registers carry unrelated values: the blend factor here and the
    // largest particle size in reg_t.
    backend_mt.cvar_set_vector(reg_r, {iwv.i.x, iwv.i.y, iwv.i.z, blend});
    backend_mt.cvar_set_vector(reg_u, {iwv.k.x, iwv.k.y, iwv.k.z, 0});
    backend_mt.cvar_set_vector(reg_t, {iwv.j.x, iwv.j.y, iwv.j.z, def.particle_max_size});
    // Flipping is passed on as a negative frame size, so the flip needs no flag of its own.
    backend_mt.cvar_set_vector(reg_params, {flip_u ? -def.frame_size.x : def.frame_size.x,
                                            flip_v ? -def.frame_size.y : def.frame_size.y, float(1u << columns_p2),
                                            float(def.frame_count)});
    // The constants are float vectors, so the modes and the yes-or-no value for framed() are
    // converted to floats.
    backend_mt.cvar_set_vector(reg_flags, {float(def.align_type()), def.color_scale, def.framed() ? 1.0f : 0.0f,
                                           float(def.velocity_scale_mode())});
    backend_mt.cvar_set_vector(reg_vel_scale, {def.velocity_scale.x, def.velocity_scale.y, def.velocity_scale.z, 0});
    backend_mt.cvar_set_vector(reg_angle, {still.x, still.y, still.z, def.ext_shader_param});
}

// Batches of at most batch_records: each locks room for all of its
// particles, copies the born and alive ones and draws those.
u32 model_particle_effect::record_batches(const effect_inst::shown_buffer& shown)
{
    u32 recorded = 0;
    for (u32 first = 0; first < shown.count; first += batch_records) {
        // The last batch takes the remainder: with one particle more than batch_records, the
        // second batch has n = 1.
        const u32 n = std::min(batch_records, shown.count - first);
        u32 base = 0;
        auto* out = static_cast<vformat::v_particle_quad*>(backend_mt.vb_lock(n, record_size, base));
        // Without stream memory the rest is given up; the batches recorded so far stay and are
        // counted.
        if (!out)
            return recorded;
        const u32 written = fill_gpu_particles(shown.particles + first, n, out);
        // Unlocks the n records that were locked, even when fewer were written; the draw below
        // covers only the written ones.
        backend_mt.vb_unlock(n, record_size);
        // A batch with nothing to show records no draw. `base` counts records, so it is multiplied
        // by record_size to get the byte offset of the instance data.
        if (written)
            backend_mt.draw_instanced(quad_triangle_list, 0, 4, 0, 2, base * record_size, written, record_size, false);
        recorded += written;
    }
    return recorded;
}

} // namespace urender
