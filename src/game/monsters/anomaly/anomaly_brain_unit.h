#pragma once
// anomaly_brain_unit: the anomaly's brain, an AI brain whose one task
// (anomaly_scripted_task, in its default-task slot) chooses among three
// scripts: without a heard threat it idles ("scr_idle_stand"); a threat
// within 1 m (exactly 1 m included) it faces ("scr_alert_face_threat");
// a farther one it goes to investigate ("scr_investigate_threat"). The
// threat stands where the brain's threat record puts it now: its real
// place, its felt place, or on its way between the two, clamped to the
// way's end.
//
// Threads: the brain's thread.

#include "ai/ai_brain_unit.h"
#include "ai/tasks/script_selector_task.h"

class anomaly_scripted_task : public script_selector_task {
public:
    int can_be_active(int restricted, int dead) const override;
    const char* debug_info() const override;
    ai::scripts select_script() override;
    // The script for a threat at `threat` seen from `self`.
    static ai::scripts script_for(const _vec3<float>& self, const _vec3<float>& threat);
};

class anomaly_brain_unit : public ai_brain_unit {
public:
    void construct(uobject* owner, ground::holder* holder) override;
};
