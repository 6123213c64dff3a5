// The physics world's scenes: load, cleanup and the deferred release of the
// actors released while a scene runs.

#include <algorithm>

#include "core/log/log.h"
#include "physics/cloth/cloth_shell.h"
#include "physics/controllers/nx_controller.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/forms/cform_restrictor.h"
#include "physics/forms/cnx_bottom_plane.h"
#include "physics/forms/collision_filter.h"
#include "physics/world/nx_world.h"

extern px::simulation_callback& simulation_clb;

namespace {

constexpr u32 collision_table_size = 324;

// Room for contact data: the physics library's first scene takes the
// blocks, later ones (the second scene) almost none.
void contact_room(px::scene_desc& desc, const px::physics& sdk)
{
    const bool first = sdk.scene_count() == 0;
    desc.contact_blocks = first ? 256 : 0;
    desc.max_contact_blocks = first ? 1024 : 2;
    desc.contact_report_bytes = first ? 8192 : 2;
}

px::scene_desc main_scene_desc(const px::physics& sdk)
{
    px::scene_desc desc;
    contact_room(desc, sdk);
    desc.gravity = {0, -gravity(), 0};
    desc.shader = collisions_filter3xx;
    desc.shader_constants = uphysics::get_collision_flags();
    desc.shader_constants_size = collision_table_size;
    desc.callback = &simulation_clb;
    desc.dispatcher = &g_scheduler;
    desc.flags = px::scene_flag::active_transforms | px::scene_flag::swept_contacts |
                 px::scene_flag::kinematic_pairs | px::scene_flag::require_rw_lock;
    return desc;
}

px::scene_desc second_scene_desc(const px::physics& sdk)
{
    px::scene_desc desc;
    contact_room(desc, sdk);
    desc.gravity = {0, -gravity(), 0};
    return desc;
}

} // namespace

void cnxph_world::load_cur_scene(bool register_frame)
{
    if (!m_sdk) {
        rlog("! physics: no physics library, the level has no physics scene");
        return;
    }
    // A scene left by a load without its cleanup goes first: its scenes
    // and actors would otherwise be lost.
    if (m_scene)
        cleanup_cur_scene(false, false);
    m_scene = m_sdk->create_scene(main_scene_desc(*m_sdk));
    m_second = m_scene ? m_sdk->create_scene(second_scene_desc(*m_sdk)) : nullptr;
    m_slots[0].scene = m_scene;
    m_slots[1].scene = m_second;
    if (!m_scene || !m_second) {
        rlog("! physics: the level's physics scene could not be made");
        release_scenes();
        return;
    }
    setup_base_materials();
    m_raycast = std::make_unique<cnx_raycast_scene>(*m_sdk);
    m_cct_manager = NxCreateControllerManager(*m_scene);
    while (queues_isnt_empty()) {
        commit_controller_releases();
        update_queues();
    }
    m_stepper = new nx_world_stepper(*m_scene, 1.0f / 60, 8);
    m_substeps = 0;
    enable_nxdbgr(0);
    load_super_static();
    init_penetrations();
    _init_fluids();
    rlog("* [PhysX] scene loaded: %u materials", m_sdk->material_count());
    if (register_frame)
        on_frame_register();
}

void cnxph_world::cleanup_cur_scene(bool full, bool unregister)
{
    if (m_in_flight) {
        wait_last_frame();
        m_in_flight = false;
    }
    if (unregister)
        on_frame_unregister(true);
    threading::scoped_lock<threading::mutex> hold(m_locker);
    cphysics_world::cleanup_cur_scene(full, unregister);
    put_scene_to_sleep();
    // The static collision leaves with the scene; the super-static form
    // keeps its meshes for the next load.
    clear_contacts();
    deinit_penetrations();
    if (m_super_static)
        m_super_static->destroy(false);
    release_static_pieces();
    // Explosions and other self-destructing fields end as they would at
    // their expiry; fields their owners still hold are destroyed, as
    // their kernels go with the scene.
    _ffs_force2destruct();
    ffs_cleanup();
    release_shells();
    cform_restrictor::release_actors();
    cleanup_cloth_shells_cache();
    drain_queues();
    drain_queues();
    std::fill(std::begin(m_materials), std::end(m_materials), nullptr);
    _deinit_fluids();
    drain_queues();
    // Releases still queued are carried out; controllers their owners
    // still hold stay theirs to release.
    if (m_cct_manager)
        m_cct_manager->commitControllersCreationUnsafe();
    NxReleaseControllerManager(m_cct_manager);
    m_controls.clear();
    m_meshes.destroy();
    release_scenes();
    // The scene took every body with it: held controls go now.
    m_mc_releases.clear();
    delete std::exchange(m_stepper, nullptr);
    m_substeps = 0;
    reset_s2ss();
    reset_buoyancy_objects();
    m_last_velocity_time = 0;
    // The models' meshes and materials go after every actor and skeleton
    // form that used them.
    m_raycast.reset();
    m_ph_models.clear();
    release_extra_materials();
}

void cnxph_world::load_super_static()
{
    if (cform_nxmesh_static* kept = m_super_static ? m_super_static->is_cform_nxmesh_static() : nullptr) {
        kept->construct(true, 0, false);
        return;
    }
    m_super_static = g_nx_cform_creator->create_supper_static_form();
}

void cnxph_world::static_form_built(cform_nxmesh_static* form)
{
    threading::scoped_lock<threading::spin_lock> hold(m_static_forms_lock);
    if (std::find(m_static_forms.begin(), m_static_forms.end(), form) == m_static_forms.end())
        m_static_forms.push_back(form);
}

void cnxph_world::static_form_gone(cform_nxmesh_static* form)
{
    threading::scoped_lock<threading::spin_lock> hold(m_static_forms_lock);
    std::erase(m_static_forms, form);
}

void cnxph_world::release_static_pieces()
{
    std::vector<cform_nxmesh_static*> forms;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_static_forms_lock);
        forms.swap(m_static_forms);
    }
    for (cform_nxmesh_static* form : forms)
        form->release_pieces();
}

void cnxph_world::shell_built(cphysics_shell* shell)
{
    threading::scoped_lock<threading::spin_lock> hold(m_shells_lock);
    std::erase_if(m_shells, [](const gtl::weak_ptr<cphysics_shell>& each) { return !each.get(); });
    m_shells.push_back(gtl::weak_ptr<cphysics_shell>(shell));
}

// Their actors go with the scene: a shell emptied now leaves nothing that
// its owner's later destroy would touch.
void cnxph_world::release_shells()
{
    std::vector<gtl::weak_ptr<cphysics_shell>> shells;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_shells_lock);
        shells.swap(m_shells);
    }
    for (const gtl::weak_ptr<cphysics_shell>& each : shells)
        if (cphysics_shell* shell = each.get(); shell && !shell->read_flag(cphysics_base::phf_destroyed))
            shell->destruct();
}

// Without static collision there is no lowest point to hang the plane
// under: no plane then, rather than one at the top of the float range.
void cnxph_world::init_penetrations()
{
    m_bottom_plane = nullptr;
    if (!m_super_static)
        return;
    const _aabb3 bounds = m_super_static->compute_bounds();
    if (bounds.min.y > bounds.max.y)
        return;
    m_bottom_plane = new cnx_bottom_plane(bounds.min.y);
}

// Scene teardown raises events of its own (releases of shells and forms,
// sleep changes): drained until nothing is left, so that none outlives the
// objects it names.
void cnxph_world::drain_queues()
{
    while (queues_isnt_empty()) {
        commit_controller_releases();
        patch_queues();
        update_queues();
    }
}

// Released controllers give their bodies back at the manager's commit; the
// release queue lets the controls go once their bodies are gone, so the
// list of controls is taken again.
void cnxph_world::commit_controller_releases()
{
    if (!m_cct_manager)
        return;
    m_cct_manager->commitControllersCreationUnsafe();
    list_controls();
}

void cnxph_world::put_scene_to_sleep()
{
    if (!m_scene)
        return;
    m_scene->lock_write();
    const u32 count = m_scene->actor_count();
    for (u32 i = 0; i < count; ++i) {
        px::rigid_actor* actor = nullptr;
        m_scene->actors(&actor, 1, i);
        px::rigid_dynamic* body = actor ? actor->is_rigid_dynamic() : nullptr;
        if (body && !(body->body_flags() & px::body_flag::kinematic) && !body->is_sleeping())
            body->put_to_sleep();
    }
    m_scene->unlock_write();
}

// Every pending release is carried out, whatever its stamp, before the
// scene itself goes.
void cnxph_world::release_scenes()
{
    for (scene_slot& slot : m_slots) {
        if (!slot.scene)
            continue;
        slot.scene->lock_write();
        nx_on_base_release_unsafe(nullptr, *slot.scene, true);
        slot.scene->unlock_write();
        slot.pending = {};
        slot.scene->release();
        slot.scene = nullptr;
    }
    m_scene = nullptr;
    m_second = nullptr;
}

// ---- deferred release ----

cnxph_world::scene_slot* cnxph_world::slot_of(const px::scene& scene)
{
    for (scene_slot& slot : m_slots)
        if (slot.scene == &scene)
            return &slot;
    return nullptr;
}

void cnxph_world::nx_on_base_release_unsafe(px::rigid_actor* actor, px::scene& scene, bool immediate)
{
    scene_slot* slot = slot_of(scene);
    if (actor && (immediate || !slot)) {
        actor->release();
        return;
    }
    if (!slot)
        return;
    const u32 now = scene.timestamp();
    if (actor) {
        slot->pending.push_back({actor, nullptr, now + 4});
        return;
    }
    auto due = [&](const nx_base2rem& record) { return immediate || record.stamp < now; };
    for (nx_base2rem& record : slot->pending)
        if (due(record))
            record.release();
    std::erase_if(slot->pending, due);
}

void cnxph_world::nx_on_base_release_unsafe(px::particle_system& particles, px::scene& scene, bool immediate)
{
    scene_slot* slot = slot_of(scene);
    if (immediate || !slot)
        particles.release();
    else
        slot->pending.push_back({nullptr, &particles, scene.timestamp() + 4});
}

void cnxph_world::nx_release_actor(px::rigid_actor*& actor)
{
    px::rigid_actor* doomed = std::exchange(actor, nullptr);
    if (!doomed)
        return;
    px::scene* scene = doomed->get_scene();
    if (!scene) {
        doomed->release();
        return;
    }
    scene->lock_write();
    scene->remove_actor(*doomed);
    nx_on_base_release_unsafe(doomed, *scene, false);
    scene->unlock_write();
}

void cnxph_world::sweep_releases()
{
    for (scene_slot& slot : m_slots) {
        if (!slot.scene)
            continue;
        slot.scene->lock_write();
        nx_on_base_release_unsafe(nullptr, *slot.scene, false);
        slot.scene->unlock_write();
    }
}

u32 cnxph_world::pending_releases(const px::scene& scene)
{
    scene_slot* slot = slot_of(scene);
    return slot ? u32(slot->pending.size()) : 0;
}
