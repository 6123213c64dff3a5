// The root movement of the direct player: movement accumulation over the
// motions that carry movement, and the ideal move they drive.

#include <cmath>

#include "animation/graph/as_blender_math.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/player/direct_player.h"
#include "animation/player/ideal_move_processor.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/quat_math.h"
#include "vEdiroz/engine/cengine.h"

using uskeleton::motion_key;

namespace {

bool reversed(const uskeleton::blend& b)
{
    return (b.flags & uskeleton::blend::flag_backward) != 0;
}

bool looped(const uskeleton::blend& b)
{
    return (b.flags & uskeleton::blend::flag_looped) != 0;
}

// Frames per unit of progress: the whole cycle of a looped motion, else up
// to its last frame.
float progress_frames(const uskeleton::motion& m, bool cyclic)
{
    return float(cyclic ? m.frames : (m.frames > 1 ? m.frames - 1 : 1));
}

float clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// The blend's delta since its last sampled root key, which it then keeps
// (inverted) for the next step. A looped motion that wrapped since then is
// measured to its time one cycle on, so the body does not jump back by a
// whole cycle at every wrap.
motion_key calc_delta(const direct_player::blend_element& e)
{
    uskeleton::blend& b = *e.blend;
    motion_key key = e.key;
    key.rotation = quat_normalised(key.rotation);
    motion_key measured = key;
    // Times run on past the cycle (brought back only beyond four lengths):
    // a wrap shows in their phases.
    const auto phase = [&](float t) { return b.length > 0 ? t - std::floor(t / b.length) * b.length : t; };
    if (looped(b) && b.root_time >= 0 && phase(b.time) < phase(b.root_time)) {
        as::movement_blend(measured, phase(b.time) + b.length, *e.motion, reversed(b));
        measured.rotation = quat_normalised(measured.rotation);
    }
    motion_key last;
    last.rotation = quat_conj(b.root_q);
    last.position = {-b.root_t.x, -b.root_t.y, -b.root_t.z, 0};
    const motion_key delta = ideal_move::relative_key(last, measured);
    b.root_q = quat_conj(key.rotation);
    b.root_t = {-key.position.x, -key.position.y, -key.position.z, 0};
    b.root_time = b.time;
    b.flags |= uskeleton::blend::flag_inverse_keys;
    return delta;
}

// Plain entries before additive ones, heavier first: a Shell sort with the
// gaps 1, 4, 13, ...
bool goes_before(const uskeleton::movement_element& a, const uskeleton::movement_element& b)
{
    if (a.additive != b.additive)
        return !a.additive;
    return a.weight > b.weight;
}

void sort_elements(uskeleton::movement_element* e, u32 count)
{
    u32 gap = 1;
    while (gap * 3 + 1 < count)
        gap = gap * 3 + 1;
    for (; gap > 0; gap /= 3)
        for (u32 i = gap; i < count; ++i) {
            const uskeleton::movement_element item = e[i];
            u32 j = i;
            for (; j >= gap && goes_before(item, e[j - gap]); j -= gap)
                e[j] = e[j - gap];
            e[j] = item;
        }
}

_vector lerp3(const _vector& a, const _vector& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w};
}

} // namespace

namespace uskeleton {

void movement_accumulate(movement_element* e, u32 count, motion_key& out)
{
    out = {};
    if (count == 0)
        return;
    if (count == 1) {
        out = e[0].delta;
        return;
    }
    if (count == 2 && !e[0].additive && !e[1].additive) {
        const float sum = e[0].weight + e[1].weight;
        const float t = sum < 0.001f ? 0.0f : clamp01(e[1].weight / sum);
        out.rotation = quat_nlerp(e[0].delta.rotation, e[1].delta.rotation, t);
        out.position = lerp3(e[0].delta.position, e[1].delta.position, t);
        return;
    }
    sort_elements(e, count);
    out = e[0].delta;
    float sum = e[0].weight;
    for (u32 i = 1; i < count; ++i) {
        const motion_key& d = e[i].delta;
        sum += e[i].weight;
        if (e[i].additive) {
            const float c = clamp01(e[i].weight);
            out.rotation = quat_mul(quat_wrot(d.rotation, c), out.rotation);
            out.position = {out.position.x + c * d.position.x, out.position.y + c * d.position.y,
                            out.position.z + c * d.position.z, out.position.w};
        } else {
            const float c = sum > 0 ? clamp01(e[i].weight / sum) : 0.0f;
            out.rotation = quat_nlerp(out.rotation, d.rotation, c);
            out.position = lerp3(out.position, d.position, c);
        }
    }
}

} // namespace uskeleton

// The direct player as the ideal move's source: the dominant moving motion
// gives progress, movement and jump frames; the targets are the player's.
class direct_player::movement_source final : public ideal_move::source {
public:
    movement_source(const moving_blends& list, const movement_info& info) : m_info(info)
    {
        m_dominant = list.count ? &list.items[dominant(list)] : nullptr;
    }

    bool progress(float& p) const override
    {
        if (!m_dominant)
            return false;
        const uskeleton::blend& b = *m_dominant->blend;
        p = b.length > 0 ? b.time / b.length : 1.0f;
        if (looped(b))
            p -= std::floor(p);
        return true;
    }

    bool movement(motion_key& key, float p) const override
    {
        if (!m_dominant)
            return false;
        const uskeleton::blend& b = *m_dominant->blend;
        const uskeleton::motion& m = *m_dominant->motion;
        const float t = progress_frames(m, looped(b)) / uskeleton::motion::frames_per_second * p;
        key = {};
        // A looped motion is sampled by the cyclic sampler, whose wrap
        // switch takes the very end (within 1e-5) as the end of the cycle
        // rather than the start of the next.
        if (looped(b))
            (void)as::bone_motion_blend_movement(key.rotation, key.position, t, std::fabs(p - 1.0f) < 1e-5f ? 1 : 0, m);
        else
            as::bone_motion_blend_movement(key.rotation, key.position, t, m, false, reversed(b));
        return true;
    }

    bool jump_land_frames(float& from, float& to) const override
    {
        if (!m_dominant)
            return false;
        const uskeleton::motion& m = *m_dominant->motion;
        const float n = progress_frames(m, looped(*m_dominant->blend));
        from = m.jump_frame ? std::fmin(float(m.jump_frame) / n, 1.0f) : 0.0f;
        to = m.land_frame ? clamp01(float(m.land_frame) / n) : 1.0f;
        return true;
    }

    const uskeleton::variant& pos_target() const override { return m_info.pos_target; }
    const uskeleton::variant& rot_target() const override { return m_info.rot_target; }
    const uskeleton::variant& attp_offset() const override { return m_info.attp_offset; }

private:
    // With two or more, the heaviest (amount x weight) that is not fading
    // out, the first when all are; else the first.
    static u32 dominant(const moving_blends& list)
    {
        u32 best = 0;
        float heaviest = -1;
        for (u32 i = 0; i < list.count; ++i) {
            const uskeleton::blend& b = *list.items[i].blend;
            if (b.state == uskeleton::blend::state_fading_out)
                continue;
            if (b.amount * b.weight > heaviest) {
                heaviest = b.amount * b.weight;
                best = i;
            }
        }
        return best;
    }

    const movement_info& m_info;
    const blend_element* m_dominant = nullptr;
};

void direct_player::list_moving_blends(moving_blends& out) const
{
    out.count = 0;
    uskeleton::skeleton_value* bones = m_skeleton.model ? m_skeleton.model->skeleton.get() : nullptr;
    if (!bones)
        return;
    for (u32 i = 0; i < m_count; ++i) {
        uskeleton::blend& b = *m_blends[i];
        const uskeleton::motion* m = resident_motion(*bones, b.motion);
        if (!m || !(m->flags & uskeleton::motion::flag_xform))
            continue;
        blend_element& e = out.items[out.count++];
        e.key = {};
        as::bone_motion_blend_movement(e.key.rotation, e.key.position, b.time, *m, looped(b), reversed(b));
        e.blend = &b;
        e.motion = m;
    }
}

direct_player::movement_info& direct_player::movement_record()
{
    if (!m_movement)
        m_movement = std::make_unique<movement_info>();
    return *m_movement;
}

void direct_player::calculate_movement()
{
    movement_info& info = movement_record();
    moving_blends list;
    list_moving_blends(list);
    info.ideal.flags = 0;
    m_movement_present = list.count != 0;
    if (!m_movement_present)
        return;
    uskeleton::movement_element elements[max_motions];
    for (u32 i = 0; i < list.count; ++i) {
        const uskeleton::blend& b = *list.items[i].blend;
        elements[i].delta = calc_delta(list.items[i]);
        elements[i].weight = b.amount * b.weight;
        elements[i].additive = (list.items[i].motion->flags & uskeleton::motion::flag_additive) != 0;
    }
    uskeleton::movement_accumulate(elements, list.count, m_root);
    ideal_move::processor::update(info.ideal, movement_source(list, info));
}

bool direct_player::movement_update(motion_key& key, uskeleton::move_ideal& ideal)
{
    m_skeleton.serial_update("movement_update");
    calculate_movement();
    if (!m_movement_present)
        return false;
    key = m_root;
    ideal = m_movement->ideal;
    return true;
}

void direct_player::clear_movement()
{
    m_movement_present = false;
    m_movement.reset();
}

void direct_player::move_ideal_params(const uskeleton::variant& pos_target, const uskeleton::variant& rot_target,
                                      const uskeleton::variant& attp_offset)
{
    movement_info& info = movement_record();
    const bool restart = !(pos_target == info.pos_target) && ideal_move::target_usable(pos_target);
    info.pos_target = pos_target;
    info.rot_target = rot_target;
    info.attp_offset = attp_offset;
    if (!restart)
        return;
    moving_blends list;
    list_moving_blends(list);
    if (list.count)
        ideal_move::processor::start(info.ideal, engine.timing().engine_time(), m_skeleton.owner,
                                     movement_source(list, info));
}
