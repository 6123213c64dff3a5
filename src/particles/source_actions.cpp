/*
 * Emits new particles and marks existing ones to die when they enter or leave a region. Each
 * action has two forms: an editable one that owns its domains and loads, saves and draws them, and
 * a flat record that runs each tick. build turns the first into the second, placing the record
 * first and its domains behind it, linked by 16-bit offsets. mem_usage must count exactly what
 * build writes. At run time Execute copies the domains under the current list's transform and then
 * works on the context's particles.
 */
#include "particles/source_actions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/archive/u_archive.h"
#include "particles/base_def.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_step.h"

namespace upapi {

namespace {

// The aspect the sizes of "fl_adjust_by_aspect" are authored for (16:9).
constexpr float authored_aspect = 1.7777778f;

// The archive key of a domain and the way it is edited. The table below is indexed by
// epa_source::slot, so its rows must follow that enum.
struct domain_slot {
    const char* key;
    ep_domain::edit_type edit;
};

// The source's domains in the order of their records.
constexpr domain_slot source_slots[epa_source::d_count] = {
    {"position_dom", ep_domain::edit_vector},   {"color_adom", ep_domain::edit_vector},
    {"color_cdom", ep_domain::edit_color},      {"aux_dom", ep_domain::edit_vector},
    {"rot_velocity_dom", ep_domain::edit_angles}, {"size_dom", ep_domain::edit_vector},
    {"rotation_dom", ep_domain::edit_angles},   {"velocity_dom", ep_domain::edit_vector},
};

// The order of the domain sections in the stored record; the velocity
// ignores the parent's rotation before "velocity_dom".
constexpr epa_source::slot stored_before_flag[] = {epa_source::d_position, epa_source::d_color,
                                                   epa_source::d_alpha, epa_source::d_size,
                                                   epa_source::d_rot_velocity, epa_source::d_rotation};
// Together with the list above this must name each slot once, or a domain would be neither loaded
// nor saved.
constexpr epa_source::slot stored_after_flag[] = {epa_source::d_velocity, epa_source::d_aux};

// Whole particles the tick emits, the fraction left carried in the
// context: rate x dt on top of the carry (at most a buffer's worth), times
// the spawn limit, within the free room.
u32 emission_count(const PASource& source, execute_context& ctx)
{
    // The effect's animated rate scales the emission here, so update_internal has to set it before
    // the lists run.
    float carry = ctx.emit_accumulator + ctx.dt() * source.particle_rate * ctx.effect_rate_r;
    // Not a number or negative: a rate or a carry of nothing.
    if (!(carry >= 0))
        carry = 0;
    const float capacity = float(ctx.capacity);
    // The cap keeps a full buffer from saving up an endless burst for the moment when room
    // appears.
    carry = std::min(carry, capacity);
    const float wanted = std::min(std::floor(source.spawn_limit * carry), std::floor(source.spawn_limit * capacity));
    const u32 room = ctx.capacity > ctx.count ? ctx.capacity - ctx.count : 0;
    // Testing for not-a-number and comparing with the room before the cast keeps the conversion to
    // u32 in range.
    const u32 n = !(wanted >= 0) ? 0 : wanted >= float(room) ? room : u32(wanted);
    // What was not emitted stays for later ticks: a carry of 2.7 with a limit of 1 emits 2 and
    // keeps 0.7; with a limit of 0.5 it emits 1 and keeps 1.7.
    ctx.emit_accumulator = carry - float(n);
    return n;
}

float size_factor(const execute_context& ctx)
{
    if (!(ctx.def().flags & effect_def::fl_adjust_by_aspect))
        return 1;
    // Sizes grow on screens wider than the authored aspect and never shrink on narrower ones: an
    // aspect of 2.3333 gives about 1.31, one of 1.3333 gives 1.
    return std::max(ctx.aspect / authored_aspect, 1.0f);
}

// The definition's life spread around its life; the draw is made even for
// a spread of 0, so that the generator's sequence does not depend on it.
s64 drawn_life(const execute_context& ctx, s32 spread_ms)
{
    const float u = 2 * random.unit() - 1;
    // A life of 1000 with a spread of 200 and u = -0.5 gives 900. The sum is made in 64 bits so it
    // cannot wrap; it may be 0 or less, which the caller handles.
    return s64(ctx.def().particles_life_time) + s64(std::trunc(u * float(spread_ms)));
}

// Alive particles whose field lies in (or out of) the domain start dying.
void kill(execute_context& ctx, const domain_copy& domain, bool inside, pVec particle_t::*field)
{
    // Only marks particles, so the count and the order of the buffer hold while actions run.
    // Particles in other states, such as those just born, are left alone.
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        if (p.life_state() == particle_t::state_alive && domain.ops.Within(p.*field) == inside)
            p.set_life_state(particle_t::state_dying);
    }
}

} // namespace

// ---- source --------------------------------------------------------------------

void PASource::Execute(execute_context& ctx) const
{
    // A stopping instance emits nothing more, except when it has not ticked yet.
    if (ctx.inst->stopping && ctx.inst->ticked)
        return;
    const _matrix& m = ctx.current_list->transform;
    const domain_copy at(ctx, position, m);
    // A velocity is a direction, so the emitter's position must not be added to it. With the
    // parent's rotation ignored, the identity leaves the domain as authored.
    const domain_copy moving(ctx, velocity,
                             vel_ignore_parent_rot ? _matrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}
                                                   : without_translation(m));
    const domain_copy turned(ctx, rotation), spin(ctx, rot_velocity), sized(ctx, size);
    const domain_copy tint(ctx, color), opacity(ctx, alpha), extra(ctx, aux);
    // Called once per run, as it also updates the carry in the context.
    const u32 n = emission_count(*this, ctx);
    const float f = size_factor(ctx);
    for (u32 i = 0; i < n; ++i) {
        const s64 life = drawn_life(ctx, life_sigma_ms);
        // A particle drawn without any life is dropped but still uses up its share of the
        // emission.
        if (life <= 0)
            continue;
        // Separate statements fix the order of these calls; as arguments of spawn, C++ would leave
        // their order open.
        const pVec p = at();
        const pVec r = turned();
        // The emitter's own motion is added first, so the animated rate scales it together with
        // the drawn velocity.
        const pVec v = (moving() + ctx.emitter_motion) * ctx.effect_rate_b;
        const pVec w = spin();
        const pVec s = sized();
        const pVec c = tint();
        const float a = opacity().x;
        const float x = extra().x;
        const unsigned life_ms = unsigned(std::min<s64>(life, UINT_MAX));
        // The result is not needed: a particle that spawn refuses is simply lost, and the carry is
        // not given back.
        ctx.spawn(p, r, v, w, {s.x * f, s.y * f}, {c.x, c.y, c.z, a}, x, life_ms);
    }
}

epa_source::~epa_source()
{
    // The action owns its domains; an empty slot is null, which delete accepts.
    for (ep_domain* domain : domains)
        delete domain;
}

u32 epa_source::mem_usage() const
{
    // Counts the flat record and its domains, not this object.
    u32 size = sizeof(PASource);
    for (const ep_domain* domain : domains)
        size += ep_domain::size_or_point(domain);
    return size;
}

// The offset of the velocity domain from the start of this action's record. It holds because build
// writes the domains in slot order and velocity is the last slot.
u32 epa_source::last_domain_at() const { return mem_usage() - ep_domain::size_or_point(domains[d_velocity]); }

void epa_source::build(void* start, void*& cursor) const
{
    PASource record = {};
    record.header = header_of(type);
    record.particle_rate = particle_rate;
    record.life_sigma_ms = s32(std::min<u32>(seconds_to_ms(life_time_sigma), INT_MAX));
    record.spawn_limit = spawn_limit;
    record.vel_ignore_parent_rot = vel_ignore_parent_rot ? 1 : 0;
    u8* at = static_cast<u8*>(cursor);
    // Reserves the record's place first, so that the domains land behind it while the cursor moves
    // on.
    cursor = at + sizeof(record);
    u16 offsets[d_count];
    // Offsets are counted from start, not from this record, and are 16 bits wide. The order here
    // is the slot order that last_domain_at relies on.
    for (u32 i = 0; i < d_count; ++i)
        offsets[i] = ep_domain::build_or_point(domains[i], start, cursor);
    record.position = offsets[d_position];
    record.rotation = offsets[d_rotation];
    record.velocity = offsets[d_velocity];
    record.rot_velocity = offsets[d_rot_velocity];
    record.size = offsets[d_size];
    record.color = offsets[d_color];
    record.alpha = offsets[d_alpha];
    record.aux = offsets[d_aux];
    // Copied only now that all offsets are known; memcpy also spares the cursor any alignment
    // demand.
    std::memcpy(at, &record, sizeof(record));
}

void epa_source::load(u_archive& in)
{
    ep_action::load(in);
    particle_rate = in.r_fp32(0, "particle_rate");
    spawn_limit = in.r_fp32(0, "spawn_limit");
    life_time_sigma = in.r_fp32(0, "life_time_sigma");
    // Once a section fails, whole stays false and no further one is read, so the load stops at the
    // first bad domain and keeps the remaining fields as they were.
    const auto read = [&](slot s) {
        whole = whole && ep_domain::load_section(in, source_slots[s].key, domains[s], source_slots[s].edit);
        return whole;
    };
    for (slot s : stored_before_flag)
        if (!read(s))
            return;
    vel_ignore_parent_rot = in.r_bool(0, "vel_ignore_parent_rot");
    for (slot s : stored_after_flag)
        if (!read(s))
            return;
    dbg_draw = in.r_bool(0, "dbg_draw");
}

void epa_source::save(u_archive& out) const
{
    // Same keys and order as load, with the flag between the two groups of domains.
    out.w_fp32(0, "particle_rate", "fp32", particle_rate);
    out.w_fp32(0, "spawn_limit", "fp32", spawn_limit);
    out.w_fp32(0, "life_time_sigma", "fp32", life_time_sigma);
    for (slot s : stored_before_flag)
        ep_domain::save_or_point(out, source_slots[s].key, domains[s], source_slots[s].edit);
    out.w_bool(0, "vel_ignore_parent_rot", "bool", vel_ignore_parent_rot);
    for (slot s : stored_after_flag)
        ep_domain::save_or_point(out, source_slots[s].key, domains[s], source_slots[s].edit);
    out.w_bool(0, "dbg_draw", "bool", dbg_draw);
}

void epa_source::e_render(const _matrix& transform, bool all)
{
    constexpr unsigned opaque_green = 0xFF00FF00;
    if ((all || dbg_draw) && enabled && domains[d_position])
        domains[d_position]->render(opaque_green, transform);
}

void epa_source::e_init_domains()
{
    // Replaces every domain with a point. Colour, alpha, aux and size start at 1, as 0 would make
    // new particles black, transparent or without size.
    for (u32 i = 0; i < d_count; ++i) {
        delete domains[i];
        epd_point* point = new epd_point(source_slots[i].edit);
        const bool unit = i == d_color || i == d_alpha || i == d_aux || i == d_size;
        if (point && unit)
            point->p0 = {1, 1, 1};
        domains[i] = point;
    }
}

bool epa_source::valid()
{
    // A single missing or invalid domain makes the whole source invalid.
    for (const ep_domain* domain : domains)
        if (!domain || !domain->valid())
            return false;
    return true;
}

// ---- sinks ---------------------------------------------------------------------

void PASink::Execute(execute_context& ctx) const
{
    // Positions are tested in world space, so the domain takes the full transform, translation
    // included.
    const domain_copy where(ctx, domain, ctx.current_list->transform);
    kill(ctx, where, kill_inside != 0, &particle_t::pos);
}

void PASinkVelocity::Execute(execute_context& ctx) const
{
    // Velocities have no place in the world; a translation would shift the range of speeds being
    // tested.
    const domain_copy speeds(ctx, domain, without_translation(ctx.current_list->transform));
    kill(ctx, speeds, kill_inside != 0, &particle_t::vel);
}

// Both sinks are sized and built as a PASink, so PASinkVelocity must keep the same layout.
u32 epa_sink_base::mem_usage() const { return sizeof(PASink) + ep_domain::size_or_point(domain); }

void epa_sink_base::build(void* start, void*& cursor) const
{
    PASink record = {header_of(type), kill_inside ? 1u : 0u, 0, 0};
    u8* at = static_cast<u8*>(cursor);
    cursor = at + sizeof(record);
    // The record is filled in only after its space is reserved, as the domain goes directly behind
    // it.
    record.domain = ep_domain::build_or_point(domain, start, cursor);
    std::memcpy(at, &record, sizeof(record));
}

void epa_sink_base::load_part(u_archive& in)
{
    kill_inside = in.r_bool(0, "kill_inside");
    // The result is kept in whole, which epa_sink::load checks before it reads on.
    whole = ep_domain::load_section(in, "dom", domain, ep_domain::edit_vector);
}

void epa_sink_base::save_part(u_archive& out) const
{
    out.w_bool(0, "kill_inside", "bool", kill_inside);
    ep_domain::save_or_point(out, "dom", domain, ep_domain::edit_vector);
}

void epa_sink::load(u_archive& in)
{
    ep_action::load(in);
    load_part(in);
    // After a failed domain the flag keeps its old value.
    if (whole)
        dbg_draw = in.r_bool(0, "dbg_draw");
}

void epa_sink::save(u_archive& out) const
{
    save_part(out);
    out.w_bool(0, "dbg_draw", "bool", dbg_draw);
}

void epa_sink::e_render(const _matrix& transform, bool all)
{
    constexpr unsigned opaque_white = 0xFFFFFFFF;
    if ((all || dbg_draw) && enabled && domain)
        domain->render(opaque_white, transform);
}

void epa_sink::e_init_domains()
{
    // The old domain is owned and must be freed before its pointer is replaced.
    delete domain;
    domain = new epd_plane(ep_domain::edit_vector);
}

void epa_sink_velocity::load(u_archive& in)
{
    ep_action::load(in);
    load_part(in);
}

void epa_sink_velocity::save(u_archive& out) const { save_part(out); }

void epa_sink_velocity::e_init_domains()
{
    delete domain;
    domain = new epd_point(ep_domain::edit_vector);
}

} // namespace upapi
