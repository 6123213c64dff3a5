#include "objects/base/base_npc.h"

#include <cmath>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/math/object_math.h"
#include "game/npc/npc_angles_local.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using npc_angles::pi;
using npc_angles::two_pi;
using npc_angles::wrap_step;

// The angle on the grid of 1/65536 turn, in [-pi, pi). A value no integer
// holds (or no number) is 0 rather than an undefined conversion.
float quantize(float a)
{
    if (!(std::fabs(a) < 1.0e6f))
        return 0;
    const u16 steps = u16(s32(a * 10430.378f));
    const float q = float(steps) * 9.58738e-5f;
    return q - pi >= 0 ? q - two_pi : q;
}

float clamped(float value, float limit)
{
    return value < -limit ? -limit : (value > limit ? limit : value);
}

// The angle within +-limit as one byte over [-(limit + 0.001), limit + 0.001];
// no number is sent as 0.
u8 angle_code(float angle, float limit, float half_span, float span)
{
    if (std::isnan(angle))
        angle = 0;
    return u8(s32((clamped(angle, limit) + half_span) / span * 255.0f + 0.5f));
}

float angle_of(u8 code, double half_span, double span, float limit)
{
    return clamped(float(double(code) * span / 255.0 - half_span), limit);
}

} // namespace

int base_npc::network_params::interpolate(const network_params& a, const network_params& b, float f, u32 ta,
                                          u32 tb, u32 t)
{
    yaw = quantize(a.yaw + wrap_step(b.yaw - a.yaw) * f);
    pitch = quantize(a.pitch + wrap_step(b.pitch - a.pitch) * f);
    return position.interpolate(a.position, b.position, f, ta, tb, t);
}

int base_npc::network_params::extrapolate(const network_params& a, const network_params& b, float f, u32 ta,
                                          u32 tb, u32 t)
{
    yaw = b.yaw;
    pitch = b.pitch;
    const int blended = position.extrapolate(a.position, b.position, f, ta, tb, t);
    // Heights are never extrapolated.
    position.position.y = b.position.position.y;
    return blended;
}

float base_npc::heading(const _matrix& xform)
{
    const _vector& right = xform.i;
    const _vector& up = xform.j;
    const _vector& forward = xform.k;
    if (std::sqrt(right.y * right.y + up.y * up.y) > 1.9073486e-6f)
        return std::atan2(forward.x, forward.z);
    return std::atan2(-right.z, right.x);
}

void base_npc::net_head_angles(float& pitch, float& yaw) const
{
    pitch = head.x;
    yaw = heading(xform);
}

void base_npc::save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const
{
    uobject::save_network(out, base);
    float pitch = 0, yaw = 0;
    net_head_angles(pitch, yaw);
    out->w_u8(angle_code(yaw, net_yaw_limit, 3.1425927f, 6.2851853f));
    out->w_u8(angle_code(pitch, net_pitch_limit, 1.5717964f, 3.1435928f));
}

bool base_npc::load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                            network_params& out)
{
    network_params read = out;
    if (in->elapsed() < 8 || !uobject::load_network(in, base, age, read.position))
        return false;
    read.yaw = angle_of(in->r_u8(), 3.142592668533325, 6.28518533706665, net_yaw_limit);
    read.pitch = angle_of(in->r_u8(), 1.5717964172363281, 3.1435928344726562, net_pitch_limit);
    out = read;
    return true;
}

bool base_npc::network_physics(float dt, _matrix& out, const network_params& target)
{
    (void)dt;
    const _vec4<float>& p = target.position.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return false;
    out.set_angles_xyz_preserve_pos_scale(0, target.yaw, 0);
    out.c = {p.x, p.y, p.z, 1};
    body_angles.y = target.yaw;
    head.x = target.pitch;
    if (m_body)
        m_body->force_position({p.x, p.y, p.z});
    return true;
}

bool base_npc::network_speed_angle(const _matrix& m, float& speed, float& yaw, float& angle)
{
    const u32 now = engine.timing().engine_time();
    const _vec3<float> position = {m.c.x, m.c.y, m.c.z};
    const float facing = heading(m);
    const bool seen = m_net_seen;
    const float seconds = float(now - m_net_time) / 1000.0f;
    const _vec3<float> moved = {position.x - m_net_position.x, 0, position.z - m_net_position.z};
    const float turned = object_math::wrapped_angle(facing - m_net_heading);
    m_net_seen = true;
    m_net_position = position;
    m_net_heading = facing;
    m_net_time = now;
    if (!seen || !(seconds > 0))
        return false;
    speed = std::sqrt(moved.x * moved.x + moved.z * moved.z) / seconds;
    yaw = speed > 0 ? object_math::wrapped_angle(std::atan2(moved.x, moved.z) - facing) : 0.0f;
    angle = turned / seconds;
    return true;
}
