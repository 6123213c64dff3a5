#pragma once
// ai_script: a behaviour script, an ordered list of parts that a scripted
// task hands to its brain one after another (ai/tasks/scripted_task.h).
// Each part is a code (ai::parts) with up to four parameters and two
// flags; the brain interprets the codes it knows (base_brain_unit::
// part_start and part_run) and completes every other code at its first
// run. Scripts are shared: a visual script hands the same one to several
// NPCs, each task holding it by a counted pointer.
//
// Threads: built where it is handed over, then only read by the tasks on
// the thread that updates their brains.

#include "ai/ai_parts.h"
#include "animation/skeleton/variant.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"


struct ai_script_part {
    ai::parts code = ai::part_invalid;
    uskeleton::variant_t<6u> data[4];
    bool on_enter = false;
    bool on_exit = false;
};

class ai_script : public gtl::intrusive_base {
public:
    ai::scripts id = ai::scr_none;
    u_vector<ai_script_part> parts;
};
