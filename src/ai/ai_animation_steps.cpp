// The locomotion driver's root motion, in the least form the frame needs:
// the body's own speed; the motion-driven movement itself is not built.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "objects/base/base_npc.h"

// ---- root motion --------------------------------------------------------------------

float ai_animation::anim_speed() const
{
    float speed = 0;
    if (!npc || attached() || !static_cast<const scripted*>(npc)->speed(speed))
        return 0;
    return speed;
}

float ai_animation::automove_speed(float dt) const
{
    (void)dt;
    return anim_speed();
}

int ai_animation::auto_movement(u32 dt_ms, const gtl::weak_ptr<uobject>& object, const ai_move_trace* trace,
                                u32 mode)
{
    (void)dt_ms, (void)object, (void)trace, (void)mode;
    return 0;
}

void ai_animation::clear_move_ideal()
{
    p2p_move_ideal = {};
    move_ideal = {};
}

void ai_animation::set_move_ideal(const gtl::weak_ptr<ucover::cover>& cover, float value)
{
    move_ideal = {gtl::weak_ptr<uobject>(), cover, value};
}

void ai_animation::set_move_ideal(const gtl::weak_ptr<uobject>& target, const gtl::weak_ptr<ucover::cover>& cover,
                                  float value)
{
    move_ideal = {target, cover, value};
}
