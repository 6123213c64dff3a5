#include "demo/npc/demo_soldier_gesture.h"

#include <cstdio>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "demo/npc/demo_soldiers.h"
#include "level/level_writer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "vs_blocks/motion/vs_play_motion.h"

namespace vfx {
namespace {

// Where a script's motion plays on a body's own motion player.
constexpr u32 script_motion_layer = 1;

// The gesture's motion on the soldier's upper body: absent, running, or
// held at its end.
enum class gesture_state { absent, running, held };

gesture_state gesture_on(human& soldier)
{
    gtl::intrusive_base::owner_lock hold(soldier);
    uskeleton::skeleton* control = soldier.skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    animated_control* player = control ? control->is_animated() : nullptr;
    if (!bones || !player)
        return gesture_state::absent;
    const str_shared part(demo_soldier_gesture.bone_part.c_str());
    const uskeleton::blend* channel = player->find_motion(script_motion_layer, bones->partition_id(part));
    if (!channel || channel->motion != bones->find_motion(str_shared(demo_soldier_gesture.animation.c_str())))
        return gesture_state::absent;
    return (channel->flags & uskeleton::blend::flag_time_runs) ? gesture_state::running : gesture_state::held;
}

vs::action_play_motion* gesture_block()
{
    const uobject* logic = g_entities->e_find(demo_logic_id).get();
    vs::core* graph = logic ? logic->vs_vs() : nullptr;
    const s16 index = demo_soldier_gesture_block();
    if (!graph || index < 0 || u32(index) >= graph->blocks().size())
        return nullptr;
    return static_cast<vs::action_play_motion*>(graph->blocks()[u32(index)]);
}

} // namespace

demo_soldier_gesture_run play_demo_soldier_gesture(void (*frame)(), int frame_limit)
{
    demo_soldier_gesture_run run;
    human* soldier = demo_soldier("demo_soldier_b");
    vs::action_play_motion* block = gesture_block();
    if (!soldier || !block) {
        run.missing = !soldier ? "living human 'demo_soldier_b'" : "play-motion block in its logic graph";
        return run;
    }
    // The level's graph plays the gesture at the level's start and its delay
    // fades it out some frames later: the demo plays it again once that one
    // has gone, so that the delay's deactivation cannot end this one.
    for (int waited = 0; waited < frame_limit && gesture_on(*soldier) != gesture_state::absent; ++waited)
        frame();
    block->activate();
    // Started inside the activation, on the signal's thread.
    run.played = gesture_on(*soldier) == gesture_state::running;
    while (run.played && run.frames < frame_limit && gesture_on(*soldier) == gesture_state::running) {
        frame();
        ++run.frames;
    }
    run.held = gesture_on(*soldier) == gesture_state::held;
    // As the graph's delay does after the level's start.
    block->deactivate();
    for (int faded = 0; faded < frame_limit && gesture_on(*soldier) != gesture_state::absent; ++faded)
        frame();
    run.ended = run.held && gesture_on(*soldier) == gesture_state::absent;
    return run;
}

bool print_demo_soldier_gesture(const demo_soldier_gesture_run& run)
{
    const char* motion = demo_soldier_gesture.animation.c_str();
    const char* part = demo_soldier_gesture.bone_part.c_str();
    if (!run.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", run.missing.c_str());
        return false;
    }
    if (run.played && run.ended) {
        std::printf("demo_combat: demo_soldier_b played its gesture '%s' on '%s' through its locomotion layer, which "
                    "held its end after %d frames and faded on 'deactivate'\n",
                    motion, part, run.frames);
        return true;
    }
    std::printf("demo_combat: demo_soldier_b %s its gesture '%s' on '%s'%s\n", run.played ? "played" : "did not play",
                motion, part,
                !run.played ? "" : !run.held ? ", which did not hold its end" : ", which did not fade on 'deactivate'");
    return false;
}

} // namespace vfx
