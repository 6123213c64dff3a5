#pragma once
// A net_world without objects or a level, over a property table of 16 ids
// of which "score" (id 7, default 0) is persistent: what the network core
// needs in a process without the game (the loopback test, the network fuzz
// targets, tools/demo_net), with a map name standing for a level. Also a
// free UDP port of this machine.

#include "network/net_world.h"

namespace vfx::net {

inline constexpr u32 table_size = 16;
inline constexpr u32 score_property = 7;

class table_world final : public net_world {
public:
    u16 entity_id(const gtl::weak_ptr<uobject>&) const override { return no_entity; }
    gtl::weak_ptr<uobject> find_entity(u16) const override;
    str_shared object_name(const gtl::weak_ptr<uobject>&) const override { return {}; }
    bool alive(const gtl::weak_ptr<uobject>&) const override { return false; }
    gtl::weak_ptr<uobject> level_player() const override;
    bool is_level_player(const gtl::weak_ptr<uobject>&) const override { return false; }
    u32 prop_count() const override { return table_size; }
    bool prop_persistent(u32 id, s32& default_value) const override;
    void prop_value_check(u32, s32&) const override {}
    str_shared level_map() const override { return map; }
    bool level_running() const override { return running; }
    void host_lost() override {}
    // Keeps the map the host told this client to load.
    void load_map(const char* name) override { told_map = str_shared(name); }

    // The "loaded level" a host offers its joiners, whether it runs, and the
    // map a client was told.
    str_shared map;
    bool running = false;
    str_shared told_map;
};

// A UDP port the kernel hands out on loopback, free when asked.
u16 free_udp_port();

} // namespace vfx::net
