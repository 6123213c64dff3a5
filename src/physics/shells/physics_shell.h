#pragma once
// The shells room (physics/shells/): the bodies of game objects - shells,
// their elements and joints, breakable shells, shell links and saves, and
// the building of shells from physics models. The object model makes and
// owns shells; the world steps them on its side. Threads: below.
//
// cphysics_shell: the physical body of one game object, a set of rigid
// elements (cnxph_element, physics/shells/nx_element.h: one physics actor each,
// whose shapes belong to skeleton bones) held together by joints
// (physics/shells/nx_joint.h), with links that tie it to other shells or to
// movement controls.
//
// Who calls it: the object model makes a shell for its object
// (create_mt_safe, through the physics world), drives it while the object
// is carried (attach, attached_xform, detach, kinematic) and reads it back
// while it is simulated (interpolate_transform moves the owner's transform
// to the root element); the skeleton asks it for the bones its elements
// drive (the bone callback); the physics world hands it sleep changes and
// buoyancy; the ray front asks it through its collision form (shell_cform).
//
// What it promises:
// - creation runs wholly on the calling thread: the shell is built (from
//   its physics model, or one box around the visual model when no physics
//   model builds), flagged, fixed and registered with the skeleton before
//   create_mt_safe returns;
// - a shell made by create_mt_safe is released by destroy through the
//   world's release queue: it is emptied at once (its actors leave the
//   scene), the object itself goes on the physics side;
// - shells and elements are counted objects: weak pointers reach them
//   safely from queues and other objects.
//
// Building from a physics model (physics_shell_build.cpp): the model's
// collection comes from the physics-model registry (physics_models.h); its
// actors named after bones are grouped along the skeleton into elements
// (shell_receivers.h) and its six-degrees-of-freedom joints join them. A
// model still streaming builds nothing now: the registry rebuilds the shell
// (reload_model) at the frame step that commits the model, and meanwhile
// the shell is its visual model's box.
//
// Hits, joints and links (physics_shell_hits.cpp): a hit pushes the
// element of its bone; an element can be taken out (kill_element: its
// joints go, its bone is hidden); links tie an element to another shell or
// a controller by a distance joint (recorded in both shells), or to the
// world by a spherical joint through a kinematic anchor the game moves.
// Breakable shells (nx_shell_breakable.h) split under hits and explosions.
// The saved record (physics_shell_save.cpp) is written with the owner's
// save and applied after the rebuild. Cloth shells are physics/cloth/cloth_shell.h.
//
// Threads and locks: any game thread, the skeleton update (callback, under
// the read lock, so several bones of one skeleton may be served at once)
// and the physics world's event processing. The shell's ph_lockable is not
// re-entrant: an operation that holds it calls only the unlocked forms
// (the names beginning with an underscore) and element operations. The
// shell lock is taken before the scene lock, never after it. The flag word
// is atomic, so reading and changing flags needs no lock.

#include <atomic>
#include <vector>

#include "animation/player/control.h"
#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "physics/world/ph_lockable.h"

class uobject;
class u_archive;
class icform;
class uph_shape_base;
class cphysics_shell;
class cloth_shell;
class cphysics_element;
class cnxph_element;
class cnx_geom;
class cphysics_joint;
struct hit_info;
namespace urender {
class model;
}
namespace uspatial {
struct ray_defs;
struct box_defs;
struct rq_result;
} // namespace uspatial
namespace px {
class rigid_actor;
}
namespace uphysics {
class iphysics_owner;
}

// What a shell is built from: the creation arguments of create_mt_safe.
struct shell_create_params {
    uphysics::iphysics_owner* owner = nullptr;
    // Non-zero: every element is kinematic.
    int kinematic = 0;
    // The physics model to build from.
    str_shared physics_name;
    // Names of bones whose elements stay fixed ("link" is skipped).
    const u_vector16<str_shared>* fixed_bones = nullptr;
    u16 collision_group = 0;
    // Non-zero: the shell draws its own inclusion-group number.
    int own_group = 0;
    // A cphysics_shell::shell_type.
    int type = 0;
    int no_attached_moves = 0;
    // Handed to the build from a physics model.
    int build_option = 0;
    // Either non-zero: the archive holds the shell's saved state.
    int load_a = 0;
    int load_b = 0;
};

// What shells and elements share: the flag word and the body operations
// both answer. The defaults are those of a body that has nothing.
class cphysics_base : public gtl::intrusive_base {
public:
    enum ph_flag : u32 {
        phf_from_visual_model = 0x1,
        phf_cloth_cache_pending = 0x2,
        phf_wake_after_load = 0x4,
        phf_kinematic = 0x8,
        phf_first_physics_name = 0x10,
        phf_attached = 0x20,
        phf_own_inclusion_group = 0x40,
        phf_sleep_pending = 0x80,
        phf_sleep_disturbed = 0x100,
        phf_no_attached_moves = 0x200,
        phf_additional_shell = 0x400,
        phf_destroyed = 0x800,
        phf_breaking_blocked = 0x1000,
        phf_nx_kinematic = 0x4000,
        phf_saved_velocity = 0x8000,
        phf_u_awake = 0x10000,
        phf_in_water = 0x20000,
        phf_bone_driven = 0x40000,
        phf_bone_callback_on = 0x80000,
        phf_mt_safe = 0x100000,
        phf_breakable_type = 0x200000,
    };

    virtual ~cphysics_base() = default;
    virtual void destruct() { m_ph_flag.store(0, std::memory_order_release); }
    virtual void set_collision_group(u16 group) { (void)group; }
    virtual void set_collision_mask(u16 mask) { (void)mask; }
    virtual void mass(float m) { (void)m; }
    virtual void density(float d) { (void)d; }
    virtual float mass() const { return 0; }
    virtual float volume() const { return 0; }
    virtual _vec3<float> lin_vel() const { return {0, 0, 0}; }
    virtual void lin_vel(const _vec3<float>& v) { (void)v; }
    virtual _vec3<float> point_velocity(const _vec3<float>& point) const
    {
        (void)point;
        return {0, 0, 0};
    }
    virtual _vec3<float> ang_vel() const { return {0, 0, 0}; }
    virtual void ang_vel(const _vec3<float>& w) { (void)w; }
    // Raises or clears phf_kinematic.
    virtual void kinematic(bool on) { on ? raise_flag(phf_kinematic) : reset_flag(phf_kinematic); }
    virtual void wake_up() {}
    virtual void put_to_sleep() {}
    void raise_flag(u32 flag) { m_ph_flag.fetch_or(flag, std::memory_order_acq_rel); }
    void reset_flag(u32 flag) { m_ph_flag.fetch_and(~flag, std::memory_order_acq_rel); }
    // The masked bits; non-zero when any of them is set.
    u32 read_flag(u32 flag) const { return m_ph_flag.load(std::memory_order_acquire) & flag; }
    virtual cphysics_element* is_cphysics_element() { return nullptr; }
    virtual cphysics_shell* is_cphysics_shell() { return nullptr; }
    // The shell whose flags choose the sleep guard's timeout: the body
    // itself for a shell, an element's shell otherwise.
    virtual const cphysics_base& shell_base() const { return *this; }

protected:
    // For a destruct that leaves only these bits.
    void assign_flags(u32 flags) { m_ph_flag.store(flags, std::memory_order_release); }

private:
    std::atomic<u32> m_ph_flag{0};
};

// An element as the shell sees it: its root bone, break impulse and shell.
class cphysics_element : public cphysics_base {
public:
    cphysics_element* is_cphysics_element() override { return this; }
    const cphysics_base& shell_base() const override;
    virtual uphysics::iphysics_owner* owner_get() const;
    u16 root_bid() const { return m_root_bone; }
    void set_bone_root(u16 bone) { m_root_bone = bone; }
    cphysics_shell* shell() const { return m_shell; }
    void shell(cphysics_shell* holder) { m_shell = holder; }
    // Adds to the accumulated break impulse, kept within 0 to 65,535 (a
    // sum above is logged; a negative or undefined one counts as 0).
    void add_break_impulse(float impulse);
    void reset_break_impulse() { m_break_impulse = 0; }
    float get_break_impulse() const { return float(m_break_impulse); }
    // Registers (or drops) the shell as the skeleton's callback of the
    // element's root bone.
    void enable_bone_callback(bool on);

protected:
    u16 m_break_impulse = 0;
    u16 m_root_bone = 0xFFFF;
    cphysics_shell* m_shell = nullptr;
};

class cnxph_joint;
class cnx_6dof_joint_base;
class cnx_6dof_joint_interp;

// A joint a shell holds: between two of its elements (physics/shells/nx_joint.h),
// or a link's. The defaults are those of a joint that joins nothing.
class cphysics_joint {
public:
    virtual ~cphysics_joint() = default;
    // Makes the joint between two actors (the first may be none).
    virtual void create(px::rigid_actor* a, px::rigid_actor* b, const void* param) { (void)a, (void)b, (void)param; }
    // Releases the physics joint; a second call does nothing.
    virtual void destroy() = 0;
    virtual void shell(cphysics_shell* holder) { m_shell = holder; }
    // The elements joined; none for a side held to the world.
    virtual cnxph_element* first() const { return nullptr; }
    virtual cnxph_element* second() const { return nullptr; }
    virtual px::rigid_actor* my_actor(u32 side) const
    {
        (void)side;
        return nullptr;
    }
    virtual void move_actor(u32 side, const _matrix& m) { (void)side, (void)m; }
    virtual cnxph_joint* is_cnx_joint() { return nullptr; }
    virtual bool is_base_simple_joint() const { return false; }

    cphysics_shell* holder() const { return m_shell; }
    u16 bone = 0xFFFF;

protected:
    cphysics_shell* m_shell = nullptr;
};

// A link from one of a shell's elements to another object.
struct shell_link {
    static constexpr s32 kind_controller = 0;
    static constexpr s32 kind_shell = 1;
    static constexpr s32 kind_world = 2;

    // Owned by the link (a kind-1 joint by the pair: released once).
    cphysics_joint* joint = nullptr;
    // The shell that made the link.
    cphysics_shell* shell = nullptr;
    // The controller (its uph_shape_base) for kind 0, the other
    // cphysics_shell for kind 1.
    void* target = nullptr;
    u16 bone = 0xFFFF;
    u16 target_bone = 0xFFFF;
    // Kind 1: the distance asked for (negative: the current one).
    float distance = 0;
    s32 kind = kind_controller;
};

class cphysics_shell : public cphysics_base, public uskeleton::bone_callback, public ph_lockable {
public:
    enum shell_type : int {
        st_body = 0,
        st_breakable_blocked = 1,
        st_breakable = 2,
        st_cloth = 3,
        st_additional = 4,
    };
    using ray_receiver = fastdelegate::FastDelegate<void(uspatial::rq_result&)>;

    cphysics_shell() = default;
    ~cphysics_shell() override;

    // ---- creation and release (lifecycle) ----
    // Builds a shell for the owner through the physics world; null while no
    // physics library makes shells, or for an unknown type.
    static cphysics_shell* create_mt_safe(const shell_create_params& params, u_archive* in, u16 version);
    // With `shell` given it is rebuilt in place; with `model` given the
    // owner is not set again.
    static cphysics_shell* create_mt_safe_ex(cphysics_shell* shell, const shell_create_params& params,
                                             urender::model* model, u_archive* in, u16 version);
    // Releases the shell (null: nothing) and clears the pointer: a shell
    // made by create_mt_safe goes through the world's release queue.
    static void destroy(cphysics_shell*& shell, int to_cloth_cache);
    // Rebuilds the shell after its physics model was (re)loaded.
    static void reload_model(cphysics_shell* shell);

    void destruct() override;
    // Builds the elements of a constructed shell.
    virtual void create_mt_unsafe(const shell_create_params& params, u_archive* in, u16 version);
    // One box around the owner's model, on its skeleton's root bone; its
    // body sweeps its steps with `build_option` (a thrown object).
    virtual void build_from_visual_model(int kinematic, int build_option, u32 group_number);
    // The elements from the physics model; 0 when it cannot build.
    virtual int build_from_file(const str_shared& name, int kinematic, int build_option, u32 group_number);
    // Wraps a new actor of this shell as an element; the caller holds the
    // write lock, and the scene's write lock since it created the actor (its
    // shapes' user data hold bones until then, which no step may deliver).
    cnxph_element* _create_element(px::rigid_actor* actor, u16 bone, const matrix_43T& bone_xform, int kinematic);
    // The model's skeleton calls this shell back.
    virtual bool ready() const;
    void add_orig_kinematic(u16 bone);
    cphysics_shell* is_cphysics_shell() override { return this; }
    virtual void owner_set(uphysics::iphysics_owner* owner);
    // The owner, null when it is gone.
    virtual uphysics::iphysics_owner* owner_get() const;
    virtual bool has_model() const;
    // The owner's visual model; null without one.
    virtual urender::model* model() const;
    // A cloth shell (physics/cloth/cloth_shell.h); null for the other kinds.
    virtual cloth_shell* dcast_cloth_shell() { return nullptr; }
    // With 0: the owner's cloth model is loaded at the next frame step, so
    // its first cloth shell builds at once. Answers 0.
    static int prefetch2cache(int which, uphysics::iphysics_owner* owner);
    u16 get_clg() const { return clg; }

    // ---- body operations ----
    void set_collision_group(u16 group) override;
    void _set_collision_group(u16 group);
    void _setup_collision_group(u16 group) { clg = u8(group); }
    void set_collision_mask(u16 mask) override;
    void _set_collision_mask(u16 mask);
    void mass(float m) override;
    void density(float d) override;
    float mass() const override;
    float _mass() const;
    float volume() const override;
    _vec3<float> lin_vel() const override;
    void lin_vel(const _vec3<float>& v) override;
    void _lin_vel(const _vec3<float>& v);
    _vec3<float> point_velocity(const _vec3<float>& point) const override;
    _vec3<float> ang_vel() const override;
    // w in each element's own frame.
    void ang_vel(const _vec3<float>& w) override;
    void _ang_vel(const _vec3<float>& w);
    void kinematic(bool on) override;
    void _enable_bone_callback(bool on);
    void wake_up() override;
    void put_to_sleep() override;
    void _put_to_sleep();
    virtual void set_lin_damping(float d);
    virtual void set_ang_damping(float d);
    // Every element's shapes take the world's base material of the preset
    // (0 to 3, cnxph_world::mtrl_preset2mtrl); an unknown preset changes
    // nothing.
    void set_mtrl_preset(u32 preset);
    bool has_elements() const;
    bool has_kinematic_elements() const;
    // Bone 0xFFFF: the whole shell, shared among the elements by mass at
    // their centres (a force under 0.001 does nothing); otherwise the
    // element of the bone, at `point` when given.
    virtual void apply_fi(const _vec3<float>& force, bool impulse, u16 bone, const _vec3<float>* point = nullptr);
    // The mean centre of mass of the elements; answers their count.
    u16 get_nx_avrg_pos(_vec3<float>& out) const;
    // An element of this shell changed its sleep state (world's events).
    virtual void on_sleeping_changed(const gtl::weak_ptr<cnxph_element>& element);

    // ---- elements by bone (no lock) ----
    cnxph_element* element_by_any_bone(u16 bone) const;
    cnxph_element* element_by_root_bone(u16 bone) const;
    cnxph_element* root_element() const { return elements.empty() ? nullptr : elements[0]; }
    // The shape of the bone on the first element that has one.
    cnx_geom* geom_by_bone(u16 bone) const;
    // The element of the bone on another shell (none for no shell): where
    // a link to that shell's object holds.
    static cnxph_element* get_link_element(const cphysics_shell* shell, u16 bone);
    cphysics_joint* joint_by_bone(u16 bone) const;
    // Whether some joint of the shell holds the element on either side.
    bool is_connected(const cnxph_element* element) const;
    // Takes a reference on the element.
    void add_element(cnxph_element* element);
    // Takes the joint (the shell deletes it), under the write lock.
    virtual void add_joint(cphysics_joint* joint);
    void remove_element(cnxph_element* element);
    bool _fix_bone(u16 bone);
    void _fix_bones();
    void element_fix(u16 bone);
    void element_unfix(u16 bone);
    void element_lin_vel(u16 bone, const _vec3<float>& v);
    void element_ang_vel(u16 bone, const _vec3<float>& w);
    // The element's game-side transform (its pose with its bone shift);
    // false when no element carries the bone.
    virtual bool element_get_u_xform(u16 bone, _matrix& out) const;
    bool element_get_nx_xform(u16 bone, _matrix& out) const;
    bool element_get_nx_pos(u16 bone, _vec3<float>& out) const;
    bool element_set_nx_pos(u16 bone, const _vec3<float>& position);
    // The inverse of the bone's bind pose.
    static bool calculate_bone_bindpose(const uphysics::iphysics_owner* owner, u16 bone, _matrix& out);

    // ---- queries (through the shell's collision form) ----
    // The ray against the shapes of the visible bones; true on a hit.
    virtual bool ray_query(icform* form, const uspatial::ray_defs& ray, const ray_receiver& receiver);
    virtual void box_query(const uspatial::box_defs& box, const ray_receiver& receiver);

    // ---- transforms and bone coupling ----
    virtual void attach(const _matrix& m);
    virtual void attached_xform(const _matrix& m);
    void attached_xform(const _matrix& m, int mode);
    virtual void detach(int keep_kinematic);
    void _move_to_bone(const _matrix& m);
    void _move_to_bone(const _matrix& m, int mode);
    // May move kinematic elements to the owner; recomputes the owner's
    // matrix from a simulated root element.
    virtual void interpolate_transform(_matrix& m, float seconds);
    virtual void force_global_pose(const _matrix& m);
    // After a build: every element to its bone.
    void _place2bone();
    void callback(_matrix& bone_matrix, const uskeleton::bone_def* bone, u32 index) override;
    bool pose_for_bone(u16 bone, _matrix& out) const;

    // ---- water ----
    // The world's buoyancy update, under this shell's write lock.
    void _update_in_water(float surface_y);
    void _calculate_buoyancy(cnxph_element& element, float surface_y);
    void _calculate_buoyancy(cnxph_element& element, float surface_y, const _vec3<float>& point, float weight);

    // ---- hits, element removal, joints and links (physics_shell_hits.cpp) ----
    // A hit's impulse (`impulse`, times the mass for mul_by_mass hits) at
    // its point on the element of its bone, along its direction. On a shell
    // with a skeleton, explosions (their shells' own business) and hits of
    // type collision or ignore change nothing. Answers whether something
    // broke (never, on a plain shell). Takes the write lock.
    virtual bool hit(const hit_info& h);
    // An explosion's effect on a plain shell: none.
    void _explosion_hit(const hit_info& h) { (void)h; }
    // No lock: bone 0xFFFF the root element, else the element of the bone.
    void _apply_impulse_trace(const _vec3<float>& from, const _vec3<float>& dir, float power, u16 bone);
    // Takes the element rooted at the bone out of the shell: its joints go,
    // the bone is hidden, death particles play and the owner hears it.
    // Without `force` an element still carrying other bones' shapes stays.
    // No lock: the caller serialises changes of the shell.
    void kill_element(u16 root_bone, bool force, bool);
    // Takes the element out of the shell quietly: its joints go and its
    // root bone is hidden, without particles or sound. No lock, as above.
    void _remove_element(cnxph_element* element);
    // Whether the element carries shapes of bones other than its root.
    bool element_canbesplited(cnxph_element* element) const;
    // No lock: every joint of the bone is released and forgotten.
    void kill_joint(u16 bone);
    virtual void limit_joints() {}
    // Holds the element of the bone to the world at its pose through a
    // kinematic anchor (a link of kind 2); null when no element has it.
    virtual cphysics_joint* create_spherical_joint(u16 bone);
    // Moves a kind-2 link's anchor to m.
    virtual void move_elem_by_mover(cphysics_joint* joint, const _matrix& m);
    // A link's joint ends its link; any other joint is released.
    virtual void destroy_joint(cphysics_joint* joint);
    // A distance link from the bone's element to the target's shell (its
    // target bone's element) or, without a shell, its controller. No lock.
    virtual void link_to_obj(u16 bone, uphysics::iphysics_owner* target, u16 target_bone, float distance);
    void _link_to_mc(u16 bone, uph_shape_base* control, float distance);
    void _link_to_shell(u16 bone, cphysics_shell* other, u16 target_bone, float distance);
    // Ends the link of the bone to the target (and its target bone).
    virtual void unlink_from_obj(u16 bone, uphysics::iphysics_owner* target, u16 target_bone);
    // Forgets the link in its shell (and, for a link between shells, in the
    // other one) and releases its joint once. No lock: every caller holds
    // the shell's write lock.
    virtual void destroy_link(const shell_link& link);
    // Ends every link of the shell; the caller holds its write lock.
    void destroy_links();
    // The object at the other end of a link: the controller's or the other
    // shell's owner; null for a link to the world or a gone owner.
    static uphysics::iphysics_owner* link_target(const shell_link& link);

    // ---- breaking and saving (filled in by the breakable shell) ----
    virtual bool is_breakable() const { return false; }
    virtual bool split_element(u16 bone)
    {
        (void)bone;
        return false;
    }
    virtual void break_particles_break(const str_shared& name) { (void)name; }
    virtual void break_particles_death(const str_shared& name) { (void)name; }
    // The death particles' name; empty on a plain shell.
    virtual str_shared break_particles_death() const { return {}; }
    virtual void block_breaking(bool block) { (void)block; }
    virtual bool breaking_blocked() const { return false; }

    // ---- the saved record (physics_shell_save.cpp) ----
    // What load_dynamic read, kept until load_dynamic_ex applies it.
    struct deffered_loading_data {
        struct element_desc {
            u16 root_bid = 0xFFFF;
            float accumulated_impulse = 0;
            // The root bone's model transform.
            matrix_43T xform = m43f_identity;
            _vec3<float> velocity = {0, 0, 0};
            bool nx_awake = false;
            // The root bone first, then the others ascending.
            std::vector<u16> bones;
        };
        std::vector<element_desc> elements;
        u16 version = 0;
        bool breaking_blocked = false;
    };
    // Writes the record in the section "physics_shell": breaking blocked,
    // then each element's root bone, break impulse, root bone transform,
    // velocity, awake state and the bones of its shapes. Read lock.
    virtual void save_dynamic(u_archive& out);
    // Reads the record of the owner's version (older forms: no awake state
    // below 10, the four-row pose below 28, breaking blocked not trusted up
    // to 29) into a new `out`. A record whose counts pass its data fails
    // the archive and gives none (the shell keeps its build). Write lock.
    virtual void load_dynamic(u_archive& in, u16 version, deffered_loading_data*& out);
    // Applies the record (a plain shell only frees it) and clears `data`.
    virtual void load_dynamic_ex(deffered_loading_data*& data);
    // Sorts a read bone list, drops repeats and puts the root first.
    static void process_bones_list(std::vector<u16>& bones, u16 root);
    // One step of the interpolating joints' limits over [start, end]
    // (engine milliseconds): the angles reach their final values at the
    // window's middle; after it the flagged axes are locked. True while the
    // window lasts. Physics side, under the world mutex.
    virtual bool _interpolate_joints(u32 start, u32 end);

    // Engine frame of the last attach; -1 before.
    s32 attach_stamp = -1;
    u8 clg = 0;
    // The hit type contacts of these elements get (ph_shock).
    u8 hit_type = 8;
    // Owned: each holds one reference of the shell.
    u_vector16<cnxph_element*> elements;
    u_vector16<cphysics_joint*> joints;
    u_vector16<shell_link> links;
    gtl::weak_ptr<uobject> owner;
    // Elements PhysX reports awake.
    u32 awake_count = 0;
    float break_impulse_threshold = 1.0f;
    // Bones whose elements stay fixed; made on first use.
    u_vector16<u16>* orig_kinematic = nullptr;

private:
    // Step 1 of create_mt_safe_ex: the object of the type.
    static cphysics_shell* make_of_type(cphysics_shell* given, int type);
    void add_fixed_bones(const u_vector16<str_shared>& names);
    void put_simulated_to_sleep();
};
