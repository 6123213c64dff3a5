#include "demo/demo_animations.h"

#include <cstdio>

#include "animation/player/animated.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

uobject* level_object(u16 id, u32 class_id)
{
    uobject* object = a_find_entity(id).get();
    return object && object->params && object->params->info.class_id == class_id ? object : nullptr;
}

u32 demo_seq(const animated& mixin, const char* name)
{
    const int seq = mixin.find_seq(str_shared(name));
    return seq < 0 ? animated::no_sequence : u32(seq);
}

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
    uobject* object = level_object(demo_anim_object_id, CLSID_ANIM_OBJECT);
    animated_channeled* channels = object ? object->dcast_animated_channeled() : nullptr;
    return channels && channels->player() ? channels : nullptr;
}

bool start_demo_animations()
{
    animated_planned* entity = demo_anim_entity_plan();
    animated_channeled* object = demo_anim_object_channels();
    if (!entity || !object)
        return refused("the animated entity or object is missing or has no sequence player");
    std::lock_guard entity_lock(entity->game_lock());
    std::lock_guard object_lock(object->game_lock());
    entity->cur_seq(demo_seq(*entity, "idle"), {}, 1.0f, false, true, -1.0f);
    entity->dest_seq(demo_seq(*entity, "wave"), -1.0f, false, nullptr);
    if (entity->plan().size() != 2)
        return refused("the entity found no plan of two steps from idle to wave");
    object->cur_seq(demo_seq(*object, "idle"), {}, 1.0f, false, true, -1.0f);
    if (object->add_channel(demo_seq(*object, "walk"), 0, 0, demo_walk_mark, {}) < 0 ||
        object->add_channel(demo_seq(*object, "wave"), 1, 0, demo_wave_mark, {}) < 0)
        return refused("the object's player refused a channel");
    return true;
}

} // namespace vfx
