// mov_control: creation, the static parameters and their boxes, and the
// locked wrappers of the moves.

#include "u_character/mov_control.h"

#include <cmath>
#include <new>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/physics_owner.h"
#include "u_character/mov_control_nx.h"
#include "vEdiroz/console/variables.h"

float ph_cct_mp_zone_near = 0.28f;
float ph_cct_mp_zone_adder = 0.2f;

namespace {

constexpr u8 zone_var_flags =
    uconsole::command::flag_enabled | uconsole::command::flag_lower_case | uconsole::command::flag_saved;
uconsole::cmd_float s_zone_near("ph_cct_mp_zone_near", zone_var_flags, &ph_cct_mp_zone_near, 0, 2);
uconsole::cmd_float s_zone_adder("ph_cct_mp_zone_adder", zone_var_flags, &ph_cct_mp_zone_adder, 0, 1);

// The largest count that fits in 16 bits; load refuses a bigger claim before it adds a single row.
constexpr u32 max_force_fields = 65535;

// One bad component drops the whole vector: (1, NaN, 3) becomes (0, 0, 0), not (1, 0, 3).
_vec3<float> finite_vec(const _vec3<float>& v, const char* name)
{
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
        return v;
    rlog("! movement control: \"%s\" is not finite; 0 is used", name);
    return {0, 0, 0};
}

// Indexed by box number and shared by load and save, so both use the same field names.
const char* const box_center_names[3] = {"ph_box0_center", "ph_box1_center", "ph_box2_center"};
const char* const box_size_names[3] = {"ph_box0_size", "ph_box1_size", "ph_box2_size"};

// Reads in the order save_ff writes. The two flag bits are stored as separate booleans on either
// side of the numbers, so flags is rebuilt from 0: is_bone alone gives 1, use_mc_vel alone 2, both
// 3.
void load_ff(u_archive& in, mov_control::static_params::ff_params& ff)
{
    ff.bone_name = in.r_str(0, "bone_name");
    ff.flags = 0;
    if (in.r_bool(0, "is_bone"))
        ff.flags |= mov_control::static_params::ff_params::flag_is_bone;
    ff.radius = mov_control::static_params::finite_or_zero(in.r_fp32(0, "radius"), "radius");
    ff.offset = finite_vec(in.r_vec3f(0, "offset"), "offset");
    ff.power = mov_control::static_params::finite_or_zero(in.r_fp32(0, "power"), "power");
    ff.vel_coef = mov_control::static_params::finite_or_zero(in.r_fp32(0, "vel_coef"), "vel_coef");
    if (in.r_bool(0, "use_mc_vel"))
        ff.flags |= mov_control::static_params::ff_params::flag_use_mc_vel;
}

void save_ff(u_archive& out, const mov_control::static_params::ff_params& ff)
{
    using ffp = mov_control::static_params::ff_params;
    out.w_str(0, "bone_name", "stringz", ff.bone_name);
    out.w_bool(0, "is_bone", "bool", (ff.flags & ffp::flag_is_bone) != 0);
    out.w_fp32(0, "radius", "fp32", ff.radius);
    out.w_vec3f(0, "offset", "vec3f", ff.offset);
    out.w_fp32(0, "power", "fp32", ff.power);
    out.w_fp32(0, "vel_coef", "fp32", ff.vel_coef);
    out.w_bool(0, "use_mc_vel", "bool", (ff.flags & ffp::flag_use_mc_vel) != 0);
}

} // namespace

// A value that is not finite would reach the scene as a NaN capsule.
float mov_control::static_params::finite_or_zero(float v, const char* name)
{
    if (std::isfinite(v))
        return v;
    rlog("! movement control: \"%s\" is not finite; 0 is used", name);
    return 0;
}

// The values come back as read, with no test of in.failed() or of their ranges.
mov_control::active_fields mov_control::read_active(u_archive& in)
{
    active_fields fields;
    fields.env = in.r_u8(0, "env");
    fields.old_env = in.r_u8(0, "old_env");
    fields.box = in.r_u8(0, "cur_box");
    fields.ladder = in.r_u16(0, "ladder");
    fields.mode = in.r_u8(0, "moving_mode");
    return fields;
}

void mov_control::static_params::load(u_archive& in, u16 version)
{
    (void)version;
    for (u32 i = 0; i < 3; ++i) {
        box_center[i] = finite_vec(in.r_vec3f(0, box_center_names[i]), box_center_names[i]);
        box_size[i] = finite_vec(in.r_vec3f(0, box_size_names[i]), box_size_names[i]);
    }
    crash_vel_min = finite_or_zero(in.r_fp32(0, "ph_crash_vel_min"), "ph_crash_vel_min");
    crash_vel_max = finite_or_zero(in.r_fp32(0, "ph_crash_vel_max"), "ph_crash_vel_max");
    mass = finite_or_zero(in.r_fp32(0, "ph_mass"), "ph_mass");
    air_control = finite_or_zero(in.r_fp32(0, "air_control_param"), "air_control_param");
    // Emptied before the list is read, so loading again replaces the old fields and every early
    // return below leaves none of them behind.
    force_fields.clear();
    auto rows = in.r_array(0, "ph_force_fields", "rec_%04d");
    if (in.failed()) {
        rlog("! movement control: the force-field list is damaged; none are kept");
        return;
    }
    // No array and no failure means there are no force fields; this is not logged.
    if (!rows)
        return;
    if (rows->count() > max_force_fields) {
        rlog("! movement control: %u force fields are more than a list holds; none are kept", rows->count());
        return;
    }
    for (auto* row = rows->next(); *row; row = rows->next()) {
        ff_params* next = force_fields.emplace_back();
        if (!grown(next != nullptr, "movement control force fields"))
            return;
        load_ff(**row, *next);
    }
    // The claimed count must match the rows found. With 5 claimed and 3 present, the 3 are dropped
    // too, since a partial list is not trusted. The message comes before the clear because it
    // prints the size.
    if (force_fields.size() < rows->count() || in.failed()) {
        rlog("! movement control: the force-field list claims %u records and the data holds %u; none are kept",
             rows->count(), force_fields.size());
        force_fields.clear();
    }
}

void mov_control::static_params::save(u_archive& out) const
{
    for (u32 i = 0; i < 3; ++i) {
        out.w_vec3f(0, box_center_names[i], "vec3f", box_center[i]);
        out.w_vec3f(0, box_size_names[i], "vec3f", box_size[i]);
    }
    out.w_fp32(0, "ph_crash_vel_min", "fp32", crash_vel_min);
    out.w_fp32(0, "ph_crash_vel_max", "fp32", crash_vel_max);
    out.w_fp32(0, "ph_mass", "fp32", mass);
    out.w_fp32(0, "air_control_param", "fp32", air_control);
    auto rows = out.w_array(0, "ph_force_fields", "Item %04d", force_fields.size());
    for (const ff_params& ff : force_fields)
        save_ff(**rows->next(), ff);
}

// The type is cut to the 4 bits of its field. The player starts with physical moves, every other
// type with driven ones.
mov_control::mov_control(u32 type, const gtl::weak_ptr<uobject>& owner) : m_owner(owner)
{
    state.type = type & 0xF;
    m_moving_mode = type == type_player ? move_physical : move_driven;
}

mov_control* mov_control::create(u32 type, const gtl::weak_ptr<uobject>& owner)
{
    // Tested before construction because the constructor's mask would fold a bad type into a valid
    // one: 16 & 0xF is 0, the player.
    if (type > type_small)
        return nullptr;
    return new (std::nothrow) mov_control_nx(type, owner);
}

// `h` is the half extent, so the box_size parameters hold half sizes. Centre (0, 0.9, 0) with h
// (0.3, 0.9, 0.3) gives min (-0.3, 0, -0.3) and max (0.3, 1.8, 0.3).
void mov_control::initialize_box(const _vec3<float>& c, const _vec3<float>& h, box& out)
{
    out.min = {c.x - h.x, c.y - h.y, c.z - h.z};
    out.max = {c.x + h.x, c.y + h.y, c.z + h.z};
}

// `params` has to be set first; without it the boxes keep their previous values. The boxes are
// copies, so a later change of the parameters shows only after another call.
void mov_control::on_load_static_data()
{
    if (!params)
        return;
    for (u32 i = 0; i < 3; ++i)
        initialize_box(params->box_center[i], params->box_size[i], boxes[i]);
}

void mov_control::unload_dynamic()
{
    if (active())
        destroy();
}

// ---- locked wrappers ----

namespace {

// Tests each axis by itself, so the region is a small cube rather than a sphere: an offset of
// 0.0009 on all three axes counts as arrived although its length is about 0.0016. A NaN coordinate
// never counts as arrived.
bool within_arrival(const _vec3<float>& at, const _vec3<float>& target)
{
    return std::fabs(at.x - target.x) < 0.001f && std::fabs(at.y - target.y) < 0.001f &&
           std::fabs(at.z - target.z) < 0.001f;
}

} // namespace

void mov_control::move_to_pos(const _vec3<float>& target, float dt, bool& reached, float& distance, hit_info& hit)
{
    lock_writer();
    // A control whose platform still resolves to a physics owner is not moved here, nor is one
    // already at the target. In both cases `hit` keeps what the caller put in it.
    if (!uphysics::physics_owner_of(platform) && !within_arrival(position_unlocked(), target))
        move_to_pos_ex(target, dt, reached, distance, hit);
    // Read again after the move and still under the lock, so `reached` and `distance` describe the
    // final position and replace whatever move_to_pos_ex stored in them. `reached` can be true
    // with a small distance left.
    const _vec3<float> at = position_unlocked();
    reached = within_arrival(at, target);
    const float x = target.x - at.x, y = target.y - at.y, z = target.z - at.z;
    distance = std::sqrt(x * x + y * y + z * z);
    unlock_writer();
}

void mov_control::move_by_vel(const _vec3<float>& velocity, float jump, float dt, bool unused, bool& landed,
                              float& landing_speed, hit_info& hit)
{
    (void)unused;
    lock_writer();
    // The 1 marks the move as physical; the comparison after it becomes 1 when the platform
    // reference resolves to a physics owner and 0 otherwise.
    move_by_vel_ex(velocity, jump, dt, 1, uphysics::physics_owner_of(platform) != nullptr, landed, landing_speed, hit);
    unlock_writer();
}

void mov_control::move_net(const _vec3<float>& first, const _vec3<float>& second, float dt)
{
    lock_writer();
    move_net_ex(first, second, dt);
    unlock_writer();
}

void mov_control::pos(const _vec3<float>& position, float dt)
{
    lock_writer();
    pos_ex(position, dt);
    unlock_writer();
}

void mov_control::controller_pos(const _vec3<float>& centre)
{
    // The array selects the virtual overload taking a float pointer, which runs under the lock
    // already held. Passing the vector would call this method again and take the lock, which is
    // not re-entrant, a second time.
    const float values[3] = {centre.x, centre.y, centre.z};
    lock_writer();
    controller_pos(values);
    unlock_writer();
}

// ---- shells tied to the capsule ----

void mov_control::attach(cphysics_shell* shell)
{
    lock_writer();
    // Only group 1 is changed, so a second attach does nothing and a shell in some other group,
    // say 3, passes through attach and detach untouched.
    if (shell && shell->get_clg() == 1)
        shell->set_collision_group(7);
    unlock_writer();
}

void mov_control::detach(cphysics_shell* shell)
{
    lock_writer();
    // The earlier group is not remembered; group 7 itself is the mark that tells detach to put the
    // shell back in group 1.
    if (shell && shell->get_clg() == 7)
        shell->set_collision_group(1);
    unlock_writer();
}
