// Arbitrary bytes as the active data of a brain's script-running and idle
// tasks (the archive's own options byte first, so both the plain and the
// tagged form are met): a script selector's record, then the move-away
// task's, the do-nothing task's, the cover task's (a selector's record
// and its cover and pose) and the follow task's (a selector's record, its
// block, bands, deadlines, switches and mark) and the lead task's (a
// selector's record, its block, drawn distances, deadlines, arrival yaw
// and switches) and the search task's (a selector's record, its covers,
// timers, timeouts, runs and speed limit), read into the tasks of a
// fixture NPC's brain, whose squad role is one past the role table (15 or
// 200, by the input's length). Whatever
// loads, a task holds no script or a part index within its script and a
// part status of the table, the follow mark is none or a tolerance of at
// least 0, neither escort task holds a block, the search speed limit is
// a positive number; it saves, and one update steps it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/cover_task.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/follow_task.h"
#include "ai/tasks/human_tasks.h"
#include "ai/tasks/lead_task.h"
#include "ai/tasks/script_selector_task.h"
#include "ai/tasks/search_task.h"
#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"

namespace task_state_fuzz {

class plain_brain final : public base_brain_unit {};

// A squad that gives a role past the table and has no leader.
class no_squad final : public search_host {
public:
    bool can_goto_search() const override { return true; }
    u32 search_role() const override { return role; }
    base_brain_unit* search_leader() const override { return nullptr; }
    bool group_threat_pos(_vec3<float>&) const override { return false; }
    void on_alert_search_begin() override {}
    void on_alert_search_end() override {}
    float follower_delta_angle() const override { return 0.5f; }
    u32 follower_timeout() const override { return 1000; }
    u32 role = 15;
};

using body_type = uobject_t<centity, 0, 25>;

struct fixture {
    fixture()
    {
        body->health = 100;
        brain.construct(body.get(), nullptr);
        for (base_task* task : {static_cast<base_task*>(&selector), static_cast<base_task*>(&away),
                                static_cast<base_task*>(&idle), static_cast<base_task*>(&cover),
                                static_cast<base_task*>(&follow), static_cast<base_task*>(&lead),
                                static_cast<base_task*>(&search)})
            (void)brain.tasks.add_task(task);
        search.set_host(&squad);
    }
    gtl::intrusive_ptr<body_type> body{new body_type};
    plain_brain brain;
    script_selector_task selector;
    move_away_task away;
    do_nothing_task idle;
    cover_task cover;
    follow_task follow;
    lead_task lead;
    search_task search;
    no_squad squad;
};

fixture& npc()
{
    static fixture* made = new fixture;
    return *made;
}

void check_place(const scripted_task& task)
{
    const ai_script* s = task.script();
    check(!s || task.part_index() <= s->parts.size());
    const u32 status = task.partstatus();
    check(status <= scripted_task::part_failed || status == scripted_task::part_initial);
}

} // namespace task_state_fuzz

FUZZ_TARGET(task_state)(const uint8_t* data, size_t size)
{
    using namespace task_state_fuzz;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    fixture& f = npc();
    uobject* body = f.body.get();
    f.brain.tasks.on_load_dynamic();
    f.selector.load_active(*input.archive, body, 30);
    f.away.load_active(*input.archive, body, 30);
    f.idle.load_active(*input.archive, body, 30);
    f.cover.load_active(*input.archive, body, 30);
    f.follow.load_active(*input.archive, body, 30);
    f.lead.load_active(*input.archive, body, 30);
    f.squad.role = size % 2 ? 15 : 200;
    f.search.load_active(*input.archive, body, 30);
    check_place(f.selector);
    check_place(f.away);
    check_place(f.cover);
    check(f.cover.selected_pose <= cover_task::pose_none);
    check(f.follow.tolerance == follow_task::no_mark || f.follow.tolerance >= 0);
    check(f.follow.order_block() == nullptr);
    check(f.lead.order_block() == nullptr);
    check(f.lead.tolerance == lead_task::no_mark);
    check(std::isfinite(f.search.cur_search_speed) && f.search.cur_search_speed > 0);
    check_place(f.search);
    const std::vector<u8> saved = saved_bytes([&](u_archive& out) {
        f.selector.save_active(out, body);
        f.away.save_active(out, body);
        f.idle.save_active(out, body);
        f.cover.save_active(out, body);
        f.follow.save_active(out, body);
        f.lead.save_active(out, body);
        f.search.save_active(out, body);
    });
    check(!saved.empty());
    f.brain.tasks.update(20, 0, 0);
    check_place(f.selector);
    check_place(f.cover);
    return 0;
}
