#pragma once
// Shared by the graph's blenders only (blenders/: as_blender.cpp,
// as_double_blender.cpp, as_bone_filter.cpp; the multi blender takes the
// ended flags, parameter values, locator adoption and moment arithmetic;
// transitions/ takes its owner-frame conversion and moment arithmetic): the
// two inputs a blender plays at a time (sources A and B of the parameter
// blender, the first and second input of the two-input blenders) and how
// their answers combine.
//
// Each side carries its block (null for an unlinked pin: such a side
// answers nothing and is never called), its record, its weight, its
// additive flag and whether it drives the block's timing (active).
//
// The selection rule of the single-answer queries: B inactive, A answers
// alone; B active and A inactive, B alone; both active, both are asked and
// their answers combined (a weighted sum, a weighted mean, or the mean
// clamped to [0, 1]).

#include <cmath>

#include "animation/graph/as_block.h"
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_locator_keys.h"
#include "animation/graph/as_multi_source.h"
#include "core/containers/u_hvector.h"

namespace as::blend_pair {

struct side {
    block_data* block = nullptr;
    runtime_data* data = nullptr;
    float weight = 0;
    int additive = 1;
    bool active = false;

    bool linked() const { return block != nullptr; }
};

struct pair {
    side a;
    side b;
};

// The value of an active flag in the records.
inline constexpr u32 active_mask = 0xFFFFFFFFu;

enum class combine_mode { sum, mean, clamped_mean };

// A scalar under the selection rule; false when no asked side answers.
// `ask(side, value&)` asks one side.
template <class Ask>
bool combine(const pair& two, combine_mode mode, float& out, Ask ask)
{
    if (!two.b.active)
        return two.a.linked() && ask(two.a, out);
    if (!two.a.active)
        return two.b.linked() && ask(two.b, out);
    float va = 0, vb = 0;
    const bool has_a = two.a.linked() && ask(two.a, va);
    const bool has_b = two.b.linked() && ask(two.b, vb);
    if (!has_a && !has_b)
        return false;
    float value;
    if (has_a != has_b) {
        value = has_a ? va : vb;
    } else {
        value = va * two.a.weight + vb * two.b.weight;
        if (mode != combine_mode::sum)
            value /= two.a.weight + two.b.weight;
    }
    if (mode == combine_mode::clamped_mean)
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    out = value;
    return true;
}

// Both linked sides asked the same, A first; whether either answered.
template <class Ask>
bool ask_both(const pair& two, Ask ask)
{
    const bool has_a = two.a.linked() && ask(two.a);
    const bool has_b = two.b.linked() && ask(two.b);
    return has_a || has_b;
}

// `start` moved on by `ms` milliseconds, floored, modulo 2^32 like every
// engine time: the sides' moments lie up to 2^32 - 1 ms after their
// start (all ones is "never"), beyond a signed 32-bit step. A step that is
// not a number, or beyond any 32-bit time, leaves `start` as it is.
inline u32 moment_after(u32 start, float ms)
{
    const float whole = std::floor(ms);
    if (!(whole > -4294967296.0f && whole < 4294967296.0f))
        return start;
    return start + u32(s64(whole));
}

// The moment of a progress or a time (check_progress and
// check_current_time_f): under the selection rule; with both active, the
// weighted mean of the two sides' moments after `start`, one millisecond
// later unless it is the caller's moment, answering whether it is no later.
template <class Ask>
bool predict(const pair& two, u32 start, u32& time, Ask ask)
{
    if (!two.b.active)
        return two.a.linked() && ask(two.a, time);
    if (!two.a.active)
        return two.b.linked() && ask(two.b, time);
    u32 ta = time, tb = time;
    if (two.a.linked())
        (void)ask(two.a, ta);
    if (two.b.linked())
        (void)ask(two.b, tb);
    const float da = float(ta - start) / 1000.0f, db = float(tb - start) / 1000.0f;
    const float mean = (da * two.a.weight + db * two.b.weight) / (two.a.weight + two.b.weight) * 1000.0f;
    const u32 limit = time;
    u32 result = moment_after(start, mean);
    if (result != limit)
        ++result;
    time = result;
    return result <= limit;
}

// The request or detached request: the heavier side first (A on a tie),
// the other when it refuses.
template <class Ask>
bool heavier_first(const pair& two, Ask ask)
{
    const side& first = two.a.weight >= two.b.weight ? two.a : two.b;
    const side& other = &first == &two.a ? two.b : two.a;
    return (first.linked() && ask(first)) || (other.linked() && ask(other));
}

// Whether a side's ended flag counts: the active sides' ends are the
// block's.
inline bool ended_of(const pair& two, int ended_a, int ended_b)
{
    return (two.a.active && ended_a) || (two.b.active && ended_b);
}

// The value of graph parameter `index`; the none variant when there is
// none.
inline const uskeleton::variant& param_value(const param_values* values, u16 index)
{
    static const uskeleton::variant none;
    return values && index < values->size() ? (*values)[index] : none;
}

// The ended flag of each source of a multi-source block over one step:
// inline up to N sources, one per source beyond; a table the heap refuses
// counts no end.
template <u32 N>
class ended_table {
public:
    explicit ended_table(u32 count) : m_ok(m_flags.resize(count))
    {
        for (u32 i = 0; m_ok && i < count; ++i)
            m_flags[i] = 0;
    }
    int* at(u32 index) { return m_ok && index < m_flags.size() ? &m_flags[index] : &m_spare; }
    int of(u32 index) const { return m_ok && index < m_flags.size() ? m_flags[index] : 0; }

private:
    u_hvector<int, N> m_flags;
    bool m_ok;
    int m_spare = 0;
};

// ---- the step of a multi-source blender ----

// The synchronisation a blender of `type` does before its sources'
// pre-update, through its own queries (total time or next event handed to
// every source) unless the parent did it already (`sync_flags`); the flags
// passed on to the sources.
u32 synchronise(const block_data& block, runtime_data* rd, esynch_type type, const event_names& events,
                u32 sync_flags, update_context& context);

// A copy of the context for the sources outside the blend: no time passes
// for them and they fire nothing.
update_context held_context(const update_context& context);

// Every linked source with a record pre-updated with the same flags, each
// into its own ended flag.
template <u32 N>
void pre_update_sources(const multi_source_data::source_pins& pins, multi_runtime_data& list, u32 from, u32& to,
                        u32 flags, ended_table<N>& ends, pre_update_context& context)
{
    for (u32 i = 0; i < pins.size() && i < list.count; ++i)
        if (pins[i] && list.entries[i])
            (void)pins[i]->pre_update(list.entries[i], from, to, flags, ends.at(i), context);
}

// Every linked source with a record updated: those `active(i)` names with
// the caller's context, the others held still.
template <u32 N, class Active>
void update_sources(const multi_source_data::source_pins& pins, multi_runtime_data& list, u32 from, u32 to,
                    update_context& context, ended_table<N>& ends, Active active)
{
    update_context held = held_context(context);
    for (u32 i = 0; i < pins.size() && i < list.count; ++i)
        if (pins[i] && list.entries[i])
            (void)pins[i]->update(list.entries[i], from, to, active(i) ? context : held, ends.at(i));
}

// ---- the pose ----

// Which sides produced a pose, and the additive flags that the blend takes:
// a lone additive side gives its flag to both.
struct produced {
    bool a = false;
    bool b = false;
    int additive_a = 0;
    int additive_b = 0;
};

// Both sides' calculate (A first) with their IK rules reweighted: equal
// flags scale each side's rules by its weight; otherwise the base's rules
// keep their weight and the additive layer's get 0.
produced calculate_both(const pair& two, const bone_mask& mask, const calc_context& context, calc_result& result);

// ---- root movement and the other combined answers ----

// A key in world space (an absolute movement) brought into the owner's
// current frame: the key relative to the owner's pose. Nothing without an
// owner.
void into_owner_frame(uskeleton::motion_key& key, const calc_context& context);

// calc_move_info of a pair: movement key, move ideal, absolute flag,
// second key and cycle value; `add_mode` adds two additive keys instead of
// blending them. `own` is the blender's record, whose point-to-point move
// ideal (when valid) is the step's.
void calc_move_info(const pair& two, bool add_mode, const runtime_data* own, const calc_context& context,
                    int& moving, uskeleton::motion_key& key, uskeleton::move_ideal& ideal, int& absolute,
                    uskeleton::motion_key& second, float& cycle);
// The two sides' movement at a time, a silent side the identity key.
bool movement(const pair& two, bool add_mode, update_context& context, uskeleton::motion_key& key, float time,
              bool nodata);
// The two sides' movement points, a silent side four zero points.
bool movement_points(const pair& two, bool add_mode, update_context& context, _vector* points, bool nodata);
// The jump window: a silent side (0, 1); two additive sides (0, 1); one
// additive, the other's; else the heavier's (B on a tie).
bool jump_land_frames(const pair& two, update_context& context, float& jump, float& land, bool nodata);
// The next event (query form) of the active sides, times weighted, the
// name of the heavier (B on a tie).
bool next_event(const pair& two, const event_names& names, update_context& context, float& time, str_shared& name,
                bool nodata);
// The current events (query form), each of the two combined alone.
bool cur_event(const pair& two, const event_names& names, const calc_context& context, float& before_time,
               str_shared& before, float& after_time, str_shared& after);
// The additive flag of two sides without records (preset 1): the AND,
// answering when either answers.
bool additive_nodata(const pair& two, update_context& context, int& out);
// Both sides' looped flags ORed.
bool looped(const pair& two, const calc_context& context, int& out);

// ---- locators ----

// Adopts the keys that `from` appended at the end of `list` (below `end`)
// with `factor`: from the end while the owner is `from`, a key whose
// weight times the factor is below 0.001 is removed, every other one is
// scaled and owned by `to`. Returns the index where the walk stopped.
u32 adopt_keys(locator_key_list& list, u32 end, const runtime_data* from, const runtime_data* to, float factor);
// The locator reweighting after both sides' calculate_locator: B's keys
// first, then A's below them. `add_mode` scales an additive A that does
// not end the first list by 1 instead of its weight.
void reweight_locators(const pair& two, bool add_mode, const runtime_data* own, locator_keys& first,
                       locator_keys& second, bool answered_a, bool answered_b);

} // namespace as::blend_pair
