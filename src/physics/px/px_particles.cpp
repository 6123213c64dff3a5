// Particle systems and their solver (see px_particles.h): the particles'
// storage, the chunked split of a step over the scene's dispatcher, the
// swept move against static shapes and the fluid's hashed grid.

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/memory/u_memory.h"
#include "core/threading/mutex.h"
#include "physics/px/px_local.h"

namespace px {

namespace {

constexpr u32 most_particles = 1u << 20;
constexpr const char* particle_tag = "px-particles";
// Particles a chunk of the split steps through.
constexpr u32 chunk_particles = 512;
// The least gap a particle keeps from a surface, so that its next ray
// starts outside it.
constexpr float least_skin = 0.001f;
// Approaches slower than this (or than two steps of the particle's own
// acceleration) stop instead of bouncing.
constexpr float least_bounce_speed = 0.2f;
// Moves per step: the first and up to two slides along what it meets.
constexpr u32 move_passes = 3;
// The colliders' grid over the particles' reach has about this many cells.
constexpr float collider_cells = 4096;

constexpr float kernel_pi = 3.14159265f;

// ---- the split of a step over the dispatcher ----

// One split: chunks claimed one at a time by whoever runs work() (the
// stepping thread and the dispatcher's tasks). A slot is taken while its
// reference count is 0 and handed back by the last of its users, so a task
// that starts after its split finished finds nothing to claim and touches
// only the slot, which lives as long as the process.
class chunk_split {
public:
    using body = void (*)(void* context, u32 chunk);

    static chunk_split* take(u32 users)
    {
        for (chunk_split& slot : slots()) {
            u32 expected = 0;
            if (slot.m_users.compare_exchange_strong(expected, users, std::memory_order_acq_rel))
                return &slot;
        }
        return nullptr;
    }

    void prepare(u32 count, body run, void* context)
    {
        m_count = count, m_run = run, m_context = context;
        m_next.store(0, std::memory_order_relaxed);
        m_done.store(0, std::memory_order_relaxed);
    }
    // A dispatcher's task.
    void help()
    {
        work();
        m_users.fetch_sub(1, std::memory_order_acq_rel);
    }
    // The stepping thread: its share, then the wait for chunks others
    // claimed (they run to their end without waiting on anything).
    void finish()
    {
        work();
        for (u32 spins = 0; m_done.load(std::memory_order_acquire) < m_count; ++spins)
            spins < 64 ? threading::spin_pause() : std::this_thread::yield();
        m_users.fetch_sub(1, std::memory_order_acq_rel);
    }

private:
    static chunk_split (&slots())[64]
    {
        static chunk_split all[64];
        return all;
    }
    void work()
    {
        for (u32 c = m_next.fetch_add(1, std::memory_order_acq_rel); c < m_count;
             c = m_next.fetch_add(1, std::memory_order_acq_rel)) {
            m_run(m_context, c);
            m_done.fetch_add(1, std::memory_order_release);
        }
    }

    std::atomic<u32> m_users{0};
    std::atomic<u32> m_next{0};
    std::atomic<u32> m_done{0};
    u32 m_count = 0;
    body m_run = nullptr;
    void* m_context = nullptr;
};

// Runs run(context, c) for every chunk c below count, spread over the
// dispatcher's workers when there is more than one (and a free slot),
// else here.
void run_chunks(cpu_dispatcher* dispatcher, u32 count, chunk_split::body run, void* context)
{
    const u32 workers = dispatcher ? std::min(dispatcher->worker_count(), count) : 1;
    chunk_split* split = workers > 1 ? chunk_split::take(workers) : nullptr;
    if (!split) {
        for (u32 c = 0; c < count; ++c)
            run(context, c);
        return;
    }
    split->prepare(count, run, context);
    for (u32 i = 1; i < workers; ++i)
        dispatcher->submit(fastdelegate::MakeDelegate<&chunk_split::help>(split));
    split->finish();
}

struct cell {
    s32 x, y, z;
    bool operator==(const cell&) const = default;
};

u32 cell_hash(const cell& c, u32 mask)
{
    return (u32(c.x) * 73856093u ^ u32(c.y) * 19349663u ^ u32(c.z) * 83492791u) & mask;
}

bool finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A value that is not finite, or below `least`, becomes `fallback`.
void sane(float& value, float least, float fallback)
{
    if (!std::isfinite(value) || value < least)
        value = fallback;
}

// Parameters come from data: every value the solver divides by or
// multiplies into a position is kept finite and in range.
particle_parameters sane(particle_parameters p)
{
    const particle_parameters defaults;
    sane(p.max_motion_distance, 1e-6f, defaults.max_motion_distance);
    sane(p.contact_offset, 0, 0);
    sane(p.rest_offset, 0, 0);
    sane(p.restitution, 0, 0);
    sane(p.dynamic_friction, 0, 0);
    sane(p.static_friction, 0, 0);
    sane(p.damping, 0, 0);
    sane(p.stiffness, 0, 0);
    sane(p.viscosity, 0, 0);
    if (!finite(p.external_acceleration))
        p.external_acceleration = {};
    return p;
}

// The cell of a grid coordinate, within 0 to cells - 1 (0 for NaN).
u32 grid_index(float at, s32 cells)
{
    return at > 0 ? u32(std::min(at, float(cells - 1))) : 0;
}

template <class T>
const T& at_stride(const T* base, u32 index, u32 stride)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const u8*>(base) + size_t(index) * stride);
}

} // namespace

// ---- the solver's working state ----

struct particle_system::solver {
    struct collider {
        geometry_holder geometry;
        transform pose;
        bounds3 box;
    };

    particle_system& owner;
    std::vector<shape*> met;
    std::vector<collider> colliders;
    // A grid over the particles' reach: each cell lists the colliders whose
    // box, grown by the longest sweep, overlaps it, so that a particle
    // looks only at the list of the cell it starts in.
    bounds3 reach;
    s32 cells[3] = {1, 1, 1};
    vec3 cell_scale;
    std::vector<u32> cell_start;
    std::vector<u32> cell_fill;
    std::vector<u32> cell_items;
    std::vector<bounds3> chunk_bounds;

    // The step's constants.
    float dt = 0;
    vec3 acceleration;
    float keep = 1;
    float skin = least_skin;
    float bounce_speed = least_bounce_speed;

    // Fluids: kernel radius, its square, the rest density, the kernels'
    // constants, the viscosity's blend; the grid of cells one kernel wide,
    // hashed into a power-of-two table of buckets. The arrays follow the
    // particles' range (fit_fluid_arrays), not the capacity: a preset's
    // system is made at its full capacity and most never fill it.
    float h = 0, h2 = 0, rest_density = 0, poly6 = 0, spiky = 0, blend = 0;
    u32 table_mask = 0;
    std::vector<u32> bucket_start;
    std::vector<u32> bucket_fill;
    std::vector<u32> sorted;
    std::vector<cell> cell_of;
    std::vector<float> density;
    std::vector<vec3> next_velocity;

    explicit solver(particle_system& owner) : owner(owner) {}

    void fit_fluid_arrays();

    // Cells past a billion kernels out (a tiny kernel far off) share the
    // last one, so that the conversion stays defined.
    cell cell_at(const vec3& p) const
    {
        const float inv = 1 / h;
        auto index = [inv](float v) { return s32(std::clamp(std::floor(v * inv), -1e9f, 1e9f)); };
        return {index(p.x), index(p.y), index(p.z)};
    }

    void settle(float step, const vec3& gravity);
    void gather_colliders();
    void grid_colliders(float sweep);
    u32 collider_cell(const vec3& p) const;
    void build_grid();
    template <class Visit>
    void neighbours(u32 i, Visit&& visit) const;
    void densities(u32 chunk);
    void fluid_forces(u32 chunk);
    void integrate(u32 chunk);
    void move(vec3& p, vec3& v, vec3 d) const;
    bool nearest_hit(const vec3& p, const vec3& dir, float length, ray_hit& hit) const;

    u32 chunk_begin(u32 chunk) const { return chunk * chunk_particles; }
    u32 chunk_end(u32 chunk) const { return std::min(owner.m_valid_range, (chunk + 1) * chunk_particles); }
};

void particle_system::solver::settle(float step, const vec3& gravity)
{
    const particle_parameters& p = owner.m_parameters;
    dt = step;
    acceleration = p.external_acceleration + (p.gravity ? gravity : vec3{});
    keep = std::max(0.0f, 1 - p.damping * step);
    skin = std::max(p.rest_offset, least_skin);
    bounce_speed = std::max(least_bounce_speed, 2 * std::sqrt(dot(acceleration, acceleration)) * step);
    if (!p.fluid)
        return;
    const float d = p.rest_particle_distance;
    h = 2 * d, h2 = h * h;
    rest_density = p.particle_mass / (d * d * d);
    poly6 = 315 / (64 * kernel_pi * std::pow(h, 9.0f));
    spiky = 45 / (kernel_pi * std::pow(h, 6.0f));
    blend = std::clamp(p.viscosity * step, 0.0f, 0.5f);
}

// The static shapes near the particles that the scene's shader pairs with
// the system and asks to be solved.
void particle_system::solver::gather_colliders()
{
    const particle_parameters& p = owner.m_parameters;
    const float sweep = p.max_motion_distance + skin;
    reach = owner.m_bounds;
    const vec3 margin{sweep, sweep, sweep};
    reach.min = reach.min - margin, reach.max = reach.max + margin;
    met.clear();
    colliders.clear();
    scene_static_shapes(*owner.m_scene, reach, met);
    const scene_desc& desc = owner.m_scene->desc();
    const u32 own = p.fluid ? filter_attribute::particle_fluid : filter_attribute::particle_system;
    for (shape* s : met) {
        if (!(s->flags() & shape_flag::simulation) || (s->flags() & shape_flag::trigger))
            continue;
        if (desc.shader) {
            u16 flags = 0;
            if (desc.shader(own, p.simulation_filter, filter_attribute::rigid_static, s->simulation_filter_data(),
                            flags, desc.shader_constants, desc.shader_constants_size) != filter_flag::keep ||
                !(flags & pair_flag::solve_contact))
                continue;
        }
        const transform pose = s->global_pose();
        colliders.push_back({s->geometry(), pose, geometry_world_bounds(s->geometry(), pose, 1.0f)});
    }
    grid_colliders(sweep);
}

void particle_system::solver::grid_colliders(float sweep)
{
    const vec3 size = reach.max - reach.min;
    const float volume = std::max(size.x, 1e-3f) * std::max(size.y, 1e-3f) * std::max(size.z, 1e-3f);
    const float edge = std::cbrt(volume / collider_cells);
    for (u32 axis = 0; axis < 3; ++axis)
        cells[axis] = std::clamp(s32(size[axis] / edge) + 1, 1, 256);
    cell_scale = {float(cells[0]) / std::max(size.x, 1e-6f), float(cells[1]) / std::max(size.y, 1e-6f),
                  float(cells[2]) / std::max(size.z, 1e-6f)};
    const u32 count = u32(cells[0] * cells[1] * cells[2]);
    cell_start.assign(count + 1, 0);
    cell_items.clear();
    // Two passes over each collider's cells: count, then fill.
    auto each_cell = [&](const collider& c, auto&& visit) {
        bounds3 grown = c.box;
        grown.min = grown.min - vec3{sweep, sweep, sweep}, grown.max = grown.max + vec3{sweep, sweep, sweep};
        if (!grown.overlaps(reach))
            return;
        s32 lo[3], hi[3];
        for (u32 axis = 0; axis < 3; ++axis) {
            const float a = (grown.min[axis] - reach.min[axis]) * cell_scale[axis];
            const float b = (grown.max[axis] - reach.min[axis]) * cell_scale[axis];
            lo[axis] = s32(grid_index(a, cells[axis]));
            hi[axis] = s32(grid_index(b, cells[axis]));
        }
        for (s32 z = lo[2]; z <= hi[2]; ++z)
            for (s32 y = lo[1]; y <= hi[1]; ++y)
                for (s32 x = lo[0]; x <= hi[0]; ++x)
                    visit(u32((z * cells[1] + y) * cells[0] + x));
    };
    for (const collider& c : colliders)
        each_cell(c, [&](u32 cell) { ++cell_start[cell + 1]; });
    for (u32 i = 1; i <= count; ++i)
        cell_start[i] += cell_start[i - 1];
    cell_items.resize(cell_start[count]);
    std::vector<u32>& fill = cell_fill;
    fill.assign(cell_start.begin(), cell_start.end() - 1);
    for (u32 k = 0; k < colliders.size(); ++k)
        each_cell(colliders[k], [&](u32 cell) { cell_items[fill[cell]++] = k; });
}

u32 particle_system::solver::collider_cell(const vec3& p) const
{
    u32 index[3];
    for (u32 axis = 0; axis < 3; ++axis) {
        index[axis] = grid_index((p[axis] - reach.min[axis]) * cell_scale[axis], cells[axis]);
    }
    return (index[2] * u32(cells[1]) + index[1]) * u32(cells[0]) + index[0];
}

// Grown to the valid range, never shrunk: a step reaches every index below
// it. The table keeps at least two buckets a particle of the range, so the
// buckets' lengths stay as short as at the full capacity's table; a
// neighbour is still found by its cell, whatever the table's size.
void particle_system::solver::fit_fluid_arrays()
{
    const u32 range = owner.m_valid_range;
    if (range > sorted.size()) {
        sorted.resize(range);
        cell_of.resize(range);
        density.resize(range);
        next_velocity.resize(range);
    }
    u32 table = 1;
    while (table < 2 * range)
        table <<= 1;
    if (table > bucket_fill.size()) {
        table_mask = table - 1;
        bucket_start.resize(table + 1);
        bucket_fill.resize(table);
    }
}

// A counting sort of the particles by bucket.
void particle_system::solver::build_grid()
{
    fit_fluid_arrays();
    std::fill(bucket_start.begin(), bucket_start.end(), 0u);
    const u32 range = owner.m_valid_range;
    for (u32 i = 0; i < range; ++i) {
        if (!owner.is_valid(i))
            continue;
        cell_of[i] = cell_at(owner.m_positions[i]);
        ++bucket_start[cell_hash(cell_of[i], table_mask) + 1];
    }
    for (size_t b = 1; b < bucket_start.size(); ++b)
        bucket_start[b] += bucket_start[b - 1];
    std::copy(bucket_start.begin(), bucket_start.end() - 1, bucket_fill.begin());
    for (u32 i = 0; i < range; ++i)
        if (owner.is_valid(i))
            sorted[bucket_fill[cell_hash(cell_of[i], table_mask)]++] = i;
}

// visit(j, r2) for every particle j within the kernel of particle i, i
// itself among them.
template <class Visit>
void particle_system::solver::neighbours(u32 i, Visit&& visit) const
{
    const vec3& at = owner.m_positions[i];
    const cell home = cell_of[i];
    for (s32 dz = -1; dz <= 1; ++dz)
        for (s32 dy = -1; dy <= 1; ++dy)
            for (s32 dx = -1; dx <= 1; ++dx) {
                const cell c{home.x + dx, home.y + dy, home.z + dz};
                const u32 b = cell_hash(c, table_mask);
                for (u32 k = bucket_start[b]; k < bucket_start[b + 1]; ++k) {
                    const u32 j = sorted[k];
                    if (!(cell_of[j] == c))
                        continue;
                    const vec3 r = at - owner.m_positions[j];
                    const float r2 = dot(r, r);
                    if (r2 < h2)
                        visit(j, r2);
                }
            }
}

void particle_system::solver::densities(u32 chunk)
{
    const float mass = owner.m_parameters.particle_mass;
    for (u32 i = chunk_begin(chunk); i < chunk_end(chunk); ++i) {
        if (!owner.is_valid(i))
            continue;
        float sum = 0;
        neighbours(i, [&](u32, float r2) {
            const float w = h2 - r2;
            sum += w * w * w;
        });
        density[i] = mass * poly6 * sum;
    }
}

// Pressure pushes apart where the density passes the rest density;
// viscosity blends each velocity toward the neighbours' (XSPH).
void particle_system::solver::fluid_forces(u32 chunk)
{
    const particle_parameters& p = owner.m_parameters;
    const float mass = p.particle_mass;
    for (u32 i = chunk_begin(chunk); i < chunk_end(chunk); ++i) {
        if (!owner.is_valid(i))
            continue;
        const vec3 xi = owner.m_positions[i], vi = owner.m_velocities[i];
        const float pressure_i = p.stiffness * std::max(0.0f, density[i] - rest_density);
        vec3 push, share;
        neighbours(i, [&](u32 j, float r2) {
            if (j == i)
                return;
            const float r = std::sqrt(r2);
            const vec3 dir = r > 1e-6f ? (xi - owner.m_positions[j]) * (1 / r) : vec3{i < j ? 1.0f : -1.0f, 0, 0};
            const float pressure_j = p.stiffness * std::max(0.0f, density[j] - rest_density);
            const float gap = h - r;
            push = push + dir * (mass * (pressure_i + pressure_j) / (2 * density[j]) * spiky * gap * gap);
            const float w = h2 - r2;
            share = share + (owner.m_velocities[j] - vi) * (mass / density[j] * poly6 * w * w * w);
        });
        next_velocity[i] = vi + push * (dt / density[i]) + share * blend;
    }
}

bool particle_system::solver::nearest_hit(const vec3& p, const vec3& dir, float length, ray_hit& hit) const
{
    const u32 cell = collider_cell(p);
    if (cell_start[cell] == cell_start[cell + 1])
        return false;
    bounds3 sweep;
    sweep.include(p);
    sweep.include(p + dir * length);
    bool found = false;
    float nearest = length;
    for (u32 k = cell_start[cell]; k < cell_start[cell + 1]; ++k) {
        const collider& c = colliders[cell_items[k]];
        if (!c.box.overlaps(sweep))
            continue;
        ray_hit h;
        if (!raycast(p, dir, c.geometry, c.pose, nearest, 0, h))
            continue;
        // A ray that starts inside a solid reports distance 0 facing back
        // along itself: a particle already inside passes on.
        if (h.distance <= 0 && dot(h.normal, dir) < -0.9999f && c.geometry.type() != geometry_type::plane)
            continue;
        hit = h, nearest = h.distance, found = true;
    }
    return found;
}

// The swept move of one particle by d, its velocity answering each hit.
void particle_system::solver::move(vec3& p, vec3& v, vec3 d) const
{
    const particle_parameters& params = owner.m_parameters;
    for (u32 pass = 0; pass < move_passes; ++pass) {
        const float length = std::sqrt(dot(d, d));
        if (length < 1e-9f)
            return;
        const vec3 dir = d * (1 / length);
        ray_hit hit;
        if (!nearest_hit(p, dir, length + skin, hit)) {
            p = p + d;
            return;
        }
        const vec3 n = hit.normal;
        const float facing = -dot(dir, n);
        const float travel = std::max(0.0f, hit.distance - skin / std::max(facing, 0.1f));
        p = p + dir * travel;
        const float vn = dot(v, n);
        if (vn < 0) {
            vec3 tangent = v - n * vn;
            const float bounce = -vn > bounce_speed ? -vn * params.restitution : 0;
            const float change = bounce - vn;
            const float slide = std::sqrt(dot(tangent, tangent));
            if (slide <= params.static_friction * change)
                tangent = {};
            else
                tangent = tangent * std::max(0.0f, 1 - params.dynamic_friction * change / slide);
            v = tangent + n * bounce;
        }
        if (pass + 1 == move_passes)
            return;
        d = d - dir * travel;
        const float into = dot(d, n);
        if (into < 0)
            d = d - n * into;
    }
}

void particle_system::solver::integrate(u32 chunk)
{
    const particle_parameters& params = owner.m_parameters;
    const bool fluid = params.fluid;
    bounds3 box;
    for (u32 i = chunk_begin(chunk); i < chunk_end(chunk); ++i) {
        if (!owner.is_valid(i))
            continue;
        vec3 v = fluid ? next_velocity[i] : owner.m_velocities[i];
        vec3 a = acceleration;
        if (owner.m_pushed) {
            v = v + owner.m_kicks[i];
            a = a + owner.m_pushes[i];
            owner.m_kicks[i] = {}, owner.m_pushes[i] = {};
        }
        v = (v + a * dt) * keep;
        const float speed = std::sqrt(dot(v, v));
        if (speed * dt > params.max_motion_distance)
            v = v * (params.max_motion_distance / (speed * dt));
        if (!finite(v))
            v = {};
        vec3 p = owner.m_positions[i];
        move(p, v, v * dt);
        owner.m_positions[i] = p, owner.m_velocities[i] = v;
        box.include(p);
    }
    chunk_bounds[chunk] = box;
}

// ---- the system ----

particle_system::particle_system(const particle_parameters& parameters) : m_parameters(sane(parameters))
{
    const u32 n = parameters.max_particles;
    m_valid = new u32[(n + 31) / 32]();
    // One zeroed block for the four arrays (zero bits are vec3's zero): pages
    // fresh from the system stay unwritten until particles reach them, where
    // arrays made by new[] were written whole at 48 bytes a particle of the
    // capacity (a preset's system is made at its full capacity).
    m_positions = static_cast<vec3*>(memory().main_zeroed(4 * size_t(n) * sizeof(vec3), particle_tag));
    m_velocities = m_positions + n;
    m_kicks = m_velocities + n;
    m_pushes = m_kicks + n;
    m_solver = new solver(*this);
}

particle_system::~particle_system()
{
    delete m_solver;
    memory().main_realloc(m_positions, 0, alignof(vec3), particle_tag);
    delete[] m_valid;
}

particle_system* create_particle_system(const particle_parameters& parameters)
{
    if (parameters.max_particles == 0 || parameters.max_particles > most_particles)
        return nullptr;
    if (parameters.fluid && !(parameters.rest_particle_distance > 0 && parameters.particle_mass > 0 &&
                              std::isfinite(parameters.rest_particle_distance) &&
                              std::isfinite(parameters.particle_mass)))
        return nullptr;
    return new particle_system(parameters);
}

void particle_system::release()
{
    if (m_scene)
        m_scene->remove_particle_system(*this);
    delete this;
}

void particle_system::set_parameters(const particle_parameters& parameters)
{
    const u32 count = m_parameters.max_particles;
    const bool fluid = m_parameters.fluid;
    const float distance = m_parameters.rest_particle_distance, mass = m_parameters.particle_mass;
    m_parameters = sane(parameters);
    m_parameters.max_particles = count;
    m_parameters.fluid = fluid;
    // A fluid's kernel needs a positive, finite spacing and mass.
    if (fluid && !(parameters.rest_particle_distance > 0 && parameters.particle_mass > 0 &&
                   std::isfinite(parameters.rest_particle_distance) && std::isfinite(parameters.particle_mass)))
        m_parameters.rest_particle_distance = distance, m_parameters.particle_mass = mass;
}

u32 particle_system::create_particles(u32 count, const u32* indices, const vec3* positions, const vec3* velocities,
                                      u32 stride)
{
    u32 made = 0;
    for (u32 k = 0; k < count; ++k) {
        const u32 i = at_stride(indices, k, stride);
        const vec3& p = at_stride(positions, k, stride);
        if (i >= m_parameters.max_particles || is_valid(i) || !finite(p))
            continue;
        const vec3& v = at_stride(velocities, k, stride);
        m_valid[i >> 5] |= 1u << (i & 31);
        m_positions[i] = p;
        m_velocities[i] = finite(v) ? v : vec3{};
        m_kicks[i] = {}, m_pushes[i] = {};
        m_valid_range = std::max(m_valid_range, i + 1);
        m_bounds.include(p);
        ++m_count, ++made;
    }
    return made;
}

void particle_system::release_particles(u32 count, const u32* indices, u32 stride)
{
    for (u32 k = 0; k < count; ++k) {
        const u32 i = at_stride(indices, k, stride);
        if (!is_valid(i))
            continue;
        m_valid[i >> 5] &= ~(1u << (i & 31));
        --m_count;
    }
    while (m_valid_range > 0 && !is_valid(m_valid_range - 1))
        --m_valid_range;
    if (m_count == 0)
        m_bounds = {};
}

bounds3 particle_system::world_bounds(float inflation) const
{
    if (m_count == 0)
        return {};
    bounds3 b = m_bounds;
    b.inflate(inflation);
    return b;
}

void particle_system::add_forces(u32 count, const u32* indices, const vec3* forces, u32 stride, force_mode mode)
{
    const float inverse_mass = m_parameters.particle_mass > 0 ? 1 / m_parameters.particle_mass : 0;
    for (u32 k = 0; k < count; ++k) {
        const u32 i = at_stride(indices, k, stride);
        const vec3& f = at_stride(forces, k, stride);
        if (!is_valid(i) || !finite(f))
            continue;
        switch (mode) {
        case force_mode::force:
            m_pushes[i] = m_pushes[i] + f * inverse_mass;
            break;
        case force_mode::acceleration:
            m_pushes[i] = m_pushes[i] + f;
            break;
        case force_mode::impulse:
            m_kicks[i] = m_kicks[i] + f * inverse_mass;
            break;
        case force_mode::velocity_change:
            m_kicks[i] = m_kicks[i] + f;
            break;
        }
        m_pushed = true;
    }
}

// ---- the step ----

void particle_access::set_scene(particle_system& particles, scene* s)
{
    particles.m_scene = s;
}

void particle_access::step(particle_system& particles, float dt)
{
    if (particles.m_count == 0 || !(dt > 0) || !particles.m_scene)
        return;
    particle_system::solver& s = *particles.m_solver;
    scene& owner = *particles.m_scene;
    s.settle(dt, owner.gravity());
    s.gather_colliders();
    const u32 chunks = (particles.m_valid_range + chunk_particles - 1) / chunk_particles;
    s.chunk_bounds.assign(chunks, bounds3{});
    cpu_dispatcher* dispatcher = owner.desc().dispatcher;
    using solver = particle_system::solver;
    if (particles.is_fluid()) {
        s.build_grid();
        run_chunks(dispatcher, chunks, [](void* c, u32 chunk) { static_cast<solver*>(c)->densities(chunk); }, &s);
        run_chunks(dispatcher, chunks, [](void* c, u32 chunk) { static_cast<solver*>(c)->fluid_forces(chunk); }, &s);
    }
    run_chunks(dispatcher, chunks, [](void* c, u32 chunk) { static_cast<solver*>(c)->integrate(chunk); }, &s);
    particles.m_pushed = false;
    particles.m_bounds = {};
    for (const bounds3& b : s.chunk_bounds)
        particles.m_bounds.include(b);
}

} // namespace px
