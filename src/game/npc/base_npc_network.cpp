/*
 * Sends an NPC's pose over the network and rebuilds a smooth one from what arrives. save_network
 * packs yaw and pitch into one byte each after the object's own data, and load_network unpacks
 * them into a sample. interpolate and extrapolate give the pose between or past two samples.
 * network_physics takes a pose from the interpolation buffer and eases the body's matrix towards
 * it, through the movement controller when that is ready. Separately, network_speed_angle keeps a
 * short history of matrices and derives speed, move direction and turn rate.
 */
#include "objects/base/base_npc.h"

#include <algorithm>
#include <cmath>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "game/npc/net_npc.h"
#include "game/npc/npc_angles_local.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/network_interp.h"
#include "objects/motion/npc_physics.h"
#include "u_character/mov_control.h"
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
    // The cast to u16 wraps negatives round the turn: -pi/2 gives about -16384, then 49152, then
    // 4.712, and the last line brings it back to -1.571.
    const u16 steps = u16(s32(a * 10430.378f));
    const float q = float(steps) * 9.58738e-5f;
    return q - pi >= 0 ? q - two_pi : q;
}

float clamped(float value, float limit)
{
    // A value that is not a number fails both comparisons and passes through, so angle_code has to
    // replace it first.
    return value < -limit ? -limit : (value > limit ? limit : value);
}

// The angle within +-limit as one byte over [-(limit + 0.001), limit + 0.001];
// no number is sent as 0.
u8 angle_code(float angle, float limit, float half_span, float span)
{
    if (std::isnan(angle))
        angle = 0;
    // Angle 0 with the yaw spans gives 127.5 + 0.5, so code 128, which angle_of turns into about
    // 0.012: half a step of 0.025. The margin of 0.001 keeps the limits within codes 0 and 255.
    return u8(s32((clamped(angle, limit) + half_span) / span * 255.0f + 0.5f));
}

float angle_of(u8 code, double half_span, double span, float limit)
{
    // Codes 0 and 255 decode to 0.001 past the limit, so the result is clamped again.
    return clamped(float(double(code) * span / 255.0 - half_span), limit);
}

} // namespace

int base_npc::network_params::interpolate(const network_params& a, const network_params& b, float f, u32 ta,
                                          u32 tb, u32 t)
{
    if (!position.interpolate(a.position, b.position, f, ta, tb, t))
        return 0;
    // The difference is wrapped before scaling, so the turn goes the short way: from 3.0 to -3.0
    // at f = 0.5 gives about 3.14, not 0.
    yaw = quantize(a.yaw + wrap_step(b.yaw - a.yaw) * f);
    pitch = quantize(a.pitch + wrap_step(b.pitch - a.pitch) * f);
    return 1;
}

int base_npc::network_params::extrapolate(const network_params& a, const network_params& b, float f, u32 ta,
                                          u32 tb, u32 t)
{
    if (!position.extrapolate(a.position, b.position, f, ta, tb, t))
        return 0;
    // Heights are never extrapolated.
    position.position.y = b.position.position.y;
    // Angles are held at the newer sample, so a turning body does not spin on when samples run
    // late.
    yaw = b.yaw;
    pitch = b.pitch;
    return 1;
}

float base_npc::heading(const _matrix& xform)
{
    const _vector& right = xform.i;
    const _vector& up = xform.j;
    const _vector& forward = xform.k;
    // When the y parts of right and up both vanish, forward points straight up or down and has no
    // heading of its own; the right axis still gives it.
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
    // Yaw goes before pitch, and load_network must read them in that order with the same spans.
    out->w_u8(angle_code(yaw, net_yaw_limit, 3.1425927f, 6.2851853f));
    out->w_u8(angle_code(pitch, net_pitch_limit, 1.5717964f, 3.1435928f));
}

bool base_npc::load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                            network_params& out)
{
    // Filled as a copy, so a failed load leaves the caller's sample untouched.
    network_params read = out;
    if (in->elapsed() < 8 || !uobject::load_network(in, base, age, read.position))
        return false;
    read.yaw = angle_of(in->r_u8(), 3.142592668533325, 6.28518533706665, net_yaw_limit);
    read.pitch = angle_of(in->r_u8(), 1.5717964172363281, 3.1435928344726562, net_pitch_limit);
    out = read;
    return true;
}

namespace {

// The dying state's bit of a playing death animation.
constexpr u32 net_death_anim_bit = 2;

// The angle a into [0, 2 pi), then into [-pi, pi) by one step down.
float full_turn_then_half(float a)
{
    // For -pi/2 the turns go -0.25, 0.75, then 4.712, and out as -1.571.
    float turns = a / two_pi;
    turns -= std::trunc(turns);
    if (turns < 0)
        turns += 1;
    const float wrapped = turns * two_pi;
    return wrapped >= pi ? wrapped - two_pi : wrapped;
}

template <class T>
void drop_oldest(T* samples, u16& count)
{
    // Needs a count of at least 1, as the decrement would wrap an unsigned 0 round to 65535.
    for (u16 i = 1; i < count; ++i)
        samples[i - 1] = samples[i];
    --count;
}

} // namespace

template <class P>
int base_npc::network_physics(float dt, _matrix& out, P& base, P& result, int& extrapolated)
{
    const network_interp_typed<P>* buffer = network_interp_of<P>(network_interp);
    // Returning 0 leaves the matrix as it came: no buffer, no time passed, or a body attached to a
    // parent's bone.
    if (!buffer || dt < 1e-7f || (parent.get() && att_bone_id != no_bone))
        return 0;
    refresh_zombie_bit();
    if (!(health > 0) && dying_mask == 0)
        return 0;
    // While a death motion plays the answer is 1 with the matrix untouched, so network samples do
    // not pull the body about.
    if (dying_mask & net_death_anim_bit)
        return 1;
    extrapolated = 1;
    if (!buffer->interpolate(base, result, extrapolated, 0))
        return 0;
    _vec3<float> p = {out.c.x, out.c.y, out.c.z};
    npc_physics* body = physics_body();
    if (mov_control* control = body->controller()) {
        const u32 type = control->type() & 0xF;
        control->moving_mode(type != 0 || extrapolated == 0 ? 1 : 0);
        if (control->is_initialized()) {
            const _vec4<float>& to = result.body.position.position;
            const _vec4<float>& from = extrapolated == 1 ? base.body.position.position : to;
            control->move_net({from.x, from.y, from.z}, {to.x, to.y, to.z}, dt);
            const _vec3<float> held = body->body_position();
            // Covers part of the gap to the controller's position: a fifth at dt 0.02, the whole
            // of it from 0.1 up.
            const float k = std::clamp(10.0f * dt, 0.0f, 1.0f);
            p = {p.x + k * (held.x - p.x), p.y + k * (held.y - p.y), p.z + k * (held.z - p.z)};
        }
    }
    float pitch = 0, yaw = 0, roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, out.i, out.j, out.k);
    // Yaw closes faster than position, by 0.6 of the gap at dt 0.02. Pitch and roll stay the
    // matrix's own; the sample's pitch goes to the head alone.
    yaw = quantize(yaw + wrap_step(result.body.yaw - yaw) * std::clamp(30.0f * dt, 0.0f, 1.0f));
    out.set_angles_xyz_preserve_pos_scale(pitch, yaw, roll);
    out.c = {p.x, p.y, p.z, out.c.w};
    body_angles = {pitch, yaw, roll};
    head = {result.body.pitch, yaw, roll};
    return 1;
}

// The template's body is in this source file, so each sample type used elsewhere needs its
// instantiation here.
template int base_npc::network_physics(float, _matrix&, net_npc<base_npc>::network_params&,
                                       net_npc<base_npc>::network_params&, int&);
template int base_npc::network_physics(float, _matrix&, net_npc<human>::network_params&,
                                       net_npc<human>::network_params&, int&);
template int base_npc::network_physics(float, _matrix&, cplayer::network_params&, cplayer::network_params&, int&);

int base_npc::network_speed_angle(const _matrix& m, float& speed, float& move_angle, float& turn_rate)
{
    if (!net_history)
        net_history = std::make_unique<network_history>();
    network_history& h = *net_history;
    constexpr u16 full = network_history::capacity;
    // Makes room before adding, so the three lists stay within capacity and equal in length, and
    // one index means one moment in all of them.
    if (h.position_count == full) {
        drop_oldest(h.positions, h.position_count);
        drop_oldest(h.yaws, h.yaw_count);
        drop_oldest(h.times, h.time_count);
    }
    h.positions[h.position_count++] = {m.c.x, m.c.z};
    h.yaws[h.yaw_count++] = heading(m);
    h.times[h.time_count++] = engine.timing().engine_time();
    // Until the window is full, or if no time passed across it, the outputs stay unset; the second
    // test also prevents a division by zero.
    if (h.position_count != full || h.times[full - 1] == h.times[0])
        return 0;
    const float seconds = float(h.times[full - 1] - h.times[0]) / 1000.0f;
    const float dx = h.positions[full - 1].x - h.positions[0].x;
    const float dz = h.positions[full - 1].z - h.positions[0].z;
    // The path across the window is measured along the body's current axes: 2 units along forward
    // in 0.5 seconds give speed 4 and move angle 0.
    const float forward = dx * m.k.x + dz * m.k.z;
    const float right = dx * m.i.x + dz * m.i.z;
    speed = std::sqrt(forward * forward + right * right) / seconds;
    move_angle = forward == 0 && right == 0 ? 0.0f : std::atan2(right, forward);
    turn_rate = wrap_step(full_turn_then_half(h.yaws[full - 1]) - full_turn_then_half(h.yaws[0])) / seconds;
    return 1;
}
