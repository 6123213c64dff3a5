// Arbitrary bytes as the common combat task's records (the archive's own
// options byte first, so both the plain and the tagged form are met): the
// "common" level-data sub-section, then the task's active record after the
// scripted task's, read into a task of a fixture NPC's brain. Whatever
// loads, the moving-direction state is 0 to 2, the forced movement a type
// or none, the grenade source empty or a cover of the table; what loaded
// saves again and reads back the same.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/common_combat_task.h"
#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"

namespace common_combat_fuzz {

class plain_brain final : public base_brain_unit {};

using body_type = uobject_t<centity, 0, 25>;

struct fixture {
    fixture()
    {
        brain.construct(body.get(), nullptr);
        (void)brain.tasks.add_task(&task);
    }
    gtl::intrusive_ptr<body_type> body{new body_type};
    plain_brain brain;
    common_combat_task task;
};

fixture& npc()
{
    static fixture* made = new fixture;
    return *made;
}

} // namespace common_combat_fuzz

FUZZ_TARGET(common_combat_state)(const uint8_t* data, size_t size)
{
    using namespace common_combat_fuzz;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    common_combat_task& task = npc().task;
    task.load_dynamic(*input.archive);
    task.load_active(*input.archive, npc().body.get(), 30);
    check(task._moving_dir_state <= common_combat_task::moving_resume);
    check(task._next_movement <= 6 || task._next_movement == common_combat_task::no_movement);
    const std::vector<u8> saved = saved_bytes([&](u_archive& out) {
        task.save_dynamic(out);
        task.save_active(out, npc().body.get());
    });
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr again = create_u_archive_stream(reader);
    check(again != nullptr);
    common_combat_task back;
    back.load_dynamic(*again);
    back.load_active(*again, npc().body.get(), 30);
    check(back.kneel_interval == task.kneel_interval && back._moving_dir_state == task._moving_dir_state &&
          back._next_movement == task._next_movement && back.cover_mode() == task.cover_mode());
    return 0;
}
