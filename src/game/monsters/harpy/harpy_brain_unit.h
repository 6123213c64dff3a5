#pragma once
// harpy_brain_unit: the harpy's brain. The harpy does not walk the
// navigation mesh: it perches on covers and moves between them over the
// level's cover links, so every path of this brain is a cover path. On
// top of the monster brain it keeps
//
//   - its default task, harpy_scripted_task, which runs the harpy's own
//     scripts;
//   - its own cover (`cur_cover`), the cover the harpy is at or last
//     reached, found by a scan of the covers within 2 m (set_cur_cover),
//     with the skeleton parameter "move_type" written for it;
//   - its handling of the chase, cover-path, find-and-lock, set-and-lock
//     and stop parts: the find-and-lock part searches the cover-link graph
//     for a perch (cover_graph_search.h) or the covers near the enemy;
//   - dynamic_cover_path, the next cover while it moves without a fixed
//     destination: near its target, or a short random walk over links;
//   - a validator of the links every path search for the harpy may take;
//   - the cover crit: after a heavy hit the next suitable link jump plays
//     the link's additional motion instead, at most once per cool-down.
//
//   body.brain(std::make_unique<harpy_brain_unit>());   // harpy::_construct
//
// Random draws come from urandom::game (the walk's hops and choices).
//
// Threads: the thread that updates the harpy's brain (the game frame's);
// the movement layer's calls (the jumps, the next cover) come from the
// same update. Weak references to covers are counted atomically; cover
// locks go through the cover locker and the manager's lock word.

#include "game/monsters/monster_brain_unit.h"

class harpy;
class harpy_scripted_task;

class harpy_brain_unit : public monster_brain_unit {
public:
    static constexpr u16 exclude_none = 0xFFFF;
    // The scan's reach (squared metres) and its near tie.
    static constexpr float scan_reach = 4.0f;
    static constexpr float near_tie = 0.01f;
    // Jump modes of the movement layer.
    static constexpr int jump_plain = 0, jump_attack = 1, jump_crit = 2;

    // ---- own fields, in order ----
    // Reached covers are reported by the movement layer through the const
    // dynamic_cover_path: the cover the harpy is at is run-time state.
    mutable gtl::weak_ptr<ucover::cover> cur_cover;
    u32 last_jump_cover = 0;
    u32 prev_jump_cover = 0;
    // Engine ms: the start of the crit window, or the last crit's time.
    u32 crit_stamp = 0;
    bool crit_used = false;
    u16 move_type_param = no_param;

    ~harpy_brain_unit() override;

    harpy_brain_unit* is_harpy_brains() override { return this; }
    harpy* object() const;
    // The harpy's own task in the default slot (not a monster_scripted_task:
    // it hides the monster brain's task()).
    harpy_scripted_task& task() const;
    class scripted_task* scripted_task() override;

    // The monster brain's construction, then the jump covers clear and the
    // "move_type" parameter looked up.
    void construct(uobject* object, ground::holder* holder) override;
    void on_after_load_dynamic() override;

    // ---- constant answers ----
    float valid_y_offset() const override { return 150.0f; }
    float y_offset_mul() const override { return 0.003f; }
    float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const override { return (void)target, 0.0f; }
    bool only_cover_route() const override { return true; }
    bool only_cover_route(int flags) const override { return (void)flags, true; }
    bool ground_stopping_path() const override { return cur_cover.get() == nullptr; }
    bool need_auto_movement() const override;

    // ---- the covers ----
    // The nearby-cover scan; false without a cover within 2 m (then
    // "move_type" 0.0). exclude_none excludes nothing.
    bool set_cur_cover(u16 exclude);
    // Writes "move_type" for `item` (null: none).
    void write_move_type(const ucover::cover* item);
    // Whether a path for the harpy may take the link from `from` to `to`.
    int my_pathfind_validator(const ucover::cover* from, const ucover::cover* to);
    cover_filter pathfind_link_validator() const override;
    gtl::weak_ptr<ucover::cover> dynamic_cover_path(const ucover::cover* reached) const override;

    // ---- the movement layer ----
    int on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag) override;
    void on_path_completed() override;
    void complete_movement() override;
    // The monster's, then precond_cannot_attack unless a live enemy is
    // reachable.
    void update_preconds(u32 step) override;
    // The monster's hit reaction; then, when it left precond_heavy_damage
    // set, a crit window opens unless a crit was made within
    // "cover_crit_cooldown" ms.
    void on_hit(const hit_info& h) override;
    // Whether a jump becomes the cover crit (and then makes it one).
    bool try_cover_crit(const ucover::link& link, int near_end, int& mode, int& flag);

    // ---- the parts ----
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;

private:
    u32 crit_time() const;
    u32 crit_cooldown() const;
    // The code of the part the current script runs (part_invalid: none).
    ai::parts current_part_code() const;
    bool in_set_lock_cover() const { return current_part_code() == ai::part_set_lock_cover; }
    // The scan's steps.
    bool scan_covers(u16 exclude, const ucover::cover* held, const _vector& p, const _vector& d, float& best);
    bool should_swap(const ucover::cover& held, u16 exclude, const _vector& p, const _vector& d, float best) const;
    // The parts' steps.
    int part_chase(base_task& task, const ai_script_part& part);
    int part_cover_path(base_task& task, const ai_script_part& part);
    int part_set_lock(base_task& task, const ai_script_part& part);
    int part_find_lock(base_task& task, const ai_script_part& part);
    // Stops the driver and drops its queued links, then finds the cover
    // it is at.
    int part_stop(base_task& task, const ai_script_part& part);
    // The path's arrival faces the cover's normal, at no object.
    void face_cover_normal(const ucover::cover& item);
    // The brain's cover becomes `found` (score 0, flag 1) and is locked.
    int take_and_lock(base_task& task, const gtl::weak_ptr<ucover::cover>& found);
    // The cover near `point` within 10 m by the historical in-radius rule
    // that a link path from `from` reaches; empty for none.
    gtl::weak_ptr<ucover::cover> near_point_cover(const _vector& point, const ucover::cover* from) const;
    // The nearest perch the harpy may reach from `from`; empty for none.
    gtl::weak_ptr<ucover::cover> nearest_perch(const ucover::cover* from) const;
    // The random walk over links from `start` that avoids `reached`.
    ucover::cover* random_walk(ucover::cover* start, const ucover::cover* reached) const;
    // Where the perch search measures from: the live enemy as the brain's
    // view placed it, else the harpy itself.
    _vector reference_point() const;
};
