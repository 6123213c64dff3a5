#pragma once
// The fluids room (physics/fluids/): the physics world's particle effects
// and the interface the particle system holds them by (particles/ph_peffect.h).
//
// Particle fluids: the physics world's six particle effects (ph_fluid),
// one per effect kind of the particle system, each over one particle
// system or particle fluid of the physics layer (physics/px/px_particles.h),
// so that sparks, debris, smoke and liquids collide with the level.
//
// The particle side holds an effect from the world's add_peffect and adds
// and removes particles at any time: each particle gets a slot of the
// effect's table of 16,383 slots (its index in bits 0-13 of the particle's id),
// and its creation waits in a pending list. Before each simulation step the
// physics side (simulate_fluids, on the simulator thread) creates the
// pending particles in the layer, releases the removed ones and copies the
// simulated positions and velocities back into the slots; the particle
// side takes them with extract_data.
//
// nx_fluid_base is what the rest of the physics reads of an effect: the
// slot table as strided positions and velocities, a validity test per
// slot, and for the force fields the particles' box, their filter data and
// a batch of forces. Scene-wide walks (the force fields' gathering) list
// the effects registered with a scene: an effect registers when it is
// made in the layer and unregisters when it goes.
//
// Threads and locks: every effect call takes the effect's own ph_lockable
// (writers: add, remove, commit, construct, destruct; readers:
// extract_data and read_lock), which comes before the scene's lock; the
// world's fluid-list lock comes before both. Slot arrays are read between
// read_lock and read_unlock; the box, the filter data and add_forces want
// the scene's read (add_forces: write) lock besides.
//
// Lifetime: effects are made (state 0) when a level's scene loads, made in
// the layer at the next physics update (state 1), and destroyed (3, then
// 4) when the scene is cleaned up; the particle side may keep its pointers
// after that, and a destroyed effect reports no valid particles and takes
// no new ones.

#include <atomic>
#include <vector>

#include "core/types.h"
#include "particles/ph_peffect.h"
#include "physics/px/px.h"
#include "physics/world/ph_lockable.h"

namespace px {
class particle_system;
}
namespace upapi {
struct physx_preset;
}
class cnxph_world;

class nx_fluid_base {
public:
    // Arrays of three floats per slot, `stride` bytes apart.
    virtual const float* positions() const = 0;
    virtual const float* velocities() const = 0;
    virtual u32 all_particles_count() const = 0;
    virtual u32 valid_particles_count() const = 0;
    virtual u32 positions_stride() const = 0;
    virtual u32 velocities_stride() const = 0;
    virtual bool particle_is_valid(u32 index) const = 0;
    virtual void read_lock() const = 0;
    virtual void read_unlock() const = 0;
    virtual ~nx_fluid_base() = default;

    // A particle fluid (true) or a plain particle system (false).
    virtual bool is_fluid() const = 0;
    // The world box of the particles, scaled about its centre; empty
    // without particles. Under the scene's read lock.
    virtual px::bounds3 world_bounds(float inflation) const = 0;
    virtual px::filter_data simulation_filter_data() const = 0;
    // One batch of particle forces: `count` records whose particle indices
    // (u32) and forces (three floats) lie `stride` bytes apart. Under the
    // scene's write lock.
    virtual void add_forces(u32 count, const u32* indices, const px::vec3* forces, u32 stride,
                            px::force_mode mode) = 0;
};

// The filter-shader attribute of a fluid's kind: 2 particle system, 3
// particle fluid; a force field's own kind is 14.
inline constexpr u32 nx_attribute_particle_system = px::filter_attribute::particle_system;
inline constexpr u32 nx_attribute_particle_fluid = px::filter_attribute::particle_fluid;
inline constexpr u32 nx_attribute_force_field = 14;

void nx_fluid_register(px::scene& scene, nx_fluid_base& fluid);
void nx_fluid_unregister(px::scene& scene, nx_fluid_base& fluid);
// The fluids of the scene, in registration order, into `out` (emptied
// first).
void nx_fluid_list(const px::scene& scene, std::vector<nx_fluid_base*>& out);

// ---- the effects ----

// The description an effect's layer object is made from.
struct NX_PF_DESC {
    u32 max_particles = 0;
    float kernel_factor = 0;
    float rest_particles_per_metre = 0;
    u32 packet_factor = 0;
    float motion_limit_factor = 0;
    float collision_distance_factor = 0;
    float stiffness = 0;
    float viscosity = 0;
    float external_acceleration[3] = {};
    float rest_density = 0;
    // kind_fluid or kind_system.
    u32 kind = 0;
    float damping = 0;
    // Against static shapes, then dynamic ones.
    float restitution[2] = {};
    float dynamic_friction[2] = {};
    u32 reserved0 = 0;
    u32 flags = 0;
    float static_friction[2] = {};
    px::filter_data simulation_filter;
    u32 reserved1 = 1;

    static constexpr u32 kind_fluid = 1;
    static constexpr u32 kind_system = 4;
    // Visualisation, enabled and 0x100, as every effect sets them.
    static constexpr u32 flags_base = 0x109;
    static constexpr u32 flag_disable_gravity = 0x2;
    static constexpr u32 flag_hardware = 0x10;
};

// The layer's particle object for the description, added to the scene
// under its write lock; null when the layer refuses it.
px::particle_system* nx_fluid_create(px::scene& scene, const NX_PF_DESC& desc);
// Copies the position and velocity of every particle of the object into
// the slot of its index (`stride` bytes apart); nothing with `used` 0.
// Under the scene's read lock.
void nx_fluid_particles_fetch(px::particle_system& object, u8* positions, u8* velocities, u32 stride, u32 used);

class ph_fluid final : public uphysics::i_ph_peffect, public nx_fluid_base, public ph_lockable {
public:
    // The values an effect kind takes from its preset at scene load.
    struct params {
        u16 collision_group = 16;
        float restitution = 0;
        float static_friction = 0;
        float dynamic_friction = 0;
        float damping = 0;
        u16 slot_count = 16383;
        u32 gravity = 1;
        u32 fluid = 0;
        // Carried, not applied.
        u32 packet_factor = 0;
        float kernel_factor = 0;
        u32 moving_correction = 0;
        u32 method = 0;
        float motion_limit_factor = 0;
        float stiffness = 0;
        float viscosity = 0;
        float rest_density = 0;
        float external_acceleration[3] = {};
        float contact_distance = 0;
        float particle_spacing = 0;
    };

    // A slot of the table (28 bytes, the stride of both arrays).
    struct slot {
        float position[3];
        float velocity[3];
        // Slot bits; a pending creation's copy holds its slot index here.
        u32 word;
    };
    static_assert(sizeof(slot) == 28);
    static constexpr u32 slot_in_use = 0x1;
    static constexpr u32 slot_in_physics = 0x2;
    static constexpr u32 slot_release_pending = 0x4;

    enum fluid_state : s32 { state_waiting = 0, state_live = 1, state_destroying = 3, state_destroyed = 4 };

    // The parameters of an effect kind (0 to 5) from its preset; false,
    // with one "!G" line, when the preset's spacing gives no usable solver
    // values.
    static bool params_from_preset(u8 kind, const upapi::physx_preset& preset, params& out);

    explicit ph_fluid(const params& p);
    ~ph_fluid() override;
    ph_fluid(const ph_fluid&) = delete;
    ph_fluid& operator=(const ph_fluid&) = delete;

    // ---- i_ph_peffect ----
    void add_particle(upapi::particle_t& particle) override;
    void rem_particle(upapi::particle_t& particle) override;
    void extract_data(upapi::particle_t* particles, u32 count, u32 reserved) override;

    // ---- nx_fluid_base ----
    const float* positions() const override { return m_slots[0].position; }
    const float* velocities() const override { return m_slots[0].velocity; }
    u32 all_particles_count() const override { return m_params.slot_count; }
    u32 valid_particles_count() const override { return m_used; }
    u32 positions_stride() const override { return sizeof(slot); }
    u32 velocities_stride() const override { return sizeof(slot); }
    bool particle_is_valid(u32 index) const override
    {
        return index < m_params.slot_count && (m_slots[index].word & slot_in_physics);
    }
    void read_lock() const override { ph_lockable::read_lock(); }
    void read_unlock() const override { ph_lockable::read_unlock(); }
    bool is_fluid() const override { return m_params.fluid != 0; }
    px::bounds3 world_bounds(float inflation) const override;
    px::filter_data simulation_filter_data() const override;
    void add_forces(u32 count, const u32* indices, const px::vec3* forces, u32 stride, px::force_mode mode) override;

    // ---- the world's side ----
    // Makes the layer object in the world's main scene (state 1).
    void construct(cnxph_world& world);
    // Empties the effect and hands its layer object to the world's
    // deferred release (state 4).
    void destruct();
    // The commit under the write lock.
    void update();
    // Creates the pending particles in the layer, releases the removed
    // ones and fetches the simulated ones. Under the write lock.
    void _commit_particles();
    void _free_particle_begin(u32 index);
    void _free_particle_end(u32 index);

    s32 state() const { return m_state.load(std::memory_order_acquire); }
    void set_state(s32 state) { m_state.store(state, std::memory_order_release); }
    const params& parameters() const { return m_params; }
    px::particle_system* physx_object() const { return m_object; }
    u32 pending_creations() const { return u32(m_pending.size()); }
    u32 pending_releases() const { return u32(m_releases.size()); }
    u32 free_hint() const { return m_free_hint; }

private:
    // The slot in the particle's id, or none past the table.
    u32 slot_of(const upapi::particle_t& particle) const;
    NX_PF_DESC describe(bool gpu) const;

    params m_params;
    std::atomic<s32> m_state{state_waiting};
    px::particle_system* m_object = nullptr;
    cnxph_world* m_world = nullptr;
    // slot_count slots in one zeroed block (zero bits are an empty slot):
    // the pages past the slots handed out are never written. m_reached is
    // one past the highest slot handed out since the effect was emptied.
    slot* m_slots = nullptr;
    u32 m_reached = 0;
    u32 m_used = 0;
    std::vector<slot> m_pending;
    std::vector<u32> m_releases;
    u32 m_free_hint = 0;
};
