#pragma once
// The force-fields room (physics/force_fields/): the force-field layer over
// the physics' scenes, its kernels, and the game force fields the world
// makes, lists and steps before each substep. Game code and script blocks
// ask the world for fields; movement controls hold their bone fields.
//
// Game force fields: what game code holds of a force field.
//
// Game code describes a field with a force_field_data record and asks the
// physics world for a counted field (uphysics::i_ph_force_field):
// create_force_field around an object that keeps the record
// (iforce_field), or one of the world's short-lived fields (explosions,
// wake-up, movement control), which keep their own copy. base_force_field
// turns the record into one force field of the layer (nx_force_field.h)
// with a kernel by type (nx_ff_kernels.h), and a second field with the
// rotator kernel when the record asks for it; it keeps their pose on the
// owner, switches their interactions on and off, rewrites the kernel when
// the record changes and releases everything when destroyed (the counted
// object lives on until its last reference goes).
//
// Kinds: directional_anim_force_field animates a target velocity between
// two phases; wakeup_force_field follows another object;
// self_destruct_force_field destroys itself when its time is up.
//
// Threads: every operation takes the field's ph_lockable lock (a writer
// for changes, a reader for is_active and in_volume); the lock is not
// re-entrant, so the underscored operations, which the locked ones call,
// assume it held. The physics side simulates a field under its writer
// lock (simulate).

#include <atomic>

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "physics/force_fields/force_field_data.h"
#include "physics/force_fields/nx_force_field.h"
#include "physics/world/ph_lockable.h"

class uobject;
class base_force_field;
class directional_anim_force_field;
class wakeup_force_field;
class self_destruct_force_field;

namespace uphysics {

class i_ph_force_field : public gtl::intrusive_base {
public:
    virtual ~i_ph_force_field() = default;
    // Whether the volume's box overlaps the box (touching counts).
    virtual bool in_volume(const _aabb3& box) = 0;
    // Constructed, and acting on rigid bodies, cloth or fluids.
    virtual bool is_active() = 0;
    virtual bool is_contructed() = 0;
    virtual void create() = 0;
    virtual void destroy() = 0;
    // The pose of the owner (or of what the field follows).
    virtual void update_xform() = 0;
    // The given transform, its axes normalised.
    virtual void update_xform(const _matrix& m) = 0;
    // Radial push and movement-control fields with their own record: p0 and
    // p1 become the power and the velocity's x; then as update_by_data.
    virtual void update_power_and_vel(float power, const _vec3<float>& velocity) = 0;
    virtual void activate(int on) = 0;
    // Rewrites the kernel from the record and switches an inactive field
    // on.
    virtual void update_by_data() = 0;
    virtual base_force_field* is_base_force_field() = 0;
    virtual self_destruct_force_field* is_self_destruct_force_field() = 0;
};

} // namespace uphysics

class base_force_field : public uphysics::i_ph_force_field, public ph_lockable {
public:
    // With its own copy of the record; created at once.
    explicit base_force_field(const force_field_data& data);
    // Reading the owner's record while the owner offers one; the caller
    // calls create().
    explicit base_force_field(const gtl::weak_ptr<uobject>& owner);
    ~base_force_field() override;

    bool in_volume(const _aabb3& box) override;
    bool is_active() override;
    bool is_contructed() override { return m_first.field != nullptr; }
    void create() override;
    void destroy() override;
    void update_xform() override;
    void update_xform(const _matrix& m) override;
    void update_power_and_vel(float power, const _vec3<float>& velocity) override;
    void activate(int on) override;
    void update_by_data() override;
    base_force_field* is_base_force_field() override { return this; }
    self_destruct_force_field* is_self_destruct_force_field() override { return nullptr; }

    virtual directional_anim_force_field* is_directional_anim_force_field() { return nullptr; }
    virtual wakeup_force_field* is_wakeup_force_field() { return nullptr; }
    virtual bool _is_active();
    // Makes a self-destruct field expire at the world's next update.
    virtual void force2destruct() {}
    // The world's update of every field, before its step.
    virtual void update() {}
    virtual void _activate(int on);
    virtual _matrix my_xform();

    // ---- what the world and the kernels read (the lock held) ----
    // The owner's record while it offers one, else the own copy; null
    // without either.
    const force_field_data* _data() const;
    NxForceField* first_field() const { return m_first.field; }
    NxForceField* second_field() const { return m_second.field; }
    // The volume's box in the world: the empty box without a record or
    // fields.
    px::bounds3 volume_bbox();
    px::bounds3 _volume_bbox() const;
    // One substep of both fields under the writer lock.
    void simulate(float dt);

protected:
    struct ff_pair {
        NxForceFieldKernel* kernel = nullptr;
        NxForceField* field = nullptr;
    };

    void _create();
    void _destroy();
    void _update_xform(const _matrix& m);
    void _update_by_data();
    void construct_ff(ff_pair& pair, NxForceFieldCoordinates coordinates);
    void set_active_state(int on, ff_pair& pair);
    NxForceFieldKernel* first_kernel();
    NxForceFieldCoordinates first_coordinates(const force_field_data& data) const;

    gtl::weak_ptr<uobject> m_owner;
    ff_pair m_first;
    ff_pair m_second;
    force_field_data* m_own = nullptr;
};

class directional_anim_force_field final : public base_force_field {
public:
    using base_force_field::base_force_field;
    directional_anim_force_field* is_directional_anim_force_field() override { return this; }
    // Advances the phase by the engine's frame time and animates the
    // target.
    void update() override;
    // The phase step of update, with the frame time given.
    void animate(float dt);
    // (vx, vy, vz, gain) the kernel pushes toward.
    const _vec4<float>& target() const { return m_target; }

private:
    float m_time = 0;
    _vec4<float> m_target = {0, 0, 0, 0};
    bool m_was_middle = false;
};

class wakeup_force_field final : public base_force_field {
public:
    wakeup_force_field(const force_field_data& data, const gtl::weak_ptr<uobject>& followed);
    wakeup_force_field* is_wakeup_force_field() override { return this; }
    // The followed object's transform; the pose stays while it is gone.
    void update_xform() override;

private:
    gtl::weak_ptr<uobject> m_followed;
};

class self_destruct_force_field final : public base_force_field {
public:
    // Expires at `expiry` (engine milliseconds); placed at `center`.
    self_destruct_force_field(const force_field_data& data, u32 expiry, const _vec3<float>& center);
    self_destruct_force_field* is_self_destruct_force_field() override { return this; }
    void update() override;
    // Any thread: the next update destroys the field.
    void force2destruct() override { m_expiry.store(0, std::memory_order_relaxed); }
    _matrix my_xform() override { return m_xform; }

private:
    std::atomic<u32> m_expiry;
    _matrix m_xform;
};
