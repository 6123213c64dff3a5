/*
 * Finds the demo level's two animated objects and sets their sequences, channels and direct motion
 * going. The lookups go from a level id to an object of the expected class, then to its sequence
 * mixin, and give null if a step fails. `start_demo_animations` builds on them and checks the
 * result as it goes; a failure prints one line and leaves running what had already started. The
 * direct motion can be looked up again later through the object's skeleton.
 */
#include "demo/demo_animations.h"

#include <cstdio>

#include "animation/player/animated.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/play_motion.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// An object that has the id but another class, or no params, counts as missing.
uobject* level_object(u16 id, u32 class_id)
{
    uobject* object = a_find_entity(id).get();
    return object && object->params && object->params->info.class_id == class_id ? object : nullptr;
}

u32 demo_seq(const animated& mixin, const char* name)
{
    // A negative index means the name was not found; it becomes `no_sequence` here and is not
    // reported.
    const int seq = mixin.find_seq(str_shared(name));
    return seq < 0 ? animated::no_sequence : u32(seq);
}

// The layer uobject plays its direct motions on.
constexpr u32 direct_layer = 1;

uobject* level_anim_object()
{
    return level_object(demo_anim_object_id, CLSID_ANIM_OBJECT);
}

// Plays the direct motion on its bone part; whether it started and left
// the current sequence, which plays on another part, playing.
bool play_direct_motion(uobject& object, const animated_channeled& channels)
{
    play_motion_data data;
    data.animation = str_shared(demo_direct_motion);
    data.bone_part = str_shared(demo_direct_part);
    // The blend is read only after the motion has started, so it shows whether the current
    // sequence outlived that start. `channels` must belong to `object`.
    return object.play_motion(data, {}) && channels.current_blend();
}

// Its result is always false, so a caller can report and fail in one return statement.
bool refused(const char* what)
{
    std::printf("demo animations: %s\n", what);
    std::fflush(stdout);
    return false;
}

} // namespace

animated_planned* demo_anim_entity_plan()
{
    uobject* object = level_object(demo_anim_entity_id, CLSID_ANIM_ENTITY);
    animated_planned* plan = object ? object->dcast_animated_planned() : nullptr;
    return plan && plan->player() ? plan : nullptr;
}

animated_channeled* demo_anim_object_channels()
{
    uobject* object = level_anim_object();
    animated_channeled* channels = object ? object->dcast_animated_channeled() : nullptr;
    return channels && channels->player() ? channels : nullptr;
}

const uskeleton::blend* demo_anim_object_direct_motion()
{
    uobject* object = level_anim_object();
    uskeleton::skeleton* control = object ? object->skeleton() : nullptr;
    animated_control* player = control ? control->is_animated() : nullptr;
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!player || !bones)
        return nullptr;
    // Looks on one layer and one bone part only, the pair the direct motion is expected on.
    const uskeleton::blend* playing = player->find_motion(direct_layer, bones->partition_id(str_shared(demo_direct_part)));
    // Another motion playing on that part gives null too.
    return playing && playing->motion == bones->find_motion(str_shared(demo_direct_motion)) ? playing : nullptr;
}

bool start_demo_animations()
{
    animated_planned* entity = demo_anim_entity_plan();
    animated_channeled* object = demo_anim_object_channels();
    if (!entity || !object)
        return refused("the animated entity or object is missing or has no sequence player");
    // Both locks are held until the return. Code that takes both must also lock the entity first,
    // or the two threads can deadlock.
    std::lock_guard entity_lock(entity->game_lock());
    std::lock_guard object_lock(object->game_lock());
    entity->cur_seq(demo_seq(*entity, "idle"), {}, 1.0f, false, true, -1.0f);
    // The current sequence is set first because the plan leads from it to this destination.
    entity->dest_seq(demo_seq(*entity, "wave"), -1.0f, false, nullptr);
    // The two steps are idle to walk and walk to wave.
    if (entity->plan().size() != 2)
        return refused("the entity found no plan of two steps from idle to wave");
    object->cur_seq(demo_seq(*object, "idle"), {}, 1.0f, false, true, -1.0f);
    // A negative result is a refusal; if "walk" is refused, "wave" is not tried.
    if (object->add_channel(demo_seq(*object, "walk"), 0, 0, demo_walk_mark, {}) < 0 ||
        object->add_channel(demo_seq(*object, "wave"), 1, 0, demo_wave_mark, {}) < 0)
        return refused("the object's player refused a channel");
    // Comes after `cur_seq`, since the check needs a current sequence to find still playing.
    if (!play_direct_motion(*level_anim_object(), *object))
        return refused("the object's direct motion did not start beside its current sequence");
    return true;
}

} // namespace vfx
