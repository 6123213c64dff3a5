// The particle system model: the effects of a system definition's items
// played by their timetables, with the follow-up systems their particles
// start, and the render list the gatherer walks.

#include <cfloat>
#include <cmath>
#include <new>

#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "core/math/matrix4.h"
#include "particles/effect_def.h"
#include "particles/particle.h"
#include "particles/particle_manager.h"
#include "uRender/front/crender.h"
#include "uRender/front/server.h"
#include "uRender/models/model_particles.h"
#include "uRender/models/model_pool.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

using upapi::particle_t;
using upapi::sp_item;
using spin_hold = threading::scoped_lock<threading::spin_lock>;

constexpr u32 pool_chunk = 128;
// Added to each side of the final box in i_update, so that even a system with nothing to show has
// a box of some size and a sphere of non-zero radius.
constexpr float widen = 0.001f;

// Written by every thread that updates a system: one relaxed word.
std::atomic<u32> s_sys_random{1};

// The translation is the fourth column of the three rows; placed_at below writes the same three
// cells.
_vec3<float> origin_of(const matrix_43T& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

matrix_43T placed_at(const upapi::pVec& at)
{
    matrix_43T m = m43f_identity;
    m.m[0][3] = at.x;
    m.m[1][3] = at.y;
    m.m[2][3] = at.z;
    return m;
}

// T falls in (prev, cur] as the clock's unsigned window: prev <= T <= cur.
bool falls_in(u32 moment, u32 prev, u32 cur) { return prev <= moment && moment <= cur; }

void merge_box(_vector& min, _vector& max, const _aabb3& box)
{
    // Written as a negated test so that a NaN bound is rejected along with an inverted (empty)
    // box. Either would otherwise spoil the union of the other items.
    if (!(box.max.x >= box.min.x && box.max.y >= box.min.y && box.max.z >= box.min.z))
        return;
    min = {std::min(min.x, box.min.x), std::min(min.y, box.min.y), std::min(min.z, box.min.z), 0};
    max = {std::max(max.x, box.max.x), std::max(max.y, box.max.y), std::max(max.z, box.max.z), 0};
}

model_particle_system* as_system(const gtl::intrusive_ptr<model>& made)
{
    // A null handle and a model without a model_base both end as null, and the kind is compared
    // before the downcast, so callers need only one null test.
    model_base* base = made ? made->dcast_model_base() : nullptr;
    return base && base->kind() == model_kind::particle_system ? static_cast<model_particle_system*>(base) : nullptr;
}

model_particle_effect* as_effect(const gtl::intrusive_ptr<model>& made)
{
    model_base* base = made ? made->dcast_model_base() : nullptr;
    return base && base->kind() == model_kind::particle_effect ? static_cast<model_particle_effect*>(base) : nullptr;
}

bool has_follow_ups(const sp_item& def)
{
    return def.on_playing_effect_name.size() || def.on_birth_effect_name.size() || def.on_death_effect_name.size();
}

} // namespace

// ---- the random draw -----------------------------------------------------------------

float model_particle_system::sys_random()
{
    // A failed exchange reloads x with the value another thread stored, so next is computed again
    // and no step of the sequence is handed out twice. From seed 1 the first next is 2745024,
    // whose upper bits give 41, so the draw is 41 / 32767, about 0.00125. Both 0 and 1 can come
    // out.
    u32 x = s_sys_random.load(std::memory_order_relaxed);
    u32 next;
    do
        next = x * 214013u + 2531011u;
    while (!s_sys_random.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return float((next >> 16) & 0x7FFF) / 32767.0f;
}

void model_particle_system::seed_sys_random(u32 seed) { s_sys_random.store(seed, std::memory_order_relaxed); }

// ---- life ------------------------------------------------------------------------------

model_particle_system::model_particle_system()
{
    // Inverted on purpose: the minimum above the maximum marks an empty box, the form merge_box
    // ignores, until the first update writes real bounds.
    bounding_box = {{FLT_MAX, FLT_MAX, FLT_MAX, 0}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0}};
}

model_particle_system::~model_particle_system()
{
    m_playing.store(false, std::memory_order_relaxed);
    // The effects are stopped while the items still hold them. The render list has its own
    // references, so its models can outlive destroy_items until the list is cleared below, under
    // the lock the gatherer reads it with.
    for (item& it : m_items)
        stop_item(it, false);
    destroy_items();
    spin_hold hold(m_render_lock);
    m_render_list.clear();
}

model_particle_system* model_particle_system::mem_allocate(const model_particle_system* source)
{
    (void)source;
    // The slot comes from the pool as raw memory and the object is built in place. A pool that
    // gives no slot makes the result null.
    void* slot = kind_pool<model_particle_system, pool_chunk>().allocate();
    return slot ? new (slot) model_particle_system() : nullptr;
}

void model_particle_system::mem_deallocate()
{
    // The destructor is run by hand because the memory belongs to the pool. The pool must be the
    // one mem_allocate used (same type and chunk size), and the object may not be touched
    // afterwards.
    this->~model_particle_system();
    kind_pool<model_particle_system, pool_chunk>().deallocate(this);
}

void model_particle_system::compile(upapi::system_def* definition, upapi::system_def* physics)
{
    // Only binds the definition: the items are made by iplay, so a compiled system has none until
    // it is played. The definition is kept as a plain pointer, and the items point into it, so it
    // must stay alive as long as it is bound.
    m_last_update_time = 0;
    m_def = physics && physics != definition ? physics : definition;
    // The maker's name stays for a definition made without one.
    if (m_def && m_def->name.size())
        name(m_def->name);
    // The old items point at entries of the previous definition and may not survive the change.
    destroy_items();
    m_forced_bb = false;
    if (!m_def)
        return;
    for (const sp_item* def : m_def->items) {
        if (!(def->flags & sp_item::fl_enabled))
            continue;
        // Looked up by name in the library, since no effect models exist yet. One enabled item
        // whose effect forces its box is enough for the whole system; a name that is not found is
        // passed over.
        const upapi::effect_def* effect = g_particles->find_effect(def->main_effect_name);
        if (effect && (effect->flags & upapi::effect_def::fl_force_aabb))
            m_forced_bb = true;
    }
}

void model_particle_system::create_items()
{
    // Every play starts from new items, so nothing of an earlier run (effects, follow-up systems)
    // carries over.
    destroy_items();
    if (!m_def)
        return;
    m_items.reserve(m_def->items.size());
    for (const sp_item* def : m_def->items) {
        if (!(def->flags & sp_item::fl_enabled))
            continue;
        item made;
        made.def = def;
        made.model_ref = rimpl.meshes().create_model_pe(def->main_effect_name);
        // A borrowed pointer, kept alive by model_ref. It is null when no effect model could be
        // made; the item still takes its place in the list, and every later use tests the pointer
        // first.
        made.effect = as_effect(made.model_ref);
        m_items.push_back(std::move(made));
    }
}

void model_particle_system::destroy_items()
{
    m_items.clear();
    m_items.shrink_to_fit();
    // The modifier ends with the items. As create_items comes through here too, a modifier has to
    // be appended after the play it is meant for.
    m_modifier.reset();
}

// ---- play and place ----------------------------------------------------------------------

u32 model_particle_system::now() const
{
    // Start time, last update and current time must all be read from the same clock, so m_pausable
    // may change only together with a new start time, as in iplay.
    return m_pausable ? g_particles->time_global() : g_particles->time_async();
}

void model_particle_system::play(const matrix_43T& transform, const _vec3<float>& velocity, int always_update,
                                 int pausable)
{
    // Being its own parent is what makes a system a root. Only a root lets its particles start
    // follow-up systems.
    iplay(transform, velocity, always_update != 0, pausable != 0, this);
}

void model_particle_system::iplay(const matrix_43T& transform, const _vec3<float>& velocity, bool always_update,
                                  bool pausable, model_particle_system* parent)
{
    {
        spin_hold hold(m_update_lock);
        // Must be set before now() is called below, because it selects the clock.
        m_pausable = pausable;
        m_always_update = always_update;
        // One tick back, so the update at the end of this method finds a clock that has moved. If
        // the clock has not advanced since, that update sees the window from 0 to 1, and an item
        // with timetable_1 of 0 starts at once.
        m_start_time = m_last_update_time = now() - 1;
        // Forgets the frame of the last update; otherwise a system already updated in this frame
        // would skip the update below.
        m_last_update_frame.store(u32(-1), std::memory_order_relaxed);
        m_stopping.store(false, std::memory_order_relaxed);
        // A stop or rewind left over from the previous run must not hit the new one.
        m_request.store(request_none, std::memory_order_relaxed);
        m_parent = parent;
        m_transform = transform;
        m_velocity = velocity;
        m_skip_reported = false;
        create_items();
        m_playing.store(true, std::memory_order_release);
    }
    // Outside the block above, because the update takes m_update_lock itself.
    update(1);
}

void model_particle_system::move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale)
{
    // Only stored here. The effects receive the placement when update_item feeds them in the next
    // update.
    m_transform = transform;
    m_velocity = velocity;
    m_scale = scale;
}

void model_particle_system::stop(int keep)
{
    spin_hold hold(m_update_lock);
    // Nothing stops yet: the next i_update applies the request. There is a single slot, so of
    // several requests made between two updates only the last counts.
    m_request.store(keep ? request_soft_stop : request_hard_stop, std::memory_order_relaxed);
}

// ---- the modifier ------------------------------------------------------------------------

void model_particle_system::append_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object,
                                            const str_shared& locator, const _matrix& frame)
{
    // There is one modifier per system; appending a second overwrites the first in place.
    if (!m_modifier)
        m_modifier = std::make_unique<modifier_record>();
    m_modifier->def = definition;
    m_modifier->object = object;
    m_modifier->locator = locator;
    m_modifier->frame = matrix4::to_43T(frame);
}

void model_particle_system::update_modifier(const _matrix& frame)
{
    if (m_modifier)
        m_modifier->frame = matrix4::to_43T(frame);
}

void model_particle_system::remove_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object)
{
    // Both the definition and the object must match, so a late removal for an earlier modifier
    // leaves its replacement alone.
    if (m_modifier && m_modifier->def == definition && m_modifier->object == object)
        m_modifier.reset();
}

// ---- the update ----------------------------------------------------------------------------

void model_particle_system::update(int unused)
{
    (void)unused;
    update_in_frame(engine.frame());
}

void model_particle_system::update_in_frame(u32 frame)
{
    // The exchange lets one caller per frame number through; others with the same number return
    // without waiting for the lock.
    if (m_last_update_frame.exchange(frame, std::memory_order_relaxed) == frame)
        return;
    spin_hold hold(m_update_lock);
    i_update();
}

void model_particle_system::apply_request()
{
    // Reads and clears in one step, so a request is carried out once.
    const u8 request = m_request.exchange(request_none, std::memory_order_relaxed);
    switch (request) {
    case request_soft_stop:
        // From here i_update starts no more items. Those with fl_soft_stop let their particles
        // live out, the others are dropped at once, and the system plays on until nothing is
        // alive.
        m_stopping.store(true, std::memory_order_relaxed);
        for (item& it : m_items)
            stop_item(it, (it.def->flags & sp_item::fl_soft_stop) != 0);
        break;
    case request_hard_stop: {
        // With playing off, the rest of i_update skips the items and publishes an empty list.
        m_playing.store(false, std::memory_order_release);
        for (item& it : m_items)
            stop_item(it, false);
        destroy_items();
        spin_hold hold(m_render_lock);
        m_render_list.clear();
        break;
    }
    case request_rewind:
        // The items are stopped but kept, and the start time moves to the present, so the
        // timetables run again from zero on the same effect models.
        for (item& it : m_items)
            stop_item(it, false);
        m_start_time = m_last_update_time = now() - 1;
        m_stopping.store(false, std::memory_order_relaxed);
        m_playing.store(true, std::memory_order_release);
        break;
    default: break;
    }
}

void model_particle_system::i_update()
{
    // Comes first, so that a request takes effect in this update, before any timetable is looked
    // at.
    apply_request();
    _vector min = {FLT_MAX, FLT_MAX, FLT_MAX, 0}, max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0};
    bool alive = false;
    drawn_list list;
    if (m_def && playing()) {
        const u32 clock = now();
        // The clock stands still, for instance while paused. Leaving here keeps the last bounds
        // and render list as they are.
        if (clock == m_last_update_time)
            return;
        // Both ends are offsets from the start, in unsigned arithmetic that survives a wrap of the
        // clock. With a start of 1000, a last update at 1016 and a clock of 1033 the window is 16
        // to 33, so a timetable_1 of 20 starts its item now.
        const u32 prev = m_last_update_time - m_start_time;
        m_last_update_time = clock;
        const u32 cur = clock - m_start_time;
        for (item& it : m_items) {
            if (it.effect && it.effect->playing()) {
                // When both freeze times fall in one window, the first wins and the effect stays
                // frozen.
                if (falls_in(it.def->freeze_time_1, prev, cur))
                    it.effect->freeze(true);
                else if (falls_in(it.def->freeze_time_2, prev, cur))
                    it.effect->freeze(false);
                if (falls_in(it.def->timetable_2, prev, cur))
                    stop_item(it, (it.def->flags & sp_item::fl_soft_stop) != 0);
            } else if (!stopping() && it.effect && it.effect->inst_def() &&
                       falls_in(it.def->timetable_1, prev, cur)) {
                // NaN and negative probabilities never pass.
                if (it.def->probability > sys_random())
                    play_item(it);
            }
        }
        // Posted, not applied: the next update makes the soft stop. With a limit of 3000 this
        // happens at the first update where cur is 3001 or more. A limit of 0 means the system
        // loops.
        if (m_def->time_limit != 0 && cur > m_def->time_limit && !stopping())
            m_request.store(request_soft_stop, std::memory_order_relaxed);
        // Idle items are updated as well, since their follow-up systems may still be playing after
        // the effect has ended.
        for (item& it : m_items)
            alive |= update_item(it, min, max);
        // After the item updates, because these add and remove follow-up systems.
        collect(list);
    }
    const _vec3<float> at = origin_of(m_transform);
    // No item gave a box: the bounds shrink to a point at the system's position. The negated test
    // also catches NaN.
    if (!(max.x >= min.x && max.y >= min.y && max.z >= min.z)) {
        min = {at.x, at.y, at.z, 0};
        max = min;
    }
    min = {min.x - widen, min.y - widen, min.z - widen, 0};
    max = {max.x + widen, max.y + widen, max.z + widen, 0};
    const _vec3<float> centre = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    // Half the box's diagonal is the radius. For the point case each half side is 0.001, giving a
    // radius of about 0.0017.
    const float dx = max.x - centre.x, dy = max.y - centre.y, dz = max.z - centre.z;
    write_bounds({min, max}, {centre, std::sqrt(dx * dx + dy * dy + dz * dz)});
    if (stopping() && !alive) {
        m_playing.store(false, std::memory_order_release);
        m_stopping.store(false, std::memory_order_relaxed);
        destroy_items();
        // The list holds plain pointers to models that destroy_items may just have freed, so it
        // has to be emptied before publish takes references from it.
        list.count = 0;
    }
    if (m_def)
        publish(list);
}

void model_particle_system::play_item(item& it)
{
    const bool is_root = root();
    // A root hands itself to the effect only if the item uses the modifier; a follow-up system
    // hands on the parent it was given, which may be null.
    model_particle_system* passed =
        is_root ? ((it.def->flags & sp_item::fl_use_modifier) ? this : nullptr) : m_parent;
    // Follow-up systems play everything as simple, so particles of a follow-up never start further
    // systems and the nesting ends at one level.
    const bool simple = is_root ? !has_follow_ups(*it.def) : true;
    it.effect->play(m_transform, m_velocity, m_parent_color, m_always_update, m_pausable, passed, simple);
}

void model_particle_system::stop_item(item& it, bool keep)
{
    if (it.effect) {
        it.effect->freeze(false);
        it.effect->stop(keep ? 1 : 0);
    }
    // These only record a request, which their next update carries out. On a hard stop the records
    // are dropped straight after; a system still in the render list lives until that list is
    // replaced.
    for (related_system& each : it.related)
        if (each.system)
            each.system->stop(keep ? 1 : 0);
    if (!keep)
        it.related.clear();
}

_vec4<float> model_particle_system::effect_colour() const
{
    _vec4<float> colour = m_parent_color;
    // An animation without keys has nothing to sample and leaves the parent colour unchanged.
    if (m_parent_ca && m_parent_ca->keys.size() != 0) {
        const _vec4<float> ca =
            coloranim_calculate(float(engine.timing().engine_time() - m_parent_ca_start), m_parent_ca->length,
                                m_parent_ca->keys.data(), m_parent_ca->keys.data() + m_parent_ca->keys.size(),
                                m_parent_ca->smooth_type);
        // Alpha is the parent's alone. A parent of (1, 0.5, 1, 0.8) with an animation value of
        // (0.5, 0.5, 1, 0.2) gives (0.5, 0.25, 1, 0.8).
        colour = {colour.x * ca.x, colour.y * ca.y, colour.z * ca.z, colour.w};
    }
    return colour;
}

bool model_particle_system::update_item(item& it, _vector& min, _vector& max)
{
    if (!it.effect)
        return false;
    bool alive = false;
    it.effect->update(m_transform, m_velocity, effect_colour(), m_scale);
    // Asked after the update, so an effect that ended in it adds neither life nor box.
    if (it.effect->playing()) {
        alive = true;
        merge_box(min, max, it.effect->read_bounds().box);
    }
    // The two branches exclude each other: an effect simulated by the physics gets its positions
    // back from the fluid and starts no follow-up systems.
    if (root() && it.effect->playing()) {
        if (it.effect->has_fluid())
            it.effect->physx_step();
        else if (!it.effect->simple_mode())
            follow_particles(it);
    }
    // update_related stands on the left so that it always runs; the other way round, a living
    // effect would short-circuit it and its follow-ups would not be updated.
    return update_related(it, min, max) || alive;
}

// Under the effect's instance lock: the systems that follow particles, and
// those left where particles were born and died. The new systems are
// started after the lock (they make models and play at once).
void model_particle_system::follow_particles(item& it)
{
    struct start {
        u16 key;
        const str_shared* name;
        // A copy, because it is read after the lock is released, when the instance's buffer may
        // have changed.
        particle_t particle;
        bool inherit;
    };
    std::vector<start> starts;
    const sp_item& def = *it.def;
    {
        spin_hold hold(it.effect->locker());
        upapi::effect_inst& inst = *it.effect->instance_of();
        particle_t* particles = inst.particles[inst.current];
        const u32 n = particles ? inst.count : 0;
        // This pass must come before the one below, which turns born into alive and dying into
        // dead and so erases the states tested here.
        if (def.on_playing_effect_name.size()) {
            for (u32 i = 0; i < n; ++i) {
                particle_t& p = particles[i];
                // The slot part of the particle's id ties a particle to its following system from
                // one update to the next.
                const u16 key = u16(p.id & particle_t::slot_mask);
                related_system* found = nullptr;
                for (related_system& each : it.related)
                    if (each.key == key) {
                        found = &each;
                        break;
                    }
                if (p.life_state() == particle_t::state_dying) {
                    // A soft stop: the follower lives out its own particles after the one it
                    // followed has died.
                    if (found && found->system)
                        found->system->stop(1);
                } else if (p.life_state() == particle_t::state_born) {
                    starts.push_back({key, &def.on_playing_effect_name, p,
                                      (def.flags & sp_item::fl_playing_root_parent) != 0});
                } else if (found && found->system) {
                    // Takes effect when update_related updates the follower later in this same
                    // update.
                    found->system->move(placed_at(p.pos), {p.vel.x, p.vel.y, p.vel.z}, {1, 1, 1});
                    found->system->parent_color(m_parent_color);
                    found->system->parent_ca(m_parent_ca, m_parent_ca_start);
                }
            }
        }
        for (u32 i = 0; i < n; ++i) {
            particle_t& p = particles[i];
            if (p.life_state() == particle_t::state_dying) {
                // Advancing the state is what makes each death and birth count once; it happens
                // even when no system is named for it.
                p.set_life_state(particle_t::state_dead);
                if (def.on_death_effect_name.size())
                    starts.push_back({free_key, &def.on_death_effect_name, p,
                                      (def.flags & sp_item::fl_death_root_parent) != 0});
            } else if (p.life_state() == particle_t::state_born) {
                p.set_life_state(particle_t::state_alive);
                if (def.on_birth_effect_name.size())
                    starts.push_back({free_key, &def.on_birth_effect_name, p,
                                      (def.flags & sp_item::fl_birth_root_parent) != 0});
            }
        }
    }
    for (const start& each : starts)
        start_follow_up(it, each.key, *each.name, each.particle, each.inherit);
}

void model_particle_system::start_follow_up(item& it, u16 key, const str_shared& system_name, const particle_t& p,
                                            bool inherit_root)
{
    const gtl::intrusive_ptr<model> made = g_render->model_create_particles(system_name);
    model_particle_system* system = as_system(made);
    if (!system)
        return;
    // A free system that never ends by itself would outlive every owner.
    if (key == free_key && system->looped())
        return;
    // Colour and animation go in before iplay, which runs the first update at once and may start
    // effects with them.
    system->parent_color(m_parent_color);
    system->parent_ca(m_parent_ca, m_parent_ca_start);
    // The parent is this system or null, never the new system itself, so a follow-up is not a
    // root.
    system->iplay(placed_at(p.pos), {p.vel.x, p.vel.y, p.vel.z}, m_always_update, m_pausable,
                  inherit_root ? this : nullptr);
    it.related.push_back({made, system, key});
}

bool model_particle_system::update_related(item& it, _vector& min, _vector& max)
{
    bool alive = false;
    for (size_t i = 0; i < it.related.size();) {
        model_particle_system* system = it.related[i].system;
        // A system started in this same frame has already been updated by iplay, and the frame
        // number makes this call return at once.
        system->update(0);
        if (system->playing()) {
            alive = true;
            merge_box(min, max, system->read_bounds().box);
            ++i;
            continue;
        }
        // The last record fills the gap and i stays put, so the moved one is checked next. With
        // three records and the first finished, the third moves to index 0 and two remain. The
        // order of the records is not kept.
        it.related[i] = std::move(it.related.back());
        it.related.pop_back();
    }
    return alive;
}

// ---- the render list -------------------------------------------------------------------------

void model_particle_system::collect(drawn_list& out)
{
    const auto add = [&](model_base* model) {
        // Models are taken in item order, each effect before its followers, until the list is
        // full. Those left out are still updated, just not drawn.
        if (out.count < max_drawn) {
            out.models[out.count++] = model;
            return;
        }
        // Once per system and play, not at every update.
        if (!m_skip_reported) {
            m_skip_reported = true;
            rlog("!skipped spawn of particle model: %s (MORE THAN %u)", model->name().c_str(), max_drawn);
        }
    };
    for (item& it : m_items) {
        if (it.effect)
            add(it.effect);
        for (related_system& each : it.related)
            add(each.system);
    }
}

void model_particle_system::publish(const drawn_list& list)
{
    // Both lists keep their room from update to update: a playing system
    // publishes without allocating.
    m_render_next.clear();
    // References are taken before the render lock, so the gatherer waits only for the swap. They
    // also keep a model alive for drawing if its item drops it before the next publish.
    for (u32 i = 0; i < list.count; ++i)
        m_render_next.emplace_back(list.models[i]);
    {
        spin_hold hold(m_render_lock);
        m_render_list.swap(m_render_next);
    }
    // The old list's references go now, not with the next update.
    m_render_next.clear();
}

} // namespace urender
