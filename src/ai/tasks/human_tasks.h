#pragma once
// The human combat tasks besides common combat (common_combat_task.h):
// static combat (a post held, facing the enemy), cover combat, the cover
// itself (ai/tasks/cover_task.h), the approach, the search of a lost enemy
// (ai/tasks/search_task.h), the scary reaction,
// moving away and the overpower reaction. A human brain owns one of each
// and lists them with its task manager in this order, before common
// combat.
//
// Cover combat and the cover itself are cover_task.h's. Of the others each
// is so far its task object with its level data and active data: a task
// that the human brain's combat check selects by its precondition (static
// combat: precond_combat_static) can be active while that precondition
// holds and runs no script of its own yet; the others but moving away are
// never active. Their level
// data are the sections the human brain's settings name ("static_combat",
// "in_cover", "alert", "scary"); they hold no keys of their own yet, so a
// task reads and writes nothing there. Active data: the part stage
// (base_task).
//
// Threads: the brain's thread.

#include "ai/scripts/ai_preconds.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/cover_task.h"
#include "ai/tasks/script_selector_task.h"
#include "ai/tasks/search_task.h"
#include "core/strings/str_shared.h"

// A task that the combat check selects by one precondition (ai::precond_invalid:
// never active).
class human_precond_task : public base_task {
public:
    human_precond_task(ai::precond gate, const char* name) : m_gate(gate), m_name(name) {}
    int can_be_active(int controlled, int dead) const override;
    void update(u32 delta) override { (void)delta; }
    const char* debug_info() const override { return m_name; }

private:
    ai::precond m_gate;
    const char* m_name;
};

class static_combat_task final : public human_precond_task {
public:
    static_combat_task() : human_precond_task(ai::precond_combat_static, "static_combat") {}
    // The idle, attack and reload animations the post plays.
    void static_combat_anims(const str_shared& idle, const str_shared& attack, const str_shared& reload)
    {
        idle_anim = idle, attack_anim = attack, reload_anim = reload;
    }
    str_shared idle_anim, attack_anim, reload_anim;
};

class approach_task final : public human_precond_task {
public:
    approach_task() : human_precond_task(ai::precond_invalid, "approach") {}
    // A cover combat part keeps the approach from starting: a running
    // timer starts again at `now`.
    void on_cover_action(u32 now)
    {
        if (timer)
            timer = now;
    }
    // A search part moves a running timer 10 s back, past the cover
    // approach, so that the approach does not hold the search back.
    void on_search_action(u32 now)
    {
        if (timer)
            timer = now - cover_approach_time;
    }
    // The first 10 s of a running timer: the NPC approaches a cover, and
    // a search waits for it.
    bool cover_approach(u32 now) const { return timer != 0 && now - timer < cover_approach_time; }
    // Engine ms the approach timer started at; 0 while it does not run.
    u32 timer = 0;
    static constexpr u32 cover_approach_time = 10000;
    // How long (ms) a human outside danger keeps a cover it committed.
    static constexpr u32 approach_in_cover_time() { return 3000; }
};

class scary_task final : public human_precond_task {
public:
    scary_task() : human_precond_task(ai::precond_invalid, "scary") {}
    // The scary reaction's deadline (engine ms, 0: not running).
    u32 timer = 0;
};

// Steps the NPC out of the way while the player pushes it: active while
// it lives, is not restricted, the brain holds precond_player_pushing and
// need not complete its movement; it runs scr_move_away. Its active data
// are the script selector's.
class move_away_task final : public script_selector_task {
public:
    int can_be_active(int restricted, int dead) const override;
    ai::scripts select_script() override { return ai::scr_move_away; }
    const char* debug_info() const override { return "move_away"; }
};

class overpower_task final : public human_precond_task {
public:
    overpower_task() : human_precond_task(ai::precond_invalid, "overpower") {}
};
