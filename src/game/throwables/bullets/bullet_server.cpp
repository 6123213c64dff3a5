/*
 * Flies bullets on pool jobs and collects the events they cause. A bullet waits in m_pending;
 * update_workload swaps that list into m_working and starts one job per bullet, which runs
 * cbullet::add_event. The job steps its bullet until the flight ends or too little time is left
 * for another step, and in the second case puts it back into m_pending for a later update. m_lock
 * guards the lists that jobs write to, and m_running counts unfinished jobs so that m_working is
 * not cleared or freed under them.
 */
#include "game/throwables/bullets/bullet_server.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/strings/sz.h"
#include "game/throwables/ccartridge.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/materials/material_effects.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float least_velocity = 1e-7f;

float length3(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

_vector to_vector(const _vec3<float>& v, float w)
{
    return {v.x, v.y, v.z, w};
}

// The shooter's place is read where the shot runs in the shooter's own
// update: the firing object is the shooter or hangs on it (a weapon in its
// hands), or no object fired. A mounted gun's gunner is an object of its own,
// updated on another worker while the gun fires, so that bullet starts at
// the muzzle, a seat's length from the gunner.
bool shooter_place_readable(const uobject* shooter, const uobject* fired_by)
{
    return shooter && (!fired_by || fired_by == shooter || fired_by->parent.get() == shooter);
}

} // namespace

// ---- cbullet ---------------------------------------------------------------------------

cbullet::cbullet(const _vec3<float>& from, const _vec3<float>& direction, const weapon_params& w,
                 const ccartridge& ammo, const object_ref& shooter, const object_ref& fired_by, int quiet, int world)
    : pos(to_vector(from, 1)),
      dir(to_vector(direction, 0)),
      initiator(shooter),
      weapon(fired_by)
{
    // With world at 0 the start is stored relative to the muzzle, and try_init turns it back into
    // world space when the first job runs, so the shot follows a weapon that moved in between.
    needs_init = world == 0;
    const uobject* source = initiator.get();
    start_pos = shooter_place_readable(source, weapon.get())
                    ? _vec3<float>{source->xform.c.x, source->xform.c.y, source->xform.c.z}
                    : from;
    power = w.power * ammo.k_power;
    impulse = w.impulse * ammo.k_impulse;
    power_falloff = w.power_falloff * ammo.k_power_falloff;
    impulse_falloff = w.impulse_falloff * ammo.k_impulse_falloff;
    speed = w.speed * ammo.k_speed;
    shoot_through = w.shoot_through || ammo.k_shoot_through;
    if (needs_init) {
        if (const uobject* gun = weapon.get()) {
            _matrix muzzle;
            gun->shoot_xform(muzzle);
            const _matrix into_weapon = matrix4::inverse(muzzle);
            pos = transform_point(pos, into_weapon);
            dir = transform_direction(dir, into_weapon);
            const float length = length3(dir);
            if (length > 0)
                dir = {dir.x / length, dir.y / length, dir.z / length, 0};
        } else {
            // Without a weapon there is no muzzle to be relative to, so the given point and
            // direction count as world space.
            needs_init = false;
        }
    }
    // The weapon's velocity goes in once: here for a world-space start, otherwise in try_init,
    // because it cannot be added to a direction in muzzle space.
    if (!needs_init && weapon.get())
        init_lin_vel();
    head_coef = w.head_coef * ammo.k_head_coef;
    fire_distance_min = w.fire_distance_min * ammo.k_fire_distance_min;
    fire_distance_max = w.fire_distance_max * ammo.k_fire_distance_max;
    fire_distance = w.fire_distance * ammo.k_fire_distance;
    pierce = w.pierce * ammo.k_pierce;
    tracer_scale_xy = w.tracer_scale_xy * ammo.k_tracer_scale_xy;
    tracer_scale_z = w.tracer_scale_z * ammo.k_tracer_scale_z;
    tracer_min_dist = w.tracer_min_dist * ammo.k_tracer_min_dist;
    const bool players = g_level && source && source == g_level->controlled_entity();
    tracer = players ? ammo.tracer_mesh_hud : ammo.tracer_mesh;
    bullet_particles = ammo.bullet_particles;
    impact_particles = ammo.impact_particles;
    trail_mesh = ammo.trail_mesh;
    trail_time = ammo.trail_time;
    trail_beg_scale_xy = ammo.trail_beg_scale_xy;
    trail_end_scale_xy = ammo.trail_end_scale_xy;
    wm_size = ammo.wm_size;
    k_monster_coef = ammo.k_monster_coef;
    material = w.material == weapon_params::no_material ? ammo.material : u16(w.material);
    // Takes the cartridge's low eight flag bits without 0x2, so 0x107 becomes 0x05, then adds
    // flag_silent for a quiet shot.
    flags = u16((ammo.flags & 0xFFu) & ~0x2u) | (quiet ? flag_silent : 0);
    blast = ammo.blast;
    hit_type = w.hit_type;
    // extra packs two bytes: 0x0312 gives 0x12 here and 0x03 in weapon_flags2.
    weapon_flags = u8(w.extra & 0xFF);
    weapon_flags2 = u8(w.extra >> 8);
    if (!tracer && bullet_particles.size())
        make_particle_tracer();
}

// Adds the weapon's own velocity to the bullet's. At speed 100 along x, a weapon moving 10 the
// same way gives 110; one moving 10 sideways gives about 100.5 and a slightly turned dir. A second
// call would add it again, and dir must already be in world space.
void cbullet::init_lin_vel()
{
    const uobject* gun = weapon.get();
    if (!gun)
        return;
    const _vec3<float> moving = gun->lin_vel();
    const _vector velocity = {speed * dir.x + moving.x, speed * dir.y + moving.y, speed * dir.z + moving.z, 0};
    const float length = length3(velocity);
    if (length >= least_velocity) {
        dir = {velocity.x / length, velocity.y / length, velocity.z / length, 0};
        speed = length;
    }
}

void cbullet::try_init()
{
    if (!needs_init)
        return;
    // Cleared first, because a bullet that is queued again must not be transformed a second time.
    needs_init = false;
    const uobject* gun = weapon.get();
    if (!gun)
        return;
    _matrix muzzle;
    gun->shoot_xform(muzzle);
    pos = transform_point(pos, muzzle);
    dir = transform_direction(dir, muzzle);
    init_lin_vel();
}

// Tells add_event whether t is worth a step; if not, the time gathers over several updates. At
// speed 300 with a least_offset of 0.5, a step must last at least 0.501 / 300, about 0.0017.
bool cbullet::enough_time(float t, float least_offset) const
{
    // A tracer passing near the camera steps every frame.
    if (t < min_step_time && !need_tracer_additional().first)
        return false;
    // The added 0.001 demands some movement even when min_offset is 0, the value load gives to a
    // missing field.
    if (speed * t < least_offset + 0.001f)
        return false;
    if (!need_tracer_min_dist().first)
        return speed * t >= tracer_min_dist;
    return true;
}

void cbullet::add_event()
{
    bullet_server* server = g_level ? g_level->bullets : nullptr;
    if (!server)
        return;
    u_vector<bullet_server::event> events;
    try_init();
    // Taken after try_init, so that they are in world space, and before calc_bullet moves the
    // bullet.
    const _vector from = pos, heading = dir;
    const bool first_step = travelled == 0;
    // Time left unspent by the last job is added to this frame's, and what exceeds max_step_time
    // is lost. clamp lets NaN through, hence the test after it.
    float t = std::clamp(engine.timing().delta() + time_left, 0.0f, bullet_server::max_step_time);
    if (!std::isfinite(t))
        t = 0;
    bool missed = false;
    for (;;) {
        // A bullet that cannot move would be deferred by every step test
        // and queued again for ever: it ends here.
        if (!(speed > 0) || !std::isfinite(speed))
            break;
        if (!enough_time(t, server->min_offset)) {
            // Must be stored before requeue, which copies the bullet into the list.
            time_left = t;
            server->requeue(*this);
            break;
        }
        const bool flies = server->calc_bullet(*this, events, t, missed);
        if (first_step)
            server->keep_first_sight(*this, from, heading);
        if (flies)
            continue;
        time_left = t;
        if (missed)
            if (uobject* gun = weapon.get())
                gun->on_my_bullet_missed();
        break;
    }
    // Must come before jobs_done: once m_running is 0, a waiting thread may go on to free the
    // lists.
    if (events.size())
        server->append_events(events);
    // The last touch of the server: its destructor may run from here on.
    server->jobs_done(1);
}

// ---- bullet_server -----------------------------------------------------------------------

bullet_server::bullet_server()
{
    (void)m_pending.reserve(reserved_pending);
    game_material::mtl_rnd.seed = 1;
}

bullet_server::~bullet_server()
{
    withdraw_jobs();
}

// Takes back the jobs that have not started and waits for the rest. The delegates are built from
// the same method and addresses as in update_workload, so that the pool can match them. A
// withdrawn job will not run add_event, so it is counted off here.
void bullet_server::withdraw_jobs()
{
    threading::taskpool& pool = engine.pool();
    if (m_running.load(std::memory_order_acquire) == 0)
        return;
    for (cbullet& bullet : m_working) {
        jobs_done(pool.blank(fastdelegate::MakeDelegate<&cbullet::add_event>(&bullet)));
    }
    // Jobs already taken still write into their records and the lists.
    wait_for_jobs();
}

void bullet_server::wait_for_jobs()
{
    threading::taskpool& pool = engine.pool();
    // A job that found no level could not count itself off; once the pool
    // is idle none of the server's jobs waits or runs.
    while (m_running.load(std::memory_order_acquire) != 0 && !pool.idle())
        pool.help();
    // Settles the count, and the claim shares, of jobs that returned early; with none left over it
    // does nothing.
    jobs_done(m_running.load(std::memory_order_acquire));
}

void bullet_server::jobs_done(u32 count)
{
    if (count == 0)
        return;
    // m_claim is the registry update_workload took the shares from, so they go back to it even if
    // g_entities has changed. This comes before the change to m_running, because at 0 a waiting
    // destructor may finish and m_claim be gone.
    if (m_claim)
        m_claim->ser_jobs.fetch_sub(s32(count), std::memory_order_release);
    m_running.fetch_sub(count, std::memory_order_release);
}

void bullet_server::add_bullet(const _vec3<float>& pos, const _vec3<float>& dir, const weapon_params& weapon_values,
                               const ccartridge& ammo, const object_ref& initiator, const object_ref& weapon,
                               int silent, int world)
{
    cbullet bullet(pos, dir, weapon_values, ammo, initiator, weapon, silent, world);
    m_added.fetch_add(1, std::memory_order_relaxed);
    requeue(bullet);
}

// Takes in both new and deferred bullets. They go to m_pending and not to m_working, into which
// running jobs hold pointers. If the list cannot grow, the bullet is lost and counted.
void bullet_server::requeue(const cbullet& bullet)
{
    hold locked(m_lock);
    if (!m_pending.push_back(bullet))
        ++m_drops.bullets;
}

// Keeps a copy of a tracer bullet that has flown far past the place where it would first have been
// seen. With seen_at at 6, a bullet that travelled 13 gets a copy 6 units along its starting line;
// one that travelled 12 gets none.
void bullet_server::keep_first_sight(const cbullet& bullet, const _vector& from, const _vector& heading)
{
    if (!bullet.tracer || !(bullet.flags & cbullet::flag_tracer))
        return;
    // Where a frame of a usual length would first have drawn it.
    const float seen_at = bullet.tracer_min_dist + first_sight_beyond;
    if (!(bullet.travelled > 2 * seen_at))
        return;
    cbullet seen = bullet;
    seen.pos = {from.x + heading.x * seen_at, from.y + heading.y * seen_at, from.z + heading.z * seen_at, 1};
    seen.dir = heading;
    hold locked(m_lock);
    if (!m_first_sights.push_back(seen))
        ++m_drops.bullets;
}

void bullet_server::append_events(u_vector<event>& events)
{
    hold locked(m_lock);
    // Room for the whole batch is made first; if that fails, the batch is dropped together and
    // counted.
    if (!m_events.reserve(m_events.size() + events.size())) {
        m_drops.events += events.size();
        return;
    }
    for (event& e : events)
        if (!m_events.push_back(std::move(e)))
            ++m_drops.events;
}

void bullet_server::update_workload()
{
    threading::taskpool& pool = engine.pool();
    // Normally the frame has drained the pool already; a caller that did
    // not must not free records that jobs still step.
    if (m_running.load(std::memory_order_acquire) != 0)
        wait_for_jobs();
    // The storage stays: swapped in as the pending list, it holds the
    // bullets the jobs queue again without growing in the steady state.
    m_working.clear();
    {
        hold locked(m_lock);
        std::swap(m_pending, m_working);
    }
    log_drops();
    if (m_working.empty())
        return;
    // The jobs read where objects stand and whether they live: each holds
    // a share of the registry's claim until it is done, so the death job
    // (which moves a dying body into its ragdoll) waits for them, and they
    // for a death job already running.
    m_claim = g_entities;
    if (m_claim)
        m_claim->ser_share(s32(m_working.size()));
    constexpr u32 batch = 64;
    threading::taskpool::job jobs[batch];
    u32 queued = 0;
    // Raised before a job can start: a quick job that counted itself off first would wrap the
    // unsigned count below 0. The claim's shares are taken beforehand for the same reason.
    m_running.fetch_add(m_working.size(), std::memory_order_relaxed);
    for (cbullet& bullet : m_working) {
        // The delegate points into m_working, so that vector must not grow or shrink until the
        // jobs are done.
        jobs[queued++] = fastdelegate::MakeDelegate<&cbullet::add_event>(&bullet);
        if (queued == batch) {
            pool.add(jobs, queued);
            queued = 0;
        }
    }
    if (queued)
        pool.add(jobs, queued);
}

void bullet_server::on_serial()
{
    const engine_camera& camera = engine.camera();
    m_view_position = camera.position;
    m_view_direction = camera.direction;
}

void bullet_server::log_drops()
{
    drop_counts dropped;
    {
        hold locked(m_lock);
        // Read and reset under one lock, so no drop is lost between the two; the logging waits
        // until the lock is released.
        dropped = std::exchange(m_drops, drop_counts{});
    }
    if (dropped.bullets || dropped.events)
        rlog("! bullets: no room: %u bullets and %u bullet events dropped", dropped.bullets, dropped.events);
}

// Leaves m_working and m_events alone, so a job still running can queue its bullet again
// afterwards.
void bullet_server::clear()
{
    hold locked(m_lock);
    m_pending.clear(true);
    m_first_sights.clear(true);
}

void bullet_server::clear_pending()
{
    hold locked(m_lock);
    m_pending.clear();
}

bullet_server::drop_counts bullet_server::drops() const
{
    hold locked(m_lock);
    return m_drops;
}

u32 bullet_server::pending_count() const
{
    hold locked(m_lock);
    return m_pending.size();
}

bool bullet_server::pending_power(u32 index, float& power) const
{
    cbullet bullet;
    if (!pending_bullet(index, bullet))
        return false;
    power = bullet.power;
    return true;
}

// Copies the bullet out under the lock, since a reference into the list could dangle after the
// next requeue. The index is tested here because a count from pending_count may already be out of
// date.
bool bullet_server::pending_bullet(u32 index, cbullet& out) const
{
    hold locked(m_lock);
    if (index >= m_pending.size())
        return false;
    out = m_pending[index];
    return true;
}

// ---- parameters ----------------------------------------------------------------------------

namespace {

// Matched by position with the fields arrays in load and save. The static_assert in load checks
// the number of entries but not their order, so a change must be made in the same place in all
// three.
constexpr const char* float_keys[] = {"gravity_const",        "cancel_on_death",     "tracer_radius",
                                      "min_offset",           "collision_energy_min", "collision_energy_max"};

// A float field; a missing (the archive fails) or non-finite one is 0.
float read_float(u_archive& in, const char* key)
{
    // An archive that had failed before this read also gives 0, whatever r_fp32 returns, and the
    // key is logged.
    const bool failed_before = in.failed();
    const float value = in.r_fp32(0, key);
    if (!failed_before && !in.failed() && std::isfinite(value))
        return value;
    rlog("! bullets: \"bullet_manager\" has no valid \"%s\": 0", key);
    return 0;
}

} // namespace

void bullet_server::load()
{
    char path[1024];
    sz_printf(path, sizeof(path), "%s%s%s", "content\\scripts\\", "bullet_manager", ".bin");
    const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(path);
    u_archive_ptr in = chunk && chunk->elapsed() > 0 ? create_u_archive_stream(chunk) : nullptr;
    if (!in) {
        rlog("! bullets: \"%s\" not found: the bullets fly with no gravity and no marks", path);
        return;
    }
    load(*in);
}

void bullet_server::load(u_archive& in)
{
    float* const fields[] = {&gravity_const, &cancel_on_death, &tracer_radius,
                             &min_offset,    &collision_energy_min, &collision_energy_max};
    static_assert(std::size(fields) == std::size(float_keys));
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = read_float(in, float_keys[i]);
    const str_shared wallmark = in.r_str(0, "death_wallmark_material");
    // The name is resolved to an id once, here; an id of 0xFFFF turns the blood marks off.
    death_wallmark_material = game_material::instance().find(wallmark);
    const str_shared whine = in.r_str(0, "whine_sounds");
    if (in.failed())
        rlog("! bullets: \"bullet_manager\" is damaged: its names are taken as far as they were read");
    m_whine_text = whine.c_str();
    load_whine_sounds();
}

// Splits the stored text at its commas and creates one sound per item. For "a,bc" the lengths are
// 1 and 2, the last item running to the end of the string.
void bullet_server::load_whine_sounds()
{
    m_whine_sounds.clear(true);
    const char* text = m_whine_text.c_str();
    const u32 count = sz_item_count(text, ',');
    for (u32 i = 0; i < count; ++i) {
        const char* item = sz_item_pos(text, i, ',');
        if (!item)
            break;
        const char* end = std::strchr(item, ',');
        const u32 length = end ? u32(end - item) : u32(std::strlen(item));
        u_string<32> name;
        name.assign(item, length);
        // An item of length 0 still takes a slot, so the sounds after it keep their position in
        // the list.
        const str_shared interned = length ? str_shared(name.c_str()) : str_shared::empty;
        usound::sound* slot = m_whine_sounds.emplace_back();
        if (!slot)
            break;
        g_sound->create(*slot, interned);
    }
}

void bullet_server::save(u_archive& out) const
{
    const float fields[] = {gravity_const, cancel_on_death, tracer_radius,
                            min_offset,    collision_energy_min, collision_energy_max};
    for (size_t i = 0; i < std::size(fields); ++i)
        out.w_fp32(0, float_keys[i], "fp32", fields[i]);
    // 0xFFFF stands for no material, so an empty name is written instead of looking that id up.
    const str_shared wallmark = death_wallmark_material == 0xFFFF
                                    ? str_shared::empty
                                    : game_material::instance().name(death_wallmark_material);
    out.w_str(0, "death_wallmark_material", "stringz", wallmark);
    out.w_str(0, "whine_sounds", "stringz", str_shared(m_whine_text.c_str()));
}

u32 bullet_server::whine_count() const
{
    return m_whine_sounds.size();
}
