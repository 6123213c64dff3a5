#include "game/world/stealth_base.h"

#include <algorithm>

#include "game/world/environment/environment.h"
#include "sound/sound_manager.h"
#include "vEdiroz/game/igame.h"

stealth_base::input stealth_base::light_at(const _vec3<float>& point)
{
    input light;
    // The game's environment is always the game's own kind.
    const cenvironment* environment = g_game ? static_cast<const cenvironment*>(g_game->environment) : nullptr;
    if (!environment)
        return light;
    const cenv_mixer& mixer = environment->mixer();
    const env_handle_desc& now = mixer.current;
    light.ambient = {now.ambient.x + now.hemi_color.x, now.ambient.y + now.hemi_color.y,
                     now.ambient.z + now.hemi_color.z};
    if (g_sound->pick_outdoor(point)) {
        light.sun_colour = {now.sun_color.x, now.sun_color.y, now.sun_color.z};
        light.sun_travel = {mixer.sun_dir.x, mixer.sun_dir.y, mixer.sun_dir.z};
    }
    return light;
}

void stealth_base::update(const input& light)
{
    colour = {light.ambient.x + light.sun_colour.x, light.ambient.y + light.sun_colour.y,
              light.ambient.z + light.sun_colour.z};
    direction = {-light.sun_travel.x, -light.sun_travel.y, -light.sun_travel.z};
    sound_level = 0;
    luminosity = std::clamp(std::max({colour.x, colour.y, colour.z}), 0.0f, 1.0f);
}
