#pragma once
// ai_script: a behaviour script, an ordered list of parts that a scripted
// task hands to its brain one after another (ai/tasks/scripted_task.h).
// Each part is a code (ai::parts) with up to four parameters and two
// flags; the brain interprets the codes it knows (base_brain_unit::
// part_start and part_run) and completes every other code at its first
// run. Scripts are shared: a visual script hands the same one to several
// NPCs, each task holding it by a counted pointer; an NPC body keeps its own
// scripts the same way (base_npc's script slots).
//
// Saved form (save_active / load_active, active data of saves): "_scr_id"
// u32, "_scr_name" stringz, "_scr_parts" u32, then that many "part"
// sections: "code" u32, "_on_enter" bool, "_on_exit" bool and the four
// values, each a "value" section (uskeleton::variant_t's saved form).
//
// Threads: built where it is handed over, then only read by the tasks on
// the thread that updates their brains.

#include "ai/ai_parts.h"
#include "animation/skeleton/variant.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;
class uobject;

struct ai_script_part {
    ai::parts code = ai::part_invalid;
    uskeleton::variant_t<6u> data[4];
    bool on_enter = false;
    bool on_exit = false;
};

class ai_script : public gtl::intrusive_base {
public:
    // The most parts a saved script may hold: a longer count is damage.
    static constexpr u32 max_saved_parts = 255;

    ai::scripts id = ai::scr_none;
    str_shared name;
    u_vector<ai_script_part> parts;

    // The script's saved state; `owner` (the body that keeps the script,
    // may be null) names it in log lines. A part count above
    // max_saved_parts reads no part, with a "!" line, and leaves the
    // script without parts.
    void load_active(u_archive& in, const uobject* owner, u16 version);
    void save_active(u_archive& out, const uobject* owner) const;
};
