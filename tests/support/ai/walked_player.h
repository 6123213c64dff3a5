#pragma once
// A player 0.6 m wide whose place on the navigation map the test gives
// (none at first): for the shoves of bodies that run into him.

#include "objects/base/cplayer.h"

namespace support {

class walked_player final : public cplayer {
public:
    void physics_box(_aabb3& box) const override { box = {{-0.3f, 0, -0.3f, 1}, {0.3f, 1.8f, 0.3f, 1}}; }
    bool ground_pos(ground::pos& out) const override
    {
        out = node;
        return out.valid();
    }
    ground::pos node = ground::pos::invalid();
};

} // namespace support
