#include "animation/player/skeleton_sequence.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <xmmintrin.h>

#include "animation/graph/as_blender_math.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "animation/player/direct_player.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/quat_math.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The end callbacks the player arms on its slots' motions. Their target is
// a slot, which a save cannot name: they save as plain callbacks, and a
// load arms them again (rearm_slots).
const bool s_call_targets_registered = [] {
    callback_registry& registry = serializable_calltarget_registry_instance();
    using slot = uskeleton::sequence_blend::motion_blend;
    return registry.append("skeleton_sequence:on_motion_end", serializable_callback::function_of<&slot::on_motion_end>(),
                           serializable_callback::kind_plain) &&
           registry.append("skeleton_sequence:on_seq_end", serializable_callback::function_of<&slot::on_seq_end>(),
                           serializable_callback::kind_plain);
}();

constexpr float instant = skeleton_sequence_value::instant_rate;
constexpr u32 no_index = 0xFFFFFFFF;

bool armed(const serializable_callback& cb)
{
    return !cb.empty();
}

// Disarms the callback and calls it.
void fire(serializable_callback& cb)
{
    if (!armed(cb))
        return;
    const serializable_callback call = cb;
    cb = {};
    call();
}

[[gnu::always_inline]] inline float phase_of(const uskeleton::blend& m)
{
    if (m.length <= 0)
        return 0;
    const float turns = m.time / m.length;
    // Within the first turn the remainder is the time itself, so its
    // quotient is the one just taken (a zero time keeps the long form for
    // its sign).
    if (turns > 0 && turns < 1)
        return turns;
    // Below 2^23 a positive quotient's whole turns fit an integer: its
    // conversion truncates, as std::trunc does (which the build's baseline
    // has no instruction for).
    const float whole = turns >= 1 && turns < 8388608.0f ? float(s32(turns)) : std::trunc(turns);
    return (m.time - whole * m.length) / m.length;
}

// A slot's motion read into its blend's phase (that of the first motion
// with one) and end flags (those of the last: it runs, it has reached its
// end).
[[gnu::always_inline]] inline void note_slot(const uskeleton::blend& m, float& progress, u8& ends)
{
    using owner = uskeleton::sequence_blend;
    const bool running = (m.flags & uskeleton::blend::flag_time_runs) != 0;
    const bool reached = !running || m.time >= m.length;
    if (progress < 1e-7f)
        progress = phase_of(m);
    ends = u8((running ? owner::flag_running : 0) | (reached ? owner::flag_reached : 0));
}

// length / speed, where a motion at its own speed of 1 (the usual case)
// takes no division: x / 1 is x exactly.
float at_speed(float length, float speed)
{
    return speed == 1.0f ? length : length / speed;
}

// The 2^N corners of a grid of N parameters from each parameter's factor
// and table offset per side (grid_corners), N known here so that the loops
// unroll. A weight is the product of its factors in parameter order,
// starting from the first (1 times it, which is itself); `top` is the
// largest. Without `cells_move` the corners' cells are left as they are
// (a square grid's, the same at any input).
template <u32 N, bool cells_move = true>
u32 weigh_corners(const float (*factor)[2], const u32 (*offset)[2], u32 cells,
                  skeleton_sequence::corner_cell* corners, float& top)
{
    constexpr u32 count = 1u << N;
    // Kept in a register: `top` may lie beside the corners it is written with.
    float largest = 0;
    for (u32 c = count; c-- > 0;) {
        float weight = factor[0][c & 1];
        u32 index = offset[0][c & 1];
        for (u32 j = 1; j < N; ++j) {
            weight *= factor[j][(c >> j) & 1];
            index += offset[j][(c >> j) & 1];
        }
        if constexpr (cells_move)
            corners[c].cell = index < cells ? index : skeleton_sequence::no_cell;
        corners[c].weight = weight;
        largest = std::max(largest, weight);
    }
    top = largest;
    return count;
}

// One parameter of a grid at its input: the factor and the table offset
// of its lower and its upper key (corner c takes side (c >> j) & 1 of
// parameter j). A parameter that takes no part stays at its first key.
[[gnu::always_inline]] inline void weigh_axis(const skeleton_sequence_value::grid_axis& axis, float x, float (&factor)[2],
                                              u32 (&offset)[2])
{
    if (!axis.keys) {
        factor[0] = 1;
        factor[1] = 0;
        offset[0] = 0;
        offset[1] = axis.stride;
        return;
    }
    if (axis.looped) {
        float f = (x + axis.shift) / axis.loop;
        if (f < 0 || f > 1) {
            f -= std::trunc(f);
            if (f < 0)
                f += 1;
            x = f * axis.loop - axis.shift;
        }
    }
    const float* keys = axis.keys;
    u32 k = 0;
    auto fraction = [&] { return (x - keys[k]) / (keys[k + 1] - keys[k]); };
    float t = fraction();
    while (k < axis.last_key && t > 1)
        t = (++k, fraction());
    const float frac = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    factor[0] = 1 - frac;
    factor[1] = frac;
    offset[0] = k * axis.stride;
    offset[1] = offset[0] + axis.stride;
}

// The corners of a grid of N parameters (grid_corners), N known here so
// that the parameters' factors and offsets stay in registers.
template <u32 N>
[[gnu::always_inline]] inline u32 weigh_grid(const skeleton_sequence_value::grid_shape& shape, const float* inputs,
               skeleton_sequence::corner_cell* corners, float& top)
{
    float factor[N][2];
    u32 offset[N][2];
    for (u32 j = 0; j < N; ++j)
        weigh_axis(shape.axis[j], inputs[j], factor[j], offset[j]);
    return weigh_corners<N>(factor, offset, shape.cells, corners, top);
}

// The weights of a square grid's four corners, in corner order.
[[gnu::always_inline]] inline __m128 square_weights(const skeleton_sequence::corner_cell* corners)
{
    static_assert(sizeof(skeleton_sequence::corner_cell) == 8 && offsetof(skeleton_sequence::corner_cell, weight) == 4);
    const float* at = reinterpret_cast<const float*>(corners);
    return _mm_shuffle_ps(_mm_loadu_ps(at), _mm_loadu_ps(at + 4), _MM_SHUFFLE(3, 1, 3, 1));
}

// Lane c into that field of motion c, in corner order (as the scalar
// stores: a motion two slots share keeps the last).
template <float uskeleton::blend::*field>
[[gnu::always_inline]] inline void store_lanes(uskeleton::blend* const (&m)[4], __m128 lanes)
{
    _mm_store_ss(&(m[0]->*field), lanes);
    _mm_store_ss(&(m[1]->*field), _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ss(&(m[2]->*field), _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(2, 2, 2, 2)));
    _mm_store_ss(&(m[3]->*field), _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The sums 0 + a0 + a1 + a2 + a3 and the same of b, added in that order,
// side by side in two lanes.
[[gnu::always_inline]] inline void lane_sums(__m128 a, __m128 b, float& sum_a, float& sum_b)
{
    const __m128 low = _mm_unpacklo_ps(a, b);
    const __m128 high = _mm_unpackhi_ps(a, b);
    __m128 sum = _mm_add_ps(_mm_setzero_ps(), low);
    sum = _mm_add_ps(sum, _mm_movehl_ps(low, low));
    sum = _mm_add_ps(sum, high);
    sum = _mm_add_ps(sum, _mm_movehl_ps(high, high));
    sum_a = _mm_cvtss_f32(sum);
    sum_b = _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(1, 1, 1, 1)));
}

// std::clamp per lane: below `low` gives it, else above `high` gives that,
// else the lane (a NaN stays).
[[gnu::always_inline]] inline __m128 clamped(__m128 lanes, float low, float high)
{
    return _mm_min_ps(_mm_set1_ps(high), _mm_max_ps(_mm_set1_ps(low), lanes));
}

const u_vector<uskeleton::anim_sequence>& no_sequences()
{
    static const u_vector<uskeleton::anim_sequence> empty;
    return empty;
}

} // namespace

// ---- the interface's empty answers ---------------------------------------------------

namespace uskeleton {

const u_vector<anim_sequence>& skeleton_adv::sequences() const
{
    return no_sequences();
}

const u_vector32<sequence_token>& skeleton_adv::sequence_tokens() const
{
    static const u_vector32<sequence_token> empty;
    return empty;
}

const str_shared& skeleton_adv::seq_name(u32 seq) const
{
    return seq < sequences().size() ? sequences()[seq].name : str_shared::empty;
}

const u_vector<anim_graph_rec>& skeleton_adv::graph() const
{
    static const u_vector<anim_graph_rec> empty;
    return empty;
}

void sequence_blend::motion_blend::on_seq_end()
{
    if (owner)
        fire(owner->callback);
}

void sequence_blend::motion_blend::on_motion_end()
{
    on_seq_end();
    motion = nullptr;
}

void sequence_blend::rewind(const skeleton* of, float p)
{
    constexpr float near = 1e-5f;
    if (std::fabs(p - progress) < near)
        return;
    progress = p;
    skeleton_value* def = of && of->model ? of->model->skeleton.get() : nullptr;
    for (motion_blend& s : motion_blends) {
        if (!s.motion)
            continue;
        blend& m = *s.motion;
        const motion* loaded = def ? resident_motion(*def, m.motion) : nullptr;
        if (!loaded || std::fabs(p - phase_of(m)) < near)
            continue;
        const float diff = m.time - m.length * p;
        m.time = m.length * p;
        m.next_tag_time -= diff;
        const float from = m.next_tag_time - 0.001f;
        const auto first = std::lower_bound(loaded->tags.begin(), loaded->tags.end(), from,
                                            [](const time_tag& tag, float t) { return tag.time < t; });
        m.next_tag = first == loaded->tags.end() ? 0 : u16(first - loaded->tags.begin());
    }
}

} // namespace uskeleton

const skeleton_sequence::grid_shape skeleton_sequence::no_shape;

// ---- life ------------------------------------------------------------------------------

skeleton_sequence::skeleton_sequence(uskeleton::skeleton& skeleton, direct_player& control,
                                     const gtl::intrusive_ptr<skeleton_sequence_value>& value)
    : m_skeleton(skeleton), m_control(control), m_value(value)
{
}

skeleton_sequence::~skeleton_sequence()
{
    for (u32 i = 0; i < m_blend_count; ++i)
        if (m_blends[i].state != blend::state_free)
            release(m_blends[i]);
}

uskeleton::skeleton_value* skeleton_sequence::definition() const
{
    return m_skeleton.model ? m_skeleton.model->skeleton.get() : nullptr;
}

void skeleton_sequence::init(blend& b, u32& slot_channel)
{
    b.seq_idx = no_index;
    b.channel = 0;
    b.part_id = 0xFFFF;
    b.state = blend::state_free;
    b.accrue = b.falloff = 0;
    b.speed = b.weight = 1;
    b.progress = 0;
    b.flags = 0;
    b.param_values.release();
    const u32 slots = 1u << std::min<u32>(m_value->max_param_cnt, uskeleton::anim_sequence::max_params);
    b.motion_blends.clear();
    if (!grown(b.motion_blends.resize(slots), "sequence slots"))
        return;
    for (slot& s : b.motion_blends)
        s = {nullptr, slot_channel++, &b};
}

void skeleton_sequence::construct()
{
    m_blend_count = max_blends;
    u32 slot_channel = first_slot_channel;
    for (blend& b : m_blends)
        init(b, slot_channel);
}

skeleton_sequence::blend* skeleton_sequence::blend_create()
{
    for (u32 i = 0; i < m_blend_count; ++i)
        if (m_blends[i].state == blend::state_free)
            return &m_blends[i];
    return nullptr;
}

bool skeleton_sequence::is_active() const
{
    for (u32 i = 0; i < m_blends_used; ++i)
        if (m_blends[i].state != blend::state_free)
            return true;
    return false;
}

void skeleton_sequence::remove_slot_motion(slot& s)
{
    if (s.motion)
        m_control.remove_blend(s.motion);
    s.motion = nullptr;
}

void skeleton_sequence::release(blend& b)
{
    for (slot& s : b.motion_blends)
        remove_slot_motion(s);
    b.seq_idx = no_index;
    b.channel = no_index;
    b.state = blend::state_free;
    b.param_values.clear();
    b.callback = {};
}

// ---- the set -------------------------------------------------------------------------

int skeleton_sequence::make_ready(u32 seq)
{
    if (seq >= m_value->sequences.size())
        return 0;
    uskeleton::anim_sequence& s = m_value->sequences[seq];
    return s.ready || m_value->make_ready(s, m_skeleton.model, 1) ? 1 : 0;
}

const str_shared& skeleton_sequence::seq_name(u32 seq) const
{
    return seq < m_value->sequences.size() ? m_value->sequences[seq].name : str_shared::empty;
}

void skeleton_sequence::precache_seq(u32 seq)
{
    m_value->precache_seq(seq, m_skeleton.model);
}

void skeleton_sequence::precache_synchronize(uskeleton::skeleton_adv* other)
{
    if (other)
        m_value->precache_synchronize(other->sequences(), m_skeleton.model);
}

u32 skeleton_sequence::find_seq_action(const str_shared& action) const
{
    for (const uskeleton::anim_sequence& s : m_value->sequences)
        if (s.action == action)
            return s.index;
    return no_sequence;
}

// ---- blends --------------------------------------------------------------------------

uskeleton::sequence_blend* skeleton_sequence::blend_play(u32 channel, u32 seq, const serializable_callback& callback,
                                                         float callback_offset, bool manual, float speed)
{
    blend* b = blend_create();
    if (!b || seq >= m_value->sequences.size())
        return nullptr;
    uskeleton::anim_sequence& s = m_value->sequences[seq];
    if (!s.ready)
        (void)m_value->make_ready(s, m_skeleton.model, 0);
    if (!manual)
        blend_fade(channel, s.falloff, 0, 0);
    const uskeleton::skeleton_value* def = definition();
    b->seq_idx = seq;
    b->channel = channel;
    b->part_id = def ? def->partition_id(s.bonepart) : 0xFFFF;
    b->state = blend::state_fading_in;
    b->progress = 0;
    b->accrue = s.accrue;
    b->falloff = s.falloff;
    b->amount = uskeleton::start_amount(s.accrue, s.falloff);
    b->speed = speed > 0 ? s.speed * speed : s.speed;
    b->weight = 1;
    b->flags = u8((s.looped ? blend::flag_looped : 0) | (s.delta ? blend::flag_autoplay : 0) |
                  (manual ? blend::flag_manual : 0));
    if (manual) {
        b->amount = 1;
        b->state = blend::state_playing;
    }
    b->callback = callback;
    b->callback_offset = callback_offset;
    blend_started(*b);
    return b;
}

void skeleton_sequence::blend_started(const blend& b)
{
    const u16 index = u16(&b - m_blends);
    if (index >= m_blends_used)
        m_blends_used = u16(index + 1);
    ++m_starts;
    m_grids[index].slots_checked = m_control.removals() - 1;
    m_grids[index].count = 0;
    resolve_corners(b);
}

// The grid's shape, and the motion each name that is a motion of the
// skeleton stands for, stay while the sequence plays: they are read here
// once, not at every update.
void skeleton_sequence::resolve_corners(const blend& b)
{
    blend_grid& memo = m_grids[&b - m_blends];
    grid_cells& ids = memo.cells;
    ids.clear();
    memo.square = memo.speeds_known = false;
    memo.shape = &no_shape;
    if (b.seq_idx >= m_value->sequences.size())
        return;
    const uskeleton::anim_sequence& seq = m_value->sequences[b.seq_idx];
    const uskeleton::skeleton_value* def = definition();
    memo.shape = m_value->loaded_shape(b.seq_idx, def);
    if (!memo.shape) {
        grid_shape& own = m_own_shapes[&b - m_blends];
        skeleton_sequence_value::shape_of(seq, def, own);
        memo.shape = &own;
    }
    if (!def || !def->motions)
        return;
    if (!grown(ids.resize(seq.motions.size()), "sequence motions"))
        return;
    for (u32 i = 0; i < seq.motions.size(); ++i)
        ids[i] = {seq.motions[i].size() != 0 ? def->motions->find(seq.motions[i]) : uskeleton::no_id, 0.0f};
    memo.square = square_corners(b, memo);
}

bool skeleton_sequence::square_corners(const blend& b, blend_grid& memo) const
{
    const grid_shape& shape = *memo.shape;
    if (shape.axes != 2 || b.motion_blends.size() != 4)
        return false;
    for (u32 j = 0; j < 2; ++j)
        if (shape.axis[j].keys && shape.axis[j].last_key != 0)
            return false;
    const float inputs[uskeleton::anim_sequence::max_params] = {};
    (void)weigh_grid<2>(shape, inputs, memo.corners, memo.top);
    for (u32 c = 0; c < 4; ++c) {
        if (memo.corners[c].cell >= memo.cells.size() || memo.cells[memo.corners[c].cell].id == uskeleton::no_id)
            return false;
        memo.square_ids[c] = memo.cells[memo.corners[c].cell].id;
    }
    return true;
}

uskeleton::sequence_blend* skeleton_sequence::blend_restart(u32 channel, u32 seq, const serializable_callback& callback,
                                                            float callback_offset, int keep_progress, float speed)
{
    if (seq >= m_value->sequences.size())
        return nullptr;
    uskeleton::anim_sequence& s = m_value->sequences[seq];
    if (!s.ready)
        (void)m_value->make_ready(s, m_skeleton.model, 0);
    blend* restarted = nullptr;
    float faded_progress = 0;
    slot* looped_ends[max_blends * max_corners];
    u32 ends = 0;
    for (u32 i = 0; i < m_blend_count; ++i) {
        blend& b = m_blends[i];
        if (b.state == blend::state_free || (b.flags & blend::flag_manual) || b.channel != channel)
            continue;
        if (b.seq_idx == seq) {
            const bool looped = (b.flags & blend::flag_looped) != 0;
            b.amount = looped ? 1.0f : uskeleton::start_amount(b.accrue, b.falloff);
            b.speed = speed > 0 ? s.speed * speed : s.speed;
            b.state = blend::state_fading_in;
            b.flags &= u8(~(blend::flag_reached | blend::flag_processed));
            ++m_starts;
            b.callback = callback;
            b.callback_offset = callback_offset;
            for (slot& sl : b.motion_blends)
                if (restart_blend(sl, looped, callback_offset) && ends < std::size(looped_ends))
                    looped_ends[ends++] = &sl;
            restarted = &b;
            continue;
        }
        b.state = blend::state_fading_out;
        faded_progress = b.progress;
        if (s.falloff < uskeleton::fade_at_once)
            b.falloff = s.falloff;
        else
            release(b);
    }
    for (u32 e = 0; e < ends; ++e)
        looped_ends[e]->on_seq_end();
    if (restarted)
        return restarted;
    blend* played = blend_play(channel, seq, callback, callback_offset, false, speed);
    if (played && keep_progress)
        played->progress = faded_progress;
    return played;
}

u32 skeleton_sequence::blend_fade(u32 channel, float rate, int, int all)
{
    u32 affected = 0;
    for (u32 i = 0; i < m_blend_count; ++i) {
        blend& b = m_blends[i];
        if (b.state == blend::state_free)
            continue;
        if (all) {
            release(b);
            ++affected;
            continue;
        }
        if ((b.flags & blend::flag_manual) || (channel != all_channels && b.channel != channel))
            continue;
        ++affected;
        b.state = blend::state_fading_out;
        if (rate < uskeleton::fade_at_once)
            b.falloff = rate;
        else
            release(b);
    }
    return affected;
}

uskeleton::sequence_blend* skeleton_sequence::find_blend_by_channel(u32 channel)
{
    for (u32 i = 0; i < m_blend_count; ++i)
        if (m_blends[i].state != blend::state_free && m_blends[i].channel == channel)
            return &m_blends[i];
    return nullptr;
}

uskeleton::sequence_blend* skeleton_sequence::find_blend_by_seq_idx(u32 seq)
{
    for (u32 i = 0; i < m_blend_count; ++i)
        if (m_blends[i].state != blend::state_free && m_blends[i].seq_idx == seq)
            return &m_blends[i];
    return nullptr;
}

u32 skeleton_sequence::blend_idx(const uskeleton::sequence_blend* b) const
{
    return b >= m_blends && b < m_blends + m_blend_count ? u32(b - m_blends) : no_index;
}

uskeleton::sequence_blend* skeleton_sequence::blend_by_idx(u32 index)
{
    return index < m_blend_count ? &m_blends[index] : nullptr;
}

void skeleton_sequence::remove_callbacks(const serializable_callback& callback)
{
    for (u32 i = 0; i < m_blend_count; ++i)
        if (m_blends[i].callback == callback)
            m_blends[i].callback = {};
}

void skeleton_sequence::stop()
{
    for (u32 i = 0; i < m_blend_count; ++i)
        if (m_blends[i].state != blend::state_free)
            release(m_blends[i]);
    m_last_time = -1;
    m_control.i_stop();
}

// ---- the update ------------------------------------------------------------------------

// The records the blends' update reads, asked for before the direct player
// advances its motions: they come in from memory meanwhile. In line: a
// call of a function that only prefetches has no effect the compiler must
// keep, and it drops the call.
[[gnu::always_inline]] inline void skeleton_sequence::prefetch_blends() const
{
    for (u32 i = 0; i < m_blends_used; ++i) {
        const char* b = reinterpret_cast<const char*>(&m_blends[i]);
        for (u32 at = 0; at < sizeof(blend); at += 64)
            __builtin_prefetch(b + at);
        __builtin_prefetch(b + sizeof(blend) - 1);
        const char* grid = reinterpret_cast<const char*>(&m_grids[i]);
        __builtin_prefetch(grid);
        __builtin_prefetch(grid + 64);
    }
}

void skeleton_sequence::update_state(const uskeleton::param_values& values)
{
    const s64 now = engine.timing().engine_time();
    const bool unset = m_last_time < 0;
    if (unset)
        m_last_time = now - s64(engine.timing().delta_ms());
    if (now == m_last_time) {
        // A frame of no time advances nothing; an idle player it found
        // without a time keeps none (see below), or its saved state would
        // depend on whether such an update came.
        if (unset && !is_active() && m_control.at_rest())
            m_last_time = -1;
        return;
    }
    const float seconds = float(u32(now - m_last_time)) / 1000.0f;
    m_last_time = now;
    prefetch_blends();
    m_control.i_update_tracks(seconds);
    process_blends(seconds, values);
    // Nothing left to advance: the time of this update tells nothing (the
    // next blend starts from the owner's clock), and keeping it would make
    // an idle player's saved state change with every update.
    if (!is_active() && m_control.at_rest())
        m_last_time = -1;
}

void skeleton_sequence::restart_time()
{
    if (m_last_time >= 0)
        m_last_time = engine.timing().engine_time();
}

namespace {

// A blend of an update pass with its weight, the order of the pass
// (heaviest first).
struct collected_blend {
    float order;
    u32 index;
};

// Up to this count std::sort is an insertion sort, which leaves blends
// already in order (and without a NaN weight, which orders nothing) as
// they are: most updates find them so, and skip it.
constexpr u32 insertion_sorted = 16;

bool in_order(const collected_blend* collected, u32 count)
{
    if (count > insertion_sorted)
        return false;
    for (u32 c = 0; c < count; ++c)
        if (collected[c].order != collected[c].order || (c > 0 && collected[c].order > collected[c - 1].order))
            return false;
    return true;
}

} // namespace

void skeleton_sequence::process_blends(float dt, const uskeleton::param_values& values)
{
    while (m_blends_used > 0 && m_blends[m_blends_used - 1].state == blend::state_free)
        --m_blends_used;
    u32 passes = 0;
    bool visited = true;
    while (visited && passes < max_passes) {
        visited = false;
        const u32 starts = m_starts;
        // The first pass takes every blend: what the last update marked
        // processed is cleared as it is met.
        const u8 skipped = passes == 0 ? 0 : blend::flag_processed;
        collected_blend collected[max_blends];
        u32 count = 0;
        // A callback of the last pass may have started a blend further on.
        for (u32 i = 0; i < m_blends_used; ++i) {
            blend& b = m_blends[i];
            if ((b.flags & skipped) || b.state == blend::state_free)
                continue;
            b.flags &= u8(~blend::flag_processed);
            visited = true;
            if (b.flags & blend::flag_manual) {
            } else if (b.state == blend::state_fading_out) {
                b.amount -= b.falloff * dt;
                fire(b.callback);
                if (b.state == blend::state_free)
                    continue;
                if (b.amount <= 0) {
                    release(b);
                    continue;
                }
            } else if (b.state == blend::state_fading_in) {
                b.amount += b.accrue * dt;
                if (b.amount >= 1) {
                    b.amount = 1;
                    b.state = blend::state_playing;
                }
            } else {
                b.amount = std::min(1.0f, b.amount + b.accrue * dt);
            }
            collected[count++] = {uskeleton::smoothstep(b.amount) * b.weight, i};
        }
        if (!in_order(collected, count))
            std::sort(collected, collected + count,
                      [](const collected_blend& a, const collected_blend& b) { return a.order > b.order; });
        for (u32 c = 0; c < count; ++c) {
            blend& b = m_blends[collected[c].index];
            if (b.state == blend::state_free)
                continue;
            b.flags |= blend::flag_processed;
            blend_update(b, m_grids[collected[c].index], values);
            if (b.state == blend::state_free || (b.flags & blend::flag_manual) || !(b.flags & blend::flag_auto_fade))
                continue;
            const bool running = (b.flags & blend::flag_running) != 0;
            const bool reached = (b.flags & blend::flag_reached) != 0;
            if ((running && reached) || (!running && (b.progress >= 0.5f || reached))) {
                b.state = blend::state_fading_out;
                if (b.falloff >= uskeleton::fade_at_once) {
                    b.callback = {};
                    release(b);
                }
            }
        }
        ++passes;
        // Only a blend started or restarted during the pass is left for the
        // next one: without one, that pass would visit nothing. It counts
        // as run all the same.
        if (visited && m_starts == starts) {
            passes = std::min<u32>(passes + 1, max_passes);
            break;
        }
    }
    if (passes == max_passes)
        rlog("!too many updates [%d] for [%s]", int(passes), m_value->name.c_str());
}

[[gnu::always_inline]] inline void skeleton_sequence::blend_update(blend& b, blend_grid& memo,
                                                                   const uskeleton::param_values& values)
{
    // The direct player may have dropped motions on its own (a stop or a
    // load of its state): such slots are empty. Only a removal since the
    // last check can have dropped one. The count is taken before this
    // update removes any, so that a removal a callback makes meanwhile is
    // checked at the next update.
    const u32 removals = m_control.removals();
    u32& checked = memo.slots_checked;
    if (checked != removals) {
        for (slot& s : b.motion_blends)
            if (s.motion && !m_control.holds(s.motion))
                s.motion = nullptr;
        checked = removals;
    }
    if (memo.square)
        update_square(b, memo, values);
    else
        update_grid(b, memo, values);
}

// blend_update for a grid that is not square. Out of line: its arrays
// would make the frame of every blend's update as large.
[[gnu::noinline]] void skeleton_sequence::update_grid(blend& b, blend_grid& memo,
                                                      const uskeleton::param_values& values)
{
    float inputs[uskeleton::anim_sequence::max_params];
    grid_inputs(*memo.shape, values, &b.param_values, inputs);
    // Compared as bytes: a NaN input that stays is no change either.
    if (memo.count == 0 || std::memcmp(inputs, memo.inputs, sizeof inputs) != 0) {
        memo.count = grid_corners(*memo.shape, inputs, memo.corners, memo.top);
        std::memcpy(memo.inputs, inputs, sizeof inputs);
    }
    const float w = uskeleton::smoothstep(b.amount) * b.weight;
    const u32 count = std::min<u32>(memo.count, b.motion_blends.size());
    if (!play_settled(b, memo, count, w))
        play_motions(b, memo.corners, count, b.part_id == 0xFFFF ? 0 : b.part_id, w, memo.top);
}

// The slots of a square grid take their corners' weights at the blend's
// weight and amount, and what play_settled sets, when each plays its
// corner's motion: four slots straight through, with their corners' cells
// known. Otherwise play_motions sets them.
[[gnu::always_inline]] inline void skeleton_sequence::update_square(blend& b, blend_grid& memo,
                                                                    const uskeleton::param_values& values)
{
    const grid_shape& shape = *memo.shape;
    const float x0 = grid_input(shape.axis[0], values, &b.param_values);
    const float x1 = grid_input(shape.axis[1], values, &b.param_values);
    // The corners' weights as four lanes: from the factors when they are
    // found now, since one 16-byte load of the four weights just stored
    // one by one would wait for the stores to reach the cache.
    __m128 weights;
    // Compared bit by bit, as the bytes are on the other grids.
    if (memo.count == 0 || std::bit_cast<u32>(x0) != std::bit_cast<u32>(memo.inputs[0]) ||
        std::bit_cast<u32>(x1) != std::bit_cast<u32>(memo.inputs[1])) {
        float factor[2][2];
        u32 offset[2][2];
        weigh_axis(shape.axis[0], x0, factor[0], offset[0]);
        weigh_axis(shape.axis[1], x1, factor[1], offset[1]);
        memo.count = weigh_corners<2, false>(factor, offset, shape.cells, memo.corners, memo.top);
        const float inputs[uskeleton::anim_sequence::max_params] = {x0, x1, 0.0f, 0.0f};
        std::memcpy(memo.inputs, inputs, sizeof inputs);
        weights = _mm_mul_ps(_mm_setr_ps(factor[0][0], factor[0][1], factor[0][0], factor[0][1]),
                             _mm_setr_ps(factor[1][0], factor[1][0], factor[1][1], factor[1][1]));
    } else {
        weights = square_weights(memo.corners);
    }
    const float w = uskeleton::smoothstep(b.amount) * b.weight;
    slot* const slot_of = b.motion_blends.data();
    uskeleton::blend* const m[4] = {slot_of[0].motion, slot_of[1].motion, slot_of[2].motion, slot_of[3].motion};
    const auto plays = [&](u32 c) { return m[c] && m[c]->motion == memo.square_ids[c]; };
    // A cell whose speed is not known yet (its motion not resident) counts
    // at speed 1, as play_motions takes it.
    if (memo.top * w < 0.001f || !plays(0) || !plays(1) || !plays(2) || !plays(3) ||
        !(memo.speeds_known || know_speeds(memo))) {
        play_motions(b, memo.corners, 4, b.part_id == 0xFFFF ? 0 : b.part_id, w, memo.top);
        return;
    }
    // The four corners as the lanes of one computation, each lane in the
    // scalar order of operations (the results are the same bits).
    const __m128 lengths = _mm_setr_ps(m[0]->length, m[1]->length, m[2]->length, m[3]->length);
    store_lanes<&uskeleton::blend::weight>(m, _mm_mul_ps(weights, _mm_set1_ps(w)));
    // A cell's length at its motion's own speed: x / 1 is x, as at_speed
    // takes it.
    __m128 cycle_parts = _mm_mul_ps(weights, lengths);
    if (!memo.unit_speeds)
        cycle_parts = _mm_div_ps(cycle_parts, _mm_loadu_ps(memo.square_speeds));
    float total_weight, total_length;
    lane_sums(weights, cycle_parts, total_weight, total_length);
    // Every slot holds a motion: the phase is the first one's (the next
    // one's while it is 0), the end flags the last one's.
    float progress = phase_of(*m[0]);
    for (u32 c = 1; c < 4 && progress < 1e-7f; ++c)
        progress = phase_of(*m[c]);
    u8 ends = 0;
    note_slot(*m[3], progress, ends);
    b.progress = progress;
    b.flags = u8((b.flags & ~(blend::flag_running | blend::flag_reached)) | ends);
    if (total_weight == 0) {
        share_cycle(b.speed, m, 4, total_weight, total_length);
        return;
    }
    // share_cycle, four lanes at once.
    const float cycle = total_length / total_weight;
    if (std::fabs(cycle) < 1e-7f)
        return;
    const __m128 speeds = _mm_mul_ps(_mm_div_ps(lengths, _mm_set1_ps(cycle)), _mm_set1_ps(b.speed));
    store_lanes<&uskeleton::blend::speed>(m, clamped(speeds, 0.001f, 4.0f));
}

bool skeleton_sequence::know_speeds(blend_grid& memo) const
{
    memo.speeds_known = memo.unit_speeds = true;
    for (u32 c = 0; c < 4; ++c) {
        grid_cell& cell = memo.cells[memo.corners[c].cell];
        if (cell.speed <= 0)
            cell.speed = motion_speed(cell.id);
        memo.speeds_known = memo.speeds_known && cell.speed > 0;
        memo.square_speeds[c] = cell.speed;
        memo.unit_speeds = memo.unit_speeds && cell.speed == 1.0f;
    }
    return memo.speeds_known;
}

u32 skeleton_sequence::process_group(const uskeleton::anim_sequence& seq, const uskeleton::param_values& values,
                                     const u_vector<blend::param_value>* overrides, group_motion* corners,
                                     float& top) const
{
    grid_shape shape;
    skeleton_sequence_value::shape_of(seq, definition(), shape);
    float inputs[uskeleton::anim_sequence::max_params];
    grid_inputs(shape, values, overrides, inputs);
    corner_cell cells[max_corners];
    const u32 count = grid_corners(shape, inputs, cells, top);
    for (u32 c = 0; c < count; ++c)
        corners[c] = {cells[c].cell != no_cell ? &seq.motions[cells[c].cell] : nullptr, cells[c].weight};
    return count;
}

[[gnu::always_inline]] inline void skeleton_sequence::grid_inputs(const grid_shape& shape,
                                                                  const uskeleton::param_values& values,
                                                                  const u_vector<blend::param_value>* overrides,
                                                                  float (&inputs)[uskeleton::anim_sequence::max_params])
{
    for (u32 j = 0; j < uskeleton::anim_sequence::max_params; ++j)
        inputs[j] = j < shape.axes ? grid_input(shape.axis[j], values, overrides) : 0.0f;
}

[[gnu::always_inline]] inline float skeleton_sequence::grid_input(const grid_axis& axis,
                                                                  const uskeleton::param_values& values,
                                                                  const u_vector<blend::param_value>* overrides)
{
    const u16 i = axis.index;
    if (!axis.keys)
        return 0.0f;
    if (overrides && i < overrides->size() && (*overrides)[i].use_value)
        return (*overrides)[i].value;
    return i < values.size() ? values[i].fp32() : 0.0f;
}

u32 skeleton_sequence::grid_corners(const grid_shape& shape, const float* inputs, corner_cell* corners, float& top)
{
    switch (shape.axes) {
    case 0:
        corners[0] = {shape.cells ? 0 : no_cell, 1.0f};
        top = 1;
        return 1;
    case 1:
        return weigh_grid<1>(shape, inputs, corners, top);
    case 2:
        return weigh_grid<2>(shape, inputs, corners, top);
    case 3:
        return weigh_grid<3>(shape, inputs, corners, top);
    default:
        return weigh_grid<4>(shape, inputs, corners, top);
    }
}

float skeleton_sequence::motion_speed(uskeleton::motion_id id) const
{
    const uskeleton::skeleton_value* def = definition();
    const uskeleton::motion* m = def && id != uskeleton::no_id ? def->motions->resident(id) : nullptr;
    return m ? (m->speed > 0 ? m->speed : 1.0f) : 0.0f;
}

// What play_motions does when every slot plays its corner's motion at a
// weight that is not negligible, in one pass: the weights and the cycle's
// sums. False at the first slot that does not: its weights set so far are
// those play_motions sets again, and the phase and flags are not set yet.
// Every slot then holds a motion, so the phase is the first one's (the
// next one's while it is 0) and the end flags are the last one's: the
// others need not be read for them.
[[gnu::always_inline]] inline bool skeleton_sequence::play_settled(blend& b, blend_grid& memo, u32 count, float w)
{
    const u32 slots = b.motion_blends.size();
    if (count != slots || slots == 0 || memo.top * w < 0.001f)
        return false;
    slot* const slot_of = b.motion_blends.data();
    // In locals: the motions' stores could alias the record's vector.
    grid_cell* const cells = memo.cells.data();
    const u32 cell_count = memo.cells.size();
    uskeleton::blend* playing_motions[max_corners];
    float total_weight = 0, total_length = 0;
    for (u32 c = 0; c < slots; ++c) {
        const corner_cell& corner = memo.corners[c];
        uskeleton::blend* const playing = slot_of[c].motion;
        if (corner.cell >= cell_count || !playing)
            return false;
        playing_motions[c] = playing;
        grid_cell& cell = cells[corner.cell];
        if (cell.id == uskeleton::no_id || playing->motion != cell.id)
            return false;
        playing->weight = corner.weight * w;
        if (cell.speed <= 0)
            cell.speed = motion_speed(cell.id);
        total_weight += corner.weight;
        total_length += at_speed(corner.weight * playing->length, cell.speed > 0 ? cell.speed : 1.0f);
    }
    float progress = 0;
    u8 ends = 0;
    for (u32 c = 0; c < slots && progress < 1e-7f; ++c)
        note_slot(*playing_motions[c], progress, ends);
    note_slot(*playing_motions[slots - 1], progress, ends);
    b.progress = progress;
    b.flags = u8((b.flags & ~(blend::flag_running | blend::flag_reached)) | ends);
    share_cycle(b.speed, playing_motions, slots, total_weight, total_length);
    return true;
}

void skeleton_sequence::play_motions(blend& b, const corner_cell* corners, u32 count, u16 part, float w, float top)
{
    // Taken in locals and stored once: a store of the flags' byte could
    // alias any motion's fields the loop reads.
    float progress = 0;
    u8 ends = 0;
    for (const slot& s : b.motion_blends)
        if (s.motion)
            note_slot(*s.motion, progress, ends);
    b.progress = progress;
    b.flags = u8((b.flags & ~(blend::flag_running | blend::flag_reached)) | ends);
    const bool negligible = top * w < 0.001f;
    float total_weight = 0, total_length = 0;
    auto default_speed = [&](uskeleton::motion_id id) {
        const float speed = motion_speed(id);
        return speed > 0 ? speed : 1.0f;
    };
    // The speed is the motion file's: kept with the grid cell once known.
    auto cell_speed = [&](grid_cell* known, uskeleton::motion_id id) {
        if (!known || known->id != id)
            return default_speed(id);
        if (known->speed <= 0)
            known->speed = motion_speed(id);
        return known->speed > 0 ? known->speed : 1.0f;
    };
    const uskeleton::anim_sequence& seq = m_value->sequences[b.seq_idx];
    grid_cells& ids = m_grids[&b - m_blends].cells;
    for (u32 c = 0; c < (negligible ? std::min<u32>(count, 1) : count); ++c) {
        slot& s = b.motion_blends[c];
        const u32 cell = corners[c].cell;
        grid_cell* known = cell < ids.size() ? &ids[cell] : nullptr;
        const float weight = corners[c].weight * w;
        // The slot plays its cell's motion already: only its weight moves
        // (what play_motion does then, without its look-ups).
        if (known && known->id != uskeleton::no_id && s.motion && s.motion->motion == known->id) {
            s.motion->weight = weight;
        } else {
            const str_shared& name = cell != no_cell ? seq.motions[cell] : str_shared::empty;
            (void)play_motion(s, name, known ? &known->id : nullptr, weight, part, b.progress, negligible);
            if (b.state == blend::state_free)
                return;
        }
        if (s.motion) {
            total_weight += corners[c].weight;
            total_length += at_speed(corners[c].weight * s.motion->length, cell_speed(known, s.motion->motion));
        }
    }
    uskeleton::blend* playing[max_corners];
    u32 playing_count = 0;
    for (const slot& s : b.motion_blends)
        if (s.motion && playing_count < max_corners)
            playing[playing_count++] = s.motion;
    share_cycle(b.speed, playing, playing_count, total_weight, total_length);
}

// Without a weight the first motion sets the cycle.
[[gnu::always_inline]] inline void skeleton_sequence::share_cycle(float blend_speed, uskeleton::blend* const* motions,
                                                                  u32 count, float total_weight,
                                                                  float total_length) const
{
    if (count == 0)
        return;
    if (total_weight == 0) {
        const float speed = motion_speed(motions[0]->motion);
        total_length = at_speed(motions[0]->length, speed > 0 ? speed : 1.0f);
        total_weight = 1;
    }
    const float cycle = total_length / total_weight;
    if (std::fabs(cycle) < 1e-7f)
        return;
    // Motions of one length (a grid's motions often share it) share their
    // speed: each distinct length is divided once.
    u32 last_length = std::bit_cast<u32>(motions[0]->length);
    float last_speed = std::clamp(motions[0]->length / cycle * blend_speed, 0.001f, 4.0f);
    for (u32 c = 0; c < count; ++c) {
        uskeleton::blend& m = *motions[c];
        const u32 length = std::bit_cast<u32>(m.length);
        if (length != last_length) {
            last_speed = std::clamp(m.length / cycle * blend_speed, 0.001f, 4.0f);
            last_length = length;
        }
        m.speed = last_speed;
    }
}

// A collection keeps the motion it drew while the slot plays it: a new
// draw comes only when the slot is empty (on_motion_end empties it).
// `resolved` is the motion the name was found to be when the sequence was
// set (null when it was not looked up then).
uskeleton::motion_id skeleton_sequence::slot_motion_id(const slot& s, const str_shared& name,
                                                       const uskeleton::motion_id* resolved)
{
    if (resolved && *resolved != uskeleton::no_id)
        return *resolved;
    const uskeleton::skeleton_value* def = definition();
    if (!def || !def->motions)
        return uskeleton::no_id;
    const uskeleton::motion_id direct = resolved ? uskeleton::no_id : def->motions->find(name);
    if (direct != uskeleton::no_id || !s.motion)
        return direct != uskeleton::no_id ? direct : def->find_motion(name, &m_no_repeat);
    const uskeleton::collection* c = def->collections.find(name);
    if (c != def->collections.end() && s.motion->motion < def->motions->motions.size())
        for (const uskeleton::weighted_motion& member : c->mots)
            if (member.m == def->motions->motions[s.motion->motion].second)
                return s.motion->motion;
    return def->find_motion(name, &m_no_repeat);
}

uskeleton::motion_id skeleton_sequence::play_motion(slot& s, const str_shared& name, const uskeleton::motion_id* direct,
                                                    float weight, u16 part, float progress, bool negligible)
{
    if (name.size() == 0) {
        remove_slot_motion(s);
        return uskeleton::no_id;
    }
    const uskeleton::motion_id id = slot_motion_id(s, name, direct);
    if (id == uskeleton::no_id) {
        remove_slot_motion(s);
        return id;
    }
    blend& owner = *s.owner;
    const bool start = s.motion ? s.motion->motion != id : (weight > 0.001f || negligible);
    if (start && m_control.motion_count() < direct_player::max_motions) {
        uskeleton::skeleton_value* def = definition();
        const uskeleton::motion* m = resident_motion(*def, id);
        if (m) {
            remove_slot_motion(s);
            const bool delta = (owner.flags & blend::flag_autoplay) != 0;
            const bool cyclic = (m->flags & uskeleton::motion::flag_looped) != 0;
            s.motion = m_control.i_play_motion(s.channel, part, id, instant, instant, 1.0f, cyclic, 0, delta, {},
                                               nullptr, 1.0f, 1, 0);
            if (s.motion) {
                s.motion->time = progress * s.motion->length;
                if (!delta) {
                    if (!(owner.flags & blend::flag_looped)) {
                        arm(s, false, owner.callback_offset);
                    } else {
                        if (!cyclic && !armed(s.motion->callback))
                            arm(s, true, 1.0f);
                        fire(owner.callback);
                    }
                }
            }
        }
    }
    if (s.motion)
        s.motion->weight = weight;
    return id;
}

void skeleton_sequence::arm(slot& s, bool motion_end, float callback_offset)
{
    s.motion->callback = motion_end ? serializable_callback::bind<&slot::on_motion_end>(&s, 0)
                                    : serializable_callback::bind<&slot::on_seq_end>(&s, 0);
    s.motion->data = &s;
    s.motion->callback_offset = callback_offset;
}

bool skeleton_sequence::restart_blend(slot& s, bool keep_phase, float callback_offset)
{
    uskeleton::blend* m = s.motion;
    if (!m)
        return false;
    if (keep_phase) {
        const float whole = m->length > 0 ? std::floor(m->time / m->length) * m->length : 0.0f;
        m->time -= whole;
        m->next_tag_time -= whole;
    } else {
        const uskeleton::skeleton_value* def = definition();
        const uskeleton::motion* motion = def ? def->motions->resident(m->motion) : nullptr;
        m->time = 0;
        m->next_tag = 0;
        m->next_tag_time = motion && !motion->tags.empty() ? motion->tags[0].time : 3.4028235e38f;
        m->root_q = {0, 0, 0, 1};
        m->root_t = {0, 0, 0, 0};
    }
    m->flags |= uskeleton::blend::flag_time_runs;
    if (m->flags & uskeleton::blend::flag_delta)
        return false;
    if (s.owner->flags & blend::flag_looped) {
        if (!(m->flags & uskeleton::blend::flag_looped) && !armed(m->callback))
            arm(s, true, 1.0f);
        return true;
    }
    arm(s, false, callback_offset);
    return false;
}

// A saved game holds the slots' callbacks as plain (their target is the
// slot, which a save cannot name): they are armed again from the blends.
void skeleton_sequence::rearm_slots()
{
    for (u32 i = 0; i < m_blend_count; ++i) {
        blend& b = m_blends[i];
        if (b.state == blend::state_free || (b.flags & blend::flag_autoplay))
            continue;
        for (slot& s : b.motion_blends) {
            if (!s.motion)
                continue;
            // A callback fires once, when the time of a motion that is not
            // looped reaches its point: past it, it has fired.
            const bool once = !(s.motion->flags & uskeleton::blend::flag_looped);
            if (!(b.flags & blend::flag_looped)) {
                if (!once || s.motion->time < s.motion->length * b.callback_offset)
                    arm(s, false, b.callback_offset);
            } else if (once && s.motion->time < s.motion->length) {
                arm(s, true, 1.0f);
            }
        }
    }
}

// ---- queries ---------------------------------------------------------------------------

const uskeleton::motion* skeleton_sequence::named_motion(const str_shared& name) const
{
    uskeleton::skeleton_value* def = definition();
    const uskeleton::motion_id id = def ? def->find_motion(name) : uskeleton::no_id;
    return id != uskeleton::no_id ? resident_motion(*def, id) : nullptr;
}

// The corners of a sequence that the queries answer for: none for an index
// out of range or a delta sequence.
u32 skeleton_sequence::query_corners(u32 seq, const uskeleton::param_values& values, group_motion* corners) const
{
    if (seq >= m_value->sequences.size() || m_value->sequences[seq].delta)
        return 0;
    float top = 0;
    return process_group(m_value->sequences[seq], values, nullptr, corners, top);
}

bool skeleton_sequence::length_motion(const str_shared& name, float from, float to, float& length)
{
    const uskeleton::motion* m = named_motion(name);
    if (!m)
        return false;
    length = float(m->last_frame()) / uskeleton::motion::frames_per_second / (m->speed > 0 ? m->speed : 1.0f) *
             (to - from);
    return true;
}

bool skeleton_sequence::length_seq(u32 seq, float from, float to, const uskeleton::param_values& values,
                                   float& length)
{
    length = 0;
    group_motion corners[max_corners];
    const u32 count = query_corners(seq, values, corners);
    bool any = false;
    for (u32 c = 0; c < count; ++c) {
        float part = 0;
        if (std::fabs(corners[c].weight) >= 1e-7f && length_motion(corners[c].name(), from, to, part)) {
            length += part * corners[c].weight;
            any = true;
        }
    }
    return any;
}

bool skeleton_sequence::movement_motion(const str_shared& name, float from, float to, _quat& rotation,
                                        _vector& translation)
{
    const uskeleton::motion* m = named_motion(name);
    if (!m || !(m->flags & uskeleton::motion::flag_xform))
        return false;
    const float seconds = float(m->last_frame()) / uskeleton::motion::frames_per_second;
    _quat q0, q1;
    _vector p0, p1;
    as::bone_motion_blend_movement(q0, p0, seconds * from, *m, false, false);
    as::bone_motion_blend_movement(q1, p1, seconds * to, *m, false, false);
    rotation = quat_mul(q1, quat_conj(q0));
    translation = quat_rotate(q0, {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0});
    return true;
}

bool skeleton_sequence::movement_seq(u32 seq, float from, float to, const uskeleton::param_values& values,
                                     _quat& rotation, _vector& translation)
{
    rotation = quat_identity;
    translation = {0, 0, 0, 0};
    group_motion corners[max_corners];
    const u32 count = query_corners(seq, values, corners);
    bool any = false;
    for (u32 c = 0; c < count; ++c) {
        const float w = corners[c].weight;
        _quat q;
        _vector p;
        if (std::fabs(w) < 1e-7f || !movement_motion(corners[c].name(), from, to, q, p))
            continue;
        rotation = quat_normalised(quat_mul(quat_wrot(q, w), rotation));
        translation = {translation.x + w * p.x, translation.y + w * p.y, translation.z + w * p.z, 0};
        any = true;
    }
    return any;
}

bool skeleton_sequence::vel_seq(u32 seq, float from, float to, const uskeleton::param_values& values,
                                _vector& velocity)
{
    velocity = {0, 0, 0, 0};
    float length = 0;
    if (!length_seq(seq, from, to, values, length) || length < 1e-7f)
        return false;
    _quat rotation;
    _vector translation;
    if (!movement_seq(seq, from, to, values, rotation, translation))
        return false;
    velocity = {translation.x / length, translation.y / length, translation.z / length, 0};
    return true;
}

float skeleton_sequence::param_max_value_seq(u16 param, u32 seq) const
{
    if (seq >= m_value->sequences.size())
        return 0;
    float result = 0;
    for (const uskeleton::anim_sequence::param& p : m_value->sequences[seq].params)
        if (p.index == param)
            result = p.keys.size() ? *std::max_element(p.keys.begin(), p.keys.end()) : -3.4028235e38f;
    return result;
}

bool skeleton_sequence::param_valid_value_seq(u16 param, const uskeleton::param_values& values, u32 seq,
                                              float& value)
{
    if (seq >= m_value->sequences.size())
        return false;
    const uskeleton::anim_sequence& s = m_value->sequences[seq];
    const uskeleton::anim_sequence::param* p = nullptr;
    for (const uskeleton::anim_sequence::param& q : s.params)
        if (!p && q.index == param)
            p = &q;
    if (!p)
        return false;
    if (s.params.size() == 1) {
        for (u32 k = p->keys.size(); k-- > 0;)
            if (k < s.motions.size() && s.motions[k].size() != 0) {
                value = p->keys[k];
                return true;
            }
        return false;
    }
    uskeleton::param_values probe = values;
    if (param >= probe.size() && !probe.resize(param + 1u))
        return false;
    for (u32 k = p->keys.size(); k-- > 0;) {
        probe[param] = uskeleton::variant::number(p->keys[k]);
        group_motion corners[max_corners];
        float top = 0;
        const u32 count = process_group(s, probe, nullptr, corners, top);
        for (u32 c = 0; c < count; ++c)
            if (corners[c].name().size() != 0 && std::fabs(corners[c].weight - 1.0f) <= 0.001f) {
                value = p->keys[k];
                return true;
            }
    }
    return false;
}

float skeleton_sequence::seq_remain() const
{
    float remain = 0;
    for (u32 i = 0; i < m_blend_count; ++i) {
        const blend& b = m_blends[i];
        if (b.state == blend::state_free || (b.flags & (blend::flag_looped | blend::flag_autoplay)))
            continue;
        for (const slot& s : b.motion_blends)
            if (s.motion && m_control.holds(s.motion) && s.motion->weight >= 0.1f)
                remain = std::max(remain, s.motion->length - s.motion->time);
    }
    return remain;
}

// ---- saved state -----------------------------------------------------------------------

void skeleton_sequence::save_active(u_archive& out)
{
    m_control.save_active(out);
    m_value->save_active(out);
    const u32 now = engine.timing().engine_time();
    // The age of the last update; -1 stays unset, a time of 0 is -2.
    const u32 age = m_last_time < 0 ? 0xFFFFFFFFu : m_last_time == 0 ? 0xFFFFFFFEu : now - u32(m_last_time);
    out.w_u32(0, "_update_state_last_time", "u32", age);
    out.w_u32(0, "_seq_blends", "u32", m_blend_count);
    for (u32 i = 0; i < m_blend_count; ++i) {
        const blend& b = m_blends[i];
        out.w_u8(0, "state", "u8", u8(b.state));
        if (b.state == blend::state_free)
            continue;
        out.w_str(archive_def::key_crc, "seq_idx", "stringcrc", seq_name(b.seq_idx));
        out.w_u32(0, "channel", "u32", b.channel);
        out.w_u16(0, "part_id", "u16", b.part_id);
        out.w_fp32(0, "amount", "fp32", b.amount);
        out.w_fp32(0, "progress", "fp32", b.progress);
        out.w_fp32(0, "accrue", "fp32", b.accrue);
        out.w_fp32(0, "falloff", "fp32", b.falloff);
        out.w_fp32(0, "speed", "fp32", b.speed);
        out.w_fp32(0, "weight", "fp32", b.weight);
        serializable_callback::serialize(out, "callback", &b.callback);
        out.w_fp32(0, "callback_offset", "fp32", b.callback_offset);
        out.w_u32(0, "motion_blends", "u32", b.motion_blends.size());
        for (const slot& s : b.motion_blends) {
            out.w_bool(0, "has_blend", "bool", s.motion != nullptr);
            out.w_u16(0, "part_id", "u16", s.motion ? s.motion->partition : 0);
            out.w_u32(0, "channel", "u32", s.channel);
        }
        out.w_u32(0, "param_values", "u32", b.param_values.size());
        for (const blend::param_value& p : b.param_values) {
            out.w_bool(0, "use_value", "bool", p.use_value);
            out.w_fp32(0, "value", "fp32", p.value);
        }
        out.w_u8(0, "flags", "flags8", b.flags);
    }
}

// Reads one active blend's record into `b`; false (b untouched) when the
// record does not fit the player.
bool skeleton_sequence::read_blend(u_archive& in, saved_blend& out, u8 state) const
{
    blend& read = out.read;
    read.state = state;
    read.seq_idx = find_seq(in.r_str(archive_def::key_crc, "seq_idx"));
    read.channel = in.r_u32(0, "channel");
    read.part_id = in.r_u16(0, "part_id");
    read.amount = in.r_fp32(0, "amount");
    read.progress = in.r_fp32(0, "progress");
    read.accrue = in.r_fp32(0, "accrue");
    read.falloff = in.r_fp32(0, "falloff");
    read.speed = in.r_fp32(0, "speed");
    read.weight = in.r_fp32(0, "weight");
    serializable_callback::deserialize(in, "callback", &read.callback);
    read.callback_offset = in.r_fp32(0, "callback_offset");
    out.slots = in.r_u32(0, "motion_blends");
    const u32 room = m_blends[0].motion_blends.size();
    if (out.slots > room) {
        rlog("! sequence state of '%s': %u slots, the player has %u", m_value->name.c_str(), out.slots, room);
        in.fail("sequence state: %u slots", out.slots);
        return false;
    }
    for (u32 k = 0; k < out.slots; ++k)
        out.slot[k] = {in.r_bool(0, "has_blend"), in.r_u16(0, "part_id"), in.r_u32(0, "channel")};
    const u32 overrides = in.r_u32(0, "param_values");
    if (overrides > read.param_values.count_limit || u64(overrides) * 2 > u64(std::max<s32>(in.unread(), 0))) {
        in.fail("sequence state: %u parameter values", overrides);
        return false;
    }
    if (!grown(read.param_values.resize(overrides), "sequence parameter values"))
        return false;
    for (blend::param_value& p : read.param_values) {
        p.use_value = in.r_bool(0, "use_value");
        p.value = in.r_fp32(0, "value");
    }
    in.r_debug_info_impl(0, "flags", "flags8");
    read.flags = in.r_u8(0, "flags");
    return !in.failed();
}

void skeleton_sequence::apply_blend(blend& b, const saved_blend& saved)
{
    const blend& read = saved.read;
    if (b.state != blend::state_free)
        release(b);
    if (read.state == blend::state_free || read.seq_idx >= m_value->sequences.size())
        return;
    b.state = read.state;
    b.seq_idx = read.seq_idx;
    b.channel = read.channel;
    b.part_id = read.part_id;
    b.amount = read.amount;
    b.progress = read.progress;
    b.accrue = read.accrue;
    b.falloff = read.falloff;
    b.speed = read.speed;
    b.weight = read.weight;
    b.callback = read.callback;
    b.callback_offset = read.callback_offset;
    b.param_values = read.param_values;
    b.flags = read.flags;
    blend_started(b);
    for (u32 k = 0; k < b.motion_blends.size(); ++k) {
        slot& s = b.motion_blends[k];
        s.motion = nullptr;
        if (k < saved.slots) {
            s.channel = saved.slot[k].channel;
            if (saved.slot[k].has)
                s.motion = m_control.i_find_motion(s.channel, saved.slot[k].part, true);
        }
    }
}

// The direct player's part stops every motion it played, those of the
// slots too: the slots let them go first. The blends are read whole before
// any is set, so a refused state leaves them as they were (their slots
// start their motions again at the next update).
void skeleton_sequence::load_active(u_archive& in, u16 version)
{
    for (u32 i = 0; i < m_blend_count; ++i)
        for (slot& s : m_blends[i].motion_blends)
            s.motion = nullptr;
    m_control.load_active(in, version);
    m_value->load_active(in, version);
    const u32 age = in.r_u32(0, "_update_state_last_time");
    const u32 count = in.r_u32(0, "_seq_blends");
    if (count > max_blends) {
        rlog("! sequence state of '%s': %u blends, at most %u", m_value->name.c_str(), count, max_blends);
        in.fail("sequence state: %u blends", count);
        return;
    }
    std::unique_ptr<saved_blend[]> saved(new saved_blend[count]);
    for (u32 i = 0; i < count; ++i) {
        const u8 state = in.r_u8(0, "state");
        if (state > blend::state_fading_out) {
            in.fail("sequence state: blend state %u", state);
            return;
        }
        saved[i].read.state = state;
        if (state != blend::state_free && !read_blend(in, saved[i], state))
            return;
    }
    if (in.failed())
        return;
    const s64 now = engine.timing().engine_time();
    m_last_time = age == 0xFFFFFFFFu ? -1 : age == 0xFFFFFFFEu ? 0 : now - s64(age);
    for (u32 i = 0; i < count; ++i)
        apply_blend(m_blends[i], saved[i]);
    rearm_slots();
}
