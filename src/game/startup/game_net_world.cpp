#include "game/startup/game_net_world.h"

#include "game/cgame/cgame.h"
#include "menu/menu_manager.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

const cgame* the_game()
{
    return g_game ? g_game->dcast_cgame() : nullptr;
}

} // namespace

u16 game_net_world::entity_id(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    return found ? found->id : no_entity;
}

gtl::weak_ptr<uobject> game_net_world::find_entity(u16 id) const
{
    return g_entities && id != no_entity ? a_find_entity(id) : gtl::weak_ptr<uobject>();
}

str_shared game_net_world::object_name(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    return found ? found->name() : str_shared();
}

gtl::weak_ptr<uobject> game_net_world::level_player() const
{
    return gtl::weak_ptr<uobject>(g_level ? g_level->player() : nullptr);
}

bool game_net_world::alive(const gtl::weak_ptr<uobject>& object) const
{
    return object.get() != nullptr;
}

bool game_net_world::is_level_player(const gtl::weak_ptr<uobject>& object) const
{
    return object.get() == (g_level ? g_level->player() : nullptr);
}

u32 game_net_world::prop_count() const
{
    const cgame* game = the_game();
    return game ? game->net_prop_count() : 0;
}

bool game_net_world::prop_persistent(u32 id, s32& default_value) const
{
    const cgame* game = the_game();
    return game && game->net_prop_persistent(id, default_value);
}

void game_net_world::prop_value_check(u32 id, s32& value) const
{
    if (const cgame* game = the_game())
        (void)game->net_prop_value_check(id, value, 0);
}

str_shared game_net_world::level_map() const
{
    return g_level ? g_level->name() : str_shared();
}

bool game_net_world::level_running() const
{
    // Past the start frames of igame_level::load_state.
    return g_level && g_level->load_state() > 4;
}

void game_net_world::host_lost()
{
    umainmenu::menu_manager* menus = mainmenu();
    if (!menus)
        return;
    menus->hide();
    menus->show(str_shared("mp_game_disconnect"), gtl::weak_ptr<uobject>());
}

void game_net_world::load_map(const char* map)
{
    console()->execute("%s %s", g_level ? "change_map_cl" : "map", map);
    engine.waiter(nullptr);
}
