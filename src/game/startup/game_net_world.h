#pragma once
// game_net_world: the game's side of the network core's net_world, over
// the entity registry, the level, the game's "net_props" table and the
// menus. The start-up installs one for the run.
//
// Threads: the main thread, as the core calls it.

#include "network/net_world.h"

class game_net_world final : public net_world {
public:
    u16 entity_id(const gtl::weak_ptr<uobject>& object) const override;
    gtl::weak_ptr<uobject> find_entity(u16 id) const override;
    str_shared object_name(const gtl::weak_ptr<uobject>& object) const override;
    bool alive(const gtl::weak_ptr<uobject>& object) const override;
    gtl::weak_ptr<uobject> level_player() const override;
    bool is_level_player(const gtl::weak_ptr<uobject>& object) const override;
    u32 prop_count() const override;
    bool prop_persistent(u32 id, s32& default_value) const override;
    void prop_value_check(u32 id, s32& value) const override;
    // The level's name; it runs past its start frames.
    str_shared level_map() const override;
    bool level_running() const override;
    // Hides the current page and shows "mp_game_disconnect".
    void host_lost() override;
    // "change_map_cl" while a level is loaded, else "map", then the
    // loader's wait ends.
    void load_map(const char* map) override;
};
