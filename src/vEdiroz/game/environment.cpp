/*
 * Owns the sun and lightning effects and carries their frame state to the scene data. on_frame
 * ages the strokes and keeps the outcome in m_frame_lightning; on_serial copies that into scene,
 * so it shows what the latest on_frame found. The effects exist only between load and unload, and
 * the frame and draw methods skip an absent one.
 */
#include "vEdiroz/game/environment.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/env_effect.h"

cenvironment* g_environment = nullptr;

namespace {

constexpr u32 effect_sun = 0;
constexpr u32 effect_lightning = 1;

void destroy_effect(env_effect_base*& effect)
{
    if (!effect)
        return;
    // _destruct must run while the object still exists. Clearing the caller's pointer afterwards
    // lets load make the effect again.
    effect->_destruct();
    delete effect;
    effect = nullptr;
}

} // namespace

cenvironment::~cenvironment()
{
    cenvironment::unload();
    // Withdrawn only when it is this object's scene, so no pointer to it outlives the object and
    // another environment's scene stays registered.
    if (urender::scene_environment() == &scene)
        urender::set_scene_environment(nullptr);
}

void cenvironment::load()
{
    // One live effect counts as loaded; going on would overwrite the owning pointers and leak the
    // effects.
    if (m_sun || m_lightning)
        return;
    m_lightning = g_render->create_env_effect(effect_lightning);
    m_sun = g_render->create_env_effect(effect_sun);
    if (cenv_effect_lightning* lightning = lightning_effect())
        lightning->load_params(m_lightning_params);
}

void cenvironment::unload()
{
    destroy_effect(m_sun);
    destroy_effect(m_lightning);
    m_sun_shader = nullptr;
}

void cenvironment::on_frame()
{
    if (cenv_effect_lightning* lightning = lightning_effect()) {
        _vector direction = {0, 1, 0, 0};
        m_frame_lightning.on = lightning->on_frame(engine.timing().engine_time(), direction);
        if (m_frame_lightning.on) {
            m_frame_lightning.direction[0] = direction.x;
            m_frame_lightning.direction[1] = direction.y;
            m_frame_lightning.direction[2] = direction.z;
        }
    }
    cenv_effect_sun* sun = m_sun ? m_sun->dcast_eff_sun() : nullptr;
    if (!sun)
        return;
    const float* d = scene.sun_dir;
    sun->set_sprite({m_sun_shader, {d[0], d[1], d[2], 0}, sun_sprite_color, sun_sprite_radius});
}

void cenvironment::on_serial()
{
    scene.lightning = m_frame_lightning.on;
    // With no stroke alive the scene keeps its last direction, so lightning_dir has meaning only
    // while scene.lightning is set.
    if (m_frame_lightning.on)
        std::copy(std::begin(m_frame_lightning.direction), std::end(m_frame_lightning.direction), scene.lightning_dir);
}

void cenvironment::render_sun()
{
    if (m_sun)
        m_sun->render();
}

void cenvironment::render_lightning()
{
    if (m_lightning)
        m_lightning->render();
}

void cenvironment::set_sun_texture(const str_shared& name)
{
    m_sun_shader = nullptr;
    if (name.size() == 0)
        return;
    char textures[300];
    std::snprintf(textures, sizeof(textures), "t_base=%s", name.c_str());
    urender::create_shader(m_sun_shader, "effects\\sun", textures, nullptr, urender::new_variation, "environment");
}

void cenvironment::set_lightning_params(const lightning_params& params)
{
    // Kept even when no effect exists yet, because load applies the stored parameters to the one
    // it makes.
    m_lightning_params = params;
    if (cenv_effect_lightning* lightning = lightning_effect())
        lightning->load_params(params);
}

cenv_effect_lightning* cenvironment::lightning_effect() const
{
    return m_lightning ? m_lightning->dcast_eff_lightning() : nullptr;
}
