// The body's placement and orientation: teleports, the body, head and
// movement angles, the AI's yaw, the scale limits and the movement
// control's moving mode. Run on the thread that updates the body (or
// before the body is scheduled); the transform itself is written back by
// apply_ai_pos_rot under the owner-thread lock.

#include "objects/base/base_npc.h"

#include "game/npc/base_npc_cameras.h"
#include "game/weapons/weapon.h"
#include "physics/world/hit_info.h"
#include "u_character/mov_control.h"

namespace {

// A soft placement closer than this (squared metres) is no teleport.
constexpr float least_teleport_sq = 0.001f;

} // namespace

void base_npc::force_transform(const _matrix& m, int flag)
{
    const _vector was = xform.c;
    centity::force_transform(m, flag);
    const float dx = m.c.x - was.x, dy = m.c.y - was.y, dz = m.c.z - was.z;
    if (flag == 0 && dx * dx + dy * dy + dz * dz < least_teleport_sq)
        return;
    // A placement before the level data made the physics body has none to
    // teleport: the level data places it.
    if (m_body)
        m_body->force_position({m.c.x, m.c.y, m.c.z});
    set_angles_from_matrix(m, false);
    npc_flags.fetch_and(u16(~(base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending)));
    ai_pos = {m.c.x, m.c.y, m.c.z};
    // A teleported body's floor starts where it stands.
    reset_ik_info();
}

void base_npc::scale_limits(float& low, float& high) const
{
    low = 0.85f;
    high = 1.15f;
}

void base_npc::set_body_angles(float pitch, float yaw, float roll)
{
    body_angles = {wrap_angle(pitch), wrap_angle(yaw), wrap_angle(roll)};
    body_angles_unaffected = body_angles;
    if (!alive_parent_attached() && !root_mover)
        npc_flags |= base_npc_flag::yaw_pending;
}

void base_npc::set_angles_from_matrix(const _matrix& m, bool body_only)
{
    float pitch = 0, yaw = 0, roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, m.i, m.j, m.k);
    set_body_angles(pitch, yaw, roll);
    if (!body_only)
        head_angles(pitch, yaw, roll);
}

void base_npc::ai_set_yaw(float yaw)
{
    set_body_angles(body_angles.x, yaw, body_angles.z);
}

void base_npc::collision_mode(int mode)
{
    if (mov_control* control = slow_mov_control())
        control->moving_mode(u32(mode));
}

// ---- riding an attach point ----

void base_npc::attached_xform(const _matrix& m, u32 dt)
{
    if (!(health > 0))
        return;
    centity::attached_xform(m, dt);
    process_attached_xform(m, dt);
}

void base_npc::process_attached_xform(const _matrix& m, u32 dt)
{
    const _vec3<float> turn = angles_difference_signed(head, body_angles);
    float pitch = 0, yaw = 0, roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, m.i, m.j, m.k);
    set_body_angles(pitch, yaw, roll);
    head_angles(wrap_angle(pitch) + turn.x, wrap_angle(yaw) + turn.y, wrap_angle(roll) + turn.z);
    const _vec3<float> at = {m.c.x, m.c.y, m.c.z};
    if (npc_flags & base_npc_flag::attach_handed_over) {
        // The move takes the control's writer lock: its position is
        // readable once it returns. A control standing on a live platform
        // is carried by the platform's own moves.
        mov_control* control = slow_mov_control();
        if (control && !m_body->riding()) {
            bool reached = false;
            float distance = 0;
            hit_info landing;
            control->move_to_pos(at, float(dt) / 1000.0f, reached, distance, landing);
        }
        return;
    }
    if (m_body && !m_body->riding())
        m_body->force_position(at);
    npc_flags |= base_npc_flag::attach_handed_over;
}

void base_npc::on_after_attach(const object_ref& up, const parent_context& context)
{
    centity::on_after_attach(up, context);
    npc_flags.fetch_and(u16(~base_npc_flag::attach_handed_over));
}

void base_npc::on_after_detach(const object_ref& up, const parent_context& context)
{
    centity::on_after_detach(up, context);
    // A station fixes its user's eye height while it crouches in the seat.
    if (base_npc_cameras* set = cameras())
        set->camera_height_fix(false);
    npc_flags.fetch_and(u16(~base_npc_flag::attach_handed_over));
    npc_flags.fetch_and(u16(~(base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending)));
}

void base_npc::automove(const _vector& target, float speed, int, int)
{
    mov_control* control = slow_mov_control();
    if (!control)
        return;
    bool reached = false;
    float distance = 0;
    hit_info landing;
    control->move_to_pos({target.x, target.y, target.z}, speed, reached, distance, landing);
}
