#pragma once
// The physics world and the spatial database, as the engine's frame sees
// them.
//
// g_physics_world is never null: until the physics library installs its
// world, one of the defaults below (simulating nothing) stands in.
// g_spatial_space (spatial/spatial_db.h) is made by start-up
// (database_create) and destroyed by shut-down, and committed once per game
// half. The world's frame operations have empty defaults, so a stand-in
// overrides only what it is asked about.
//
// Threads: on_frame and commit run in the game half (secondary thread);
// update_mcs inside the scheduler's pass; perform_one_simulation_step on the
// secondary thread after a map or quick load.

#include "core/math/vector.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "physics/spatial/spatial_db.h"
#include "vEdiroz/objects/u_link.h"

class cphysics_shell;
namespace commander {
class commander;
}
class u_archive;
struct shell_create_params;

class cnxph_world {
public:
    virtual ~cnxph_world() = default;

    virtual void on_frame() {}
    // Runs the world's pending command queues at once.
    virtual void flush_queues() {}
    // A saved game is loaded in place: the current scene is dropped and made
    // again, empty.
    virtual void cleanup_cur_scene(bool keep_static, bool keep_materials) { (void)keep_static, (void)keep_materials; }
    virtual void load_cur_scene(bool with_static) { (void)with_static; }
    // One step right after a load, so that bodies rest before the first frame.
    virtual void perform_one_simulation_step() {}
    // The scheduler's objects have been updated.
    virtual void update_mcs() {}
    // A temporary explosion force field at `center` that removes itself
    // after `time` milliseconds; the three floats go to the field as given.
    virtual void invoke_explosion_field(const _vec3<float>& center, float a, float b, float c, u32 time)
    {
        (void)center, (void)a, (void)b, (void)c, (void)time;
    }
    // Links point `point` of the shell to point `target_point` of the linked
    // object, keeping them about `distance` apart.
    virtual void physics_shell_link_to_obj(cphysics_shell* shell, u16 point, const u_link& target, u16 target_point,
                                           float distance)
    {
        (void)shell, (void)point, (void)target, (void)target_point, (void)distance;
    }
    // The queue of conditional commands the physics step executes; null
    // while no physics runs.
    virtual commander::commander* commander() { return nullptr; }
    // Whether the object collides with a shape of `group`: the group
    // matrix's entry for the object's own group (0 for a static prop or a
    // gone object, its shell's group for a body, 4 for other objects).
    // False for a group outside the matrix. Any thread; no lock.
    virtual bool objects_is_collidable(u32 group, const gtl::weak_ptr<uobject>& object);
    // The group of an object's ragdoll: 9 for the player the level
    // controls, 3 for every other.
    virtual u32 ragdoll_clg(uobject* object);
    // Builds a physics shell (see cphysics_shell::create_mt_safe); null
    // while no physics library makes shells.
    virtual cphysics_shell* create_shell(const shell_create_params& params, u_archive* in, u16 version)
    {
        (void)params, (void)in, (void)version;
        return nullptr;
    }
};

extern cnxph_world* g_physics_world;
