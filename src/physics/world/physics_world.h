#pragma once
// The world room (physics/world/): the physics world the engine steps, its
// scenes and simulator thread, the queues that carry work between the game
// threads and the physics side, contacts, water, the force-field list and
// the particle effects' step, description records, the command queue and
// the ray front. Every other physics room is built on it; the engine, the
// renderer's sectors and the game reach it through g_physics_world. Which
// thread writes what is said in nx_world.h.
//
// The physics world and the spatial database, as the engine sees them.
//
// The physics world (cphysics_world) is the one object through which the
// game reaches the physics library. The game makes it at application start
// (physics_world_create), loads a scene with each level
// (physics_world_load_cur_scene), cleans it up when the level goes
// (physics_world_cleanup) and destroys the world at the end
// (physics_world_destroy). The working world is cnxph_world
// (physics/world/nx_world.h); it steps its scene on a simulator thread of its own
// while the game frame goes on, and hands results back through queues that
// the frame step drains.
//
// g_physics_world is never null: before physics_world_create and after
// physics_world_destroy a world of this base class, which simulates
// nothing, stands in. g_spatial_space (spatial/spatial_db.h) is made by start-up
// (database_create), destroyed by shut-down and committed once per game
// half. Their frame operations have empty defaults,
// so a stand-in overrides only what it is asked about.
//
// Threads: on_frame and commit run in the game half (secondary thread);
// update_mcs inside the scheduler's pass; perform_one_simulation_step on the
// loading thread while a level loads; create, load, cleanup and destroy on
// the thread that runs the game's start, level load and shut-down.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "particles/ph_peffect.h"
#include "physics/forms/cform.h"
#include "spatial/spatial_db.h"
#include "uRender/front/world_queries.h"

class cphysics_shell;
class icform;
class cnx_cform_server;
class nx_character;
namespace commander {
class commander;
}
namespace uphysics {
class i_ph_force_field;
class iphysics_owner;
} // namespace uphysics
namespace urender {
class font;
}
class u_archive;
struct shell_create_params;

// The level's contact callback: a static contact's speed, the two material
// numbers, the position and the normal.
using physics_static_callback = void (*)(float speed, u16 material0, u16 material1, const _vector& position,
                                         const _vector& normal);

// The physics world as the game sees it. The virtuals keep the order of
// the world's operations (its slots); the defaults simulate nothing, so the
// do-nothing world that stands in before physics_world_create (and after
// physics_world_destroy) is this class itself.
// The world is also what the renderer asks of the physics
// (urender::iworld_queries), installed with g_physics_world.
class cphysics_world : public urender::iworld_queries {
public:
    // ---- the renderer's questions (uRender/front/world_queries.h) ----
    bool particle_physics_variants() override { return advanced_physX_enabled() != 0; }
    bool nearest_static_hit(const _vec3<float>& origin, const _vec3<float>& direction, float range, u32 options,
                            u32 query_flags, s32& material, float& distance) override;

    // Makes the physics library's objects and starts the simulator; false
    // when there is nothing to make.
    virtual bool create() { return false; }
    // Stops the simulator and frees what create made; the scene must have
    // been cleaned up before.
    virtual void destroy() {}
    // Takes the scene down: `full` also drops what a reload of the same
    // level would reuse (a saved-game load keeps it); `unregister` stops
    // the frame steps first. The default clears the commander.
    virtual void cleanup_cur_scene(bool full, bool unregister);
    // Builds the level's scene; with `register_frame` frames step it.
    virtual void load_cur_scene(bool register_frame) { (void)register_frame; }
    // One game frame of physics (secondary thread).
    virtual void frame_step(float dt) { (void)dt; }
    virtual void set_static_callback(physics_static_callback callback) { (void)callback; }
    virtual void setup_base_materials() {}
    virtual void on_frame_register() {}
    virtual void on_frame_unregister(bool patch) { (void)patch; }
    // The level's static collision (null until it has one).
    virtual icform* get_super_static() { return nullptr; }
    virtual void update(float dt) { (void)dt; }
    // The scheduler's objects have been updated: whether a simulation is
    // running.
    virtual bool update_mcs() { return false; }
    // The queue of conditional commands the physics step executes; null
    // while no physics runs.
    virtual commander::commander* commander() { return nullptr; }
    virtual bool statistic_coarse(urender::font& font)
    {
        (void)font;
        return false;
    }
    virtual void statistic(urender::font& font) { (void)font; }
    // Once per game frame (secondary thread): frame_step with the game
    // delta unless the engine is paused without a single step pending.
    virtual void on_frame();
    // Runs the world's pending command queues at once.
    virtual void flush_queues() { update_queues(); }
    virtual bool cloth_params(const char* name, u32& indices, u32& vertices)
    {
        (void)name, (void)indices, (void)vertices;
        return false;
    }
    // One step right after a load, so that bodies rest before the first
    // frame (loading thread).
    virtual void perform_one_simulation_step() {}
    // The physics particle effect of a kind (world_queries.h).
    gtl::intrusive_ptr<uphysics::i_ph_peffect> add_peffect(u8 kind) override
    {
        (void)kind;
        return {};
    }
    virtual void rem_peffect(const gtl::weak_ptr<uphysics::i_ph_peffect>& effect) { (void)effect; }
    virtual s32 advanced_physX_enabled() { return 0; }
    virtual bool check_gpu_support() { return false; }
    // Force fields (physics/force_fields/force_field.h). The world's
    // list holds one reference to every field it made until the field is
    // destroyed; a caller that keeps a field wraps the answer in its own
    // gtl::intrusive_ptr at once. Null while no world or scene runs.
    //
    // A field around the owner's record (its iforce_field part).
    virtual uphysics::i_ph_force_field* create_force_field(const gtl::weak_ptr<uobject>& owner)
    {
        (void)owner;
        return nullptr;
    }
    // Destroys the field; the world's list lets it go at its next update.
    virtual void destroy_force_field(uphysics::i_ph_force_field* field) { (void)field; }
    // A radial push of `power` and `speed` in a sphere of `radius` at
    // `center`, on cloth and fluids, gone after `lifetime` milliseconds.
    virtual uphysics::i_ph_force_field* invoke_explosion_field(const _vec3<float>& center, float radius, float power,
                                                               float speed, u32 lifetime)
    {
        (void)center, (void)radius, (void)power, (void)speed, (void)lifetime;
        return nullptr;
    }
    // A field that only wakes the rigid bodies in the shapes, following
    // the object.
    virtual uphysics::i_ph_force_field* invoke_wakeup_field(const icform_shape::shape_list& shapes,
                                                            const gtl::weak_ptr<uobject>& object)
    {
        (void)shapes, (void)object;
        return nullptr;
    }
    // A movement-control field over the shapes (p0 power, p1 the
    // velocity's x), acting on what bit 0 of each flag says; inactive until
    // activated.
    virtual uphysics::i_ph_force_field* invoke_mc_field(const icform_shape::shape_list& shapes, float power,
                                                        const _vec3<float>& velocity, int rigid, int cloth,
                                                        int fluids)
    {
        (void)shapes, (void)power, (void)velocity, (void)rigid, (void)cloth, (void)fluids;
        return nullptr;
    }
    // Links point `point` of the shell to point `target_point` of the linked
    // object, keeping them about `distance` apart.
    virtual void physics_shell_link_to_obj(cphysics_shell* shell, u16 point, uphysics::iphysics_owner* target,
                                           u16 target_point, float distance)
    {
        (void)shell, (void)point, (void)target, (void)target_point, (void)distance;
    }
    // Whether the object collides with a shape of `group`: the group
    // matrix's entry for the object's own group (0 for a static prop or a
    // gone object, its shell's group for a body, 4 for other objects).
    // False for a group outside the matrix. Any thread; no lock.
    virtual bool objects_is_collidable(u32 group, const gtl::weak_ptr<uobject>& object);
    // The group of an object's ragdoll: 9 for the player the level
    // controls, 3 for every other.
    virtual u32 ragdoll_clg(uphysics::iphysics_owner* object);
    virtual ~cphysics_world() = default;
    // A movement control or a shell goes away: the commander's calls drop
    // their references to it (attractions end).
    virtual void release_ph_action(nx_character* control, cphysics_shell* shell);
    // Drains the queues the physics side processes once per frame; the
    // default runs the commander's update with the frame time.
    virtual void update_queues();
    // Drops the queued results (triggers, sleep changes, interpolations).
    virtual void patch_queues() {}
    virtual bool queues_isnt_empty() { return false; }

    // Builds a physics shell (see cphysics_shell::create_mt_safe); null
    // while no physics library makes shells.
    virtual cphysics_shell* create_shell(const shell_create_params& params, u_archive* in, u16 version)
    {
        (void)params, (void)in, (void)version;
        return nullptr;
    }
protected:
    // The engine is paused and no single step is pending: physics stands
    // still.
    static bool engine_paused();
};

extern cphysics_world* g_physics_world;
// The world that simulates nothing: g_physics_world when no working world
// is installed.
extern cphysics_world* const g_no_physics_world;
// The server that makes no forms, installed while no world is.
extern cnx_cform_server* const g_no_cform_creator;

// Makes the working world, installs it and runs its create().
void physics_world_create();
// Destroys the working world when there is one; the stand-in takes its
// place again.
void physics_world_destroy();
void physics_world_cleanup(bool full);
void physics_world_load_cur_scene();
void physics_world_set_static_callback(physics_static_callback callback);
void physics_world_flush_queues();
// The magnitude of the gravity the scenes apply along -y.
constexpr float gravity() { return 9.81f; }
