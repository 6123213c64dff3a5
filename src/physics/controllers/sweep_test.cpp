// Swept-capsule collision: the passes of a move (up, side with its
// lowered retries, down), the collide-and-slide loop of one pass, and the
// slope test.

#include "physics/controllers/sweep_test.h"

#include <algorithm>
#include <cmath>

#include "physics/controllers/controller.h"

namespace {

// The cosine of 45 degrees: floors at least this level are walkable.
constexpr float walkable_up = 0.70710677f;

// Height is left out, so a slide that climbs a slope counts only for the ground it covers: (3, 5,
// 4) gives 5.
float side_length(const px::vec3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

px::vec3 side_of(const px::vec3& v)
{
    return {v.x, 0, v.z};
}

} // namespace

void SweptCapsule::ComputeTemporalBox(const SweepTest& test, NxExtendedBounds3& box, const NxExtendedVec3& centre,
                                      const px::vec3& motion) const
{
    // The segment's half length goes on the up axis only. Radius 0.3, height 1.2 and skin 0.1 with
    // y up give extents (0.4, 1.0, 0.4).
    px::vec3 extents{radius, radius, radius};
    (test.up_axis == 0 ? extents.x : test.up_axis == 1 ? extents.y : extents.z) += height * 0.5f;
    extents += px::vec3{test.skin_width, test.skin_width, test.skin_width};
    box = {};
    box.include(centre - extents), box.include(centre + extents);
    box.include(centre + motion - extents), box.include(centre + motion + extents);
}

SweepTest::SweepTest() = default;

void SweepTest::clear_cache()
{
    cache_box = {};
    world_triangles.clear();
    geom_stream.clear();
    // The hints refer to triangles of the list just emptied, so they must go with it.
    std::fill(std::begin(pass_tri_hint), std::end(pass_tri_hint), 0u);
    static_stream_size = 0;
    static_tri_count = 0;
}

// ---- one move ----

void SweepTest::MoveCharacter(px::scene* scene, Controller* controller, SweptVolume& volume,
                              const px::vec3& direction, u32 nb_capsules, const NxExtendedCapsule* capsules,
                              Controller** controllers, u32 groups, float min_distance, u32& collision_flags,
                              const px::vec3* surface_normal)
{
    // Cleared on each run, so the caller reads the result of this run only. The flags stay in a
    // local until the end, because a steep contact returns without writing collision_flags.
    blocked_by_slope = false;
    u32 flags = 0;
    const px::vec3 start = volume.center;
    const float start_bottom = start.y - volume.half_height;
    // A rising move gets no automatic step. With step 0 the down pass has no motion either, so its
    // sweep returns at once.
    float step = direction.y > 0 ? 0 : step_offset;

    px::vec3 up{0, direction.y >= 0 ? direction.y : 0, 0};
    px::vec3 down{0, direction.y < 0 ? direction.y : 0, 0};
    px::vec3 side = side_of(direction);
    // With step_offset 0.3, a move of (1, -0.1, 0) becomes up 0.3, side 1 and, unless the up pass
    // is cut short, down 0.4: the fall plus the step taken back.
    up.y += step;

    // Everything the three passes may reach, gathered once.
    NxExtendedBounds3 reach, part;
    // All three boxes start at the unmoved centre. Their union still covers the raised side
    // motion, as it spans the full width and the full height together.
    volume.ComputeTemporalBox(*this, reach, volume.center, up);
    volume.ComputeTemporalBox(*this, part, volume.center, side);
    reach.include(part);
    volume.ComputeTemporalBox(*this, part, volume.center, down - px::vec3{0, step, 0});
    reach.include(part);
    UpdateTouchedGeoms(scene, volume, nb_capsules, capsules, controllers, groups, reach, controller);

    u32 hits = 0;
    if (!no_climb_pass) {
        pass_index = 0;
        report_hits = false;
        const float before = volume.center.y;
        // A single iteration ends at the first contact, so a ceiling stops the rise without any
        // slide along it.
        if (DoSweepTest(scene, controller, nb_capsules, capsules, controllers, volume, up, 1, &hits, groups,
                        min_distance, false) &&
            hits) {
            flags |= collision_up;
            // The down pass must take back only what was really climbed: if a ceiling stops a 0.3
            // step after 0.2, step becomes 0.2.
            step = std::min(step, volume.center.y - before);
        }
    }
    side.x -= volume.center.x - start.x;
    side.z -= volume.center.z - start.z;

    pass_index = 1;
    report_hits = true;
    const px::vec3 side_start = volume.center;
    // Three iterations allow the capsule to stop at a wall, slide, and slide once more, as in a
    // corner.
    if (DoSweepTest(scene, controller, nb_capsules, capsules, controllers, volume, side, 3, &hits, groups,
                    min_distance, false) &&
        hits)
        flags |= collision_sides;
    const px::vec3 side_moved = side_of(volume.center - side_start);
    const float wanted = side_length(side);
    if (controller->get_mode() != mode_no_step_retry && wanted - side_length(side_moved) > min_distance)
        flags |= step_retry(scene, controller, volume, side, side_moved, step, wanted, nb_capsules, capsules,
                            controllers, groups, min_distance);

    pass_index = 2;
    // Without the up pass no step was climbed, so there is none to take back.
    if (!no_climb_pass)
        down.y -= step;
    if (DoSweepTest(scene, controller, nb_capsules, capsules, controllers, volume, down, 1, &hits, groups,
                    min_distance, true) &&
        hits) {
        flags |= collision_down;
        // A contact above the reach of the step means the side pass climbed a slope. With the
        // bottom starting at 0 and a step of 0.3, a contact at 0.4 is refused.
        if (last_contact_height > start_bottom + step) {
            blocked_by_slope = true;
            if (!no_climb_pass)
                return;
        }
    }

    // A move never ends below where it asked to go, fall or rise.
    if (volume.center.y < start.y + direction.y)
        volume.center.y = start.y + direction.y;

    if (direction.y < 0) {
        const px::vec3 n = slope_normal(surface_normal);
        // A normal pointing down is no floor and is passed over. A floor tilted by 60 degrees has
        // n.y = 0.5 and counts as too steep.
        if (n.y >= 0 && n.y < walkable_up) {
            blocked_by_slope = true;
            if (!no_climb_pass)
                return;
            normalize_slide = true;
            // Takes back the height gained plus the fall asked for: 0.2 gained on a move of -0.1
            // gives 0.3.
            const float recovery = std::max(0.0f, volume.center.y - start.y) + std::fabs(direction.y);
            DoSweepTest(scene, controller, nb_capsules, capsules, controllers, volume, {0, -recovery, 0}, 1,
                        nullptr, groups, std::min(recovery, min_distance), false);
            normalize_slide = false;
        }
    }
    collision_flags = flags;
}

// The side pass ran short: lower the capsule a third of the step at a time
// and try the rest of the side motion again, at most three times.
u32 SweepTest::step_retry(px::scene* scene, Controller* controller, SweptVolume& volume, px::vec3& side,
                          px::vec3 last_move, float step, float wanted, u32 nb_capsules,
                          const NxExtendedCapsule* capsules, Controller** controllers, u32 groups,
                          float min_distance)
{
    u32 flags = 0, hits = 0;
    const float lower = step / 3;
    float remaining = wanted - side_length(last_move);
    for (u32 retries = 0;; ++retries) {
        // A step of 0 makes this a zero motion, which returns false and ends the retries before
        // any side motion.
        if (!DoSweepTest(scene, controller, nb_capsules, capsules, controllers, volume, {0, -lower, 0}, 1, &hits,
                         groups, min_distance, false))
            break;
        if (hits)
            flags |= collision_down;
        if (retries == 3)
            break;
        // Only the part not yet covered is tried again: 0.4 done out of 1 leaves 0.6.
        side.x -= last_move.x;
        side.z -= last_move.z;
        const px::vec3 before = volume.center;
        if (!DoSweepTest(scene, controller, nb_capsules, capsules, controllers, volume, side, 1, &hits, groups,
                         min_distance, false))
            break;
        if (hits)
            flags |= collision_sides;
        const px::vec3 this_move = side_of(volume.center - before);
        const float moved = side_length(this_move);
        remaining -= moved;
        if (remaining - moved < min_distance || moved >= remaining)
            break;
        last_move = this_move;
    }
    return flags;
}

// The floor's normal for the slope test: the caller's, else the last
// triangle touched, else straight up (nothing touched yet says nothing
// about slope).
px::vec3 SweepTest::slope_normal(const px::vec3* surface_normal) const
{
    if (surface_normal)
        return *surface_normal;
    if (!touched_any_triangle)
        return {0, 1, 0};
    // The corner order decides the side the normal points to: (0,0,0), (0,0,1), (1,0,0) gives
    // (0,1,0), straight up.
    const px::triangle& t = touched_triangle;
    return px::normalized(px::cross(t.v[1] - t.v[0], t.v[2] - t.v[0]));
}

// ---- one pass ----

bool SweepTest::DoSweepTest(px::scene* scene, Controller* controller, u32 nb_capsules,
                            const NxExtendedCapsule* capsules, Controller** controllers, SweptVolume& volume,
                            const px::vec3& direction, u32 max_iterations, u32* nb_collisions, u32 groups,
                            float min_distance, bool down_pass)
{
    last_contact_height = 0;
    // This exit leaves nb_collisions unwritten, so callers must read the count only after a true
    // result.
    if (direction == px::vec3{})
        return false;
    px::vec3 target = volume.center + direction;
    u32 collisions = 0, remaining = max_iterations;
    bool moved = false;
    while (remaining != 0) {
        const px::vec3 motion = target - volume.center;
        NxExtendedBounds3 box;
        volume.ComputeTemporalBox(*this, box, volume.center, motion);
        UpdateTouchedGeoms(scene, volume, nb_capsules, capsules, controllers, groups, box, controller);
        const float length = px::length(motion);
        if (length < min_distance)
            break;
        const px::vec3 dir = motion * (1 / length);
        // A slide that turns square to or against the requested direction ends the pass, which
        // keeps the capsule from bouncing back and forth in a corner.
        if (px::dot(dir, direction) <= 0)
            break;
        // Set before the sweep, so true means that a sweep was made, even if a contact within the
        // skin width leaves the centre where it was.
        moved = true;

        SweptContact contact;
        // The search reaches a skin width past the target, to keep the gap there too. With length
        // 1 and skin 0.1, an obstacle at 1.05 stops the centre at 0.95.
        contact.distance = length + skin_width;
        if (!closest_contact(volume, dir, contact)) {
            volume.center = target;
            break;
        }
        if (contact.geom->kind == touched_user_capsule) {
            if (report_hits)
                UserHitCallback(controller, contact, dir, length);
            // A capsule met first on the way down may be slid off: more
            // room for iterations.
            if (down_pass && collisions == 0)
                remaining += 8;
            else
                --remaining;
        } else {
            if (contact.tri_index != 0xFFFFFFFF) {
                touched_triangle = world_triangles[contact.tri_index];
                // Cached corners are relative to the record's offset. The copy is moved to world
                // space and stays valid when the cache is refilled.
                for (px::vec3& corner : touched_triangle.v)
                    corner += contact.geom->offset;
                touched_any_triangle = true;
            }
            if (report_hits)
                ShapeHitCallback(controller, contact, dir, length);
            --remaining;
        }
        ++collisions;
        last_contact_height = contact.world_pos.y;
        // Within the skin width the difference is zero or negative, and applying it would push the
        // capsule backwards.
        if (contact.distance > skin_width)
            volume.center += dir * (contact.distance - skin_width);
        // The unused length turns along the surface. From a length of 1 with contact at 0.5 and
        // skin 0.1, 0.4 is used and 0.6 remains to be scaled by the slide vector.
        target = volume.center + slide(dir, contact.world_normal) * px::length(target - volume.center);
    }
    if (nb_collisions)
        *nb_collisions = collisions;
    return moved;
}

// The direction along the contact: the reflection's tangential part.
px::vec3 SweepTest::slide(const px::vec3& dir, px::vec3 normal) const
{
    // A flattened normal makes a slope act as an upright wall, so a level motion stays level
    // instead of sliding uphill.
    if (no_climb_pass) {
        normal.y = 0;
        normal = px::normalized(normal);
    }
    // For dir (0.6, -0.8, 0) on a level floor the reflection is (0.6, 0.8, 0) and the tangential
    // part (0.6, 0, 0). Its length below 1 shortens the slide unless normalize_slide is set.
    const px::vec3 reflected = px::normalized(dir - normal * (2 * px::dot(dir, normal)));
    const px::vec3 along = reflected - normal * px::dot(reflected, normal);
    return normalize_slide ? px::normalized(along) : along;
}

bool SweepTest::closest_contact(const SweptVolume& volume, const px::vec3& dir, SweptContact& contact)
{
    bool found = false;
    for (const TouchedGeom& geom : geom_stream) {
        // The kind is the index into the table, so the order of touched_kind and gSweepMap must
        // agree. The contact found so far is passed on, and its distance is the limit for the next
        // record.
        if (gSweepMap[geom.kind](*this, volume, geom, volume.center, dir, contact)) {
            // Points into geom_stream, so it holds only until the stream next changes; DoSweepTest
            // uses it before gathering again.
            contact.geom = &geom;
            found = true;
        }
        if (found && contact.distance < 1e-7f)
            break;
    }
    return found;
}
