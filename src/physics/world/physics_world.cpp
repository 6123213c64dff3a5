/*
 * Supplies the do-nothing physics world that g_physics_world points to until another world is
 * installed. on_frame passes the frame time to frame_step unless the engine stands paused, and the
 * queue methods hand their work to the commander when there is one. The static ray query asks
 * whatever form get_super_static returns, so a derived world only has to override that.
 */
#include "physics/world/physics_world.h"

#include "physics/controllers/nx_character.h"
#include "physics/forms/cform.h"
#include "physics/world/command_queue.h"
#include "physics/world/ray_query.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The physics world until the physics library installs its own: it
// simulates nothing.
cphysics_world no_physics;
cnx_cform_server no_forms;

// The ray callback of the static geometry: keeps the nearest hit's engine
// material.
struct nearest_hit {
    float best;
    s32 material = -1;
    void append(uspatial::rq_result& result)
    {
        if (result.distance > best)
            return;
        best = result.distance;
        material = result.material;
    }
};

} // namespace

cphysics_world* g_physics_world = &no_physics;
cphysics_world* const g_no_physics_world = &no_physics;
cnx_cform_server* g_nx_cform_creator = &no_forms;
cnx_cform_server* const g_no_cform_creator = &no_forms;
bool cphysics_world::nearest_static_hit(const _vec3<float>& origin, const _vec3<float>& direction, float range,
                                        u32 options, u32 query_flags, s32& material, float& distance)
{
    icform* level = get_super_static();
    if (!level)
        return false;
    uspatial::ray_defs ray;
    ray.origin = origin;
    ray.dir = direction;
    ray.range = range;
    ray.options = options;
    ray.query_flags = query_flags;
    // best starts at the ray's range, so farther hits are dropped: with range 50, hits at 30, 40
    // and 20 leave 20.
    nearest_hit nearest{range};
    level->_ray_query(ray, fastdelegate::MakeDelegate<&nearest_hit::append>(&nearest));
    material = nearest.material;
    distance = nearest.best;
    // True means only that there was static geometry to ask; after a miss material is -1 and
    // distance equals range.
    return true;
}

void cphysics_world::cleanup_cur_scene(bool full, bool unregister)
{
    (void)full, (void)unregister;
    if (commander::commander* queue = commander())
        queue->clear();
}

bool cphysics_world::engine_paused()
{
    engine_timing& timing = engine.timing();
    // A pending single step lets a frame through although the engine is paused.
    return timing.paused() && !timing.step();
}

void cphysics_world::on_frame()
{
    if (!engine_paused())
        frame_step(engine.timing().delta());
}

void cphysics_world::update_queues()
{
    if (commander::commander* queue = commander())
        queue->update(engine.timing().delta());
}

void cphysics_world::release_ph_action(nx_character* control, cphysics_shell* shell)
{
    if (commander::commander* queue = commander())
        queue->release_ph_action(control ? &control->shape_owner() : nullptr, shell);
}
