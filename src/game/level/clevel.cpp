#include "game/level/clevel.h"

#include <cstring>

#include "core/log/log.h"
#include "core/u_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

const str_shared& user_pause_reason()
{
    static const str_shared reason("level_user_pause");
    return reason;
}

} // namespace

bool clevel::load_static(const str_shared& level)
{
    engine.loader_log("preload");
    if (!igame_level::load_static(level))
        return false;
    engine.loader_log("hud");
    engine.loader_log("PhysX: data loading");
    engine.loader_log("bullets");
    engine.loader_log("speeches");
    load_type_tables();
    if (std::strcmp(name().c_str(), empty_level_name) == 0)
        name("");
    trace_only_flag = 1;
    load_weapon_tables();
    trace_only_flag = 0;
    return true;
}

void clevel::name(const char* level)
{
    igame_level::name(level);
}

void clevel::on_start(bool reset)
{
    igame_level::on_start(reset);
}

void clevel::unload()
{
    engine.loader_log("PhysX: cleanup");
    unload_type_tables();
    igame_level::unload();
}

void clevel::unload_dynamic()
{
    igame_level::unload_dynamic();
}

void clevel::on_frame()
{
    igame_level::on_frame();
}

void clevel::on_map_end()
{
    if (user_pause)
        engine.pop_pause(user_pause_reason(), 1);
    user_pause = 0;
}
