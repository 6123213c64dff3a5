#pragma once
// scripted_task: runs the AI script a visual script gives the NPC, part by
// part through the brain (base_brain_unit::part_start once when a part
// begins, part_run on each update while it runs). A part that completes
// moves the task to the next one in the same update; a part that fails
// ends the script. The task can be active while it holds a script with
// parts left, so it gives way once the last part has ended.
//
// Handed a new script while another task is current, it takes over at once
// when no task before it in the list can be active (try_select_task, then
// select_task). It locks and unlocks itself (the parts 93 and 94).
//
// Active data after the part stage: the playback position (ai_script_player:
// "_script", a reference to a built-in script or one of the NPC's own, and
// "_part_idx"), then "_locked" (bool).
//
// Threads: the brain's thread.

#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"

class scripted_task : public base_task {
public:
    enum part_state : u8 { part_none, part_running, part_completed, part_failed };

    int can_be_active(int controlled, int dead) const override;
    void update(u32 delta) override;
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    void on_part_completed(base_task& task, bool flag) override;
    void on_part_failed(base_task& task, const char* reason) override;
    // A goal the brain could not plan again ends the part that set it.
    void on_cannot_find_path_to_enemy() override { on_part_failed(*this, "no route: ai_brain_unit::update_enemy_pos"); }
    void on_cannot_find_path_to_target() override
    {
        on_part_failed(*this, "no route: ai_brain_unit::update_target_pos");
    }
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    const scripted_task* is_scripted_task() const override { return this; }
    scripted_task* is_scripted_task() override { return this; }
    const char* debug_info() const override { return "scripted"; }

    // Runs `given` from its first part (null: no script), tells the brain
    // (on_new_scr), and takes over at once when it may. The script is a built-in one or one of the NPC's
    // own, which outlive the task.
    void set_script(const ai_script* given);
    const ai_script* script() const { return m_player.script; }
    u32 part_index() const { return m_player.part_index; }
    part_state state() const { return m_state; }
    bool locked() const { return m_locked; }
    // The reason of the last failed part; null when none failed.
    const char* fail_reason() const { return m_fail_reason; }
    // Engine ms at which the current part began.
    u32 part_start_time() const { return m_part_start_time; }

private:
    bool parts_left() const { return m_player.script && m_player.part_index < m_player.script->parts.size(); }
    // Starts or runs the current part; true when it finished.
    bool step_part();
    void next_part();

    ai_script_player m_player;
    u32 m_part_start_time = 0;
    const char* m_fail_reason = nullptr;
    part_state m_state = part_none;
    bool m_locked = false;
};
