#pragma once
// cphysics_shell: the physics body of a gameplay entity, a rigid or
// articulated body built from a physics collection or the entity's model.
//
// Only what the object model asks of a shell is here: its creation through
// the physics world (which answers null while no physics library is
// installed), its flags, kinematic and sleeping state, the physical push of
// a hit, the break effects of a breakable shell, following a parent, its
// saved spawn data and its links to other shells. The physics library
// derives its shells from this class.
//
// Threads: created, changed and destroyed on the game thread. The link list
// is read by savers on task-pool jobs under the reader count; a writer
// holds `links_writer` while it changes the list.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/objects/u_link.h"

class uobject;
class u_archive;
struct hit_info;

// What a shell is built from: the creation arguments of create_mt_safe.
struct shell_create_params {
    uobject* owner = nullptr;
    int option1 = 0;
    str_shared source;
    const u_vector16<str_shared>* fixed_bones = nullptr;
    u16 collision_group = 0;
    int kind = 0;
    int type = 0;
    int option2 = 0;
    int option3 = 0;
    // Restore the saved state (it matches the model), and whether the
    // archive holds saved state at all: the shell reads it whenever it is
    // there, so the fields after it stay aligned.
    int use_saved = 0;
    int has_saved = 0;
};

// Counted only for weak references (the world's queued joint
// interpolations): the shell's owner holds it by pointer and destroys it.
class cphysics_shell : public gtl::intrusive_base {
public:
    // Bits of read_flag.
    static constexpr u32 flag_kinematic = 0x8;
    static constexpr u32 flag_attached = 0x20;
    static constexpr u32 flag_no_hits_sent = 0x1000;
    static constexpr u32 flag_send_hits = 0x200000;

    // A link from one of this shell's points to another object's point.
    struct link {
        const cphysics_shell* owner = nullptr;
        u_link other;
        // Kind 2 links are made at run time and not saved.
        u32 kind = 0;
        u16 src_bone = 0xFFFF;
        u16 dst_bone = 0xFFFF;
        float pref_dist = 0;
    };

    virtual ~cphysics_shell() = default;

    // Builds a shell through the physics world; null without one that
    // makes shells. Reads the saved state from `in` when has_saved is set.
    static cphysics_shell* create_mt_safe(const shell_create_params& params, u_archive* in, u16 version);
    // Destroys the shell (null: nothing) and empties the pointer.
    static void destroy(cphysics_shell*& shell, int flags);

    virtual void set_collision_group(u16 group) { collision_group = group; }
    virtual u16 get_clg() const { return collision_group; }
    virtual void kinematic(bool on) { set_flag_bit(flag_kinematic, on); }
    virtual void wake_up() { awake = 1; }
    virtual bool read_flag(u32 flag) const { return (flags & flag) != 0; }
    virtual _vec3<float> lin_vel() const { return {0, 0, 0}; }
    virtual void interpolate_transform(_matrix& out, float seconds) { (void)out, (void)seconds; }
    virtual void force_global_pose(const _matrix& pose) { (void)pose; }
    // The physical push of a hit.
    virtual void hit(const hit_info& h) { (void)h; }
    virtual bool is_breakable() const { return false; }
    virtual void break_particles_break(const str_shared& name) { (void)name; }
    virtual void break_particles_death(const str_shared& name) { (void)name; }
    virtual void block_breaking(bool block) { (void)block; }
    virtual void attach(const _matrix& parent_xform) { (void)parent_xform, set_flag_bit(flag_attached, true); }
    virtual void attached_xform(const _matrix& parent_xform) { (void)parent_xform; }
    virtual void detach(int stay_kinematic)
    {
        set_flag_bit(flag_attached, false);
        kinematic(stay_kinematic != 0);
    }
    // The shell's own spawn data; what create_mt_safe reads back.
    virtual void save_dynamic(u_archive& out) { (void)out; }
    virtual uobject* owner_get() const { return nullptr; }
    // One frame of the joints' interpolation over [start, end] (engine
    // milliseconds); true while the window lasts, so the world asks again
    // next frame. Physics side, under the world mutex.
    virtual bool _interpolate_joints(u32 start, u32 end)
    {
        (void)start, (void)end;
        return false;
    }
    // The world transform of the bone's element; false when no element
    // carries the bone.
    virtual bool element_get_u_xform(u16 bone, _matrix& out) const
    {
        (void)bone, (void)out;
        return false;
    }
    // A force, or with `impulse` an impulse, in world axes on the bone's
    // element (the whole shell for bone 0xFFFF).
    virtual void apply_fi(const _vec3<float>& force, bool impulse, u16 bone) { (void)force, (void)impulse, (void)bone; }
    // What a ragdoll's start asks of its shell: whether it is fully built,
    // its mass, the velocity of the whole shell and of one bone's element.
    virtual bool ready() const { return true; }
    virtual float mass() const { return 0; }
    virtual void lin_vel(const _vec3<float>& v) { (void)v; }
    virtual void element_lin_vel(u16 bone, const _vec3<float>& v) { (void)bone, (void)v; }
    void raise_flag(u32 flag) { set_flag_bit(flag, true); }

    // Reader side of the link list (savers).
    void links_read_lock() const;
    void links_read_unlock() const { links_readers.fetch_sub(1, std::memory_order_release); }

    float break_impulse_threshold = 0;
    // Non-zero while any element is awake.
    u32 awake = 0;
    u32 flags = 0;
    u16 collision_group = 0;
    u_vector<u16> fixed_bones;
    u_vector<link> links;
    mutable std::atomic<u32> links_readers{0};
    std::atomic<bool> links_writer{false};

protected:
    void set_flag_bit(u32 flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
};
