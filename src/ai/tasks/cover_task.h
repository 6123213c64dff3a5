#pragma once
// cover_task: a human NPC's fight from a cover. It holds the cover the NPC
// uses and its human combat cover (the poses the cover allows), picks a
// combat pose of that cover for each cover action (crouched, standing or
// rising over it, to the left or the right) and names the animation action
// and the body posture that perform it.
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
// Level data: "enemy_seen_timeout", "lookout_min", "lookout_max",
// "aim_while_lookout_timeout", "lookout_cooldown_min",
// "lookout_cooldown_max" (u32 ms each); loading drops the cover. Random
// waits in a band [min, max) read a band of zero width as its minimum and a
// reversed band in order; the stored values stay as loaded. Active data
// after the script selector's: "_cover" (u16, the cover's id in the cover
// manager, 0xFFFF for none; its human combat cover is found again on load)
// and "_selected_pose" (u8; a value past 6 loads as 6).
//
// Threads: the brain's thread, except cover(), which the human brain's
// cover search may call from a task-pool thread: it changes the cover and
// its record under the NPC's owner-thread lock (game_shared_lock).

#include "ai/tasks/script_selector_task.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace ucover {
class cover;
struct human_combat_cover;
} // namespace ucover

class cover_task final : public script_selector_task {
public:
    enum pose : u32 { sit_left, sit_right, stand_left, stand_right, up_left, up_right, pose_none, pose_count = 6 };
    enum action : u32 { act_idle, act_reload, act_lookout, act_attack, act_throw, act_idle_force, action_count };
    // The aim outside which the NPC fires back (radians, 85°).
    static constexpr float fire_back_yaw = 1.4835298f;
    struct pose_window {
        float yaw_min, yaw_max, pitch_min, pitch_max;
        bool fire_back;
    };

    int can_be_active(int restricted, int dead) const override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    const char* debug_info() const override { return "cover"; }

    // The tables, built once on first use.
    static const pose_window& combat_pose_params(u32 pose);
    static const str_shared& combat_pose_request(u32 pose, u32 action);
    static const str_shared& combat_pose_param(u32 pose, u32 action);
    // The first pose (rows, then actions, in order) whose request is
    // `name`; pose_none when none.
    static u32 pose_by_request(const str_shared& name);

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

    // Installs a cover and its record; false when `hc` already is the
    // task's. `commit` is the brain's ask to commit the cover to the
    // animation, which the animation's cover state takes from the brain.
    bool cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc, int commit);
    void clear_cover();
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
    gtl::weak_ptr<ucover::cover> m_cover;
    const ucover::human_combat_cover* m_hc_cover = nullptr;
};
