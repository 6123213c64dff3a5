/*
 * Offers the task only while an unrestricted, living brain faces its look target; without a brain
 * it stays inactive.
 */
#include "game/monsters/darkchild/fb_interest_task.h"

#include "ai/brain/base_brain_unit.h"

int fb_interest_task::can_be_active(int restricted, int dead) const
{
    if (restricted != 0 || dead != 0)
        return 0;
    const base_brain_unit* brain = brains();
    return brain && brain->facing_look_target() ? 1 : 0;
}
