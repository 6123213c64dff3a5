/*
 * Signals the level, then runs frames for a span of game time and counts the changes of the
 * soldier's last step time, sampling sound and ground at each. Distance and the hung mark are read
 * once, after the last frame. The print function reports it all, but its result rests on the steps
 * alone.
 */
#include "demo/npc/demo_soldier_steps.h"

#include <cmath>
#include <cstdio>

#include "demo/demo_frames.h"
#include "demo/npc/demo_soldiers.h"
#include "level/demo/demo_soldier_round.h"
#include "objects/base/human.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// Goes from the material id under the feet through the engine's material factory to the game
// material's record. Returns "" when there is no movement control, no step data or no record.
std::string ground_material(base_npc& soldier)
{
    mov_control* control = soldier.slow_mov_control();
    u16 id = game_material::no_id;
    _vec3<float> point, normal;
    if (!control || !control->step_data(id, point, normal))
        return {};
    const game_material::material* found = game_material::instance().record(engine.materials().game_material(id));
    return found ? found->name.c_str() : "";
}

// The first particle is read only when there is one. It must be parented to this soldier as well
// as bear the locator's name, since another object could have a bone of that name.
void look_at_mark(const human& soldier, demo_soldier_steps& run)
{
    run.marks = soldier.playing_particles.size();
    const uobject* mark = run.marks ? soldier.playing_particles[0].object.get() : nullptr;
    run.mark_on_locator = mark && mark->parent.get() == &soldier &&
                          std::string(mark->att_bone_name().c_str()) == demo_round_locator;
}

} // namespace

demo_soldier_steps count_demo_soldier_steps(void (*frame)(), u32 span_ms, int frame_limit)
{
    demo_soldier_steps run;
    human* soldier = demo_soldier("demo_soldier_b");
    if (!soldier || !soldier->is_alive()) {
        // Worded to complete "the level has no ..." in the printed line.
        run.missing = "living human 'demo_soldier_b'";
        return run;
    }
    g_level->signal(str_shared(demo_round_signal), nullptr, 0);
    const _vec3<float> from = {soldier->xform.c.x, 0, soldier->xform.c.z};
    const u32 until = engine.timing().engine_time() + span_ms;
    // Starts from the step already on record, so one taken before the span is not counted.
    u32 seen = soldier->last_step_time;
    for (int i = 0; i < frame_limit && engine.timing().engine_time() < until; ++i) {
        frame();
        // Steps are seen only as a changed time between frames, so two within one frame count as
        // one.
        if (soldier->last_step_time == seen)
            continue;
        seen = soldier->last_step_time;
        ++run.steps;
        if (soldier->step_sound_left.feedback || soldier->step_sound_right.feedback)
            ++run.sounded;
        // Overwritten at each step, so the last one stands, even when it found no material.
        run.material = ground_material(*soldier);
    }
    // A straight line on the ground from start to end: 3 m along x and 4 m along z give 5 m, and
    // height is ignored.
    const float dx = soldier->xform.c.x - from.x, dz = soldier->xform.c.z - from.z;
    run.walked = std::sqrt(dx * dx + dz * dz);
    look_at_mark(*soldier, run);
    return run;
}

bool print_demo_soldier_steps(const demo_soldier_steps& run)
{
    if (!run.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", run.missing.c_str());
        return false;
    }
    std::printf("demo_combat: demo_soldier_b stepped %u times on %s, %u step sounds started, walked %.1f m\n",
                run.steps, run.material.empty() ? "nothing" : run.material.c_str(), run.sounded,
                double(run.walked));
    std::printf("demo_combat: demo_soldier_b carries %u script particles, the first %s\n", run.marks,
                run.mark_on_locator ? "on its locator loc_head" : "not on its locator");
    // Missing sounds, material or mark show in the text but do not fail the check.
    return run.steps > 0;
}

} // namespace vfx
