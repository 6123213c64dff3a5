// The physics world's particle effects (physics/fluids/nx_fluid.h): made from the
// particle presets with each scene, constructed and committed by the
// physics frame, destroyed with the scene; and the switch of the debug
// view.

#include "core/log/log.h"
#include "particles/particle_manager.h"
#include "physics/world/nx_world.h"
#include "vEdiroz/engine/cengine.h"

// Keeps one particle effect per preset kind in a list indexed by kind, and steers each by its
// state. Loading a scene fills the list, an update constructs the effects that are waiting, the
// simulate step advances those that are live, and scene cleanup destructs them before the scenes
// are released. These methods share the list under one spin lock; the debug view switch works on
// the main scene instead.
void cnxph_world::_init_fluids()
{
    threading::scoped_lock<threading::spin_lock> hold(m_fluids_lock);
    m_fluids.clear();
    m_fluids.reserve(fluid_kinds);
    for (u8 kind = 0; kind < fluid_kinds; ++kind) {
        const upapi::physx_preset* preset = g_particles->get_physx_preset(upapi::physx_preset_type(kind));
        ph_fluid::params params;
        if (!preset)
            rlog("!G physics: the particle data has no preset \"%s\": its effects do not collide",
                 upapi::physx_preset_names[kind]);
        const bool usable = preset && ph_fluid::params_from_preset(kind, *preset, params);
        // An unusable preset still takes a slot, as null, so that an effect's index stays equal to
        // its kind.
        m_fluids.push_back(usable ? gtl::intrusive_ptr<ph_fluid>(new ph_fluid(params)) : nullptr);
    }
}

void cnxph_world::_deinit_fluids()
{
    threading::scoped_lock<threading::spin_lock> hold(m_fluids_lock);
    for (gtl::intrusive_ptr<ph_fluid>& fluid : m_fluids) {
        if (!fluid)
            continue;
        fluid->set_state(ph_fluid::state_destroying);
        // Destructed explicitly, since a reference handed out by add_peffect can keep the object
        // alive after the list lets go.
        fluid->destruct();
    }
    m_fluids = {};
}

void cnxph_world::_update_fluids()
{
    threading::scoped_lock<threading::spin_lock> hold(m_fluids_lock);
    for (const gtl::intrusive_ptr<ph_fluid>& fluid : m_fluids) {
        if (!fluid)
            continue;
        while (fluid->state() == ph_fluid::state_destroying)
            threading::spin_pause();
        if (fluid->state() == ph_fluid::state_waiting)
            fluid->construct(*this);
    }
}

void cnxph_world::simulate_fluids()
{
    threading::scoped_lock<threading::spin_lock> hold(m_fluids_lock);
    for (const gtl::intrusive_ptr<ph_fluid>& fluid : m_fluids)
        if (fluid && fluid->state() == ph_fluid::state_live)
            fluid->update();
}

gtl::intrusive_ptr<uphysics::i_ph_peffect> cnxph_world::add_peffect(u8 kind)
{
    threading::scoped_lock<threading::spin_lock> hold(m_fluids_lock);
    // Also covers the time before a load and after a cleanup, when the list is empty.
    if (kind >= m_fluids.size())
        return {};
    return gtl::intrusive_ptr<uphysics::i_ph_peffect>(m_fluids[kind].get());
}

void cnxph_world::enable_nxdbgr(int on)
{
    if (!m_scene)
        return;
    // The main scene is created with require_rw_lock, so its parameters are changed under the
    // write lock.
    px::scene_write_lock hold(m_scene);
    m_scene->set_visualization_parameter(px::visualization_parameter::scale, 0);
    if (!on)
        return;
    m_scene->set_visualization_parameter(px::visualization_parameter::cull_box, 1);
    const _vector& at = engine.camera().position;
    // With the camera at (100, 20, 0) the box spans x -400 to 600, y -80 to 120 and z -500 to 500.
    m_scene->set_visualization_culling_box({{at.x - 500, at.y - 100, at.z - 500}, {at.x + 500, at.y + 100, at.z + 500}});
}
