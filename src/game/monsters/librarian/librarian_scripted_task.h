#pragma once
// librarian_scripted_task: the librarian's default task, the monster task
// with the staring contest's choice. Outside danger (mental state 50) it
// chooses as the monster task does. In danger it retreats when it must
// (a critical hide, a vanished enemy, the escape and hide preconditions),
// and while its aggression period is off and its enemy stands reachable
// it plays the idle display of its state, faces the enemy, approaches or
// holds aloof; an aggressive librarian fights as any monster. A chase it is
// asked for while it may not attack becomes its hold aloof.
//
// A retreat resets the brain's timers (never shortening a running period)
// and clears the critical hide and precond_in_pvs.
//
// While the brain's scripted_ex is set (a visual script drives it) the
// task may not become active.
//
// Threads: the brain's thread.

#include "game/monsters/monster_scripted_task.h"

class librarian_brain_unit;

class librarian_scripted_task : public monster_scripted_task {
public:
    int can_be_active(int restricted, int dead) const override;
    const char* debug_info() const override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& kept) const override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;

    // The task's brain as the librarian's (null for another).
    librarian_brain_unit* brains() const;
    // The retreats: each resets first (random_select_script draws before).
    ai::scripts select_script_escape();
    ai::scripts select_script_hide();
    ai::scripts random_select_script(float p);

private:
    void retreat_reset();
    ai::scripts select_in_danger(librarian_brain_unit& brain);
    ai::scripts select_facing(librarian_brain_unit& brain);
};
