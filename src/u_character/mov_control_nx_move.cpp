// mov_control_nx: the moves. A move integrates the request (gravity and
// air control for the player), cuts it into controller sweeps of at most
// 1 m (more than 10 m is placed without a sweep), then measures the
// environment (ground, falling, jumping) from the sweeps' collision flags.
// The velocity is measured after the simulation step, from where the
// controller's body really went.

#include <algorithm>
#include <cmath>

#include "physics/controllers/controller.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "u_character/mov_control_nx.h"
#include "u_character/surface_processor.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float no_time = 1e-7f;
constexpr float max_physical_step = 0.2f;
constexpr float max_sweep_length = 1;
constexpr float max_swept_length = 10;
constexpr float sweep_min_distance = 1e-6f;
constexpr float fall_margin = 0.001f;
constexpr float min_hit_power = 0.1f;
constexpr float max_hit_power = 10;
constexpr float material_view_range2 = 625;
// The ground probe asks the level's static forms and the objects' dynamic
// forms for the first entry of a one-sided triangle, with its normal.
constexpr u32 ground_probe_options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
constexpr u32 ground_probe_flags = uspatial::ray_defs::flag_one_sided | uspatial::ray_defs::flag_entry_only |
                                   uspatial::ray_defs::flag_normal | 0x20;

bool finite(const _vec3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool falling_or_jumping(u32 environment)
{
    return environment == mov_control::env_fall || environment == mov_control::env_jump;
}

} // namespace

// The owner is the level's player while a level exists and the owner is
// its player object, or neither is alive.
bool mov_control_nx::level_player() const
{
    if (!g_level)
        return false;
    const ucharacter::icharacter_owner* who = owner();
    return who ? who->is_level_player() : g_level->player() == nullptr;
}

// The first stamp of a frame wins, so several moves in one frame are measured from where the first
// began. Callers must stamp before update_position changes `position`. In frame 0 each call
// stamps, since a prev_frame of 0 may mean nothing was stamped.
void mov_control_nx::stamp_prev_position()
{
    if (prev_frame == engine.frame() && prev_frame != 0)
        return;
    prev_position = position;
    prev_frame = engine.frame();
}

// ---- locked moves' bodies ----

void mov_control_nx::move_to_pos_ex(const _vec3<float>& target_in, float dt, bool& reached, float& distance,
                                    hit_info& hit)
{
    (void)reached, (void)distance, (void)hit;
    if (!finite(target_in) || !std::isfinite(dt))
        return;
    const px::vec3 target = to_px(target_in);
    if (!is_player())
        stamp_prev_position();
    if (platform.expired() || env() == env_ground) {
        peak_fall_speed = fall_speed = air_time = 0;
        requested_disp = {};
    }
    if (std::fabs(dt) < no_time || !controller)
        return;
    const px::vec3 d = target - position;
    if (!is_player()) {
        const px::vec3 before = position;
        apply_move_disp(d, 0, dt, false, false);
        update_velocity(target, before, dt, false);
        return;
    }
    const bool on_ladder = !ladder.expired() || env() == env_ladder;
    // Undoes the scaling in move_by_vel_ex, which multiplies by dt on a ladder and by the squared
    // step otherwise. For d = 0.5 m and dt = 0.05 s the request is 200, and 200 * 0.0025 gives 0.5
    // m back.
    const px::vec3 v = on_ladder ? d * (1 / dt) : d * (1 / (dt * dt));
    bool landed = false;
    float speed = 0;
    move_by_vel_ex(to_vec(v), 0, dt, 0, 0, landed, speed, hit);
}

// `velocity_in` is a velocity on a ladder and in physical moves, but is scaled by the squared time
// in driven and non-physical ones. The ladder is tested first, so it wins over the moving mode.
void mov_control_nx::move_by_vel_ex(const _vec3<float>& velocity_in, float jump, float dt, int physical,
                                    int platform_flag, bool& landed, float& landing_speed, hit_info& hit)
{
    (void)platform_flag;
    landed = false;
    landing_speed = 0;
    hit.power = 0;
    if (!controller)
        return;
    // A NaN would reach ceil and the sweep count, then the scene.
    if (!finite(velocity_in) || !std::isfinite(jump) || !std::isfinite(dt))
        return;
    const px::vec3 v = to_px(velocity_in);
    if (jump > 0 && !can_jump_from_surface_unlocked())
        jump = 0;
    const u32 groups = is_player() ? player_sweep_groups : 0;
    if (!ladder.expired() || env() == env_ladder) {
        peak_fall_speed = fall_speed = 0;
        velocity = v;
        apply_move_disp(v * dt, groups, dt, jump != 0, true);
        return;
    }
    if (m_moving_mode == move_driven) {
        apply_move_disp(v * (dt * dt), 0, dt, jump != 0, true);
        return;
    }
    // Runs before the new step is integrated: it compares the environments left by the last
    // update_env and uses the peak fall speed measured so far. It also precedes the dt test, so a
    // landing is reported even when no time has passed.
    if (physical)
        process_landing(landed, landing_speed, hit);
    if (dt <= 0)
        return;
    // The cap reaches pending_dt too, through `h`: a 0.5 s frame moves for 0.2 s and adds 0.2 s,
    // not 0.5, to the time its velocity is measured over.
    const float h = std::min(dt, max_physical_step);
    px::vec3 displacement;
    if (physical) {
        px::vec3 w = calc_velocity(v, jump, h);
        if (platform.expired())
            if (ucharacter::icharacter_owner* who = owner()) {
                _vec3<float> adjusted = to_vec(w);
                who->slow_mt_calc_velocity(adjusted);
                w = to_px(adjusted);
            }
        displacement = w * h;
    } else {
        displacement = v * (h * h);
    }
    apply_move_disp(displacement, groups, h, jump != 0, physical != 0);
}

// For the player the first point is approached in a driven sweep that skips sliding and the
// environment, and the second is an ordinary physical move over dt. The second displacement is
// taken from the position really reached, so it also covers what the first fell short of. The mode
// is left at move_physical.
void mov_control_nx::move_net_ex(const _vec3<float>& first_in, const _vec3<float>& second_in, float dt)
{
    if (!controller || !finite(first_in) || !finite(second_in) || !std::isfinite(dt))
        return;
    const px::vec3 first = to_px(first_in), second = to_px(second_in);
    if (!is_player()) {
        apply_move_disp(first - position, 0, 0, false, false);
        apply_move_disp(second - position, 0, 0, false, true);
        return;
    }
    _moving_mode(move_driven);
    apply_move_disp(first - position, 0, 0, false, false);
    _moving_mode(move_physical);
    apply_move_disp(second - position, player_sweep_groups, dt, false, true);
}

// ---- the parts of a move ----

float mov_control_nx::collision_hit_power(float speed, float min, float max)
{
    if (!(speed >= min + fall_margin))
        return 0;
    // Equal bounds (or a reversed range) make any landing above them the
    // hardest one rather than a division by zero.
    if (!(max > min))
        return max_hit_power;
    // With bounds 10 and 30, a speed of 20 gives 0.5 and 30 gives 1; the power goes on growing
    // past the upper bound until 10 caps it, here from a speed of 210.
    return std::min(max_hit_power, (speed - min) / (max - min));
}

bool mov_control_nx::can_jump_from_surface() const
{
    read_lock();
    const bool can = can_jump_from_surface_unlocked();
    read_unlock();
    return can;
}

// No surface processor means no jump, as does any sliding state other than sliding_none. No lock
// is taken here, so the moves can call it with the lock already held.
bool mov_control_nx::can_jump_from_surface_unlocked() const
{
    return m_surface && m_surface->sliding_state == sliding_none;
}

px::vec3 mov_control_nx::calc_velocity(const px::vec3& v, float jump, float h)
{
    if (std::fabs(jump) >= no_time && !_check_overlap(cur_box(), jump * h, controller_step_offset, 1.0f)) {
        fall_speed = 0;
        return v + px::vec3{0, jump, 0};
    }
    if (std::fabs(jump) < no_time)
        fall_speed += gravity * h;
    if (falling_or_jumping(env()))
        return air_velocity(v, h);
    if (env() != env_ground)
        return {};
    // The fall speed stays in the step even on the ground: the downward part lets the sweep meet
    // the floor and report collision_down, which update_env needs to keep the ground environment.
    return {v.x, v.y - fall_speed, v.z};
}

// Builds on the stored velocity rather than on the request, so momentum carries on and the request
// just steers. With v.x = 5, air_control 0.1 and h = 0.02 a step adds 0.01 m/s. Without parameters
// there is no steering.
px::vec3 mov_control_nx::air_velocity(const px::vec3& v, float h)
{
    const float k = params ? params->air_control : 0;
    velocity.x += v.x * h * k;
    velocity.z += v.z * h * k;
    velocity.y -= 2 * gravity * h;
    if (velocity.y > 0 && _check_overlap(cur_box(), velocity.y * h, controller_step_offset, 1.0f))
        velocity.y = 0;
    return velocity;
}

// A landing is being on the ground now with old_env in the air. The peak is kept through fall and
// jump, and dropped in the other environments and during plain walking, so a landing does not
// inherit an older fall.
void mov_control_nx::process_landing(bool& landed, float& landing_speed, hit_info& hit)
{
    if (env() != env_ground) {
        landed = false;
        if (!falling_or_jumping(env()))
            peak_fall_speed = 0;
        return;
    }
    if (!falling_or_jumping(old_env())) {
        landed = false;
        peak_fall_speed = 0;
        return;
    }
    landed = true;
    if (m_surface && platform.expired())
        m_surface->landing_flag = 1;
    landing_speed = peak_fall_speed;
    peak_fall_speed = 0;
    const float power = collision_hit_power(landing_speed, params ? params->crash_vel_min : 0,
                                            params ? params->crash_vel_max : 0);
    if (power < min_hit_power)
        return;
    hit = hit_info{};
    hit.power = power;
    hit.direction = hit.second_direction = up_direction_packed();
    hit.bone = 0xFFFF;
    hit.material = 0xFFFF;
    hit.type = hit_info::type_collision;
}

void mov_control_nx::apply_move_disp(px::vec3 d, u32 groups, float h, bool jump, bool update_environment)
{
    // Taken and cleared in each move, even where the branch below does not use it, so an old
    // acceleration cannot surface in a later move.
    const px::vec3 added = accel;
    prev_accel = accel;
    accel = {};
    // pending_dt is the time on_after_simulation measures over. A jump restarts it; on a platform,
    // moves that leave the environment alone add nothing.
    if (jump)
        pending_dt = h;
    else if (platform.expired() || update_environment)
        pending_dt += h;
    if (ladder.expired() && platform.expired() && m_moving_mode == move_physical && !jump && env() == env_ground &&
        (!g_level || level_player())) {
        accept_sliding(h, d);
        d += added * h;
    }
    // update_velocity clamps the measured motion to this, so it must hold the displacement after
    // sliding and the added acceleration.
    requested_disp = d;
    px::vec3 slope_normal{0, 1, 0};
    const float s = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    // Scales the up vector by the share of horizontal speed: 3 m/s across and 1 m/s down give 3 /
    // 4 = 0.75, level motion gives 1. Nearly vertical motion keeps 1.
    if (s > fall_margin)
        slope_normal = {0, s / (std::fabs(velocity.y) + s), 0};
    u32 flags = 0;
    if (engine.network_mode != 0 && level_player()) {
        check_for_other_actors(requested_disp, flags);
        d = requested_disp;
    }
    if (platform.expired()) {
        flags |= sweep_controller(d, groups, slope_normal);
    } else {
        // The own step was resolved against the platform's copies: the
        // controller follows it and the platform without colliding.
        px::vec3 own, carried;
        _move_platform(d, flags, groups, own, carried);
        const NxControllerMode mode = controller->get_mode();
        controller->set_mode(mode_free);
        flags |= sweep_controller(own + carried, groups, slope_normal);
        controller->set_mode(mode);
        if (state.attached)
            if (ucharacter::icharacter_owner* who = owner())
                who->slow_on_platform_move(to_vec(own));
        // Keeps the character's own step apart from the carried part, so the velocity measured on
        // a platform leaves out the platform's motion.
        platform_step = own;
    }
    apply_pushes();
    if (!is_player())
        stamp_prev_position();
    update_position();
    if (!platform.expired())
        _localize_platform_offset();
    if (update_environment)
        update_env(flags, h, jump);
}

u32 mov_control_nx::sweep_controller(const px::vec3& d, u32 groups, const px::vec3& slope_normal)
{
    const float length = px::length(d);
    if (length > max_swept_length) {
        controller->set_position_mt_safe(controller->get_position() + d);
        return 0;
    }
    u32 flags = 0;
    // 2.5 m becomes three sweeps of about 0.83 m. A zero displacement still makes one sweep, so
    // there are flags to read after it.
    const u32 steps = length <= max_sweep_length ? 1 : u32(std::ceil(length));
    const px::vec3 step = d * (1.0f / float(steps));
    px::vec3 normal = slope_normal;
    for (u32 i = 0; i < steps; ++i) {
        u32 step_flags = 0;
        controller->move_mt_safe(step, groups, sweep_min_distance, step_flags, 1.0f, &normal);
        flags |= step_flags;
    }
    return flags;
}

// Must follow each change of the controller: `position` is the foot point, derived here from the
// published centre.
void mov_control_nx::update_position()
{
    if (!controller)
        return;
    // One read of what the controller publishes, under its lock once.
    const controller_shape shape = controller->published();
    set_position(shape.position - centre_offset());
    mirror_for_rays(shape);
}

void mov_control_nx::env(u32 environment)
{
    state.env = environment;
    if (environment == env_ground)
        air_time = 0;
}

void mov_control_nx::update_env(u32 flags, float h, bool jumped)
{
    if (!ladder.expired()) {
        env(env_ladder);
        return;
    }
    const ucharacter::icharacter_owner* who = owner();
    const bool held = who && who->alive_parent_attached() && !who->slow_mc_platform_owned();
    if (held || m_moving_mode == move_driven || (g_level && !level_player()) || !is_player()) {
        if (env() != env_ground)
            env(env_ground);
        return;
    }
    const u32 e = jumped ? u32(env_jump) : env();
    const bool ground_below = (flags & collision_down) != 0;
    u32 next;
    if (e == env_ground) {
        if (ground_below) {
            next = env_ground;
            air_time = 0;
        } else {
            // Grace time before a fall: the ground is kept until air_time reaches 0.5 s or ten
            // steps, whichever is longer, so a short loss of contact does not start one. With h =
            // 0.02 that is 0.5 s, with h = 0.1 it is 1 s.
            next = air_time >= std::max(0.5f, 10 * h) ? u32(env_fall) : u32(env_ground);
            air_time += h;
        }
    } else {
        next = falling_or_jumping(e) && !ground_below ? e : u32(env_ground);
        air_time = ground_below ? 0 : air_time + h;
    }
    // Written before env changes, so process_landing can see the pair of fall and ground on the
    // next move.
    state.old_env = env();
    if (next != env())
        env(next);
    if (m_surface && next != env_ground && platform.expired())
        m_surface->reset();
}

// `clear` decides what happens when the step is too short to divide by: drop the velocity or keep
// the last one.
void mov_control_nx::update_velocity(const px::vec3& now, const px::vec3& before, float h, bool clear)
{
    if (h < no_time) {
        if (clear)
            velocity = {};
        return;
    }
    px::vec3 d;
    if (!platform.expired()) {
        d = platform_step;
        platform_step = {};
    } else if (controller && controller->get_mode() == mode_free) {
        d = now - before;
    } else {
        // Each axis is held to what was asked, so being pushed out of geometry does not turn into
        // speed: asked for 0.1 m on x and moved 0.3, it counts 0.1; stopped by a wall, it counts
        // 0.
        const px::vec3 moved = now - before;
        const auto clamp = [](float got, float asked) {
            const float limit = std::fabs(asked);
            return std::clamp(got, -limit, limit);
        };
        d = {clamp(moved.x, requested_disp.x), clamp(moved.y, requested_disp.y),
             clamp(moved.z, requested_disp.z)};
    }
    if (platform.expired() && m_surface)
        m_surface->update_offset(px::dot(d, d));
    velocity = d * (1 / h);
    if (env() == env_ladder) {
        peak_fall_speed = fall_speed = 0;
        return;
    }
    // peak_fall_speed holds the fastest fall until a landing or another reset clears it, while
    // fall_speed follows the latest measurement. At velocity.y = -6 fall_speed is 6; moving up
    // makes it 0.
    peak_fall_speed = std::max({peak_fall_speed, 0.0f, -velocity.y});
    fall_speed = velocity.y <= 0 ? -velocity.y : 0;
}

bool mov_control_nx::accept_sliding(float h, px::vec3& d)
{
    if (!is_player() || !m_surface)
        return false;
    m_surface->update_normal();
    const game_material::material* ground = game_material::instance().record(m_game_material);
    const bool slippery = on_slippery_zone() || (ground && ground->ph_friction < 1e-7f);
    const bool landed = m_surface->landing_flag != 0;
    // Cleared once read, so a landing forces sliding in one move only.
    m_surface->landing_flag = 0;
    const _vec3<float> moving = to_vec(velocity);
    const bool downhill = is_slope2down(moving);
    _vec3<float> direction{0, 0, 0};
    int timed = 0;
    float factor = 0.5f;
    if (slippery || landed) {
        const px::vec3 n{m_surface->surface_normal.x, m_surface->surface_normal.y, m_surface->surface_normal.z};
        // Straight down projected onto the surface. For a normal of (0.6, 0.8, 0) this is (0.48,
        // -0.36, 0), which normalises to (0.8, -0.6, 0). On level ground it is zero, and the
        // length test keeps that from being normalised.
        const px::vec3 down = px::vec3{0, -1, 0} + n * n.y;
        direction = to_vec(px::length(down) > 0 ? px::normalized(down) : px::vec3{});
        timed = 1;
    } else if (downhill) {
        direction = to_vec(px::normalized(velocity));
        factor = 1;
    }
    _vec3<float> displacement = to_vec(d);
    const ucharacter::icharacter_owner* who = owner();
    const _vec3<float> at =
        who ? _vec3<float>{who->owner_xform().c.x, who->owner_xform().c.y, who->owner_xform().c.z} : m_position_vec;
    m_surface->update_sliding(slippery || landed || downhill ? sliding_active : sliding_none, direction, h, displacement,
                              gravity * factor, at, timed);
    d = to_px(displacement);
    return true;
}

// ---- placing ----

void mov_control_nx::pos_ex(const _vec3<float>& target_in, float dt)
{
    if (!finite(target_in))
        return;
    const px::vec3 target = to_px(target_in);
    if (!controller) {
        if (!is_player())
            prev_position = position;
        set_position(target);
        return;
    }
    // Driven placing counts as motion, so its velocity is measured before `position` is
    // overwritten. pending_dt goes back to 0 so that on_after_simulation does not count this step
    // again.
    if (m_moving_mode == move_driven && std::isfinite(dt)) {
        pending_dt += dt;
        update_velocity(target, position, dt, false);
        pending_dt = 0;
    }
    // Overwrites an earlier stamp of this frame, and marking the frame keeps the stamp inside
    // controller_pos from replacing it with the target.
    if (!is_player()) {
        prev_position = position;
        prev_frame = engine.frame();
    }
    const px::vec3 before = controller->get_position();
    set_position(target);
    const px::vec3 centre = target + centre_offset();
    const float values[3] = {centre.x, centre.y, centre.z};
    controller_pos(values);
    if (!platform.expired())
        if (ucharacter::icharacter_owner* who = owner())
            who->slow_on_platform_move({centre.x - before.x, 0, centre.z - before.z});
    // A placed player starts at rest, so a fall from before the placing does not count towards a
    // later landing.
    if (is_player()) {
        velocity = requested_disp = {};
        peak_fall_speed = fall_speed = 0;
    }
}

void mov_control_nx::_pos(const _vec3<float>& target)
{
    pos_ex(target, 0);
}

// Takes the capsule's centre, not the foot point, and ignores non-finite values. Clearing
// platform_step keeps the placing from being measured as the character's own step.
void mov_control_nx::controller_pos(const float* centre)
{
    const px::vec3 at{centre[0], centre[1], centre[2]};
    if (!controller || !std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
        return;
    controller->set_position_mt_safe(at);
    if (!is_player())
        stamp_prev_position();
    update_position();
    if (!platform.expired())
        platform_step = {};
}

_vec3<float> mov_control_nx::pos() const
{
    read_lock();
    const _vec3<float> at = m_position_vec;
    read_unlock();
    return at;
}

bool mov_control_nx::capsule_foot(_vec3<float>& out) const
{
    read_lock();
    const bool made = controller != nullptr;
    out = m_position_vec;
    read_unlock();
    return made;
}

// Reads the velocity published at the end of on_after_simulation or by the setter, not the one a
// move is still working on.
_vec3<float> mov_control_nx::vel() const
{
    read_lock();
    const _vec3<float> v = to_vec(velocity_out);
    read_unlock();
    return v;
}

void mov_control_nx::vel(const _vec3<float>& v)
{
    write_lock();
    velocity_out = velocity = to_px(v);
    write_unlock();
}

void mov_control_nx::add_accel(const _vec3<float>& a)
{
    if (!finite(a))
        return;
    write_lock();
    accel += to_px(a);
    write_unlock();
}

// ---- after the simulation ----

void mov_control_nx::on_after_simulation(_vec3<float>& current, const _vec3<float>& recorded)
{
    const px::vec3 before = is_player() ? to_px(recorded) : prev_position;
    // Measured before the owner is asked, because the owner's hook is given the result.
    if (m_moving_mode == move_physical)
        update_velocity(to_px(current), before, pending_dt, false);
    ucharacter::icharacter_owner* who = owner();
    const _vec3<float> measured = to_vec(velocity);
    if (!(who && who->on_after_simulation(current, recorded, measured)) && controller) {
        // Read only now: an owner that refuses the simulated point (an NPC
        // whose AI placed it) has written its own foot point into `current`.
        const px::vec3 now = to_px(current);
        controller->set_position_mt_safe(now + centre_offset());
        if (!is_player())
            stamp_prev_position();
        update_position();
        // This measurement replaces the earlier one, as the owner may have changed the point. A
        // non-player with no pending time is set to rest instead of keeping its old speed.
        update_velocity(now, before, pending_dt, !is_player());
    }
    pending_dt = 0;
    velocity_out = velocity;
}

// ---- the ground material ----

void mov_control_nx::material_set(u16 material, const px::vec3& point, const px::vec3& normal)
{
    // The frame mark lets material_update skip its ray when a sweep has already given a material
    // in this frame.
    m_material_frame = engine.frame();
    // No material: the library's default, when it has one.
    const game_material::library& library = game_material::instance();
    m_material = material == game_material::no_id ? library.find(library.default_material_name()) : material;
    // The engine's first records are the library's materials in its order,
    // so a game material id given here maps to itself.
    m_game_material = engine.materials().game_material(m_material);
    m_material_point = point;
    m_material_normal = normal;
}

// The nearest game geometry straight below the controller centre, as the
// game's rays see it: the level's static forms and the objects' forms, the
// owner left out.
void mov_control_nx::material_update()
{
    if (!controller || m_material_frame == engine.frame())
        return;
    // Marked before the ray, so a miss is not repeated in this frame and the last material stays.
    m_material_frame = engine.frame();
    const box& b = box_of(cur_box());
    const float half = (b.max.y - b.min.y) / 2;
    // The ray starts at the centre, so `half` just reaches the underside. With half = 0.9 the
    // player's ray is 1.0 m and the others' 1.9 m, unless the type asks for the fixed 3 m.
    const float length = type() == type_long_probe ? 3.0f : is_player() ? half + 0.1f : half + 1.0f;
    const px::vec3 origin = controller->get_position();
    uspatial::ray_defs ray;
    ray.origin = to_vec(origin);
    ray.dir = {0, -1, 0};
    ray.range = length;
    ray.options = ground_probe_options;
    ray.query_flags = ground_probe_flags;
    uspatial::rq_result hit;
    if (!uspatial::ray_pick(ray, &m_ray_cache, hit, m_owner))
        return;
    material_set(hit.material, origin + px::vec3{0, -hit.distance, 0}, to_px(hit.normal));
}

bool mov_control_nx::step_data(u16& material, _vec3<float>& point, _vec3<float>& normal)
{
    // The write lock is needed because material_update stores what it finds. The outputs are left
    // untouched when the answer is false.
    write_lock();
    bool answered = false;
    const _vec3<float> view = engine_view_position();
    const px::vec3 off = position - to_px(view);
    if (controller && px::dot(off, off) <= material_view_range2) {
        if (!is_player())
            material_update();
        material = m_material;
        point = to_vec(m_material_point);
        normal = to_vec(m_material_normal);
        answered = true;
    }
    write_unlock();
    return answered;
}

bool mov_control_nx::capsule_ray_pick(const _vec3<float>& origin, const _vec3<float>& direction, float range,
                                      float& distance) const
{
    read_lock();
    bool found = false;
    const px::vec3 dir = to_px(direction);
    // A direction too short to normalise finds nothing. `distance` is set only on a hit, and is
    // measured along the unit direction.
    if (controller && finite(origin) && finite(direction) && px::dot(dir, dir) >= no_time) {
        px::ray_hit hit;
        if (px::raycast(to_px(origin), px::normalized(dir), ray_capsule, ray_pose, range, px::hit_flag::distance,
                        hit)) {
            distance = std::max(0.0f, hit.distance);
            found = true;
        }
    }
    read_unlock();
    return found;
}
