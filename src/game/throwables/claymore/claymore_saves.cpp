// The trip mine's level data, saved state, network snapshot and the
// transform it gives from the snapshots received.

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/log/log.h"
#include "core/fs/storage.h"
#include "core/math/saved_pose.h"
#include "game/throwables/claymore/claymore.h"
#include "objects/base/network_interp.h"
#include "objects/entities/entities_core.h"
#include "physics/shells/physics_shell.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;

} // namespace

// ---- level data ---------------------------------------------------------------------------------

void claymore::load_dynamic(u_archive& in, u16 version)
{
    set_object_flag(object_flag::keep_in_save_base, false);
    // The parts and then the three mine fields are read in the order save_dynamic writes them; a
    // field added to one belongs at the same place in the other.
    device::load_dynamic(in, version);
    cshooting_object::load_dynamic(in, version);
    missile_weapon::load_dynamic(in);
    laser::load_dynamic(record().laser_params);
    trigger_size = in.r_vec3f(0, "trigger_size");
    trigger_offset = in.r_pose_43T(0, "trigger_offset");
    armed = in.r_bool(0, "active_on_level") ? 1 : 0;
    if (physics_shell)
        physics_shell->wake_up();
    // Water contact is not level data, so it starts empty here; load_active brings back a saved
    // one.
    water_zone.reset();
    in_water = 0;
    if (!armed)
        stop_trigger();
}

void claymore::save_dynamic(u_archive& out)
{
    device::save_dynamic(out);
    cshooting_object::save_dynamic(out);
    missile_weapon::save_dynamic(out);
    laser::save_dynamic(out);
    out.w_vec3f(0, "trigger_size", "vec3f", trigger_size);
    out.w_pose_43T(0, "trigger_offset", "pose, matrix_43T", trigger_offset);
    out.w_bool(0, "active_on_level", "bool", armed != 0);
}

// ---- saved state -------------------------------------------------------------------------------

// Bit 2 goes with the trigger form's own state: an activated mine that has
// no form yet (in the hands, or before its first contact) writes the bit
// clear, and the device's saved state keeps its operable state.
void claymore::save_active(u_archive& out)
{
    // The order is the format: device, state byte, shooting part, missile part, flags, then the
    // zone id if in water, the fire point, and the trigger form if its bit is set. load_active
    // must follow it step by step.
    device::save_active(out);
    out.w_u8(0, "_device_state", "u8", current_state());
    cshooting_object::save_active(out);
    missile_weapon::save_active(out);
    const bool with_form = activated_state() && trigger_form;
    const u8 flags = u8((in_water ? saved_in_water : 0) | (armed ? saved_armed : 0) | (with_form ? saved_activated : 0));
    out.w_bool8_bits(0, "flags", "bool8", flags);
    if (in_water) {
        const uobject* zone = water_zone.get();
        // A zone that has gone is written as no_id. The loaded mine is then still in water but has
        // no zone.
        out.w_u16(0, "_water_zone", "u16", zone ? zone->id : no_id);
    }
    out.w_pose_43T(0, "_firepoint_xform", "pose, matrix_43T", matrix4::to_43T(firepoint_xform));
    if (with_form)
        trigger_form->save_active(out);
}

void claymore::load_active(u_archive& in, u16 version)
{
    device::load_active(in, version);
    load_device_state(in);
    cshooting_object::load_active(in, version);
    missile_weapon::load_active(in, version);
    const u8 flags = in.r_bool8(0, "flags");
    in_water = (flags & saved_in_water) ? 1 : 0;
    armed = (flags & saved_armed) ? 1 : 0;
    water_zone.reset();
    if (in_water) {
        // The id is taken from the archive whenever the water bit is set, even if no zone can be
        // looked up, so that the fire point after it is read from the right place.
        const u16 zone = in.r_u16(0, "_water_zone");
        if (zone != no_id && g_entities)
            water_zone = g_entities->e_find(zone);
    }
    firepoint_xform = pose_or(in.r_pose_43T(0, "_firepoint_xform"), xform);
    // Without this bit the archive holds no form data, and nothing more may be read.
    if (!(flags & saved_activated))
        return;
    fast_activate();
    // Activation may already have made the form, so a second one is not started. The saved form
    // state is loaded last, over whatever starting the trigger has set.
    if (!trigger_form)
        start_trigger();
    if (trigger_form)
        trigger_form->load_active(in, version);
}

// A state byte past the seven bits of a state (a damaged save) reads as
// none. The state is set as it was, without the device's reactions.
void claymore::load_device_state(u_archive& in)
{
    const u8 state = in.r_u8(0, "_device_state");
    if (state > no_state)
        rlog("! claymore %s: saved state %u read as none", name().c_str(), state);
    operable_item::do_state_switch(state > no_state ? no_state : state, 1);
}

// ---- the network --------------------------------------------------------------------------------

float claymore::yaw_of(const _matrix& m)
{
    // The test fails only when k points straight up or down, where k.x and k.z give no heading;
    // the yaw then comes from the i axis. With k = (1, 0, 0) the result is atan2(1, 0), about
    // 1.571.
    if (std::sqrt(m.i.y * m.i.y + m.j.y * m.j.y) > 1.9073486e-6f)
        return std::atan2(m.k.x, m.k.z);
    return std::atan2(-m.i.z, m.i.x);
}

u8 claymore::yaw_byte(float yaw)
{
    // A yaw that is not a number goes out as straight ahead.
    if (!std::isfinite(yaw))
        yaw = 0;
    yaw = std::fmin(std::fmax(yaw, -max_yaw), max_yaw);
    // Spreads slightly more than a full turn over 255 steps of about 0.0246 radians and rounds to
    // the nearest. A yaw of 1.5708 gives 191.73 and goes out as 191, which yaw_of_byte turns into
    // about 1.565.
    const float v = (yaw + 3.1425927f) / 6.2851853f * 255.0f + 0.5f;
    return u8(s32(std::floor(v)) & 0xFF);
}

float claymore::yaw_of_byte(u8 byte)
{
    const float yaw = float(double(byte) * 6.28518533706665 / 255.0 - 3.142592668533325);
    // Bytes 0 and 255 decode to about -3.1426 and 3.1426, a little past half a turn, so the ends
    // are brought back into range.
    return std::fmin(std::fmax(yaw, -max_yaw), max_yaw);
}

float claymore::blend_yaw(float a, float b, float f)
{
    // The difference is folded to the shorter way round. From 3.0 to -2.9 it is -5.9, which
    // becomes 0.3832; halfway gives 3.1916, and the last step returns it as about -3.0916.
    float d = b - a;
    if (d - pi >= 0)
        d -= two_pi;
    if (pi + d < 0)
        d += two_pi;
    // 65536 steps make one turn, so keeping the low 16 bits drops whole turns. Negative angles
    // work too, because the conversion to u32 wraps modulo 2^32.
    const float turns = (a + f * d) * 10430.378f;
    // Out of an int's range (damaged snapshots) the 16 bits say nothing.
    const s32 steps = std::isfinite(turns) && std::fabs(turns) < 2.1e9f ? s32(turns) : 0;
    float y = float(u32(steps) & 0xFFFFu) * 9.58738e-5f;
    if (y - pi >= 0)
        y -= two_pi;
    return y;
}

int claymore::network_params::interpolate(const network_params& a, const network_params& b, float f, u32 ta,
                                          u32 tb, u32 t)
{
    if (!uobject::network_params::interpolate(a, b, f, ta, tb, t))
        return 0;
    yaw = blend_yaw(a.yaw, b.yaw, f);
    return 1;
}

int claymore::network_params::extrapolate(const network_params& a, const network_params& b, float f, u32 ta,
                                          u32 tb, u32 t)
{
    if (!uobject::network_params::extrapolate(a, b, f, ta, tb, t))
        return 0;
    // The newest yaw is held: past the last snapshot the mine does not turn further.
    yaw = b.yaw;
    return 1;
}

void claymore::save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const
{
    uobject::save_network(out, base);
    // One byte after the base part; load_network reads it in the same place.
    out->w_u8(yaw_byte(yaw_of(xform)));
}

bool claymore::load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                            network_params& out)
{
    // A snapshot that ends before the yaw byte is refused. The base part of out may already be
    // filled then, so a caller must not use it after false.
    if (!uobject::load_network(in, base, age, out) || in->elapsed() < 1)
        return false;
    out.yaw = yaw_of_byte(in->r_u8());
    return true;
}

bool claymore::network_xform(u32, _matrix& out)
{
    const network_interp_typed<network_params>* buffer = network_interp_of<network_params>(network_interp);
    // A mine hanging on a live parent does not take its place from snapshots. On each false return
    // out is left as it came.
    if (!buffer || hangs_on_live_parent())
        return false;
    network_params from, result;
    int extrapolated = 0;
    if (!buffer->interpolate(from, result, extrapolated, 0))
        return false;
    // Snapshots carry yaw only, so pitch and roll are zero on the receiving side.
    out.set_angles_xyz_preserve_pos_scale(0, result.yaw, 0);
    out.c = {result.position.x, result.position.y, result.position.z, 1.0f};
    return true;
}

// A mine in free flight, no longer being thrown, ranks five times as high as in other states.
float claymore::net_priority() const { return missile_state() == ms_flying && !throwing ? 5.0f : 1.0f; }
