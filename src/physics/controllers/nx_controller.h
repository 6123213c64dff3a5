#pragma once
// The controllers room (physics/controllers/): the capsule controllers and
// their manager, their swept collision (sweep_test.h), and nx_character,
// a character as the physics world builds, steps and releases it. The
// character layer's movement controls (u_character/) drive them; the
// world commits and steps them on its side.
//
// Character controllers: the capsules that stand for walking bodies (the
// player, NPCs) in a physics scene.
//
// What it is for: a controller owns a kinematic rigid body with one upright
// capsule shape, so that simulated bodies collide with it, and moves itself
// by swept collision against the scene (sweep_test.h) rather than by
// simulation: it climbs steps up to its step offset, slides along walls and
// steep slopes, and reports what it touches to its owner's callback.
//
// Who calls it: the physics world makes one CharacterControllerManager with
// each scene (NxCreateControllerManager) and releases it with the scene.
// Movement controls create their controllers through the manager and move
// them with move_mt_safe; the callback (controller_callback) creates and
// releases the controller's body and recognises other controllers' shapes.
//
// Threads: computing is split from applying. The _mt_safe operations run on
// any thread (the physics world moves many controllers at once on task-pool
// workers); a move only reads the scene, under its read lock, publishes the
// controller's new centre at once and records one request (a move or a
// teleport; a later request replaces an earlier one). The owner serialises
// the calls on one controller. The _mt_unsafe operations and both commits
// run on the physics thread, inside the world's frame step and under its
// lock, never while moves run: the creation commit adds created
// controllers to the list moves see and destroys released ones, the state
// commit applies each controller's request to its body under the scene's
// write lock. Creation and release come from any thread (a game thread, a
// death job on a pool worker): they only queue the controller, under the
// manager's scene write lock, and the creation commit takes both queues
// whole under that lock before it works on them. The list itself
// (m_controllers) is written by the physics thread alone, at the creation
// commit. Another controller's centre, size, mode and interaction are
// read while it may be moving: each controller publishes them together
// under a lock of its own, so a reader sees the old or the new values,
// never a mix.
//
// What it promises: a move that is not finite is no move (nothing reaches
// the body); a controller whose body could not be made as a rigid dynamic
// has no body, and its commits do nothing.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "physics/px/px.h"

class Controller;
class CharacterControllerManager;
struct NX_ACTOR_DESC;

using NxExtendedVec3 = px::vec3;
using NxExtendedBounds3 = px::bounds3;

// A capsule by the two ends of its segment (the first the top one) and its
// radius.
struct NxExtendedCapsule {
    px::vec3 p0;
    px::vec3 p1;
    float radius = 0;
};
using NX_CAPSULE = NxExtendedCapsule;

enum NxControllerMode : u32 {
    // Swept collision with step climbing and the lowered side retries.
    mode_collide = 0,
    // Swept collision without the lowered side retries.
    mode_no_step_retry = 1,
    // The displacement is applied as it is: no collision, no flags.
    mode_free = 2,
};

// How other controllers' moves treat this one.
enum NxCCTInteractionFlag : u32 {
    interaction_include = 0,
    interaction_exclude = 1,
    // Ask the callback's on_before_cct_hit about each other controller.
    interaction_use_filter = 2,
};

// The flags a move returns.
namespace collision_flag {
inline constexpr u32 collision_sides = 1;
inline constexpr u32 collision_up = 2;
inline constexpr u32 collision_down = 4;
} // namespace collision_flag
using collision_flag::collision_down;
using collision_flag::collision_sides;
using collision_flag::collision_up;

// A sweep of a controller hit a shape.
struct NxControllerShapeHit {
    px::shape* shape = nullptr;
    px::vec3 world_pos;
    px::vec3 world_normal;
    // The unit direction and the length of the sweep that hit.
    px::vec3 dir;
    float length = 0;
};

// A contact between two controllers: from a sweep the moving one, then the
// one touched; from the free-mode overlap of a move the touched one (in
// mode_free), then the moving one.
struct NxControllersHit {
    Controller* controller = nullptr;
    Controller* other = nullptr;
};

// The owner's side of a controller (the movement control).
class controller_callback {
public:
    virtual void on_shape_hit(const NxControllerShapeHit& hit) = 0;
    virtual void on_cct_hit(const NxControllersHit& hit) = 0;
    // The controller whose body the shape belongs to, or null.
    virtual Controller* is_cct(const px::shape* shape) = 0;
    virtual Controller* my_cct() = 0;
    // Whether a controller with interaction_use_filter takes `other` into a
    // move over `active_groups`. Called under the scene's read lock: it may
    // read the scene, and must not write it.
    virtual bool on_before_cct_hit(Controller* other, u32 active_groups) = 0;
    // A light dynamic body lies in the way: the owner may push it.
    virtual void on_push_shape(px::shape* shape) = 0;
    virtual bool validate_shape(px::shape* shape) = 0;
    // Makes the controller's body; must not answer null.
    virtual px::rigid_actor* actor_create(px::scene* scene, const NX_ACTOR_DESC* desc, const char* name) = 0;
    // Releases the body and clears the pointer.
    virtual void actor_release(px::rigid_actor*& actor) = 0;
    virtual void draw_tri(const px::triangle& triangle, u32 colour) = 0;
    virtual ~controller_callback() = default;
};

struct NxControllerDesc {
    // The defaults below.
    void setToDefault();
    // Neither the skin width nor the step offset is negative.
    bool isValid() const;

    px::vec3 position;
    u32 up_axis = 1;
    float skin_width = 0.1f;
    float step_offset = 0.5f;
    controller_callback* callback = nullptr;
    NxCCTInteractionFlag interaction = interaction_include;
    void* user_data = nullptr;
    NxControllerMode mode = mode_collide;
    float radius = 0;
    // The length of the capsule's segment: the full height is height + 2
    // radius.
    float height = 0;
};

// The controller interface, in the order of its operations.
class NxController {
public:
    virtual ~NxController() = default;
    // Moves by `displacement` (see the essay); `active_groups` is the
    // collision-group mask of the geometry queries; `surface_normal`, when
    // given, replaces the touched triangle's normal in the slope test; a
    // negative `sharpness` keeps the capsule where it was. Writes the
    // collision flags (left alone in mode_free). Any thread.
    virtual void move_mt_safe(const px::vec3& displacement, u32 active_groups, float min_distance,
                              u32& collision_flags, float sharpness, const px::vec3* surface_normal) = 0;
    // Sets the centre and records a teleport. Any thread.
    virtual void set_position_mt_safe(const NxExtendedVec3& position) = 0;
    virtual NxExtendedVec3 get_position() const = 0;
    virtual px::rigid_dynamic* get_actor() const = 0;
    virtual void set_step_offset_mt_unsafe(float offset) = 0;
    virtual void set_interaction_mt_unsafe(NxCCTInteractionFlag flag) = 0;
    virtual NxCCTInteractionFlag get_interaction() const = 0;
    // Empties the geometry cache, so that the next move gathers again.
    virtual void report_scene_changed() = 0;
    // Whether a teleport is the pending request.
    virtual bool already_setpos() const = 0;
    virtual void* get_user_data() const = 0;
    // Applies the pending request and a new size (physics thread).
    virtual void commit_mt_unsafe() = 0;
    virtual void set_mode(NxControllerMode mode) = 0;
    virtual NxControllerMode get_mode() const = 0;
    virtual float getRadius() const = 0;
    // The size setters store at once; the shape follows at the commit.
    virtual void set_radius_mt_safe(float radius) = 0;
    virtual float getHeight() const = 0;
    virtual void set_height_mt_safe(float height) = 0;
    // The centre +- (radius, height / 2 + radius, radius).
    virtual void getWorldBox(NxExtendedBounds3& box) const = 0;
    virtual px::rigid_dynamic* getActor() const = 0;
};

// The controllers of one scene.
class CharacterControllerManager {
public:
    explicit CharacterControllerManager(px::scene& scene);
    virtual u32 getNbControllersUnsafe() const;
    virtual NxController* const* getControllersUnsafe() const;
    // Makes a controller (with the collision scratch buffers when
    // `scratch`: only those may move in a colliding mode) and queues it for
    // the next creation commit; other controllers' moves do not see it
    // before. Null for a descriptor that is not valid or has no callback.
    // Any thread.
    virtual Controller* createController(px::scene* scene, const NxControllerDesc& desc, bool scratch);
    // Queues the controller's destruction for the next creation commit.
    // Any thread.
    virtual void releaseController(NxController& controller);
    // Applies every committed controller's request; after a scene change,
    // empties their geometry caches. Physics thread.
    virtual void commitControllersStateUnsafe();
    // Adds the created controllers to the list, then destroys the released
    // ones. Physics thread.
    virtual void commitControllersCreationUnsafe();
    // Any thread: the scene lost an actor or a shape.
    virtual void reset_cache_mt_safe();
    virtual ~CharacterControllerManager();
    virtual void release() {}

    px::scene& scene() const { return m_scene; }

private:
    px::scene& m_scene;
    // The physics thread's alone (the creation commit writes it).
    u_vector32<NxController*> m_controllers;
    // Any thread's requests, under m_scene's write lock.
    u_vector32<Controller*> m_created;
    u_vector32<Controller*> m_released;
    std::atomic<u8> m_scene_changed{0};
};

CharacterControllerManager* NxCreateControllerManager(px::scene& scene);
// Destroys the manager (not the controllers still in its lists) and clears
// the pointer.
void NxReleaseControllerManager(CharacterControllerManager*& manager);
