/*
 * Carries blasts from registration to their hits in steps spread over several passes.
 * register_explosive queues a blast; the job started by queue_process files it under m_prepared
 * (no hits asked for yet) or m_active, then advances the lists through the gather, probe, ray and
 * hit stages. A prepared blast stops short of the hit stage until a registration with the same key
 * asks for hits. Work for the game thread, light moves and grenade calls, collects in lists that
 * commit_game_work empties. m_lock guards the queue, the clear state and those lists.
 */
#include "game/throwables/explosion_manager.h"

#include <algorithm>
#include <utility>

#include "core/log/log.h"
#include "core/math/urandom.h"
#include "core/strings/u_identifier.h"
#include "game/throwables/grenades/dynamite.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "uRender/lights/light.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Squared, so callers compare with squared limits: 0.01 stands for a distance of 0.1.
float distance_squared(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Blasts of each raycast type one stage pass may advance.
constexpr u32 pass_budget[3] = {1, 2, 4};

} // namespace

// ---- explosion_data ---------------------------------------------------------------------

float explosion_data::outer_radius() const
{
    // Stays above the inner radius even when the record has them reversed: a minimum of 3 with a
    // maximum of 2 gives 3.001.
    return std::max(wave.blast_radius_max, wave.blast_radius_min + 0.001f);
}

void explosion_data::swap(explosion_data& other)
{
    std::swap(xform, other.xform);
    std::swap(box_center, other.box_center);
    std::swap(box_extent, other.box_extent);
    std::swap(position, other.position);
    std::swap(wave, other.wave);
    std::swap(initiator, other.initiator);
    light.swap(other.light);
    std::swap(key, other.key);
    std::swap(source, other.source);
    std::swap(weapon_clsid, other.weapon_clsid);
    std::swap(sector, other.sector);
}

bool explosion_data::create_bullet_explosion(explosion_data& data, u32 key, const _vector& position,
                                             const wave_data& wave, float hit_scale, float impulse_scale,
                                             const object_ref& initiator, const object_ref& weapon, u32 clsid)
{
    const uobject* gun = weapon.get();
    // Both the initiator and the weapon must still exist; otherwise data is left untouched.
    if (!initiator.get() || !gun)
        return false;
    data.key = key;
    data.position = {position.x, position.y, position.z, 1};
    data.wave = wave;
    // Scales the copy, so the caller's wave keeps its values. With a hit_scale of 0.5, hits of 20
    // to 80 become 10 to 40; the radii do not change.
    data.wave.blast_hit_min *= hit_scale;
    data.wave.blast_hit_max *= hit_scale;
    data.wave.blast_hit_impulse_factor *= impulse_scale;
    data.initiator = initiator;
    data.source = initiator;
    data.xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, data.position};
    data.box_center = {0, 0, 0, 0};
    data.box_extent = {0.1f, 0.1f, 0.1f, 0.1f};
    // Without a usable class id from the caller, the weapon's own is taken, or the invalid
    // identifier when it has no parameters.
    if (clsid == 0 || clsid == invalid_clsid)
        clsid = gun->params ? gun->params->info.class_id : u32(u_identifier::invalid);
    data.weapon_clsid = clsid;
    data.sector = no_sector;
    data.light.reset();
    return true;
}

// ---- records ------------------------------------------------------------------------------

explosion_manager::entitydata::entitydata(const entitydata& other)
    : position(other.position), normal(other.normal), hits(other.hits.load(std::memory_order_relaxed)),
      object(other.object), casts_wanted(other.casts_wanted),
      casts_done(other.casts_done.load(std::memory_order_relaxed))
{
}

// Atomics cannot be copied, so their values are loaded and stored one by one. The record as a
// whole is not copied atomically: no stage job may be writing to either side meanwhile.
explosion_manager::entitydata& explosion_manager::entitydata::operator=(const entitydata& other)
{
    position = other.position;
    normal = other.normal;
    hits.store(other.hits.load(std::memory_order_relaxed), std::memory_order_relaxed);
    object = other.object;
    casts_wanted = other.casts_wanted;
    casts_done.store(other.casts_done.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

explosion_manager::spheredata::spheredata(const spheredata& other)
    : end(other.end), up(other.up), claimed(other.claimed.load(std::memory_order_relaxed)), dir(other.dir),
      free_ratio(other.free_ratio), done(other.done.load(std::memory_order_relaxed))
{
}

explosion_manager::spheredata& explosion_manager::spheredata::operator=(const spheredata& other)
{
    end = other.end;
    up = other.up;
    claimed.store(other.claimed.load(std::memory_order_relaxed), std::memory_order_relaxed);
    dir = other.dir;
    free_ratio = other.free_ratio;
    done.store(other.done.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

explosion_manager::workdata::workdata(const explosion_data& blast, u32 seed) : data(blast), rng(seed) {}

u32 explosion_manager::workdata::draw()
{
    // The lock is 0 when free and -1 when held. A failed exchange overwrites expected with the
    // value it saw, so it is reset to 0 before each retry; otherwise the loop could "take" a lock
    // that is already held.
    s32 expected = 0;
    while (!rng_lock.compare_exchange_weak(expected, -1, std::memory_order_acquire, std::memory_order_relaxed)) {
        expected = 0;
        threading::spin_pause();
    }
    rng = urandom::simple::step(rng);
    const u32 value = urandom::simple::draw_of(rng);
    rng_lock.store(0, std::memory_order_release);
    return value;
}

// ---- the manager ----------------------------------------------------------------------------

explosion_manager& explosion_manager::instance()
{
    static explosion_manager manager;
    return manager;
}

explosion_manager::~explosion_manager()
{
    // The job must end before the lists go, since it walks both of them; the engine's pool must
    // therefore still exist here.
    m_process_job.wait(engine.pool());
    destroy_all(m_prepared);
    destroy_all(m_active);
}

void explosion_manager::register_explosive(explosion_data& data, int apply_hits)
{
    // A blast with an outer radius below 0.1 is dropped without a message.
    if (data.outer_radius() < 0.1f)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    // Must come before the new slot is taken, or the new blast would be thrown out with the old
    // level's.
    drop_cleared_queue();
    regdata* slot = m_queue.emplace_back();
    if (!slot) {
        ++m_refused;
        return;
    }
    // The caller's data is exchanged, not copied: afterwards it holds what the fresh slot held.
    slot->data.swap(data);
    slot->apply_hits = u32(apply_hits);
}

void explosion_manager::clear()
{
    // Only marks the clear. The job may be walking the work lists at this moment, so process()
    // destroys them on its next run.
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_clear_pending = 1;
    m_clear_time = engine.timing().engine_time();
    m_queue_after_clear = false;
}

// Under m_lock. The first registration at a later time than a pending
// clear (a new level's blast, while no process has run since the old
// level went) drops what was queued before the clear and is kept.
void explosion_manager::drop_cleared_queue()
{
    // A blast registered at the very engine time of the clear still counts as the old level's and
    // goes with it.
    if (!m_clear_pending || m_queue_after_clear || engine.timing().engine_time() == m_clear_time)
        return;
    m_queue.clear(true);
    m_queue_after_clear = true;
}

void explosion_manager::commit_game_work()
{
    u_vector<light_move> work;
    u_vector<object_ref> struck;
    {
        // Both lists are taken out under the lock and worked through without it, so other threads
        // can go on adding, and a grenade's reaction may itself register a blast without waiting
        // on a lock its own thread holds.
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        std::swap(work, m_game_work);
        std::swap(struck, m_stage_hits);
    }
    for (light_move& move : work) {
        urender::light& light = *move.light;
        // The light may have been switched off since the move was handed over.
        if (!(light.data.flags & urender::light_flags::enabled))
            continue;
        light.data.position = move.position;
        light.notify_change();
    }
    for (const object_ref& source : struck) {
        uobject* object = source.get();
        dynamite* grenade = object ? object->dcast_dynamite() : nullptr;
        if (grenade)
            grenade->on_stage_hit();
    }
}

// The grenade's screen particles are the game thread's: the call waits for
// the next commit_game_work.
void explosion_manager::hand_stage_hit(const explosion_data& data)
{
    uobject* source = data.source.get();
    if (!source || !source->dcast_dynamite())
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    (void)grown(m_stage_hits.push_back(data.source), "explosions: grenade stage hits");
}

void explosion_manager::queue_process()
{
    threading::taskpool& pool = engine.pool();
    // There is one job record and one m_claim, so the previous run must end before either is set
    // again.
    m_process_job.wait(pool);
    // The stages read where objects stand and whether they live: the job
    // holds a share of the registry's claim until its stage jobs are done,
    // so the next object updates and the death job wait for it.
    m_claim = g_entities;
    if (m_claim)
        m_claim->ser_share();
    // Marked before the pool gets the job; the other way round, the job could finish before it was
    // marked as queued.
    m_process_job.queued();
    pool.add(fastdelegate::MakeDelegate<&explosion_manager::process_job>(this));
}

void explosion_manager::process_job()
{
    process();
    wait_for_stage_jobs();
    // Given back only after the stage jobs are done, because they still read the objects.
    // finished() comes last: once it is set, queue_process may write m_claim again.
    if (entities_core* claim = std::exchange(m_claim, nullptr))
        claim->ser_jobs.fetch_sub(1, std::memory_order_release);
    m_process_job.finished();
}

void explosion_manager::wait_for_stage_jobs()
{
    threading::taskpool& pool = engine.pool();
    for (workdata* w : m_active)
        w->jobs.wait(pool);
    for (workdata* w : m_prepared)
        w->jobs.wait(pool);
}

void explosion_manager::process()
{
    wait_for_stage_jobs();
    u32 refused = 0;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        if (m_clear_pending) {
            destroy_all(m_prepared);
            destroy_all(m_active);
        }
        // After a clear with no later registration, the whole queue belongs to the old level and
        // is emptied unread.
        if (!m_clear_pending || m_queue_after_clear)
            for (regdata& reg : m_queue)
                process_regdata(reg);
        m_clear_pending = 0;
        m_queue_after_clear = false;
        m_queue.clear(true);
        refused = std::exchange(m_refused, 0);
    }
    if (refused)
        rlog("! explosions: the queue is full: %u blasts refused", refused);
    // Active blasts may run their hit stage, prepared ones stop before it. As every type's budget
    // is at least 1, a non-empty active list always advances something, so prepared blasts move on
    // only while no blast is active.
    if (process(m_active, stage_hits + 1) == 0)
        process(m_prepared, stage_hits);
}

// Prepared blasts do not count, nor do queued ones that ask for no hits.
bool explosion_manager::delivering_hits()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (const regdata& reg : m_queue)
        if (reg.apply_hits)
            return true;
    return !m_active.empty();
}

explosion_manager::workdata* explosion_manager::find_data(const work_list& list, u32 key)
{
    for (workdata* w : list)
        if (w->data.key == key)
            return w;
    return nullptr;
}

void explosion_manager::process_regdata(regdata& reg)
{
    // process() uses the type as an index into its three budgets, so a larger value must not get
    // past this point.
    if (reg.data.wave.blast_raycast_type > 2) {
        rlog("!G explosions: blast_raycast_type %u is not a type: 0", u32(reg.data.wave.blast_raycast_type));
        reg.data.wave.blast_raycast_type = 0;
    }
    // Only prepared blasts are matched by key. A registration whose key is already active starts a
    // blast of its own.
    for (u32 i = 0; i < m_prepared.size(); ++i) {
        workdata* found = m_prepared[i];
        if (found->data.key != reg.data.key)
            continue;
        update_workdata(*found, reg.data);
        if (reg.apply_hits == 0)
            return;
        // Added to the active list before it leaves the prepared one, so that a refused push still
        // leaves the blast with an owner. The last entry then fills the gap.
        if (!m_active.push_back(found))
            return;
        m_prepared[i] = m_prepared.back();
        m_prepared.pop_back();
        return;
    }
    workdata* w = new workdata(reg.data, engine.timing().engine_time());
    work_list& list = reg.apply_hits ? m_active : m_prepared;
    // A refused blast is in neither list and has no stage jobs yet, so it can be deleted directly.
    if (!list.push_back(w))
        delete w;
}

void explosion_manager::update_workdata(workdata& w, explosion_data& data)
{
    const _vector old_position = w.data.position;
    const float moved = distance_squared(old_position, data.position);
    w.data = data;
    // A move of 1 or more makes the gathered objects worthless, and the blast starts over.
    if (moved >= 1.0f) {
        w.entities.clear();
        w.stage = stage_gather;
        return;
    }
    // Keeping the old position makes small moves add up. Two steps of 0.6 in one direction: the
    // first gives 0.36 and is ignored, the second is measured from the same origin as 1.2, gives
    // 1.44 and starts the blast over.
    w.data.position = old_position;
    const uobject* player = g_level ? g_level->player() : nullptr;
    for (u32 i = 0; i < w.entities.size();) {
        entitydata& e = w.entities[i];
        const uobject* object = e.object.get();
        if (!object) {
            w.entities.erase(i);
            continue;
        }
        ++i;
        if (e.hits.load(std::memory_order_relaxed) == 0 && e.casts_done.load(std::memory_order_relaxed) == 0)
            continue;
        const float object_moved = distance_squared(object->center(), e.position);
        // The player's results are held to a tighter limit, for the blast's move as well as his
        // own. A blast that moved 0.2 (0.04 squared) loses the player's results but keeps those of
        // another object that moved less than 1.
        const bool holds = object == player ? moved < 0.01f && object_moved < 0.01f : object_moved < 1.0f;
        if (holds)
            continue;
        e.hits.store(0, std::memory_order_relaxed);
        e.casts_done.store(0, std::memory_order_relaxed);
        e.normal = {0, 1, 0, 0};
    }
}

u32 explosion_manager::process(work_list& list, s32 stage_limit)
{
    // Limits the work of one pass. Of three type 0 blasts only the first in the list advances,
    // while up to four of type 2 do.
    u32 budget[3] = {pass_budget[0], pass_budget[1], pass_budget[2]};
    u32 advanced = 0;
    for (u32 i = 0; i < list.size(); ++i) {
        workdata* w = list[i];
        u32& left = budget[w->data.wave.blast_raycast_type];
        if (w->stage >= stage_limit || left == 0)
            continue;
        --left;
        ++advanced;
        if (process_stage(*w) == 0) {
            destroy(w);
            list.erase(i);
        }
    }
    return advanced;
}

s32 explosion_manager::process_stage(workdata& w)
{
    // Returns 1 while the blast has more to do and 0 when it can be destroyed: after the hit
    // stage, or as soon as a stage reports nothing to work on. stage_again leaves the stage as it
    // is, so the next pass repeats it.
    const s32 result = do_process_stage(w);
    if (result == stage_again)
        return 1;
    const s32 finished = w.stage++;
    if (finished >= stage_hits || result == stage_nothing)
        return 0;
    // The stage has just become the ray stage, so the probes that nudge_light averages have been
    // made.
    if (w.stage == stage_rays)
        nudge_light(w);
    return 1;
}

s32 explosion_manager::do_process_stage(workdata& w)
{
    switch (w.stage) {
    case stage_gather:
        return stage_box(w);
    case stage_probe:
        return stage_sphere_cast(w);
    case stage_rays:
        return stage_cast(w);
    default:
        return stage_hit(w);
    }
}

// The light moves a tenth of the way towards the mean end of the finished
// probes; the light is the game thread's, so the move is handed over.
void explosion_manager::nudge_light(workdata& w)
{
    urender::light* light = w.data.light.get();
    if (!light || !(light->data.flags & urender::light_flags::enabled))
        return;
    _vec3<float> sum = {0, 0, 0};
    u32 finished = 0;
    for (const spheredata& probe : w.spheres) {
        if (!probe.done.load(std::memory_order_acquire))
            continue;
        sum = {sum.x + probe.end.x, sum.y + probe.end.y, sum.z + probe.end.z};
        ++finished;
    }
    // Without a finished probe there is no mean, and the division below would be by zero.
    if (finished == 0)
        return;
    const float n = float(finished);
    const _vec3<float> at = light->data.position;
    const _vec3<float> target = {sum.x / n, sum.y / n, sum.z / n};
    // With the light at x = 2 and a mean end at x = 7, the new x is 2.5.
    const light_move move{w.data.light,
                          {at.x + (target.x - at.x) * 0.1f, at.y + (target.y - at.y) * 0.1f,
                           at.z + (target.z - at.z) * 0.1f}};
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (!m_game_work.push_back(move))
        return;
}

void explosion_manager::destroy(workdata* w)
{
    // The stage jobs count in w itself, so it may be freed only once they are done.
    w->jobs.wait(engine.pool());
    delete w;
}

void explosion_manager::destroy_all(work_list& list)
{
    for (workdata* w : list)
        destroy(w);
    list.clear(true);
}
