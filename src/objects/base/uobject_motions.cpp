/*
 * Plays and fades motions on the object's animated control and keeps the root mover in step with
 * them. Requests by name are resolved to a motion id and a part id, then go through play_motion_ex
 * or fade_motion_ex, which also decide whether the root mover must change. That happens only when
 * the part takes in the root bone and the motion drives the root. The ideal params follow the
 * mover: they are cleared when it is made or deleted, and set anew for a motion that brings a
 * target.
 */
#include "animation/manager/skeleton_manager.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "objects/base/uobject.h"
#include "objects/motion/play_motion.h"
#include "objects/motion/root_mover.h"
#include "uRender/models/model.h"

namespace {

constexpr u32 motion_layer = 1;
constexpr u16 whole_skeleton = 0xFFFF;
constexpr float seconds_per_frame = 0.033333335f;
// A fade rate of 1000 or more removes the motions at once.
constexpr float fade_at_once = 1001.0f;
// The high bits of every move-ideal word; the four switches fill the rest.
constexpr u16 move_ideal_word = 0xFFF0;

// Folds each missing link (control, model value, skeleton) into one null, so a caller that finds a
// value here may also use control and its model unchecked.
uskeleton::skeleton_value* skeleton_value_of(const uskeleton::skeleton* control)
{
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

// An unknown name gives part 0, not whole_skeleton, so partial() then judges by the bones of the
// first partition.
u16 part_or_first(const uskeleton::skeleton_value& skeleton, const str_shared& part)
{
    const u16 id = skeleton.partition_id(part);
    return id == uskeleton::no_id ? 0 : id;
}

// The part moves only some bones, not the root: motions on it never touch
// the root mover. A part the skeleton lacks counts as the whole skeleton.
bool partial(const uskeleton::skeleton& control, const uskeleton::skeleton_value& skeleton, u16 part)
{
    if (part == whole_skeleton || part >= skeleton.partitions.size())
        return false;
    return !skeleton.partitions[part].covers(control.root_bone());
}

// looped_as_motion keeps the flag the player gave the channel, force_looped sets it, and any other
// value clears it.
void apply_looping(uskeleton::blend& channel, vs::eforce_looped looped)
{
    if (looped == vs::looped_as_motion)
        return;
    if (looped == vs::force_looped)
        channel.flags |= uskeleton::blend::flag_looped;
    else
        channel.flags &= u8(~uskeleton::blend::flag_looped);
}

} // namespace

uskeleton::blend* uobject::play_motion(const play_motion_data& data, const play_motion_params& params)
{
    const uskeleton::skeleton* control = skeleton();
    const uskeleton::model_value* description = control ? control->model.get() : nullptr;
    const uskeleton::skeleton_value* bones = skeleton_value_of(control);
    if (!bones || !bones->motions || data.animation.size() == 0)
        return nullptr;
    const u16 id = bones->find_motion(description->substituted(data.animation));
    if (id == uskeleton::no_id)
        return nullptr;
    // The last argument lets the new motion replace a running root mover.
    return play_motion_ex(id, part_or_first(*bones, data.bone_part), data.blend, data.start_frame, data.force_looped,
                          params, 0);
}

const uskeleton::motion* uobject::named_motion(const str_shared& name)
{
    uskeleton::skeleton* control = skeleton();
    uskeleton::skeleton_value* bones = skeleton_value_of(control);
    if (!bones || !bones->motions || name.size() == 0)
        return nullptr;
    const u16 id = bones->find_motion(control->model->substituted(name));
    return id == uskeleton::no_id ? nullptr : resident_motion(*bones, id);
}

uskeleton::blend* uobject::play_motion_ex(u16 id, u16 part, float blend, u16 frame, vs::eforce_looped looped,
                                          const play_motion_params& params, int keep_mover)
{
    uskeleton::skeleton* control = skeleton();
    uskeleton::skeleton_value* bones = skeleton_value_of(control);
    if (id == uskeleton::no_id || !bones)
        return nullptr;
    const uskeleton::motion* motion = resident_motion(*bones, id);
    if (!motion)
        return nullptr;
    // Decided once for both steps below, so the old mover is removed and the new one made under
    // the same condition. The old one must go first: create_rootmover does nothing while a mover
    // exists. With keep_mover set, the running mover therefore stays and no new one is made.
    const bool moves_root = !partial(*control, *bones, part);
    if (moves_root && !keep_mover && root_mover)
        delete_rootmover(motion);
    animated_control* player = control->is_animated();
    if (!player || !player->can_play_motion())
        return nullptr;
    uskeleton::blend* channel =
        player->play_motion(motion_layer, part, id, params.callback, nullptr, 1.0f, blend, blend);
    if (!channel)
        return nullptr;
    apply_looping(*channel, looped);
    // The start frame is applied to the channel after it has started: frame 15 becomes 0.5
    // seconds.
    channel->time = float(frame) * seconds_per_frame;
    if (moves_root)
        create_rootmover(motion, params);
    return channel;
}

void uobject::fade_motion(const str_shared& motion, const str_shared& part)
{
    const uskeleton::skeleton_value* bones = skeleton_value_of(skeleton());
    if (!bones)
        return;
    const u16 id = bones->find_motion(motion);
    if (id != uskeleton::no_id)
        fade_motion_ex(id, part_or_first(*bones, part));
}

void uobject::fade_motion_ex(u16 id, u16 part)
{
    uskeleton::skeleton* control = skeleton();
    uskeleton::skeleton_value* bones = skeleton_value_of(control);
    animated_control* player = control ? control->is_animated() : nullptr;
    const uskeleton::motion* motion = bones && player ? resident_motion(*bones, id) : nullptr;
    if (!motion)
        return;
    player->fade_motion(motion_layer, part, fade_at_once, 0, (motion->flags & uskeleton::motion::flag_additive) ? 1 : 0);
    // Only a motion that drives the root takes the mover with it; fading any other leaves the
    // mover alone.
    if (!partial(*control, *bones, part))
        delete_rootmover(motion);
}

// Each nonzero switch sets the bit of its index: switches 0 and 2 give 0xFFF5, none gives 0xFFF0.
uskeleton::variant uobject::make_move_ideal(const play_motion_params& params)
{
    u16 word = move_ideal_word;
    for (u32 i = 0; i < 4; ++i)
        word |= params.ideal_flags[i] != 0 ? u16(1u << i) : 0;
    return uskeleton::variant::attp(word, 0, params.target_attp);
}

void uobject::set_ideal_params(const play_motion_params& params)
{
    if (params.ideal_target.kind() == uskeleton::variant_empty)
        return;
    uskeleton::skeleton* control = skeleton();
    animated_control* player = control ? control->is_animated() : nullptr;
    if (!player)
        return;
    // With switch 2 off the target is passed in both places; with it on the second stays empty.
    const uskeleton::variant second = params.ideal_flags[2] == 0 ? params.ideal_target : uskeleton::variant();
    player->move_ideal_params(params.ideal_target, second, make_move_ideal(params));
}

void uobject::clear_ideal_params()
{
    uskeleton::skeleton* control = skeleton();
    // The namespace must be spelled out, because inside this method the plain name finds the
    // member itself.
    if (animated_control* player = control ? control->is_animated() : nullptr)
        uskeleton::clear_ideal_params(*player);
}

// Creation and deletion of the mover both ask this, so a motion that made a mover is recognised
// again when it fades. A motion flagged only as xform counts just for objects that allow such
// motions.
bool uobject::drives_root(const uskeleton::motion& motion) const
{
    return (motion.flags & uskeleton::motion::flag_root_movement) ||
           ((motion.flags & uskeleton::motion::flag_xform) && can_play_xform_motions());
}

void uobject::create_rootmover(const uskeleton::motion* motion, const play_motion_params& params)
{
    if (root_mover || !motion || !drives_root(*motion))
        return;
    // The masked bits go in as they are, since the callee only tests them against zero. It also
    // clears the ideal params, so they can be set only after this call.
    create_rootmover(motion->flags & uskeleton::motion::flag_root_movement,
                     motion->flags & uskeleton::motion::flag_local_movement);
    set_ideal_params(params);
    update_once();
    still_count(0);
}

void uobject::delete_rootmover(const uskeleton::motion* motion)
{
    if (root_mover && motion && drives_root(*motion))
        delete_rootmover();
}

void uobject::on_animation_awake()
{
    update_once();
}
