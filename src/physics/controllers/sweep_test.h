#pragma once
// Swept-capsule collision: how a controller's capsule moves through the
// scene by a requested displacement.
//
// SweepTest gathers the geometry near the capsule into a cache of its own
// (shapes and triangles stored relative to the cache's centre, so that
// sweeps work in small numbers), splits the displacement into an up pass
// (the automatic step), a side pass and a down pass, and in each pass
// sweeps the capsule against the cached geometry, stops a skin width short
// of the first contact and slides along it. It returns the new centre and
// the collision flags and reports contacts to the controller's callback.
//
// Threads: runs inside Controller::move_mt_safe on the thread that moves
// that controller; the cache belongs to that controller alone. The scene is
// only read: overlaps and shape reads under its read lock, sweeps against
// the cached copies without any lock. Several steps take y as the up axis,
// the only one the movement layer uses.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "physics/controllers/nx_controller.h"

class SweepTest;

// Capsules lie along x in the physics layer: a quarter turn about z stands
// one up.
inline constexpr px::quat cct_upright_rotation{0, 0, 0.7071068f, 0.7071068f};

// The scratch lists a colliding controller owns and reuses on every move.
struct controller_scratch {
    u_vector32<Controller*> controllers;
    u_vector32<NxExtendedCapsule> capsules;
    u_vector32<px::shape*> shapes;
    u_vector32<u32> triangles;
};

class SweptVolume {
public:
    virtual ~SweptVolume() = default;
    // The box the volume covers at `centre` and at `centre` + `motion`,
    // grown by the skin width.
    virtual void ComputeTemporalBox(const SweepTest& test, NxExtendedBounds3& box, const NxExtendedVec3& centre,
                                    const px::vec3& motion) const = 0;

    NxExtendedVec3 center;
    // From the centre to the lowest point: height / 2 + radius.
    float half_height = 0;
};

class SweptCapsule final : public SweptVolume {
public:
    void ComputeTemporalBox(const SweepTest& test, NxExtendedBounds3& box, const NxExtendedVec3& centre,
                            const px::vec3& motion) const override;

    float radius = 0;
    // The segment's length.
    float height = 0;
};

enum touched_kind : u32 { touched_user_capsule = 0, touched_mesh = 1, touched_box = 2, touched_sphere = 3,
                          touched_capsule = 4 };

// One touched geometry of the cache. Positions are relative to `offset`
// (the cache's centre when gathered), except a user capsule's ends, which
// are world positions.
struct TouchedGeom {
    touched_kind kind = touched_user_capsule;
    // The Controller of a user capsule, the shape otherwise.
    void* user_data = nullptr;
    px::vec3 offset;
    // Capsules: the ends; spheres: p0 the centre.
    px::vec3 p0, p1;
    float radius = 0;
    // Meshes: their triangles in the cache's list.
    u32 tri_count = 0, tri_first = 0;
    // Boxes: the centre is p0.
    px::vec3 extents;
    px::quat rotation;
};

struct SweptContact {
    px::vec3 world_pos;
    px::vec3 world_normal;
    float distance = 0;
    u32 tri_index = 0xFFFFFFFF;
    const TouchedGeom* geom = nullptr;
};

class SweepTest {
public:
    SweepTest();

    // Moves `volume`'s centre by `direction`: up pass, side pass (with
    // lowered retries in mode_collide), down pass, height clamp and slope
    // test. Writes the flags unless a steep contact ends it early (then
    // blocked_by_slope is set and the caller runs it again with
    // no_climb_pass).
    void MoveCharacter(px::scene* scene, Controller* controller, SweptVolume& volume, const px::vec3& direction,
                       u32 nb_capsules, const NxExtendedCapsule* capsules, Controller** controllers, u32 groups,
                       float min_distance, u32& collision_flags, const px::vec3* surface_normal);
    // One pass: collide and slide for up to `max_iterations` contacts.
    // True when the capsule moved.
    bool DoSweepTest(px::scene* scene, Controller* controller, u32 nb_capsules, const NxExtendedCapsule* capsules,
                     Controller** controllers, SweptVolume& volume, const px::vec3& direction, u32 max_iterations,
                     u32* nb_collisions, u32 groups, float min_distance, bool down_pass);
    void UpdateTouchedGeoms(px::scene* scene, const SweptVolume& volume, u32 nb_capsules,
                            const NxExtendedCapsule* capsules, Controller** controllers, u32 groups,
                            const NxExtendedBounds3& box, Controller* controller);
    void FindTouchedCCTs(u32 nb_capsules, const NxExtendedCapsule* capsules, Controller** controllers,
                         const NxExtendedBounds3& box);
    // Empties the cache: the next gathering reads the scene again.
    void clear_cache();

    // The cache: triangles and records relative to the offset they carry;
    // the static ones first, then the dynamic ones and the controllers.
    u_vector32<px::triangle> world_triangles;
    u_vector32<TouchedGeom> geom_stream;
    // The region the cache covers; empty at first.
    NxExtendedBounds3 cache_box;
    // 0 up, 1 side, 2 down; each pass's last triangle hit is tried first.
    u32 pass_index = 0;
    u32 pass_tri_hint[3] = {};
    u32 static_stream_size = 0;
    u32 static_tri_count = 0;
    controller_scratch* scratch = nullptr;
    // The last triangle a sweep hit (world positions), for the slope test;
    // before the first one the slope test takes the floor as level.
    px::triangle touched_triangle;
    bool touched_any_triangle = false;
    float skin_width = 0;
    float step_offset = 0;
    float cache_inflation = 1.5f;
    float last_contact_height = 0;
    u32 up_axis = 1;
    bool blocked_by_slope = false;
    bool no_climb_pass = false;
    bool report_hits = false;
    bool normalize_slide = false;
    bool dynamics_stale = false;

private:
    u32 step_retry(px::scene* scene, Controller* controller, SweptVolume& volume, px::vec3& side,
                   px::vec3 last_move, float step, float wanted, u32 nb_capsules, const NxExtendedCapsule* capsules,
                   Controller** controllers, u32 groups, float min_distance);
    // The nearest contact closer than contact.distance, over every record.
    bool closest_contact(const SweptVolume& volume, const px::vec3& direction, SweptContact& contact);
    px::vec3 slide(const px::vec3& direction, px::vec3 normal) const;
    px::vec3 slope_normal(const px::vec3* surface_normal) const;
};

// Gathers the shapes that the box (doubled) overlaps into the cache's
// triangles and records; false when the overlap found no shape.
bool FindTouchedGeometry(const NxExtendedBounds3& box, u_vector32<px::triangle>& triangles,
                         u_vector32<TouchedGeom>& stream, u32 groups, bool static_pass, bool dynamic_pass,
                         Controller* controller);
void ShapeHitCallback(Controller* controller, const SweptContact& contact, const px::vec3& direction,
                      float length);
void UserHitCallback(Controller* controller, const SweptContact& contact, const px::vec3& direction,
                     float length);

// The squared distance between a segment and an oriented box (centre,
// half extents, rotation); the segment's parameter of the closest point
// and the box's closest point (box frame) when asked.
float NxSegmentOBBSqrDist(const NX_CAPSULE& segment, const px::vec3& centre, const px::vec3& extents,
                          const px::quat& rotation, float* parameter, px::vec3* closest);
// The same for a point.
float PointOBBSqrDist(const px::vec3& point, const px::vec3& centre, const px::vec3& extents,
                      const px::quat& rotation, px::vec3* closest);
// The pose of a capsule geometry (lying along x) for a segment: at its
// middle, upright when `upright`, else with x along p1 -> p0.
void nxcapsule2transf(const NX_CAPSULE& capsule, px::transform& pose, int upright);

// The sweeps of the capsule against each kind of record, by kind.
using sweep_function = bool (*)(SweepTest& test, const SweptVolume& volume, const TouchedGeom& geom,
                                const px::vec3& centre, const px::vec3& direction, SweptContact& contact);
bool sweep_cctcapsule_vs_cctcapsule(SweepTest&, const SweptVolume&, const TouchedGeom&, const px::vec3&,
                                    const px::vec3&, SweptContact&);
bool sweep_cctcapsule_vs_mesh(SweepTest&, const SweptVolume&, const TouchedGeom&, const px::vec3&,
                              const px::vec3&, SweptContact&);
bool sweep_cctcapsule_vs_box(SweepTest&, const SweptVolume&, const TouchedGeom&, const px::vec3&,
                             const px::vec3&, SweptContact&);
bool sweep_cctcapsule_vs_sphere(SweepTest&, const SweptVolume&, const TouchedGeom&, const px::vec3&,
                                const px::vec3&, SweptContact&);
bool sweep_cctcapsule_vs_capsule(SweepTest&, const SweptVolume&, const TouchedGeom&, const px::vec3&,
                                 const px::vec3&, SweptContact&);
extern const sweep_function gSweepMap[5];
