#include "animation/graph/states/as_locomotion_state.h"

#include <algorithm>
#include <functional>

#include "animation/graph/as_motion_info.h"
#include "animation/graph/blenders/as_blender.h"
#include "animation/graph/loco.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/model_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace as {

namespace {

constexpr u32 no_item = block_data::no_index;

using child_list = u_hvector<const block_data*, 32>;

// A source that is no motion of the set, waiting for the blends to be
// made: the position of its blend and the source.
struct pending_source {
    u32 blend;
    const block_data* source;
};

// The set's motions (by address) and parameter blenders (in child order).
void sort_children(const u_vector<block_data*>& children, child_list& motions, child_list& blenders)
{
    for (const block_data* child : children) {
        if (child->dcast_motion_info())
            (void)grown(motions.push_back(child), "locomotion motions");
        else if (child->dcast_blender_block())
            (void)grown(blenders.push_back(child), "locomotion blenders");
    }
    std::sort(motions.begin(), motions.end(), std::less<const block_data*>());
}

void fill_item(uskeleton::loco::item& item, const block_data& block, const uskeleton::motion& m,
               update_context& context)
{
    item.user = 0;
    if (!block.length_nodata(calc_of(context), item.length))
        item.length = 0;
    // A looped motion with no frames still divides by one.
    const float intervals = float(std::max(m.last_frame(), 1u));
    item.jump = float(m.jump_frame) / intervals;
    item.land = float(m.land_frame) / intervals;
    if (!block.movement_nodata(context, item.movement, 1.0f))
        item.movement = {};
    _vector points[4] = {};
    if (!block.movement_points_nodata(context, points))
        std::fill(points, points + 4, _vector{0, 0, 0, 0});
    item.points.clear();
    for (const _vector& point : points)
        (void)item.points.push_back(point);
}

// The motion a block plays, loaded when it is not resident; null when it
// names none or cannot be had.
const uskeleton::motion* motion_of(const motion_info& info, update_context& context)
{
    const uskeleton::motion_id id = info.e_animation();
    return id != 0xFFFF && context.skeleton_data ? resident_motion(*context.skeleton_data, id) : nullptr;
}

// Appends an item per motion whose data is there; `item_at` gets, per
// motion, the item's position or no_item.
void make_items(const child_list& motions, update_context& context, loco_items& items, u_hvector<u32, 32>& item_at)
{
    (void)items.reserve(items.size() + motions.size());
    for (const block_data* block : motions) {
        const motion_info& info = *block->dcast_motion_info();
        const uskeleton::motion* m = motion_of(info, context);
        uskeleton::loco::item* item = m ? items.emplace_back() : nullptr;
        if (item)
            fill_item(*item, *info.motion_block(), *m, context);
        else if (m)
            (void)grown(false, "locomotion items");
        (void)grown(item_at.push_back(item ? items.size() - 1 : no_item), "locomotion items");
    }
}

// The item made for `source` when it is a motion of the set (null when its
// data was missing); false when it is no motion of the set.
bool item_of(const block_data* source, const child_list& motions, const u_hvector<u32, 32>& item_at,
             loco_items& items, uskeleton::loco::item*& out)
{
    const block_data* const* at = std::lower_bound(motions.begin(), motions.end(), source,
                                                   std::less<const block_data*>());
    if (at == motions.end() || *at != source)
        return false;
    const u32 rank = u32(at - motions.begin());
    const u32 position = rank < item_at.size() ? item_at[rank] : no_item;
    out = position == no_item ? nullptr : &items[position];
    return true;
}

void make_blend(uskeleton::loco::blend& out, u32 position, const blender_block& blender, const child_list& motions,
                const u_hvector<u32, 32>& item_at, loco_items& items, u_hvector<pending_source, 32>& pending)
{
    out.user = 0;
    out.param_id = blender.param_id;
    out.keys = blender.keys;
    for (const pin_output& pin : blender.sources) {
        uskeleton::loco::item* item = nullptr;
        const bool motion = item_of(pin.block, motions, item_at, items, item);
        (void)grown(out.items.push_back(item), "locomotion blend items");
        if (!motion)
            (void)grown(pending.push_back({position, pin.block}), "locomotion blend sources");
    }
}

} // namespace

locomotion_state::locomotion_state(const locomotion_state& other)
    : state(other), m_loco_group_id(other.m_loco_group_id)
{
    const u32 at = other.block_idx(other.m_loco_process.block);
    m_loco_process.block = block_by_idx(at);
}

void locomotion_state::enumerate_output_pins(output_enumerator each)
{
    each(m_process, "process");
    each(m_loco_process, "loco_process");
}

void locomotion_state::unload_dynamic()
{
    m_loco_process.block = nullptr;
    state::unload_dynamic();
}

void locomotion_state::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    state::load_dynamic(owner, in, context);
    if (in.failed())
        return;
    const u32 loco = in.r_u32(0, "loco_link");
    if (pin_input* pin = pin_by_idx(loco))
        m_loco_process.link(*pin);
    else if (loco != no_index)
        rlog("! animation script %s: locomotion block %u of %u blocks dropped", dbg_name(), loco, blocks().size());
    m_loco_group_id = in.r_str(0, "loco_group_id");
}

void locomotion_state::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    state::save_dynamic(owner, out, context);
    out.w_u32(0, "loco_link", "u32", block_idx(m_loco_process.block));
    out.w_str(0, "loco_group_id", "stringz", m_loco_group_id);
}

bool locomotion_state::loco_params(const str_shared& name, update_context& context, loco_items& items,
                                   loco_blends& blends, u32& index) const
{
    if (!m_loco_process.block || !(m_loco_group_id == name))
        return state::loco_params(name, context, items, blends, index);
    child_list motions, blenders;
    sort_children(blocks(), motions, blenders);
    // The motions the items describe are the model's while the call runs.
    const gtl::intrusive_ptr<uskeleton::model_value> model(context.model);
    u_hvector<u32, 32> item_at;
    make_items(motions, context, items, item_at);

    index = no_index;
    const u32 first_blend = blends.size();
    (void)blends.reserve(first_blend + blenders.size());
    u_hvector<pending_source, 32> pending;
    for (const block_data* block : blenders) {
        uskeleton::loco::blend* out = blends.emplace_back();
        if (!grown(out != nullptr, "locomotion blends"))
            break;
        if (block == m_loco_process.block)
            index = blends.size() - 1;
        make_blend(*out, blends.size() - 1, *block->dcast_blender_block(), motions, item_at, items, pending);
    }
    // Blends point at each other once all are made.
    for (const pending_source& wait : pending) {
        const block_data* const* at = std::find(blenders.begin(), blenders.end(), wait.source);
        const u32 position = first_blend + u32(at - blenders.begin());
        uskeleton::loco::blend* target = position < blends.size() ? &blends[position] : nullptr;
        (void)grown(blends[wait.blend].blends.push_back(target), "locomotion blend links");
    }
    return true;
}

} // namespace as
