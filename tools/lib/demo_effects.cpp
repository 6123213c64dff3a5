/*
 * Builds a one-element flare description and adds one lightning stroke to the running environment.
 * The two functions share no state, and both report failure through their return value: null or
 * false.
 */
#include "demo_effects.h"

#include "uRender/front/flares.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/env_lightning.h"
#include "vEdiroz/game/environment.h"

namespace vfx {

flares::def* demo_flare_def(const char* name)
{
    auto* description = new flares::def;
    description->name = str_shared(name);
    urender::create_shader(description->shader, "effects\\flare", "t_base=demo\\sun", nullptr, urender::new_variation,
                           "flares");
    flares::element disc;
    disc.size = {0.05f, 0.05f};
    // Nothing else holds the description yet, so a failed push must free it here.
    if (!description->elements.push_back(disc)) {
        delete description;
        return nullptr;
    }
    return description;
}

bool strike_demo_lightning(const _vector& top, const _vector& lower, u32 duration_ms)
{
    cenv_effect_lightning* lightning = g_environment ? g_environment->lightning_effect() : nullptr;
    if (!lightning)
        return false;
    lightning_desc desc;
    desc.model = g_render->model_create(str_shared("demo\\stroke"), nullptr, 1);
    desc.from = top;
    desc.to = lower;
    desc.duration_ms = duration_ms;
    // The stroke starts at the engine's current time, so its duration counts on that clock from
    // this call.
    return lightning->append_lightning(desc, engine.timing().engine_time());
}

} // namespace vfx
