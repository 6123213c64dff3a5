#include "game/world/lamp.h"

#include "game/cgame/cgame.h"
#include "objects/vs/object_actions.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

bool lamp::die(const hit_info& h)
{
    const bool died = centity::die(h);
    if (died)
        if (cgame* game = g_game ? g_game->dcast_cgame() : nullptr)
            game->report_death(this, h);
    return died;
}

void lamp::vs_turn_light(const vs::iaction_turn_light* action, const serializable_vs_callback& callback)
{
    (void)callback;
    if (!action)
        return;
    switch (action->onoff) {
    case vs::iaction_turn_light::turn_off:
        enable(false);
        break;
    case vs::iaction_turn_light::turn_on:
        enable(true);
        break;
    case vs::iaction_turn_light::flip:
        enable(!enabled());
        break;
    default:
        break;
    }
}

void lamp::vs_play_coloranim(const vs::iaction_play_coloranim* action, const coloranim* const& animation)
{
    color_anim_owner = action;
    color_anim = animation;
    color_anim_start = engine.timing().engine_time();
}

void lamp::vs_stop_coloranim(const vs::iaction_play_coloranim* action)
{
    if (!action || action != color_anim_owner)
        return;
    color_anim_owner = nullptr;
    color_anim = nullptr;
}

void lamp::enable(bool on)
{
    if (!light || enabled() == on)
        return;
    light->notify_change(true);
    if (on)
        light->data.flags |= urender::light_flags::enabled;
    else
        light->data.flags &= ~urender::light_flags::enabled;
}

bool lamp::enabled() const
{
    return light && (light->data.flags & urender::light_flags::enabled);
}
