/*
 * Runs particle effects against the physics layer: an added particle gets a slot in a fixed table,
 * waits in a pending list, and is created in the layer by a later commit, which also copies the
 * simulated values back into the slots. Removal goes the other way, and a slot that reached the
 * layer can be reused only once the layer has released its particle. A preset becomes params, and
 * describe() turns these into the NX_PF_DESC that nx_fluid_create() reads. Slot words, used count
 * and free hint change under the effect's write lock. A separate registry with its own spin lock
 * lists the effects by scene.
 */
#include "physics/fluids/nx_fluid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/mutex.h"
#include "particles/particle.h"
#include "particles/physx_preset.h"
#include "physics/forms/collision_filter.h"
#include "physics/px/px_particles.h"
#include "physics/world/nx_world.h"

// ---- the scenes' registry ----

namespace {

// Neither pointer is owned, so an effect has to leave the registry before it goes; destruct() sees
// to that ahead of removing the layer object.
struct registered_fluid {
    const px::scene* scene;
    nx_fluid_base* fluid;
};

threading::spin_lock g_fluids_lock;
std::vector<registered_fluid> g_fluids;

} // namespace

void nx_fluid_register(px::scene& scene, nx_fluid_base& fluid)
{
    threading::scoped_lock<threading::spin_lock> hold(g_fluids_lock);
    g_fluids.push_back({&scene, &fluid});
}

void nx_fluid_unregister(px::scene& scene, nx_fluid_base& fluid)
{
    threading::scoped_lock<threading::spin_lock> hold(g_fluids_lock);
    // Scene and fluid must both match. A pair registered twice is gone after one call, and an
    // unknown pair changes nothing.
    std::erase_if(g_fluids, [&](const registered_fluid& each) { return each.scene == &scene && each.fluid == &fluid; });
}

void nx_fluid_list(const px::scene& scene, std::vector<nx_fluid_base*>& out)
{
    out.clear();
    threading::scoped_lock<threading::spin_lock> hold(g_fluids_lock);
    for (const registered_fluid& each : g_fluids)
        if (each.scene == &scene)
            out.push_back(each.fluid);
}

// ---- the layer's objects ----

px::particle_system* nx_fluid_create(px::scene& scene, const NX_PF_DESC& d)
{
    px::particle_parameters p;
    p.max_particles = d.max_particles;
    p.fluid = d.kind == NX_PF_DESC::kind_fluid;
    // The limit is a multiple of the spacing, capped at 1/12. With factor 6, a spacing of 0.01
    // gives 0.06, while 0.1 would give 0.6 and is cut to about 0.083.
    p.max_motion_distance = std::min(d.motion_limit_factor / d.rest_particles_per_metre, 1.0f / 12);
    p.grid_size = 1.7858262f;
    // Undoes the division in describe(): (contact / spacing) / (1 / spacing) is the preset's
    // contact distance again.
    p.contact_offset = p.rest_offset = d.collision_distance_factor / d.rest_particles_per_metre;
    // The layer takes one value where the description has a static and a dynamic one, so the pair
    // is averaged; describe() fills both alike, which makes the average that same value.
    p.restitution = (d.restitution[0] + d.restitution[1]) * 0.5f;
    p.dynamic_friction = (d.dynamic_friction[0] + d.dynamic_friction[1]) * 0.5f;
    p.static_friction = (d.static_friction[0] + d.static_friction[1]) * 0.5f;
    p.external_acceleration = {d.external_acceleration[0], d.external_acceleration[1], d.external_acceleration[2]};
    const float spacing = 1 / d.rest_particles_per_metre;
    // Mass of a cube one spacing wide at rest density: density 1000 and spacing 0.1 give 1000 *
    // 0.001 = 1.
    p.particle_mass = d.rest_density * spacing * spacing * spacing;
    p.rest_particle_distance = spacing;
    p.simulation_filter = d.simulation_filter;
    p.gpu = (d.flags & NX_PF_DESC::flag_hardware) != 0;
    if (p.fluid) {
        p.stiffness = d.stiffness;
        p.viscosity = d.viscosity;
    }
    p.gravity = !(d.flags & NX_PF_DESC::flag_disable_gravity);
    p.damping = d.damping;
    px::particle_system* object = px::create_particle_system(p);
    if (!object)
        return nullptr;
    // The scene is locked only for the insertion; the object is made before that, when the scene
    // does not know it yet.
    px::scene_write_lock hold(&scene);
    scene.add_particle_system(*object);
    return object;
}

// Layer index and slot index are the same number, because _commit_particles() creates each
// particle under its slot's index. Indices without a valid particle are skipped, so their slots
// keep what they held. `used` only decides whether to copy at all; the loop's limit is the layer's
// own valid range.
void nx_fluid_particles_fetch(px::particle_system& object, u8* positions, u8* velocities, u32 stride, u32 used)
{
    if (used == 0)
        return;
    px::scene_read_lock hold(object.get_scene());
    const u32 range = object.valid_range();
    for (u32 i = 0; i < range; ++i) {
        if (!object.is_valid(i))
            continue;
        std::memcpy(positions + size_t(i) * stride, &object.positions()[i], sizeof(px::vec3));
        std::memcpy(velocities + size_t(i) * stride, &object.velocities()[i], sizeof(px::vec3));
    }
}

// ---- parameters ----

namespace {

struct kind_values {
    u32 packet_factor;
    float kernel_factor;
    u32 method;
    float motion_limit_factor;
};

// One row per effect kind, in the order of the kind index. Kinds 0, 3 and 5 take a motion limit of
// 6 spacings, kinds 1, 2 and 4 one of 10.
constexpr kind_values values_of_kind[upapi::pp_count] = {
    {8, 2.0f, 0, 6.0f},  {32, 2.49f, 1, 10.0f}, {32, 2.49f, 2, 10.0f},
    {8, 2.0f, 3, 6.0f},  {32, 2.49f, 2, 10.0f}, {8, 2.0f, 0, 6.0f},
};

} // namespace

bool ph_fluid::params_from_preset(u8 kind, const upapi::physx_preset& preset, params& out)
{
    // The spacing divides the solver's values: 0, a negative or a value
    // that is not finite makes them infinite or NaN.
    if (kind >= upapi::pp_count || !(preset.particle_size > 0) || !std::isfinite(preset.particle_size)) {
        rlog("!G physics: the particle preset \"%s\" has a particle size of %g: its effects do not collide",
             kind < upapi::pp_count ? upapi::physx_preset_names[kind] : "?", double(preset.particle_size));
        return false;
    }
    const kind_values& k = values_of_kind[kind];
    // Starting from the defaults also sets slot_count, which no preset value replaces.
    out = params{};
    out.collision_group = u16(preset.self_collided ? uphysics::clg_fluid : uphysics::clg_particles);
    out.restitution = preset.restitution;
    out.static_friction = preset.friction_static;
    out.dynamic_friction = preset.friction;
    out.damping = preset.damping;
    out.gravity = preset.apply_physx_gravity;
    out.fluid = preset.self_collided;
    out.packet_factor = k.packet_factor;
    out.kernel_factor = k.kernel_factor;
    out.moving_correction = preset.correct_moving;
    out.method = k.method;
    out.motion_limit_factor = k.motion_limit_factor;
    out.stiffness = preset.stiffness;
    out.viscosity = preset.viscosity;
    out.rest_density = preset.density;
    out.external_acceleration[0] = preset.acceleration.x;
    out.external_acceleration[1] = preset.acceleration.y;
    out.external_acceleration[2] = preset.acceleration.z;
    out.contact_distance = preset.rbody_coll_distance;
    out.particle_spacing = preset.particle_size;
    return true;
}

// ---- the effect ----

namespace {
constexpr const char* slots_tag = "ph-fluid-slots";
}

// Zeroed memory is a valid empty table, since a word of 0 means a free slot. With 16,383 slots of
// 28 bytes the block is 458,724 bytes.
ph_fluid::ph_fluid(const params& p)
    : m_params(p), m_slots(static_cast<slot*>(memory().main_zeroed(size_t(p.slot_count) * sizeof(slot), slots_tag)))
{
}

// An effect that was never constructed goes straight to destruct(), which then finds no layer
// object and only empties the lists and the table. The table goes last because destruct() still
// writes to it.
ph_fluid::~ph_fluid()
{
    if (state() == state_live)
        set_state(state_destroying);
    if (state() != state_destroyed)
        destruct();
    memory().main_realloc(m_slots, 0, alignof(slot), slots_tag);
}

u32 ph_fluid::slot_of(const upapi::particle_t& particle) const
{
    const u32 index = particle.slot();
    return index < m_params.slot_count ? index : upapi::particle_t::slot_none;
}

// Particles are accepted while the effect still waits for its layer object; they stay in the
// pending list until a commit finds one. When the effect is full or being destroyed the particle
// is left without a new slot.
void ph_fluid::add_particle(upapi::particle_t& particle)
{
    ph_write_lock hold(*this);
    const s32 now = state();
    if ((now != state_waiting && now != state_live) || m_used >= m_params.slot_count)
        return;
    // No free slot lies below the hint, so the search can start there. With slots 0 to 4 taken,
    // freeing 2 moves the hint to 2; the next add takes 2, and the one after it walks past 3 and 4
    // to take 5. Slots awaiting release still count as in use, so the walk can reach the end
    // although m_used is below the limit.
    while (m_free_hint < m_params.slot_count && (m_slots[m_free_hint].word & slot_in_use))
        ++m_free_hint;
    if (m_free_hint >= m_params.slot_count)
        return;
    const u32 index = m_free_hint++;
    m_reached = std::max(m_reached, index + 1);
    slot& s = m_slots[index];
    particle.set_slot(index);
    s.word = slot_in_use;
    std::memcpy(s.position, &particle.pos, sizeof(s.position));
    std::memcpy(s.velocity, &particle.vel, sizeof(s.velocity));
    ++m_used;
    // The copy trades the slot bits for the index, which lets the layer read indices, positions
    // and velocities straight from the pending list.
    slot pending = s;
    pending.word = index;
    m_pending.push_back(pending);
    if (m_used == m_params.slot_count)
        m_free_hint = m_used;
}

void ph_fluid::rem_particle(upapi::particle_t& particle)
{
    ph_write_lock hold(*this);
    const u32 index = slot_of(particle);
    if (index == upapi::particle_t::slot_none)
        return;
    // A stale index (a slot already freed) must not count a slot free twice.
    const u32 word = m_slots[index].word;
    if ((word & slot_in_use) && !(word & slot_release_pending))
        _free_particle_begin(index);
    particle.set_slot(upapi::particle_t::slot_none);
}

// The used count drops at once in both cases, but a slot whose particle is in the layer stays
// occupied until the commit has released it. One that never got there is freed here.
void ph_fluid::_free_particle_begin(u32 index)
{
    slot& s = m_slots[index];
    s.word |= slot_release_pending;
    --m_used;
    if (s.word & slot_in_physics) {
        m_releases.push_back(index);
        return;
    }
    // Left in the list, the entry would create a layer particle for a slot that may already belong
    // to another.
    std::erase_if(m_pending, [index](const slot& each) { return each.word == index; });
    s.word &= ~(slot_in_use | slot_in_physics | slot_release_pending);
    m_free_hint = std::min(m_free_hint, index);
}

void ph_fluid::_free_particle_end(u32 index)
{
    m_slots[index].word &= ~(slot_in_use | slot_in_physics | slot_release_pending);
    m_free_hint = std::min(m_free_hint, index);
}

void ph_fluid::extract_data(upapi::particle_t* particles, u32 count, u32)
{
    ph_read_lock hold(*this);
    for (u32 i = 0; i < count; ++i) {
        upapi::particle_t& p = particles[i];
        const u32 index = slot_of(p);
        if (index == upapi::particle_t::slot_none)
            continue;
        const slot& s = m_slots[index];
        // The move reversed, and what the physics changed of the velocity,
        // which the particle's base velocity takes too.
        p.motion[0] = upapi::quantise_motion(p.pos.x - s.position[0]);
        p.motion[1] = upapi::quantise_motion(p.pos.y - s.position[1]);
        p.motion[2] = upapi::quantise_motion(p.pos.z - s.position[2]);
        const upapi::pVec now = {s.velocity[0], s.velocity[1], s.velocity[2]};
        // Must run before p.vel is overwritten: with p.vel 2 and a simulated 5, the base velocity
        // gains 3.
        p.vel0 += now - p.vel;
        p.pos = {s.position[0], s.position[1], s.position[2]};
        p.vel = now;
    }
}

px::bounds3 ph_fluid::world_bounds(float inflation) const
{
    return m_object ? m_object->world_bounds(inflation) : px::bounds3{};
}

px::filter_data ph_fluid::simulation_filter_data() const
{
    // The low five bits hold the collision group and 6 sits above them: group 16 gives 16 | 192 =
    // 208.
    return {(m_params.collision_group & 31u) | (6u << 5), 0, 0xFFFFFFFF, 0};
}

void ph_fluid::add_forces(u32 count, const u32* indices, const px::vec3* forces, u32 stride, px::force_mode mode)
{
    if (m_object)
        m_object->add_forces(count, indices, forces, stride, mode);
}

NX_PF_DESC ph_fluid::describe(bool gpu) const
{
    const params& p = m_params;
    NX_PF_DESC d;
    d.max_particles = p.slot_count;
    d.kernel_factor = p.kernel_factor;
    d.rest_particles_per_metre = 1 / p.particle_spacing;
    d.packet_factor = p.packet_factor;
    d.motion_limit_factor = p.motion_limit_factor;
    d.collision_distance_factor = p.contact_distance / p.particle_spacing;
    d.stiffness = p.stiffness;
    d.viscosity = p.viscosity;
    std::copy(std::begin(p.external_acceleration), std::end(p.external_acceleration), d.external_acceleration);
    d.rest_density = p.rest_density;
    d.kind = p.fluid ? NX_PF_DESC::kind_fluid : NX_PF_DESC::kind_system;
    d.damping = p.damping;
    d.restitution[0] = d.restitution[1] = p.restitution;
    d.dynamic_friction[0] = d.dynamic_friction[1] = p.dynamic_friction;
    d.static_friction[0] = d.static_friction[1] = p.static_friction;
    d.flags = NX_PF_DESC::flags_base | (gpu ? NX_PF_DESC::flag_hardware : 0) |
              (p.gravity == 0 ? NX_PF_DESC::flag_disable_gravity : 0);
    d.simulation_filter = simulation_filter_data();
    return d;
}

void ph_fluid::construct(cnxph_world& world)
{
    ph_write_lock hold(*this);
    px::scene* scene = world.main_scene();
    // Without a scene the state stays waiting, so construct() can be called again later.
    if (!scene)
        return;
    m_world = &world;
    m_object = nx_fluid_create(*scene, describe(world.check_gpu_support()));
    if (!m_object) {
        rlog("! physics: a particle effect (group %u) could not be made", u32(m_params.collision_group));
        m_used = 0;
        set_state(state_destroyed);
        return;
    }
    m_object->user_data = static_cast<nx_fluid_base*>(this);
    nx_fluid_register(*scene, *this);
    set_state(state_live);
}

void ph_fluid::destruct()
{
    ph_write_lock hold(*this);
    m_pending.clear();
    m_releases.clear();
    // Clearing m_object first makes world_bounds(), add_forces() and commits treat the effect as
    // having no layer object.
    if (px::particle_system* object = std::exchange(m_object, nullptr)) {
        px::scene* scene = object->get_scene();
        if (scene) {
            nx_fluid_unregister(*scene, *this);
            px::scene_write_lock lock(scene);
            scene->remove_particle_system(*object);
            if (m_world)
                m_world->nx_on_base_release_unsafe(*object, *scene, false);
            else
                object->release();
        } else {
            object->release();
        }
    }
    m_used = 0;
    m_free_hint = 0;
    // Only slots ever handed out need clearing: after 500 of them this writes 14,000 bytes and
    // leaves the rest of the table untouched.
    std::fill(m_slots, m_slots + m_reached, slot{});
    m_reached = 0;
    set_state(state_destroyed);
}

void ph_fluid::update()
{
    ph_write_lock hold(*this);
    _commit_particles();
}

void ph_fluid::_commit_particles()
{
    if (!m_object)
        return;
    // Room is counted against the particles already in the layer: the
    // pending ones hold slots of the used count themselves.
    const u32 in_layer = m_object->particle_count();
    u32 n = std::min(m_object->max_particles(), u32(m_pending.size()));
    // The test before the subtraction keeps the unsigned result from wrapping. With 16,383 slots,
    // 16,380 particles in the layer and 10 pending, 3 are created and 7 wait for the next commit.
    n = std::min(n, m_params.slot_count > in_layer ? m_params.slot_count - in_layer : 0u);
    if (n > 0) {
        {
            px::scene_write_lock hold(m_object->get_scene());
            const slot& first = m_pending[0];
            m_object->create_particles(n, &first.word, reinterpret_cast<const px::vec3*>(first.position),
                                       reinterpret_cast<const px::vec3*>(first.velocity), sizeof(slot));
        }
        // From here particle_is_valid() accepts the slot and a removal has to go through the
        // release list. It must precede the erase, which drops the indices read here.
        for (u32 i = 0; i < n; ++i)
            m_slots[m_pending[i].word].word |= slot_in_physics;
        m_pending.erase(m_pending.begin(), m_pending.begin() + n);
    }
    if (!m_releases.empty()) {
        {
            px::scene_write_lock hold(m_object->get_scene());
            m_object->release_particles(u32(m_releases.size()), m_releases.data(), sizeof(u32));
        }
        // Slots are freed only after the layer has released their particles; earlier reuse could
        // create a second particle under an index still taken.
        for (u32 index : m_releases)
            _free_particle_end(index);
        m_releases.clear();
    }
    nx_fluid_particles_fetch(*m_object, reinterpret_cast<u8*>(m_slots[0].position),
                             reinterpret_cast<u8*>(m_slots[0].velocity), sizeof(slot), m_used);
}
