// Facial-animation actor files come from the content. The input is a whole
// actor file, loaded for the demo skeleton; a loaded actor then plays every
// animation of every group on one instance, ticked through its length with
// its bones read.
#include <cstdint>

#include "animation/face/face.h"
#include "animation/face/fx_memory.h"
#include "animation/face/fx_value.h"
#include "demo_skeleton.h"
#include "fuzz_target.h"

FUZZ_TARGET(face_actor)(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    gtl::intrusive_ptr<fx_value> actor(new fx_value);
    if (!actor->load(data, u32(size), "fuzz", *demo_skeleton()))
        return 0;
    const face::actor& a = *actor->actor();
    check(actor->bone_map.size() == a.bone_count());
    threading::scoped_lock<threading::spin_lock> hold(fx_lock);
    face::actor_instance* instance = face::create_instance(a, 16);
    check(instance != nullptr);
    float clock = 0;
    for (u32 g = 0; g < a.group_count(); ++g)
        for (u32 n = 0; n < a.group_at(g).animation_count(); ++n) {
            const face::animation& anim = a.group_at(g).animation_at(n);
            const u32 id = instance->play(a.group_at(g).name(), anim.name());
            const float length = anim.end_time() - anim.start_time();
            for (int step = 0; step <= 4; ++step) {
                instance->tick(clock + length * float(step) / 4.0f);
                instance->begin_frame();
                for (u32 b = 0; b < a.bone_count(); ++b)
                    (void)instance->bone(b);
                instance->end_frame();
            }
            instance->stop(id, clock);
            clock += length + 1.0f;
        }
    face::destroy(instance);
    return 0;
}
