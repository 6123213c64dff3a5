#include "physics/world/physics_world.h"

#include "physics/controllers/nx_character.h"
#include "physics/forms/cform.h"
#include "physics/world/command_queue.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The physics world until the physics library installs its own: it
// simulates nothing.
cphysics_world no_physics;
cnx_cform_server no_forms;

} // namespace

cphysics_world* g_physics_world = &no_physics;
cphysics_world* const g_no_physics_world = &no_physics;
cnx_cform_server* g_nx_cform_creator = &no_forms;
cnx_cform_server* const g_no_cform_creator = &no_forms;
void cphysics_world::cleanup_cur_scene(bool full, bool unregister)
{
    (void)full, (void)unregister;
    if (commander::commander* queue = commander())
        queue->clear();
}

bool cphysics_world::engine_paused()
{
    engine_timing& timing = engine.timing();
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
