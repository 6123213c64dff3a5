// Arbitrary bytes as a look manager's saved state (the archive's own
// options byte first, so both the plain and the tagged form are met): the
// view target, the three interest lists, the deadlines, the goals and the
// modes. Lists whose counts pass the data or their room load empty; the
// current index names an interest or none; every interest weighs a number
// in [0, 1] over its whole lifetime (equal times, ramps of 0, 1, NaN); what
// loaded saves again and reads back the same lists.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/look/ai_look_manager.h"
#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace look_active_fuzz {

class bare_brain final : public base_brain_unit {
public:
    void add_tasks() override {}
};

void check_weights(const ai_interests& list)
{
    for (u32 i = 0; i < list.size(); ++i) {
        ai_interest each;
        check(list.get(i, each));
        for (u32 at : {each.start_time, each.end_time, each.start_time / 2 + each.end_time / 2, 0u, 0xFFFFFFFFu}) {
            const float w = each.calc_interest(at);
            check(w >= 0 && w <= 1);
        }
    }
}

} // namespace look_active_fuzz

FUZZ_TARGET(look_active)(const uint8_t* data, size_t size)
{
    using namespace look_active_fuzz;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    bare_brain brain;
    ai_look_manager& look = brain.look;
    look.load_active(*input.archive, 0);
    u32 total = 0;
    for (u32 id = 0; id < ai_look_manager::list_count; ++id) {
        check_weights(look.list(ai_look_manager::list_id(id)));
        total += look.list(ai_look_manager::list_id(id)).size();
    }
    ai_interest current;
    check(look.look_target_index == ai_look_manager::no_index || look.look_target_index < total);
    check(look.current_interest(current) == (look.look_target_index != ai_look_manager::no_index));
    const std::vector<u8> saved = saved_bytes([&](u_archive& out) { look.save_active(out); });
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr again = create_u_archive_stream(reader);
    check(again != nullptr);
    bare_brain other;
    other.look.load_active(*again, 0);
    for (u32 id = 0; id < ai_look_manager::list_count; ++id)
        check(other.look.list(ai_look_manager::list_id(id)).size() == look.list(ai_look_manager::list_id(id)).size());
    check(other.look.look_target_index == look.look_target_index);
    return 0;
}
