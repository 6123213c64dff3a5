#pragma once
// A network core that plays the host (local player index 0) or a client and
// keeps a copy of every clone item list it queues.

#include <vector>

#include "network/net_core.h"
#include "objects/entities/entities_core.h"

namespace level_test {

// The host (index 0) or a client; keeps a copy of every item list it queues.
class clone_network final : public net_core {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    using clone_item = entities_core::clone_item;

    s32 local_player_index() const override { return player_index; }
    bool is_client() const override { return player_index > 0; }
    void send_clone(const object_ref& source, u_vector<clone_item>& items, const object_ref& place,
                    const gtl::weak_ptr<ucover::cover>& cover, const object_ref& holder, int clone_flag,
                    const clone_origin& origin) override
    {
        sent.emplace_back(items.begin(), items.end());
        net_core::send_clone(source, items, place, cover, holder, clone_flag, origin);
    }
    std::vector<std::vector<clone_item>> sent;
    s32 player_index = 0;
};

} // namespace level_test
