#pragma once
// cover_task: a human NPC's fight from a cover. It holds the cover the NPC
// uses and its human combat cover (the poses the cover allows), picks a
// combat pose of that cover for each cover action (crouched, standing or
// rising over it, to the left or the right), names the animation action
// and the body posture that perform it, and keeps six precondition bits
// about the cover current. Its script choice goes from the forced cover,
// the scared reaction and entering, through walking there, changing it,
// grenades and reloads, to attacks and lookouts, these spaced by a random
// cooldown; an ambush replaces an attack once the NPC has been inside for
// a second and the enemy aims at it.
//
// cover_combat_task runs the approach to the cover (scr_combat_goto_cover
// or, for an old threat, scr_combat_walkto_cover) while the brain is in
// cover combat and the cover task cannot be active yet.
//
// Poses (ucover::e_combat_pose): 0 sit_left, 1 sit_right, 2 stand_left,
// 3 stand_right, 4 up_left, 5 up_right, 6 none. Cover actions: 0 idle,
// 1 reload, 2 lookout, 3 attack, 4 throw, 5 idle_force. Each pose has a
// window of aiming angles (the yaw and pitch toward the enemy relative to
// the cover, which the NPC's animation reports) in which it can attack,
// bounds included; the rising poses cannot fire back over the shoulder.
// An aim not strictly within ±85° of the cover's direction fires back.
//
//   const u32 pose = task.update_combat_pose(0, task.fire_back);   // a random fitting pose
//   task.combat_pose_request(pose, cover_task::act_attack);        // "attack_sit_left"
//
// The task can be active while it lives and the brain's "_mem" bit 7 (a
// cover forced by a script part) is set, or while precond_combat_cover
// holds and the NPC enters (bit 5) or holds (bit 6) a cover.
//
// What the task needs of the human brain and its NPC that the AI layer
// does not hold (the wounded state, the grenade decisions, the squad's
// combat actions, the fire decision, the player's grenades, the network
// client's replay) it asks its host (cover_host); without one it throws
// nothing, never fires and takes no combat action.
//
// Level data: "enemy_seen_timeout", "lookout_min", "lookout_max",
// "aim_while_lookout_timeout", "lookout_cooldown_min",
// "lookout_cooldown_max" (u32 ms each); loading drops the cover and finds
// the skeleton's "cover_fire_back". Random waits in a band [min, max) read
// a band of zero width as its minimum and a reversed band in order; the
// stored values stay as loaded until a save evens the lookout band. Active
// data after the script selector's: "_cover" (u16, the cover's id in the
// cover manager, 0xFFFF for none; its human combat cover is found again on
// load) and "_selected_pose" (u8; a value past 6 loads as 6). Network
// state: during part_cover_action bits 48 to 63 carry the index of the
// action started in the shared action names (302).
//
// Threads: the brain's thread, except cover(), which the human brain's
// cover search may call from a task-pool thread: it changes the cover and
// its record under the NPC's owner-thread lock (game_shared_lock).

#include "ai/tasks/base_combat_task.h"
#include "ai/tasks/script_selector_task.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace ucover {
class cover;
struct human_combat_cover;
} // namespace ucover

// The human brain's and its NPC's answers the cover tasks ask for.
class cover_host {
public:
    virtual bool wounded() const = 0;
    // The brain chooses its cover anew; false while its search is pending.
    virtual bool recalc_cover() = 0;
    // The brain's own grenade rule, and a target for a throw from `source`.
    virtual bool can_throw_grenade() const = 0;
    virtual bool find_grenade_target(const gtl::weak_ptr<ucover::cover>& source) const = 0;
    // The brain's grenade target argument is empty or zero.
    virtual bool grenade_target_empty() const = 0;
    // Combat actions are on and the action of `type` may run; then its
    // selection with the squad.
    virtual bool combat_action_allowed(u32 type) const = 0;
    virtual bool combat_action(u32 type) = 0;
    // The brain's fire decision (fire_if_can(0)): false when it cannot fire.
    virtual bool fire_now() = 0;
    virtual void hold_fire() = 0;
    // The level's player threw a grenade at this NPC a moment ago.
    virtual bool player_grenade_thrown() const = 0;
    virtual void on_enter_cover() = 0;
    virtual bool has_forced_cover() const = 0;
    // "human_flags" bit 2: the NPC shies from a fresh threat.
    virtual bool scared_by_threats() const = 0;
    // A network client's steps (as common_combat_host's), and a reload.
    virtual bool client_update_types(const ai::state_data& state) = 0;
    virtual bool client_update_parts(const ai::state_data& state) = 0;
    virtual void client_update_weapon(u32 delta, const ai::state_data& state) = 0;
    virtual void weapon_reload() = 0;

protected:
    ~cover_host() = default;
};

class cover_task final : public script_selector_task {
public:
    enum pose : u32 { sit_left, sit_right, stand_left, stand_right, up_left, up_right, pose_none, pose_count = 6 };
    enum action : u32 { act_idle, act_reload, act_lookout, act_attack, act_throw, act_idle_force, action_count };
    // "_mem" bits: entering a cover, in it, a cover forced by a script part.
    static constexpr u32 mem_entering = 0x20, mem_in_cover = 0x40, mem_forced = 0x80;
    // The aim outside which the NPC fires back (radians, 85°).
    static constexpr float fire_back_yaw = 1.4835298f;
    // An enemy aims at the NPC when its weapon points within 25° of it.
    static constexpr float aimed_at_dot = 0.906308f;
    struct pose_window {
        float yaw_min, yaw_max, pitch_min, pitch_max;
        bool fire_back;
    };

    void set_host(cover_host* host) { m_host = host; }

    // ---- the slots it overrides ----
    int can_be_active(int restricted, int dead) const override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    void save_network(ai::state_data& state) const override;
    using script_selector_task::on_activate;
    using script_selector_task::on_deactivate;
    void on_activate() override;
    void on_deactivate(int reason) override;
    void update_task_preconds(u32 time) override;
    void client_update(u32 delta, const ai::state_data& state, float a, float b) override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    // Fails the part directly, without the stopped action.
    void on_movement_failed(const char* reason) override { on_part_failed(*this, reason); }
    const char* debug_info() const override { return "cover"; }
    void preserve_preconds(const ai::preconds& src, ai::preconds& dst) const override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;

    // ---- the tables, built once on first use ----
    static const pose_window& combat_pose_params(u32 pose);
    static const str_shared& combat_pose_request(u32 pose, u32 action);
    static const str_shared& combat_pose_param(u32 pose, u32 action);
    // The first pose (rows, then actions, in order) whose request is
    // `name`; pose_none when none.
    static u32 pose_by_request(const str_shared& name);

    // ---- poses ----
    // A pose of the cover's mask (pose_none without a human combat cover):
    // with fitting_only only poses whose window holds the aim; with
    // fire_back_only only poses that may fire back (else a crouch beside a
    // rising pose the mask allows). One draw of urandom::game among the
    // fitting poses, or among the available ones when none fits.
    u32 update_combat_pose(int fitting_only, int fire_back_only) const;
    // The same over a mask and an aim (radians).
    static u32 draw_pose(u32 mask, float yaw, float pitch, int fitting_only, int fire_back_only);
    // The pose for the next cover action, stored in selected_pose.
    u32 choose_action_pose();
    // With a human combat cover: the aim is not strictly within ±85°.
    bool should_fire_back() const;
    static bool fires_back(float yaw) { return !(yaw > -fire_back_yaw && yaw < fire_back_yaw); }
    // The brain's current action is one of the six attack actions.
    bool is_attacking() const;
    bool must_complete_scr() const { return current_scr() == ai::scr_cover_throw_grenade; }
    void invalidate_selected_pose();
    void check_hc_pose() {}
    // The aim's verdict of update_task_preconds: with a target (a live
    // enemy or a threat) and a selected pose whose window misses the aim,
    // the pose cannot attack; when no pose of the mask fits either, the NPC
    // fires back over its shoulder from outside ±85°, else it cannot attack
    // at all (a fire-back pose then still can). An aim inside the selected
    // window ends firing back.
    struct aim_verdict {
        u32 fire_back;
        bool pose_cannot_attack, cannot_attack;
    };
    static aim_verdict judge_aim(u32 mask, bool has_hc, bool has_target, u32 selected, float yaw, float pitch,
                                 u32 fire_back);

    // ---- the cover ----
    // Installs a cover and its record; false when `hc` already is the
    // task's. With `commit` the cover goes to the animation's committed
    // cover too: a live one replaces a live committed cover only when that
    // lies farther from the NPC and the way toward the new one is open.
    bool cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc, int commit);
    // The brain's selected cover committed; false without a selection.
    bool commit_cover(int unused);
    void clear_cover();
    // The task's cover is no longer the brain's choice or the animation's.
    bool cover_changed() const;
    // The animation's cover signals, which the human brain forwards:
    // entering starts the ambush delay, takes the animation's cover pose
    // and asks for a new script; completed, the NPC holds the cover;
    // exiting drops the task's cover (the animation keeps its own).
    void on_signal_entering_cover();
    void on_signal_entering_cover_completed();
    void on_signal_exiting_cover();
    void on_signal_exiting_cover_completed();
    const gtl::weak_ptr<ucover::cover>& held_cover() const { return m_cover; }
    const ucover::human_combat_cover* hc_cover() const { return m_hc_cover; }

    // ---- combat decisions ----
    bool can_throw_grenade() const;
    // The enemy aims at the NPC and the squad grants the cover ambush.
    bool ambush() const;
    // The enemy shot lately and aims at the NPC during a lookout or an
    // attack: sets precond_cover_scared.
    bool scared() const;

    // ---- level data ----
    // min(a, b) and max(a, b) for each band, a + 1 as the top of a band of
    // equal bounds.
    void set_params(u32 seen_timeout, u32 lookout_a, u32 lookout_b, u32 cooldown_c, u32 cooldown_d, u32 aim_timeout);
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out);
    // A wait drawn in [min, max) from one urandom::game draw.
    static u32 band_wait(u32 min, u32 max);

    // The poses the human combat cover allows (bit n for pose n); 0 without one.
    u32 pose_mask() const;
    // The aim relative to the cover (radians), from the NPC's animation.
    void cover_angles(float& yaw, float& pitch) const;

    u32 enemy_seen_timeout = 0;
    u32 lookout_min = 0, lookout_max = 0;
    u32 lookout_cooldown_min = 0, lookout_cooldown_max = 0;
    u32 aim_while_lookout_timeout = 0;
    u32 lookout_time = 0;
    u32 enter_time = 0;
    u32 selected_pose = pose_none;
    u32 fire_back = 0;
    u16 fire_back_param = 0xFFFF;
    str_shared cur_request;

private:
    // The step of update_task_preconds after the cover bits: the aim's.
    void update_aim_preconds(base_brain_unit& brain);
    void write_fire_back(u32 previous);
    void arm_lookout_cooldown(u32 now);
    // The living human enemy aims its weapon at the NPC (within 25°).
    bool enemy_aims_at_me(u32 max_shot_age) const;
    int start_cover_action(const ai_script_part& part);
    int run_cover_action(const ai_script_part& part);
    int run_attack_wait();

    gtl::weak_ptr<ucover::cover> m_cover;
    const ucover::human_combat_cover* m_hc_cover = nullptr;
    cover_host* m_host = nullptr;
};

// The approach to the cover while the cover task cannot run yet.
class cover_combat_task final : public script_selector_task {
public:
    void set_host(cover_host* host) { m_host = host; }
    // The brain's cover task: while it can be active, this one cannot.
    void set_cover_task(const cover_task* task) { m_cover_task = task; }
    int can_be_active(int restricted, int dead) const override;
    using script_selector_task::on_activate;
    using script_selector_task::on_deactivate;
    void on_activate() override;
    void on_deactivate(int reason) override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    ai::scripts select_script() override;
    const char* debug_info() const override { return "combat"; }

    // Set while a part_wait_for_movement part runs.
    u32 wait_for_movement = 0;

private:
    cover_host* m_host = nullptr;
    const cover_task* m_cover_task = nullptr;
};
