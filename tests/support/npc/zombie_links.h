#pragma once
// Holds a body with a number of script zombie triggers that ignore what
// they are told (tests of what a held body does: no death motion, a dying
// state kept): hold_with_zombies(body, 1), then hold_with_zombies(body, 0).

#include <gtest/gtest.h>

#include "objects/base/base_npc.h"
#include "objects/vs/entity_triggers.h"

namespace support {

class deaf_zombie final : public vs::itrigger_zombie {
public:
    void begin(const gtl::weak_ptr<uobject>&) override {}
    bool signal_on_suicide() const override { return false; }
};

// Links or unlinks the one deaf trigger until `count` copies hold `body`.
inline void hold_with_zombies(base_npc& body, u16 count)
{
    static deaf_zombie trigger;
    (void)body.zombie_triggers.unlink(&trigger);
    for (u16 i = 0; i < count; ++i)
        ASSERT_TRUE(body.zombie_triggers.link(&trigger));
}

} // namespace support
