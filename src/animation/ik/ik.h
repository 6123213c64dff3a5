#pragma once
// ik: the ground IK part of a character body (the NPC body, the
// animation-graph entity). Each update of the body's skeleton, its limb IK
// (ik_context.h) switches the part off (has_active_ik(0)), reports where
// the feet found the ground (ik_ground_contact_info, the lowest and
// highest ground under them; ik_ground_orient_info, the ground's slope) and,
// for every chain it solves, switches the part on and reports how far the
// limb's end stayed from its goal (ik_ground_result_info). The body's next
// transform update then asks update_height for its height: with IK active
// and a ground report younger than 200 ms the body moves toward the
// smoothed floor under its feet, the faster the worse its limbs reach and
// never more than "ikt_clamp_height" from its own height; otherwise the
// last correction fades and the floor follows the body. Bodies that
// correct their orientation on hills also tilt to the reported slope
// (update_body_angles).
//
// The owner class overrides uobject's IK operations to forward to this
// part, and supplies should_update_ik; disable_ik_height_correction may be
// overridden. Reports come from the thread that computes the skeleton (a
// task-pool worker or the game thread) and the corrections run in the
// body's transform update; the body's update order makes one skeleton
// update's reports available to the following transform update, so the
// plain fields need no lock.
//
// Console variables: "ikt_floor_smooth", "ikt_up_speed", "ikt_down_speed",
// "ikt_clamp_height", "ikt_slope_comp"; "ikt_dis", "ikt_smooth",
// "ikt_show_dbg" and "ikt_contact_time" are registered and not read (the
// contact window is a fixed 200 ms).
//
// This folder holds the IK of animation: this ground IK of bodies, the limb
// IK of one skeleton update (ik_context.h), the two-bone solver it and the
// pose evaluator use (ik_solver.h), and the vector steps the two share
// (ik_math_local.h).

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace uskeleton {
class iskeleton_owner;
}

class ik {
public:
    // The console variables the correction reads.
    struct settings {
        float floor_smooth = 0.6f;
        float up_speed = 1.0f;
        float down_speed = 2.0f;
        float clamp_height = 0.005f;
        float slope_comp = 2.0f;
    };
    static settings g_settings;

    // A ground report older than this stops the correction (ms).
    static constexpr u32 contact_window = 200;

    explicit ik(uskeleton::iskeleton_owner* owner) : m_owner(owner) {}
    virtual ~ik() = default;

    uskeleton::iskeleton_owner* ik_owner() const { return m_owner; }

    // ---- reports of the limb IK ----
    virtual void ik_ground_contact_info(float minimum, float maximum);
    virtual void ik_ground_orient_info(const _vector& normal) { m_ground_normal = normal; }
    virtual void ik_ground_result_info(float distance, float weight);
    virtual void has_active_ik(int active) { m_active = active; }
    virtual bool has_active_ik() const { return m_active != 0; }
    virtual bool should_smooth_height() const { return false; }
    virtual bool should_update_ik() const = 0;
    // True while IK is not active; owners add their own reasons.
    virtual bool disable_ik_height_correction() const { return !has_active_ik(); }

    // Back to the start: nothing reported, the floor at the owner's height.
    // When the body is made, gets its model, or is moved by force.
    void reset_ik_info();
    // The height correction of one update of `seconds`: `height` (the
    // body's new height) moves toward the floor; true when the caller is to
    // take it.
    bool update_height(float seconds, float& height);
    // Tilts `now` (the body's new matrix) toward the reported ground slope,
    // from the up row of `before`; rows of a scaled matrix keep `scale`.
    void update_body_angles(const _matrix& before, _matrix& now, const _vector& scale);

    // ---- state, for tests and debugging views ----
    u32 contact_time() const { return m_contact_time; }
    float floor() const { return m_floor; }
    float offset() const { return m_offset; }
    float correction() const { return m_correction; }
    const _vector& ground_normal() const { return m_ground_normal; }

protected:
    // What the owner's brain knows; the brain subsystem answers these once
    // bodies have brains: the navigation ground normal under the body, and
    // whether the brain's current action is "do_not_disturb".
    virtual _vector brain_ground_normal() const { return {0, 1, 0, 0}; }
    virtual bool brain_does_not_disturb() const { return false; }

private:
    bool recent_contact(u32 now) const;

    uskeleton::iskeleton_owner* m_owner;
    u32 m_contact_time = 0;
    float m_contact_min = 0;
    float m_contact_max = 0;
    float m_result_distance = 0;
    float m_correction = 0;
    float m_floor = 0;
    float m_offset = 0;
    int m_active = 0;
    _vector m_ground_normal = {0, 1, 0, 0};
};
