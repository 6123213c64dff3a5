/*
 * Plays animation on an effect object in two ways: as a direct blend on the skeleton, or as a
 * named sequence through the animated channels. The motion's direct flag picks the way, both when
 * starting and when detaching. The sequence side lives as long as the model and is bound and
 * released with it. The is_players_ queries compare this object with the player's links.
 */
#include "game/player/anim_object.h"

#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/object_actions.h"
#include "uRender/models/model.h"
#include "vEdiroz/level/igame_level.h"

void anim_object::update_state(u32 dt)
{
    uobject_effect::update_state(dt);
    animated_channeled::update_state();
}

void anim_object::load_active(u_archive& in, u16 version)
{
    // Same order as save_active: the effect's data, then the channels'.
    uobject_effect::load_active(in, version);
    animated_channeled::load_active(in, version);
}

void anim_object::save_active(u_archive& out)
{
    uobject_effect::save_active(out);
    animated_channeled::save_active(out);
}

void anim_object::on_create_model()
{
    if (uskeleton::skeleton* control = model ? model->control() : nullptr) {
        if (!control->is_animated())
            control->create_animated(this);
        create_animated(model);
        // Hands the current sequence to the new model's skeleton.
        on_skeleton_adv(sequence, control);
    }
    uobject_effect::on_create_model();
}

void anim_object::on_delete_model()
{
    destroy_animated();
    uobject_effect::on_delete_model();
    on_skeleton_adv(nullptr, nullptr);
}

const uskeleton::motion* anim_object::named_motion(const str_shared& name) const
{
    const uskeleton::skeleton* control = skeleton();
    uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!bones || !bones->motions)
        return nullptr;
    const uskeleton::motion_id id = bones->find_motion(name);
    // An unknown name gives null here, so callers go on to the sequence path.
    return id == uskeleton::no_id ? nullptr : resident_motion(*bones, id);
}

uskeleton::blend* anim_object::play_motion(const play_motion_data& data, const play_motion_params& params)
{
    if (!skeleton())
        return nullptr;
    const uskeleton::motion* motion = named_motion(data.animation);
    if (motion && (motion->flags & direct_motion_flag)) {
        uskeleton::blend* played = uobject_effect::play_motion(data, params);
        const uskeleton::sequence_blend* current = current_blend();
        const u16 sequence_part = current && current->part_id != 0xFFFF ? current->part_id : 0;
        // The sequence gives way only to a blend on its own part, with 0xFFFF counted as part 0: a
        // sequence with 0xFFFF fades for a blend on partition 0 but goes on beside one on
        // partition 2.
        if (played && current && played->partition == sequence_part)
            cur_seq_fade(fade_at_once, false);
        return played;
    }
    const int seq = find_seq(data.animation);
    if (seq >= 0)
        cur_seq(u32(seq), params.callback, 1.0f, false, data.force_looped == vs::force_looped, -1.0f);
    // Null is returned even when a sequence has just started, so it does not mean failure.
    return nullptr;
}

void anim_object::vs_play_motion_detach(const vs::iaction_play_motion* action)
{
    if (!action || !skeleton())
        return;
    if (const uskeleton::motion* motion = named_motion(action->animation);
        motion && (motion->flags & direct_motion_flag)) {
        // A direct motion fades alone; the sequence keeps running.
        fade_motion(action->animation, action->bone_part);
        return;
    }
    // The current blend is let go of first: fading every channel releases
    // it, and the record must not be read after that.
    cur_seq_fade(fade_at_once, false);
    if (uskeleton::skeleton_adv* sequences = player())
        sequences->blend_fade(uskeleton::skeleton_adv::all_channels, fade_at_once, false);
}

bool anim_object::is_players(u32 link) const
{
    uobject* player = g_level ? g_level->player() : nullptr;
    cplayer* holder = player ? player->dcast_cplayer() : nullptr;
    // Compares identity, so an equal object in another player's hands does not count; without a
    // level or player the answer is false.
    return holder && holder->links[link].object.get() == this;
}

bool anim_object::is_players_hands() const
{
    return is_players(cplayer::hands);
}

bool anim_object::is_players_torch() const
{
    return is_players(cplayer::torch);
}

bool anim_object::is_players_knife() const
{
    return is_players(cplayer::knife);
}

bool anim_object::is_players_heap() const
{
    return is_players(cplayer::heap);
}

bool anim_object::is_players_timer() const
{
    // Survival mode uses a different link for the timer, so the other timer answers false.
    return is_players(net_core::net_survival_mode() ? cplayer::timer_oska : cplayer::timer);
}
