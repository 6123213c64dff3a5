/*
 * Applies death, script actions and shadow switching to the lamp's light record. The light changes
 * share one pattern: return early when there is no light or nothing to change, announce the change
 * to the light, then write its flags. The colour animation is only recorded here, as owner,
 * animation and start time.
 */
#include "game/world/lamp.h"

#include "game/cgame/cgame.h"
#include "objects/vs/object_actions.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

bool lamp::die(const hit_info& h)
{
    // The base class decides first; when it returns false nothing is reported, so listeners hear
    // only of deaths that took effect.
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
    // Ownership keeps a late stop harmless: if request A plays, then B plays, a stop from A finds
    // B as owner and leaves B's animation running.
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

void lamp::vs_shadowed(int on)
{
    if (!light)
        return;
    using namespace urender;
    static constexpr u32 pairs[][2] = {{light_omni_normal, light_omni_shadowed},
                                       {light_spot_normal, light_spot_shadowed},
                                       {light_quad_normal, light_quad_shadowed},
                                       {light_directional_normal, light_directional_shadowed}};
    const u32 type = light->data.type();
    for (const auto& pair : pairs) {
        // Non-zero `on` searches the plain column and writes the shadowed one; zero swaps the
        // columns. A type already in the wanted column matches no row, so the light gets no change
        // notice.
        const u32 from = pair[on ? 0 : 1], to = pair[on ? 1 : 0];
        if (type != from)
            continue;
        light->notify_change();
        // Only the type bits are replaced, so the enabled bit and other flags survive the switch.
        light->data.flags = (light->data.flags & ~light_flags::type_mask) | to;
        return;
    }
}

bool lamp::enabled() const
{
    return light && (light->data.flags & urender::light_flags::enabled);
}
