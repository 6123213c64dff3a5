#pragma once
// A net_world without a level, over a property table of 16 ids of which
// "score" (id 7, default 0) is persistent: what the network core needs in
// a process without the game (the loopback test, the network fuzz targets,
// tools/demo_net), with a map name standing for a level. It has no objects
// but the players' bodies asked for (add_body), and keeps the chat lines
// shown. Also a free UDP port of this machine.

#include <map>
#include <string>
#include <vector>

#include "network/net_world.h"

namespace vfx::net {

inline constexpr u32 table_size = 16;
inline constexpr u32 score_property = 7;

class table_world final : public net_world {
public:
    table_world();
    ~table_world();
    table_world(const table_world&) = delete;
    table_world& operator=(const table_world&) = delete;

    u16 entity_id(const gtl::weak_ptr<uobject>& object) const override;
    gtl::weak_ptr<uobject> find_entity(u16 id) const override;
    str_shared object_name(const gtl::weak_ptr<uobject>&) const override { return {}; }
    bool alive(const gtl::weak_ptr<uobject>& object) const override;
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
    // Counts the difficulty changes the level was told to apply.
    void apply_difficulty() override { ++difficulty_applied; }
    bool show_chat(const str_shared& sender, const char* text) override;

    // A player's body under the id, which the world then knows.
    void add_body(u16 id);

    // The "loaded level" a host offers its joiners, whether it runs, and the
    // map a client was told.
    str_shared map;
    bool running = false;
    str_shared told_map;
    u32 difficulty_applied = 0;
    // "sender: text", in the order shown.
    std::vector<std::string> chat;

private:
    std::map<u16, gtl::intrusive_ptr<uobject>> m_bodies;
};

// A UDP port the kernel hands out on loopback, free when asked.
u16 free_udp_port();

} // namespace vfx::net
