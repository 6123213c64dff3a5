/*
 * Picks one connected source out of a list and reports where its root movement would end. choose
 * calls choose_local_mov, which scores and sorts the sources, tries them with check_movement in
 * that order and falls back to the shortest path; choose then notes the moment and carries the
 * result into the world. Each run keeps its own mask of sources already used, while the moments of
 * last choice belong to the block and are shared by its runs. Those moments are sized from the
 * source list, so reset_last_chosen has to follow any change to that list.
 */
#include "animation/graph/redirectors/as_chooser.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "animation/ik/ik_solver.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/math/quat_math.h"
#include "core/math/urandom.h"

namespace as {

namespace {

// Adds the three straight segments between the four points, ignoring w. Four zero points give 0.
float path_length(const movement_points4& points)
{
    float total = 0;
    for (u32 i = 1; i < 4; ++i) {
        const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y,
                    dz = points[i].z - points[i - 1].z;
        total += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return total;
}

// 3t² − 2t³ clamped to [0.00001, 1].
float fade_in(float t)
{
    // At t = 0.25 this gives 0.0625 * 2.5 = 0.15625. The floor keeps a source chosen just now at a
    // tiny weight instead of none.
    const float s = t * t * (3.0f - 2.0f * t);
    return s < 0.00001f ? 0.00001f : (s > 1.0f ? 1.0f : s);
}

// The scratch of one choice: inline for the usual few sources, from the
// memory manager for more, for the duration of the call. Only the entries
// in use are made.
template <class T>
class scratch {
public:
    explicit scratch(u32 count)
    {
        // A count of 0 keeps this inline pointer, so the bool test still passes; it fails only
        // when the memory manager returned null for a large count.
        m_items = reinterpret_cast<T*>(m_inline);
        if (count > base_random_chooser::inline_sources)
            m_items = static_cast<T*>(memory().main_realloc(nullptr, count * u32(sizeof(T)), 16, "chooser_scratch", true));
        for (u32 i = 0; m_items && i < count; ++i)
            new (&m_items[i]) T();
    }
    ~scratch()
    {
        if (m_items && m_items != reinterpret_cast<T*>(m_inline))
            memory().main_realloc(m_items, 0, 16, "chooser_scratch");
    }
    // A copied object would point into the other one's inline buffer, or release the same
    // allocation twice.
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    explicit operator bool() const { return m_items != nullptr; }
    T& operator[](u32 index) { return m_items[index]; }
    T* data() { return m_items; }

private:
    static_assert(std::is_trivially_destructible_v<T>, "entries are dropped without destruction");
    alignas(16) unsigned char m_inline[base_random_chooser::inline_sources * sizeof(T)];
    T* m_items;
};

struct source_scratch {
    uskeleton::motion_key key;
    ground::pos pos;
    movement_points4 points = {};
};

struct scored_source {
    s32 index;
    float score;
};

// The ground position at the end of a path of local points, by the
// tolerant checks: as far as they reach.
ground::pos walk_ground(const uskeleton::iskeleton_owner& object, const movement_points4& points, int shape)
{
    ground::pos pos;
    for (const _vector& local : points) {
        const _vector world = transform_point(local, object.owner_xform());
        if (!pos.valid()) {
            if (!object.try_check_direction(world, pos, shape))
                break;
            continue;
        }
        // pos is both the start of this step and its output, so the start is copied before it is
        // cleared. After a failed step the caller gets what the tolerant check wrote, not
        // automatically the previous point.
        const ground::pos from = pos;
        pos.invalidate();
        if (!object.try_check_direction(from, world, pos, shape))
            break;
    }
    return pos;
}

// When every connected source failed its movement check: the one whose
// path is shortest (the first of equal lengths), not marked as chosen.
s32 shortest_fallback(const base_chooser::source_pins& sources, source_scratch* each,
                      const uskeleton::iskeleton_owner* object, int shape, block_data*& chosen,
                      uskeleton::motion_key& key, ground::pos& pos)
{
    // -1 stands for no candidate yet. Sources are compared in list order, not by score, and the
    // strict comparison keeps the earlier of two equals: lengths 3, 2, 2 pick index 1.
    s32 best = -1;
    float best_length = 0;
    for (u32 i = 0; i < sources.size(); ++i) {
        if (!sources[i].block)
            continue;
        // The points are there even though the source failed, because check_movement copies them
        // out before it tests the first one.
        const float length = path_length(each[i].points);
        if (best < 0 || length < best_length) {
            best = s32(i);
            best_length = length;
        }
    }
    if (best < 0)
        return -1;
    chosen = sources[u32(best)].block;
    key = each[best].key;
    // The strict check gave no end position for this source, so one is looked for with the
    // tolerant walk; without an object it stays invalid.
    pos.invalidate();
    if (object)
        pos = walk_ground(*object, each[best].points, shape);
    return best;
}

} // namespace

// ---- the object --------------------------------------------------------------------

uskeleton::iskeleton_owner* owner_object(const update_context& context)
{
    return context.skeleton ? uskeleton::owner_of(context.skeleton->owner) : nullptr;
}

uskeleton::motion_key world_target(const uskeleton::iskeleton_owner& object, const uskeleton::motion_key& key)
{
    const _quat qo = ik_impl::rotation_of(object.owner_xform());
    const _vector& po = object.owner_xform().c;
    uskeleton::motion_key out = key;
    // The local rotation is applied first and the object's second. The position is turned and then
    // shifted: with an unrotated object at (10, 0, 5), a local (1, 0, 0) becomes (11, 0, 5). Its w
    // passes through unchanged.
    out.rotation = quat_normalised(quat_mul(key.rotation, qo));
    const _vector turned = turned_by(key.position, qo);
    out.position = {turned.x + po.x, turned.y + po.y, turned.z + po.z, key.position.w};
    return out;
}

// ---- base_chooser ------------------------------------------------------------------

base_chooser::base_chooser(const base_chooser& other) : use_movement(other.use_movement), move_shape(other.move_shape)
{
    (void)sources.assign(other.sources.begin(), other.sources.end());
}

void base_chooser::load_dynamic(u_archive& in, const ls_context&)
{
    const u32 count = in.r_u32(0, "source_cnt");
    if (in.failed())
        return;
    // The limit is tested first, so an oversized count never reaches resize. Only the number of
    // pins is restored here, not the blocks they connect to.
    if (count > 0xFFFF || !sources.resize(count))
        in.fail("animation chooser: %u sources", count);
    const u8 flags = in.r_bool8(0, "flags0");
    use_movement = flags & 1;
    move_shape = (flags >> 1) & 1;
}

void base_chooser::save_dynamic(u_archive& out, const ls_context&) const
{
    out.w_u32(0, "source_cnt", "u32", sources.size());
    // Any nonzero value is stored as a single bit, so it comes back from a load as 1.
    out.w_bool8_bits(0, "flags0", "bool8", u8((use_movement ? 1 : 0) | (move_shape ? 2 : 0)));
}

bool base_chooser::block_exists(const block_data* block) const
{
    // A null block matches an unconnected pin.
    for (const pin_output& pin : sources)
        if (pin.block == block)
            return true;
    return false;
}

void base_chooser::enum_targets(u_vector16<const block_data*>& out) const
{
    (void)out.reserve(out.size() + sources.size());
    // Unconnected pins are added as null, which keeps the entries in step with the pin indices.
    for (const pin_output& pin : sources)
        (void)out.push_back(pin.block);
}

bool base_chooser::request(update_context& context, const block_data* skip, const str_shared& name,
                           float blend_time, const serializable_callback& begin0,
                           const serializable_callback& begin1, const serializable_callback& end, bool flag0,
                           bool flag1) const
{
    // Stops at the first refusal without undoing the sources that already accepted. With nothing
    // to ask, the result is true.
    for (const pin_output& pin : sources) {
        if (!pin.block || pin.block == skip)
            continue;
        if (!pin.block->request(nullptr, context, name, blend_time, begin0, begin1, end, flag0, flag1))
            return false;
    }
    return true;
}

bool base_chooser::next_event_nodata(const event_names& names, update_context& context, float& time,
                                     str_shared& name) const
{
    // The first source in list order that reports an event wins; times of different sources are
    // not compared.
    for (const pin_output& pin : sources)
        if (pin.block && pin.block->next_event_nodata(names, context, time, name))
            return true;
    return false;
}

bool base_chooser::check_movement(const uskeleton::iskeleton_owner* object, const block_data* source,
                                  update_context& context, uskeleton::motion_key& key, ground::pos& pos,
                                  movement_points4& points, int shape)
{
    if (!object)
        return true;
    _vector local[4] = {};
    if (!source->movement_nodata(context, key, 1.0f) || !source->movement_points_nodata(context, local)) {
        // The first call may have filled the key before the second one failed, so all outputs are
        // put back to the neutral answer.
        key = uskeleton::motion_key();
        pos.invalidate();
        for (_vector& p : points)
            p = {0, 0, 0, 0};
        return true;
    }
    // Copied before any test, since shortest_fallback measures the paths of sources that fail
    // below.
    for (u32 i = 0; i < 4; ++i)
        points[i] = local[i];
    ground::pos current;
    for (u32 i = 0; i < 4; ++i) {
        const _vector world = transform_point(local[i], object->owner_xform());
        ground::pos next;
        // The first point has no predecessor and is tested by its world position alone; later ones
        // are tested as a step from the last ground position. pos is written only once all four
        // have passed.
        const bool passed = current.valid() ? object->check_direction(current, world, next, shape)
                                            : object->check_direction(world, next, shape);
        if (!passed)
            return false;
        current = next;
    }
    pos = current;
    return true;
}

bool base_chooser::source_valid(const uskeleton::iskeleton_owner* object, u32 index, bool check,
                                update_context& context, uskeleton::motion_key& key, ground::pos& pos,
                                movement_points4& points, int shape) const
{
    if (index >= sources.size() || !sources[index].block)
        return false;
    // With check off, a connected source is enough and the outputs are left as they were.
    return !check || check_movement(object, sources[index].block, context, key, pos, points, shape);
}

// ---- base_random_chooser -----------------------------------------------------------

base_random_chooser::base_random_chooser()
{
    (void)sources.resize(2);
    (void)probs.push_back(default_prob);
    (void)probs.push_back(default_prob);
    reset_last_chosen();
}

base_random_chooser::base_random_chooser(const base_random_chooser& other)
    : base_chooser(other), choose_once(other.choose_once), randomize(other.randomize), fade(other.fade)
{
    (void)probs.assign(other.probs.begin(), other.probs.end());
    // The moments are not copied: a copy starts as if none of its sources had ever been chosen.
    reset_last_chosen();
}

void base_random_chooser::reset_last_chosen()
{
    m_last_chosen.clear();
    if (!m_last_chosen.resize(sources.size()))
        return;
    // 0 is the value source_weight reads as never chosen. These are plain writes after a resize,
    // so no choice may be running on this block meanwhile.
    for (u32& moment : m_last_chosen)
        moment = 0;
}

u32 base_random_chooser::last_chosen(u32 index) const
{
    if (index >= m_last_chosen.size())
        return 0;
    return std::atomic_ref<u32>(m_last_chosen[index]).load(std::memory_order_relaxed);
}

void base_random_chooser::set_last_chosen(u32 index, u32 moment) const
{
    // An index outside the list is ignored, and storing a moment of 0 makes the source count as
    // never chosen.
    if (index < m_last_chosen.size())
        std::atomic_ref<u32>(m_last_chosen[index]).store(moment, std::memory_order_relaxed);
}

void base_random_chooser::load_dynamic(u_archive& in, const ls_context& context)
{
    // Must come first: the number of sources it loads decides below how many probabilities are
    // kept.
    base_chooser::load_dynamic(in, context);
    const u32 stored = in.r_u32(0, "source_cnt_pre");
    // Each probability takes at least four bytes: a count beyond the data
    // left is damage, not a size to allocate.
    if (in.failed() || stored > u32(in.unread()) / 4) {
        in.fail("animation chooser: %u probabilities", stored);
        return;
    }
    probs.clear();
    (void)probs.reserve(stored);
    char key[24];
    for (u32 i = 0; i < stored; ++i) {
        std::snprintf(key, sizeof key, "%s%u", "prob", i);
        // Surplus values are read too, so that a sequential archive stands at the flags
        // afterwards. With 5 stored and 3 sources, five are read and three kept.
        const float p = in.r_fp32(0, key);
        if (i < sources.size())
            (void)probs.push_back(p);
    }
    // Fewer stored values than sources are topped up with the default. If that fails, the scoring
    // uses the same default for a missing entry.
    while (probs.size() < sources.size())
        if (!probs.push_back(default_prob))
            break;
    const u8 flags = in.r_bool8(0, "flags0");
    choose_once = flags & 1;
    randomize = (flags >> 1) & 1;
    fade = in.r_u16(0, "fade");
    reset_last_chosen();
}

void base_random_chooser::save_dynamic(u_archive& out, const ls_context& context) const
{
    base_chooser::save_dynamic(out, context);
    out.w_u32(0, "source_cnt_pre", "u32", sources.size());
    char key[24];
    for (u32 i = 0; i < sources.size(); ++i) {
        std::snprintf(key, sizeof key, "%s%u", "prob", i);
        // One value is written per source, whatever the length of probs, to match the count above.
        out.w_fp32(0, key, "fp32", i < probs.size() ? probs[i] : default_prob);
    }
    out.w_bool8_bits(0, "flags0", "bool8", u8((choose_once ? 1 : 0) | (randomize ? 2 : 0)));
    out.w_u16(0, "fade", "u16", fade);
}

float base_random_chooser::source_weight(const runtime_data& run, u32 index, u32 moment) const
{
    const float p = index < probs.size() ? probs[index] : default_prob;
    // A source already used in this cycle keeps a sliver of its weight, 0.1 becoming 0.000001, so
    // it sorts behind the fresh ones in practice but can still be taken when their movement does
    // not fit.
    if (run.chosen_mask & (1u << (index % 32))) {
        const float held = p * 0.00001f;
        return held < 0.001f ? held : 0.001f;
    }
    const u32 last = last_chosen(index);
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32.
    const u32 since = moment - last;
    // A fade of 0 never passes this test, so there is no division by zero. With fade 10000, 2500
    // after the last choice, a probability of 0.1 counts as 0.1 * 0.15625 = 0.015625.
    if (last != 0 && since < fade)
        return p * fade_in(float(since) / float(fade));
    return p;
}

s32 base_random_chooser::choose_local_mov(runtime_data& run, block_data*& chosen, uskeleton::motion_key& key,
                                          ground::pos& pos, const uskeleton::iskeleton_owner* object, u32 moment,
                                          update_context& context, const str_shared&) const
{
    const u32 n = sources.size();
    // Movement keys, ground positions and points only matter with movement.
    scratch<source_scratch> each(use_movement ? n : 0);
    scratch<scored_source> order(n);
    if (!each || !order)
        return -1;
    // One bit per source: 5 sources give 0x1F. A remainder of 0 is handled apart, because 32
    // sources need all bits and a shift by 32 is undefined. Once all these bits are set the mask
    // is cleared before scoring, which opens a new cycle.
    const u32 cycle = (n % 32) == 0 ? 0xFFFFFFFFu : (1u << (n % 32)) - 1u;
    if (n != 0 && (run.chosen_mask & cycle) == cycle)
        run.chosen_mask = 0;
    for (u32 i = 0; i < n; ++i) {
        // Without randomize the plain probabilities set the order, and neither the mask nor the
        // fade has any effect.
        float score = i < probs.size() ? probs[i] : default_prob;
        if (randomize)
            score = urandom::game.unit() * source_weight(run, i, moment);
        order[i] = {s32(i), score};
    }
    // Highest score first. Shell sort is not stable, so equal scores have no promised order.
    _shell_sort(order.data(), n, [](const scored_source& a, const scored_source& b) { return a.score > b.score; });

    chosen = nullptr;
    key = uskeleton::motion_key();
    pos.invalidate();
    bool any = false;
    for (u32 k = 0; k < n; ++k) {
        const u32 i = u32(order[k].index);
        if (!sources[i].block)
            continue;
        any = true;
        // use_movement has to be tested first: without it each has no entries to index.
        if (use_movement &&
            !check_movement(object, sources[i].block, context, each[i].key, each[i].pos, each[i].points, move_shape))
            continue;
        chosen = sources[i].block;
        if (use_movement) {
            key = each[i].key;
            pos = each[i].pos;
        }
        // Only a source accepted here is marked as used; one taken by the fallback keeps its full
        // claim in this cycle.
        run.chosen_mask |= 1u << (i % 32);
        return s32(i);
    }
    if (!any)
        return -1;
    // Reached only with use_movement, since otherwise the first connected source has already been
    // returned. By now every connected source has its key and points filled in.
    return shortest_fallback(sources, each.data(), object, int(move_shape), chosen, key, pos);
}

bool base_random_chooser::choose(runtime_data& run, block_data*& chosen, uskeleton::motion_key& target,
                                 const uskeleton::iskeleton_owner* object, u32 moment, update_context& context,
                                 const str_shared& name) const
{
    ground::pos pos;
    const s32 index = choose_local_mov(run, chosen, target, pos, object, moment, context, name);
    if (index < 0)
        return false;
    // The fallback's choice is recorded as well, so it fades in again although the mask does not
    // hold it back.
    set_last_chosen(u32(index), moment);
    if (!use_movement || !object)
        return true;
    target = world_target(*object, target);
    // No ground position came with the choice, as when the source gave no movement answer, so one
    // is sought at the world target itself.
    if (!pos.valid())
        (void)object->try_check_direction(target.position, pos, int(move_shape));
    _vector ground_point;
    // Only x, y and z are snapped; w and the rotation stay. If the object gives no point, the
    // unsnapped world target stands and the choice still succeeds.
    if (object->ground_position(pos, ground_point))
        target.position = {ground_point.x, ground_point.y, ground_point.z, target.position.w};
    return true;
}

} // namespace as
