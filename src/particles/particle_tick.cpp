// One tick of one instance's particles: removal, the actions, the closing
// pass; spawning and the sprite animation (particle_step.h).

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "particles/appearance_actions.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/force_actions.h"
#include "particles/particle_step.h"
#include "particles/source_actions.h"

namespace upapi {

namespace {


// The comparisons are ordered so that a value that is not a number fails v > 0 and gives 0;
// quantise relies on this to keep its cast to an integer defined.
float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// An angle in radians wrapped into [0, 2 pi).
float wrap_angle(float a)
{
    // fmod keeps the sign of its input, so -0.5 stays negative and gets a turn added.
    a = std::fmod(a, two_pi);
    if (a < 0)
        a += two_pi;
    // A tiny negative angle plus two pi can round to exactly two pi, which lies outside the range;
    // it becomes 0.
    return a < two_pi ? a : 0;
}

// Clamping comes before the cast because a float outside the range of a u8 has no defined
// conversion. The fraction is cut off, not rounded, and not-a-number gives 0.
u8 channel(float v) { return u8(v > 0 ? (v < 255 ? v : 255) : 0); }

u8 byte_of(u32 packed, u32 index) { return u8(packed >> (index * 8)); }

// Each channel of a packed colour times a factor, clamped to 0..255.
u32 tint(u32 packed, const _vector& by)
{
    // The factors follow the byte order of pack_color: x scales the lowest byte, w the highest. A
    // byte of 200 times 0.5 gives 100, times 1.5 it stops at 255.
    const float f[4] = {by.x, by.y, by.z, by.w};
    u32 out = 0;
    for (u32 i = 0; i < 4; ++i)
        out |= u32(channel(float(byte_of(packed, i)) * f[i])) << (i * 8);
    return out;
}

void extend(execute_context& ctx, const pVec& p, float half)
{
    // The box only ever grows here, by a cube of side 2 x half around the point.
    ctx.bbox_min = {std::min(ctx.bbox_min.x, p.x - half), std::min(ctx.bbox_min.y, p.y - half),
                    std::min(ctx.bbox_min.z, p.z - half), 0};
    ctx.bbox_max = {std::max(ctx.bbox_max.x, p.x + half), std::max(ctx.bbox_max.y, p.y + half),
                    std::max(ctx.bbox_max.z, p.z + half), 0};
}

// The sheet's frame of a table entry: the row in the high byte.
u32 decode_frame(u16 entry, u32 wcount_p2) { return (u32(entry >> 8) << wcount_p2) + (entry & 0xFF); }

// A random index of `n` that repeats the last one only when n is 1.
u32 draw_no_repeat(execute_context& ctx, u32 n)
{
    // Uses bits 16 to 30 of the seed, as the low bits of such a generator repeat in short cycles.
    // n must not be 0.
    u32 r = ((ctx.seed_step() >> 16) & 0x7FFF) % n;
    // A repeat moves on to the next index, and from the last one to 0: with n = 4, a draw of 3
    // after a 3 gives 0. The last index is kept in the context, so it is shared by successive
    // particles and not kept for each of them.
    if (n > 1 && r == ctx.last_frame)
        r = r + 1 < n ? r + 1 : 0;
    ctx.last_frame = u16(r);
    return r;
}

void choose_frame(execute_context& ctx, particle_t& p)
{
    // Splits the starting picture in two: base_frame holds the low byte of a table's frame, while
    // frame holds the moving position that calculate_frame advances. Without a table the base is 0
    // and the drawn frame goes into the position.
    const effect_def& def = ctx.def();
    const u32 n = def.frame_count;
    const bool table = ctx.frame_table_size != 0;
    u32 frame = 0;
    if (def.frame_flags & effect_def::fl_random_frame)
        frame = table ? decode_frame(ctx.frames[draw_no_repeat(ctx, ctx.frame_table_size)], def.frame_wcount_p2)
                      : draw_no_repeat(ctx, n);
    else if (table)
        frame = decode_frame(ctx.frames[0], def.frame_wcount_p2);
    p.base_frame = table ? u8(frame) : 0;
    float position = float(table ? frame - p.base_frame : frame);
    if (def.frame_flags & effect_def::fl_animated) {
        u32 offset = def.frame_flags & effect_def::fl_random_start_frame ? ((ctx.seed_step() >> 16) & 0x7FFF) % n : 0;
        if (def.frame_flags & effect_def::fl_random_playback) {
            if (ctx.seed_step() & 0x10000) {
                p.flags |= particle_t::fl_backwards;
                // Mirrors the start for backward play: with 8 frames, offset 2 becomes 5.
                offset = n - 1 - offset;
            }
        }
        position += float(offset);
    }
    // Positions are stored as a 16-bit fraction of four sheet lengths, which leaves room for the
    // wrap in calculate_frame; both must use the same scale. With 16 frames, position 8 is 8 / 64
    // and is stored as 8192.
    const float whole = 4.0f * float(n);
    p.frame = p.frame_prev = quantise16(std::clamp(position, 0.0f, whole) / whole);
}

// The rate animation at `t`, or white without one.
_vec4<float> rate_at(float t, const coloranim_base::key* keys, const coloranim_base::key* keys_end, unsigned length,
                     unsigned short smooth_type)
{
    return keys ? coloranim_calculate(t, length, keys, keys_end, smooth_type) : _vec4<float>{1, 1, 1, 1};
}

void close_particle(execute_context& ctx, particle_t& p, float dt, const _vec4<float>& rate)
{
    // Of the particle's rate, y scales the sheet's speed and w the rotation; x and z are used for
    // the whole effect in update_internal.
    const effect_def& def = ctx.def();
    if (def.framed() && (def.frame_flags & effect_def::fl_animated))
        calculate_frame(ctx, p, dt * rate.y * def.frame_speed);
    // An age past 65,535 would wrap and never reach the life again.
    p.age = u16(std::min<u32>(u32(p.age) + ctx.inst->step_ticks, 65535));
    // The turn of this tick in radians, before any wrapping, since angle_delta below needs its
    // sign and full turns.
    const float delta = decode_rot_vel(p.rot_vel) * rate.w * dt;
    // The angle is a 16-bit fraction of a turn. A stored 16384 is about a quarter turn; adding a
    // delta of pi / 2 gives about half a turn, stored as 32768.
    p.angle = quantise16(wrap_angle(float(p.angle) * two_pi / 65535 + delta) / two_pi);
    // Stores the turn reversed, two full turns at most either way: +4 pi gives 0, -4 pi gives
    // 65534. The even scale puts no turn at exactly 32767, the value init writes.
    p.angle_delta = quantise((4 * pi - std::clamp(delta, -4 * pi, 4 * pi)) / (8 * pi), 65534);
    if (!ctx.physx) {
        // Forces of data without bounds can overflow a velocity: such a
        // particle stops where it is and dies rather than leave the world.
        const pVec next = p.pos + p.vel * dt;
        if (!next.finite()) {
            // The base velocity is cleared too, so that neither copy keeps the overflowed value.
            // The position is still the last finite one, so the box below stays finite.
            p.vel = p.vel0 = {0, 0, 0};
            p.set_life_state(particle_t::state_dying);
        } else {
            p.pos = next;
        }
        // Motion is the way back, from the new position to the old one, hence the minus. With
        // physx, position and motion are left as they are, since the simulation supplies them.
        p.motion[0] = quantise_motion(-p.vel.x * dt);
        p.motion[1] = quantise_motion(-p.vel.y * dt);
        p.motion[2] = quantise_motion(-p.vel.z * dt);
    }
    // Half of the longer side is used on every axis.
    const float half = std::max(p.size_x, p.size_y) / 2;
    // Extending by both the new position and the one the motion leads back to makes the box cover
    // the particle's whole move of this tick.
    extend(ctx, p.pos, half);
    extend(ctx, p.pos + pVec{motion_value(p.motion[0]), motion_value(p.motion[1]), motion_value(p.motion[2])}, half);
    // Starts from the birth colour each tick, so the context's colour does not multiply up over
    // time. A flagged particle keeps the colour it already has.
    if (!(p.flags & particle_t::fl_color_set))
        p.color = tint(p.color0, ctx.color);
}

// The world box of the definition's fixed box under the list's transform.
void fixed_box(execute_context& ctx)
{
    const effect_def& def = ctx.def();
    // Only the first list's transform counts, even when the context has several lists.
    const _matrix& m = ctx.lists[0].transform;
    const _vec4<float>& lo = def.force_aabb_min;
    const _vec4<float>& hi = def.force_aabb_max;
    // The low corner is transformed as a point, translation included; the edges below are
    // directions and leave the translation out.
    const pVec corner = {lo.x * m.i.x + lo.y * m.j.x + lo.z * m.k.x + m.c.x,
                         lo.x * m.i.y + lo.y * m.j.y + lo.z * m.k.y + m.c.y,
                         lo.x * m.i.z + lo.y * m.j.z + lo.z * m.k.z + m.c.z};
    pVec min = corner, max = corner;
    const _vector* axes[3] = {&m.i, &m.j, &m.k};
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // Each transformed edge pushes min down by its negative parts and max up by its positive ones,
    // which bounds all eight corners without computing them. An edge with x = -2 lowers min.x by 2
    // and leaves max.x alone.
    for (u32 a = 0; a < 3; ++a) {
        const pVec edge = pVec{axes[a]->x, axes[a]->y, axes[a]->z} * extent[a];
        (edge.x < 0 ? min.x : max.x) += edge.x;
        (edge.y < 0 ? min.y : max.y) += edge.y;
        (edge.z < 0 ? min.z : max.z) += edge.z;
    }
    ctx.bbox_min = {min.x, min.y, min.z, 0};
    ctx.bbox_max = {max.x, max.y, max.z, 0};
}

void run_list(execute_context& ctx, const execute_list& list)
{
    // Actions find their transform through current_list, as PASource and the sinks do, so it must
    // be set before the first one runs.
    ctx.current_list = &list;
    const u8* at = reinterpret_cast<const u8*>(list.actions);
    const u8* end = at + list.size;
    // Records lie back to back and each gives its own size. The walk ends when less than a header
    // is left, and a null list runs nothing.
    while (at && at + sizeof(PActionBase) <= end) {
        const PActionBase* action = reinterpret_cast<const PActionBase*>(at);
        // A size of 0 would keep the walk on the same record forever.
        if (action->size == 0)
            return;
        // With physx the simulation moves the particles, so only actions flagged for it run; the
        // others are stepped over.
        if (!ctx.physx || (action->flags & PActionBase::runs_with_physx))
            execute_action(action, ctx);
        at += action->size;
    }
}

} // namespace

// Rounds to the nearest step after clamping to 0..1. The scale must not exceed 65535, or the cast
// would wrap. With scale 65535, 0.5 gives 32768.
u16 quantise(float v, float scale) { return u16(std::floor(clamp01(v) * scale + 0.5f)); }

u16 quantise16(float v) { return quantise(v, 65535); }

u32 pack_color(const _vector& c)
{
    // x goes into the lowest byte and w into the highest, the layout tint expects. Fractions are
    // cut off: 0.5 is 127.5 and is stored as 127.
    return u32(channel(c.x * 255)) | u32(channel(c.y * 255)) << 8 | u32(channel(c.z * 255)) << 16 |
           u32(channel(c.w * 255)) << 24;
}

void particle_t::init(const pVec& at, const pVec& rotation, const pVec& velocity, const pVec& rotation_velocity,
                      const _vec2<float>& size, float max_size, const _vector& birth_color, const _vector& now_color,
                      float aux_value, unsigned life_ms, unsigned short particle_id, unsigned short life_state)
{
    pos = at;
    vel = vel0 = velocity;
    size_x = size.x;
    size_y = size.y;
    size0 = size;
    // Sizes are stored as a share of the definition's largest size. A larger size saturates at
    // 65535, and a largest size of 0 gives 0 instead of a division by zero.
    size_x_q = quantise16(max_size > 0 ? size.x / max_size : 0);
    size_y_q = quantise16(max_size > 0 ? size.y / max_size : 0);
    age = 0;
    frame = frame_prev = 0;
    set_slot(particle_id);
    // The record may have belonged to a removed particle, so its old playback direction must go
    // before choose_frame picks a new one.
    flags &= u8(~fl_backwards);
    state = u8(life_state);
    // A life past 65,535 ticks would wrap to a short one.
    life = u16(std::min<u64>((u64(life_ms) + 32) / tick_ms, 65535));
    // The code for no turn, as close_particle writes it for a delta of 0.
    angle_delta = 32767;
    motion[0] = motion[1] = motion[2] = 32767;
    // Only z of the rotation, and below of the rotation velocity, is kept: a particle has a single
    // angle.
    angle = quantise16(wrap_angle(rotation.z) / two_pi);
    color0 = pack_color(birth_color);
    color = color_prev = pack_color(now_color);
    rot_vel = encode_rot_vel(rotation_velocity.z);
    aux = aux0 = u8(quantise(aux_value, 255));
}

const effect_def& execute_context::def() const { return *inst->def; }

float execute_context::dt() const { return float(inst->step_ticks) * tick_seconds; }

u32 execute_context::seed_step()
{
    // A linear congruential step whose modulus is the natural wrap of a u32. Every call moves the
    // sequence for all later draws from this context.
    seed = seed * random_source::multiplier + random_source::increment;
    return seed;
}

// Appends a particle behind the live ones and returns it, or null when the buffer is full or the
// start is not finite. The pointer names a place in the buffer, so a later removal may swap
// another particle into it.
particle_t* execute_context::spawn(const pVec& pos, const pVec& rotation, const pVec& vel, const pVec& rot_vel,
                                   const _vec2<float>& size, const _vector& colour, float aux, unsigned life_ms)
{
    // A domain of huge extent can give a point or speed past the floats.
    if (count >= capacity || !pos.finite() || !vel.finite())
        return nullptr;
    particle_t& p = particles[count];
    // Only simple mode without physx skips the born state.
    const u16 state = inst->simple_mode && !physx ? particle_t::state_alive : particle_t::state_born;
    // The untinted colour is kept as the birth colour, because close_particle applies the
    // context's colour to it again each tick.
    const _vector tinted = {colour.x * color.x, colour.y * color.y, colour.z * color.z, colour.w * color.w};
    p.init(pos, rotation, vel, rot_vel, size, def().particle_max_size, colour, tinted, aux, life_ms, next_id, state);
    // The running id that init stored is no physics slot; the particle has none until the physics
    // effect gives it one.
    if (physx)
        p.set_slot(particle_t::slot_none);
    ++count;
    // Ids run from 0 to slot_mask and then start again, so they stay within the slot bits.
    next_id = next_id >= particle_t::slot_mask ? 0 : u16(next_id + 1);
    // Must follow init, which resets the frame and the backward flag that choose_frame sets.
    if (def().framed())
        choose_frame(*this, p);
    return &p;
}

void calculate_frame(execute_context& ctx, particle_t& p, float advance)
{
    // framed() keeps a sheet of no frames from here.
    const float n = float(ctx.def().frame_count);
    // Limits the step to one sheet length, so that a single wrap below is enough: with 8 frames,
    // an advance of 19 becomes 3.
    if (advance > n)
        advance = std::fmod(advance, n);
    const float whole = 4 * n;
    p.frame_prev = p.frame;
    float position = float(p.frame) * whole / 65535;
    float next = p.flags & particle_t::fl_backwards ? position - advance : position + advance;
    // The position lives in 0..2n. On leaving it, the old and new positions shift together by one
    // sheet length, so the step between frame_prev and frame stays intact. With n = 8, 15 + 2 = 17
    // becomes 9 and the previous position 7.
    if (next >= 2 * n) {
        next -= n;
        position -= n;
        p.frame_prev = quantise16(position / whole);
    } else if (next < 0) {
        // The same shift for backward play: with n = 8, 1 - 2 = -1 becomes 7 and the previous
        // position 9.
        next += n;
        position += n;
        p.frame_prev = quantise16(position / whole);
    }
    p.frame = quantise16(std::clamp(next, 0.0f, whole) / whole);
}

void execute_alist_internal(execute_context& ctx)
{
    const bool simple = ctx.inst->simple_mode;
    // Walks from the end because a removal swaps the last live particle into the gap; that one has
    // already been examined, so none is skipped.
    for (u32 i = ctx.count; i-- > 0;) {
        particle_t& p = ctx.particles[i];
        const u8 state = p.life_state();
        bool remove = false;
        if (simple) {
            // Simple mode has no dying phase: reaching the life or being marked as dying removes
            // the particle in this same pass.
            remove = p.age >= p.life || state == particle_t::state_dying;
            if (remove)
                p.set_life_state(particle_t::state_dead);
        } else if (state == particle_t::state_alive && p.age >= p.life) {
            // In full mode the end of life only marks the particle, which stays in the buffer;
            // this loop removes just those already dead.
            p.set_life_state(particle_t::state_dying);
        } else {
            remove = state == particle_t::state_dead;
        }
        // The swap leaves the dead record just past the new count, where it stays until a spawn
        // overwrites it.
        if (remove)
            std::swap(p, ctx.particles[--ctx.count]);
    }
    const coloranim* rate = ctx.def().rate_anim;
    if (rate && rate->keys.size() != 0)
        update_internal(ctx, ctx.particles, rate->keys.data(), rate->keys.data() + rate->keys.size(), rate->length,
                        rate->smooth_type);
    else
        update_internal(ctx, ctx.particles, nullptr, nullptr, 0, 0);
}

void update_internal(execute_context& ctx, particle_t* first, const coloranim_base::key* keys,
                     const coloranim_base::key* keys_end, unsigned length, unsigned short smooth_type)
{
    // Runs in a fixed order: effect rates, the reset of each particle's per-tick values, the
    // action lists, then the closing pass. Sources read the rates, so these come first.
    const effect_def& def = ctx.def();
    if (keys) {
        float t = float(ctx.inst->step) * tick_ms;
        // With a time limit, elapsed time is scaled to the animation's length and holds at its
        // end: 500 of 2000 ms with length 101 gives 25. Without a limit the elapsed milliseconds
        // are used directly.
        if (def.time_limit != 0)
            t = std::min(t, float(def.time_limit)) / float(def.time_limit) * float(length - 1);
        const _vec4<float> rate = rate_at(t, keys, keys_end, length, smooth_type);
        // PASource multiplies its particle rate by the first and its start velocity by the second.
        // Without keys both keep the values the context came with.
        ctx.effect_rate_r = rate.x;
        ctx.effect_rate_b = rate.z;
    }
    const float max_size = def.particle_max_size;
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = first[i];
        // Taken before the actions run, so that the previous colour and the stored sizes describe
        // the start of the tick.
        p.color_prev = p.color;
        p.size_x_q = quantise16(max_size > 0 ? p.size_x / max_size : 0);
        p.size_y_q = quantise16(max_size > 0 ? p.size_y / max_size : 0);
        p.flags &= u8(~particle_t::fl_step_bits);
    }
    for (u32 l = 0; l < ctx.list_count; ++l)
        run_list(ctx, ctx.lists[l]);
    const float dt = float(ctx.inst->step_ticks) * tick_seconds;
    // The count is read again after the lists, so particles spawned in this tick are closed, aged
    // and moved as well.
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = first[i];
        // A particle of no life takes the rate at its end.
        const float through = float(p.age + 1) / float(std::max<u16>(p.life, 1));
        // Maps the particle's age to the animation: age 9 of life 20 with length 101 gives 10 / 20
        // x 100 = 50. Without keys the time is ignored.
        close_particle(ctx, p, dt, rate_at(through * float(length - 1), keys, keys_end, length, smooth_type));
    }
    // Must come last, as it replaces the box that the closing pass has gathered.
    if (def.flags & effect_def::fl_force_aabb)
        fixed_box(ctx);
}

namespace {

template <class Record>
void run(const PActionBase* action, execute_context& ctx)
{
    // The header's type alone decides the cast, so a record must start with its header and carry
    // the type of its own layout.
    reinterpret_cast<const Record*>(action)->Execute(ctx);
}

} // namespace

void execute_action(const PActionBase* action, execute_context& ctx)
{
    // A kind without a case is skipped silently, since run_list advances by the record's size
    // either way.
    switch (action->type) {
    case at_damping: run<PADamping>(action, ctx); break;
    case at_rot_damping: run<PARotDamping>(action, ctx); break;
    case at_follow: run<PAFollow>(action, ctx); break;
    case at_gravitate: run<PAGravitate>(action, ctx); break;
    case at_gravity: run<PAGravity>(action, ctx); break;
    case at_jet: run<PAJet>(action, ctx); break;
    case at_orbit_line: run<PAOrbitLine>(action, ctx); break;
    case at_orbit_point: run<PAOrbitPoint>(action, ctx); break;
    case at_sink: run<PASink>(action, ctx); break;
    case at_sink_velocity: run<PASinkVelocity>(action, ctx); break;
    case at_source: run<PASource>(action, ctx); break;
    case at_speed_limit: run<PASpeedLimit>(action, ctx); break;
    case at_target_velocity: run<PATargetVelocity>(action, ctx); break;
    case at_target_rot_velocity: run<PATargetRotVelocity>(action, ctx); break;
    case at_vortex: run<PAVortex>(action, ctx); break;
    case at_scatter: run<PAScatter>(action, ctx); break;
    case at_target_color: run<PATargetColor>(action, ctx); break;
    case at_target_size: run<PATargetSize>(action, ctx); break;
    case at_anim_color: run<PAAnimColor>(action, ctx); break;
    case at_anim_size: run<PAAnimSize>(action, ctx); break;
    case at_anim_vel: run<PAAnimVelocity>(action, ctx); break;
    case at_anim_aux: run<PAAnimAux>(action, ctx); break;
    case at_collision:  // carried in the list; runs nothing
    default:            // the other kinds' kernels land with their actions
        break;
    }
}

} // namespace upapi
