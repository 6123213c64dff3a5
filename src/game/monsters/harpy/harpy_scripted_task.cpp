#include "game/monsters/harpy/harpy_scripted_task.h"

#include "game/monsters/monster_brain_unit.h"

ai::scripts harpy_scripted_task::select_script()
{
    const monster_brain_unit* brain = brains();
    return brain && brain->live_enemy() ? ai::scr_harpy_hide : ai::scr_harpy_wait_in_idle;
}
