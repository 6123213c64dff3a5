#pragma once
// human_combat_host: the human brain's answers to its common combat task
// (ai/tasks/common_combat_task.h) and its two cover tasks
// (ai/tasks/cover_task.h). The fire decision is the brain's own
// (human_brain_unit::fire_if_can: the fire queue of the enemy's distance
// or of the wounded lie, or a reload of an empty magazine); the cover
// search's failure deadline, the lean settings, the suppression and the
// holding of fire are the brain's, the crouch the human's. The NPC's
// damage preset, its flinch task, its skeleton's "enemy_yaw",
// passability, squads, the grenade target and the brain's network replay
// give their neutral answers until they are built: no ram, no squad rule,
// no grenade target, no replayed change. Whether a grenade may be thrown at
// all is the brain's (human_brain_unit::can_throw_grenade). For the cover
// tasks: the brain's wounded state, its cover choice (a new search when it may
// change its cover), its combat actions with the squad, its fire decision, its
// forced cover, the level player's grenade notice, the body's in-cover notice
// and its scary flag. For the search task: the brain's search decision,
// its squad's search role and leader, the human's search notices and its
// class's follower settings.
//
// Threads: the brain's (the body's frame).

#include "ai/tasks/common_combat_task.h"
#include "ai/tasks/cover_task.h"
#include "ai/tasks/search_task.h"

class human_brain_unit;

class human_combat_host final : public common_combat_host, public cover_host, public search_host {
public:
    explicit human_combat_host(human_brain_unit& brain) : m_brain(brain) {}

    bool enemy_is_player() const override;
    bool taran_allowed() const override { return false; }
    bool flinched_within(u32 ms) const override { return (void)ms, false; }
    bool enemy_yaw(float& value) const override { return (void)value, false; }
    float taran_probability() const override { return 0; }
    bool passable(const _vec3<float>& from, const _vec3<float>& to) const override
    {
        return (void)from, (void)to, false;
    }
    float inner_shape_radius() const override { return 0; }
    bool cover_search_failure_passed() const override;
    bool nearest_to_squad_threat() const override { return false; }
    bool grenade_allowed() const override;
    float grenade_min_range() const override;
    bool find_grenade_target(const gtl::weak_ptr<ucover::cover>& source) const override
    {
        return (void)source, false;
    }
    float lean_walk_slow() const override;
    float lean_out_speed() const override;
    float walk_slowly_speed() const override;
    bool decide_fire(fire_order& order) override;
    void hold_fire() override;
    bool suppress_fire() const override;
    bool client_update_types(const ai::state_data& state) override { return (void)state, false; }
    bool client_update_parts(const ai::state_data& state) override { return (void)state, false; }
    void crouch() override;
    void client_update_weapon(u32 delta, const ai::state_data& state) override { (void)delta, (void)state; }

    // ---- the cover tasks' answers ----
    bool wounded() const override;
    bool recalc_cover() override;
    bool can_throw_grenade() const override { return grenade_allowed(); }
    bool grenade_target_empty() const override;
    bool combat_action_allowed(u32 type) const override;
    bool combat_action(u32 type) override;
    bool fire_now() override;
    bool player_grenade_thrown() const override;
    void on_enter_cover() override;
    bool has_forced_cover() const override;
    bool scared_by_threats() const override;
    void weapon_reload() override;

    // ---- the search task's answers ----
    // The brain's search decision.
    bool can_goto_search() const override;
    // The role and leader of the brain's human squad (none outside one).
    u32 search_role() const override;
    base_brain_unit* search_leader() const override;
    bool group_threat_pos(_vec3<float>& out) const override;
    void on_alert_search_begin() override;
    void on_alert_search_end() override;
    float follower_delta_angle() const override;
    u32 follower_timeout() const override;

private:
    human_brain_unit& m_brain;
};
