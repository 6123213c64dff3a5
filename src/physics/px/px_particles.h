#pragma once
// px particle systems: many small particles that fall, are pushed and
// collide with the static shapes of their scene (sparks, debris, smoke),
// and particle fluids, whose particles also press apart where they crowd
// and share their motion with their neighbours (liquids).
//
// Who calls it: the physics world's particle effects (physics/fluids/nx_fluid.h)
// make one system per effect kind, add it to the main scene, create and
// release particles at fixed indices before each step and copy the
// simulated positions and velocities out after it; force fields push the
// particles through add_forces.
//
// The solver, once per scene step after the rigid bodies (scene::simulate):
//   1. forces: gravity (unless switched off), the external acceleration,
//      the forces added since the last step; then damping;
//   2. fluids only: density from the neighbours on a hashed grid of cells
//      one kernel wide (the kernel reaches two rest distances), pressure
//      from the density above the rest density times the stiffness
//      (never a pull), viscosity as a blend toward the neighbours' mean
//      velocity;
//   3. the move, never more than the motion limit per step, swept as a ray
//      against the static shapes that the scene's filter shader pairs with
//      the system; a hit stops the particle its rest offset short of the
//      surface, bounces it with the restitution (slow approaches, below a
//      bounce threshold, just stop), takes the tangential speed down by the
//      friction and lets the rest of the move slide along the surface.
// Particles do not push rigid bodies, and do not collide with dynamic
// ones. Work of steps 2 and 3 is split into chunks over the scene's
// dispatcher; the stepping thread runs chunks too and returns only when
// every chunk is done.
//
// Threads: everything here is under the scene's lock: reads (the read
// data, bounds) under its read lock, changes (particles, forces,
// parameters) under its write lock, as the scene's own objects. A system
// not in a scene needs no lock.
//
// Indices: a particle lives at the index its creator chose, below
// max_particles; creating at an index in use, or past the end, makes
// nothing there.

#include "physics/px/px.h"

namespace px {

struct particle_parameters {
    u32 max_particles = 0;
    // A fluid (pressure and viscosity between particles) or a plain system.
    bool fluid = false;
    // The farthest a particle moves in one step, in metres.
    float max_motion_distance = 0.06f;
    // The cell size of a hardware grid (kept for the record).
    float grid_size = 0.6f;
    // Particles keep rest_offset from surfaces (at least a millimetre);
    // contact_offset is kept for the record.
    float contact_offset = 0.01f;
    float rest_offset = 0.01f;
    float restitution = 0.5f;
    float dynamic_friction = 0.05f;
    float static_friction = 0;
    vec3 external_acceleration;
    float particle_mass = 0.001f;
    // Velocities fall by damping x dt of themselves each step.
    float damping = 0;
    // Fluids: the spacing of particles at rest density (the rest density
    // is particle_mass / rest_particle_distance^3), the pressure's
    // stiffness and the viscosity.
    float rest_particle_distance = 0.1f;
    float stiffness = 20;
    float viscosity = 6;
    bool gravity = true;
    // Run on a graphics device (kept for the record).
    bool gpu = false;
    // Handed to the scene's filter shader with each static shape.
    filter_data simulation_filter;
};

class particle_system {
public:
    const particle_parameters& parameters() const { return m_parameters; }
    // Every parameter but the particle count and the kind, which stay as
    // made.
    void set_parameters(const particle_parameters& parameters);
    u32 max_particles() const { return m_parameters.max_particles; }
    bool is_fluid() const { return m_parameters.fluid; }
    scene* get_scene() const { return m_scene; }

    // Makes `count` particles, each at its index with its position and
    // velocity (three arrays of records `stride` bytes apart); an index in
    // use or not below max_particles is skipped, as is a position that is
    // not finite. Answers how many were made.
    u32 create_particles(u32 count, const u32* indices, const vec3* positions, const vec3* velocities, u32 stride);
    // Takes the particles at the indices away; indices not in use are
    // skipped.
    void release_particles(u32 count, const u32* indices, u32 stride);

    // The read data: particles live at the indices whose bit is set in the
    // valid bitmap (bit i % 32 of word i / 32), all below valid_range.
    u32 particle_count() const { return m_count; }
    u32 valid_range() const { return m_valid_range; }
    const u32* valid_bitmap() const { return m_valid; }
    bool is_valid(u32 index) const { return index < m_valid_range && (m_valid[index >> 5] >> (index & 31) & 1); }
    const vec3* positions() const { return m_positions; }
    const vec3* velocities() const { return m_velocities; }
    // The box of the particles after the last step (or their creation),
    // scaled about its centre; empty without particles.
    bounds3 world_bounds(float inflation = 1.01f) const;

    // Forces on the particles at the indices (records `stride` bytes
    // apart), taken at the next step: a force and an acceleration act for
    // the step, an impulse and a velocity change at once. Indices not in
    // use are skipped.
    void add_forces(u32 count, const u32* indices, const vec3* forces, u32 stride, force_mode mode);

    void* user_data = nullptr;

    // Takes the system out of its scene and deletes it.
    void release();

private:
    friend particle_system* create_particle_system(const particle_parameters& parameters);
    friend struct particle_access;
    explicit particle_system(const particle_parameters& parameters);
    ~particle_system();
    particle_system(const particle_system&) = delete;
    particle_system& operator=(const particle_system&) = delete;

    particle_parameters m_parameters;
    scene* m_scene = nullptr;
    u32 m_count = 0;
    u32 m_valid_range = 0;
    u32* m_valid = nullptr;
    vec3* m_positions = nullptr;
    vec3* m_velocities = nullptr;
    // Velocity changes and accelerations added since the last step.
    vec3* m_kicks = nullptr;
    vec3* m_pushes = nullptr;
    bool m_pushed = false;
    bounds3 m_bounds;
    // The solver's working arrays (px_particles.cpp).
    struct solver;
    solver* m_solver = nullptr;
};

// A system for the parameters; null for a particle count of 0 or above
// 1,048,576, or a fluid whose rest distance or mass is not positive.
particle_system* create_particle_system(const particle_parameters& parameters);

} // namespace px
