#include "uRender/models/model_particles.h"

#include "uRender/models/model_pool.h"

namespace urender {

void particle_play_state::move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale)
{
    (void)velocity, (void)scale;
    m_transform = transform;
}

void particle_play_state::play(const matrix_43T& transform, const _vec3<float>& velocity, int local, int reserved)
{
    (void)velocity, (void)local, (void)reserved;
    m_transform = transform;
    m_playing = true;
}

void particle_play_state::stop(int keep)
{
    (void)keep;
    m_playing = false;
}

void particle_play_state::compile(upapi::system_def* first, upapi::system_def* second)
{
    m_system = first;
    m_physics = second;
}

model_particle_effect* model_particle_effect::mem_allocate(const model_particle_effect* source)
{
    return pool_allocate(source);
}

void model_particle_effect::mem_deallocate() { pool_deallocate(this); }

model_particle_system* model_particle_system::mem_allocate(const model_particle_system* source)
{
    return pool_allocate(source);
}

void model_particle_system::mem_deallocate() { pool_deallocate(this); }

} // namespace urender
