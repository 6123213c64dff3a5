// How the scheduler updates a body: every frame, off the game thread, as
// moved by itself or by what carries it. A body that gave no reason left the
// schedule after its first update, and the player's frame (its movement and
// the HUD's game update) stopped with it.

#include <gtest/gtest.h>

#include "objects/base/base_npc.h"
#include "objects/base/parent_context.h"

namespace base_npc_schedule_cases {

class scheduled_body final : public base_npc {};

TEST(base_npc_schedule, a_body_is_updated_every_frame_and_a_carried_one_as_moved_by_its_owner)
{
    gtl::intrusive_ptr<scheduled_body> body(new scheduled_body);
    EXPECT_EQ(body->update_type(), 0x6200u) << "every frame, off the game thread, moving itself";
    EXPECT_TRUE(body->scheduler_slow_mtrpc()) << "its job does not wait for seven more objects";

    gtl::intrusive_ptr<uobject> lift(new uobject);
    body->set_parent(uobject::object_ref(lift.get()), parent_context{});
    EXPECT_EQ(body->update_type(), 0xA200u) << "riding a living parent";
    body->set_parent(uobject::object_ref(), parent_context{});
    EXPECT_EQ(body->update_type(), 0x6200u);
}

} // namespace base_npc_schedule_cases
