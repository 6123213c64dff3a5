#pragma once
// cnxph_element: one rigid part of a physics shell, one physics actor whose
// shapes carry the collision geometry of one or more skeleton bones, with
// one root bone that the element moves and is moved by.
//
// The element keeps the game side's copy of its actor's pose (world_xform),
// the relation between the actor and its root bone (bone_shift: bone pose =
// bone_shift followed by the actor pose), the root bone's model-space
// transform (bone_matrix), its velocity as the game sees it and ray-cast
// copies of its shapes, so that rays and the game read it without the
// scene lock.
//
// Threads: the element has no lock of its own. It runs under its shell's
// lock (readers for queries, the writer for changes); the physics world's
// frame step hands it the simulated pose (nx_update) under the shell's
// write lock. Every read of the actor takes the scene's read lock, every
// change its write lock, around each call.
//
// Transforms are row-vector _matrix values (physics/shells/physics_shell.h's
// owner matrices): "a followed by b" is product(a, b).

#include <vector>

#include "core/math/constants.h"
#include "physics/forms/nx_raycast_shape.h"
#include "physics/shells/physics_shell.h"

class cnx_geom;
class cskeleton;
namespace px {
class rigid_dynamic;
class material;
} // namespace px

class cnxph_element : public cphysics_element {
public:
    struct raycast_shape_entry {
        NX_RAYCAST_SHAPE shape;
        cnx_geom* geom;
    };

    cnxph_element() = default;
    ~cnxph_element() override;

    // Binds the actor (its shapes' user data hold their bones) and the
    // root bone's model transform.
    void init(px::rigid_actor* actor, u16 bone, const _matrix& bone_matrix);
    // Tells every shape's piece the owner; a sleeping body stays asleep.
    void owner_set();
    void destruct() override;
    void _update_raycast_shapes();

    void set_collision_group(u16 group) override;
    void set_collision_mask(u16 mask) override;
    // The inclusion group (word 1) of every shape.
    void set_inclusion_group(u32 group);
    void set_mtrl(px::material* material);
    void mass(float m) override;
    void density(float d) override;
    float mass() const override;
    void set_lin_damping(float d);
    void set_ang_damping(float d);

    _vec3<float> lin_vel() const override { return velocity; }
    void lin_vel(const _vec3<float>& v) override;
    _vec3<float> point_velocity(const _vec3<float>& point) const override;
    _vec3<float> ang_vel() const override;
    void ang_vel(const _vec3<float>& w) override;
    // Game time in ms; dt = now - velocity_stamp: above 0.2 s the velocity
    // is 0, else the simulated one or the pose change over dt.
    void update_velocity(const _vec3<float>& old_position, const _vec3<float>& new_position);

    bool is_nx_awake() const;
    bool is_u_awake() const { return read_flag(phf_u_awake) != 0; }
    void wake_up() override;
    void put_to_sleep() override;
    void set_kinematic_flag(bool on);
    void kinematic(bool on) override;
    bool is_fixed() const;
    void fix();
    void unfix(int keep_kinematic);
    void enable_gravity(bool on);
    bool gravity_enabled() const;

    // With `pos` a force at that world point, else at the centre of mass.
    void apply_fi(const _vec3<float>& f, bool impulse, const _vec3<float>* pos);
    // An impulse dir x power at the world point `at`.
    void apply_impulse_trace(const _vec3<float>& at, const _vec3<float>& dir, float power);
    // Pulls the actor towards m's position.
    void try_move_to(const _matrix& m);
    // A push while the sleep guard waits on the element restarts its wait.
    void note_push();

    // Places the actor so that its bone sits at m (axes normalised); with
    // teleport (or a static actor) at once, else as the kinematic target.
    void move_to(const _matrix& m, int teleport);
    // Mode 0 leaves a simulated element alone.
    void move_to_bone(const _matrix& m, int mode);
    void _place2bone();
    void _apply_transformation(const _matrix& inverse_bind, const _matrix& m);
    void bone_shift_update(const _matrix& bone_world);
    virtual void nx_update(const px::transform& pose, bool with_velocity);
    // Follows the simulated pose with the bone matrix.
    void u_update();
    // The same with the owner's unscaled transform and skeleton at hand
    // (the shell's update of all its elements).
    void u_update(const _matrix& owner_unit, const cskeleton* skeleton);

    // The bone matrix as the skeleton wants it.
    void callback(_matrix& out, const uskeleton::bone_def* bone) const;
    // The same, and the actor pulled towards the pose given in model space.
    void callback(_matrix& out, const _matrix& pose, const uskeleton::bone_def* bone);

    cnx_geom* geom_by_bone(u16 bone) const;
    // The bones of the actor's shapes that are pieces, in shape order
    // (the scene's read lock).
    std::vector<u16> shape_bones() const;
    cnx_geom* root_geom() const { return geom_by_bone(m_root_bone); }
    u16 gmtrl() const;
    // The centre of mass in the world.
    _vec3<float> com() const;
    px::rigid_dynamic* dynamic() const;
    px::rigid_actor* nx_actor() const { return actor; }
    // The bone's pose in the world from the actor's: bone_shift followed by
    // world_xform.
    _matrix bone_pose() const;

    _vec3<float> velocity = {0, 0, 0};
    px::rigid_actor* actor = nullptr;
    u32 velocity_stamp = 0;
    u_vector16<raycast_shape_entry> raycast_shapes;
    _matrix world_xform = m4f_identity;
    _matrix bone_shift = m4f_identity;
    _matrix bone_matrix = m4f_identity;

private:
    void release_pieces();
};

// The actor's centre of mass in the world (the scene's read lock).
_vec3<float> nx_com(px::rigid_actor& actor);
