// The view through the mask glass: the fog of the filter used up, the
// cracked or intact overlay textures, the rules that switch the camera's
// gas-mask effect on and off, the record's crash events and the blink. The
// engine camera carries the effect (target, current, smoothed); the
// renderer's combine pass draws "$hud_gasmask" and "$hud_gasmask_dist" by
// the smoothed value.

#include <cmath>

#include "core/log/log.h"
#include "game/items/filter.h"
#include "game/items/gasmask.h"
#include "objects/base/cplayer.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 hud_gas_mask_mode = 0x4;

// The texture of a record's name, kept only when a description knows it.
urender::texture_ptr described_surface(const str_shared& name)
{
    if (!g_render || name.size() == 0)
        return {};
    urender::texture_ptr texture;
    urender::create_as_file(texture, name.c_str());
    return texture && texture->described() ? texture : urender::texture_ptr();
}

// One straight segment of the curve from `from` (at its start) to `to`:
// `part` of its `length` gone; a segment of no length is at its end.
float along(float from, float to, float part, float length)
{
    return length > 0 ? from + (to - from) * part / length : to;
}

// Two textures whose descriptions give different sizes are not one
// surface; a "$" target has no description and takes any.
bool sizes_agree(urender::texture& target, urender::texture& source)
{
    if (!target.described() || !source.described())
        return true;
    u32 width = 0, height = 0, resident = 0, source_width = 0, source_height = 0;
    target.get_bounds(width, height, resident);
    source.get_bounds(source_width, source_height, resident);
    if (width == source_width && height == source_height)
        return true;
    rlog("! gasmask: '%s' (%ux%u) cannot show '%s' (%ux%u): their sizes differ", target.handle_name().c_str(), width,
         height, source.handle_name().c_str(), source_width, source_height);
    return false;
}

// `target` takes `source`'s surface unless it shows it already (or there
// is nothing to show); a refused source is not tried again each frame.
void show(const urender::texture_ptr& target, const urender::texture_ptr& source, const urender::texture*& shown)
{
    if (!target || !source || shown == source.get())
        return;
    if (sizes_agree(*target, *source))
        target->copy_surface(source.get());
    shown = source.get();
}

} // namespace

// ---- the record ----

void gasmask::static_params::make_surfaces()
{
    indoor_surface = described_surface(indoor_hud_gasmask);
    indoor_dist_surface = described_surface(indoor_hud_gasmask_dist);
    outdoor_surface = described_surface(outdoor_hud_gasmask);
    outdoor_dist_surface = described_surface(outdoor_hud_gasmask_dist);
    for (health_set& stage : health_sets) {
        stage.dif_surface = described_surface(stage.texture_dif);
        stage.dis_surface = described_surface(stage.texture_dis);
    }
    m_shown = m_shown_dist = nullptr;
}

void gasmask::static_params::check_curve()
{
    const float tc = critical_usage_time, tm = mid_usage_time, k = float(max_filter_time);
    curve_sound = tc > 0 && tc < tm && tm < k && std::isfinite(mid_usage_value) && std::isfinite(critical_usage_value);
    if (!curve_sound)
        rlog("! gasmask: the fogging curve needs 0 < critical_usage_time < mid_usage_time < max_filter_time "
             "(%g, %g, %g) and finite values: its short segments take their end values",
             double(tc), double(tm), double(k));
}

float gasmask::static_params::fog(float time_left, float capacity) const
{
    const float t = std::isfinite(time_left) ? time_left : 0.0f;
    const float tm = mid_usage_time, tc = critical_usage_time;
    const float vm = std::isfinite(mid_usage_value) ? mid_usage_value : 0.0f;
    const float vc = std::isfinite(critical_usage_value) ? critical_usage_value : 1.0f;
    float e = 0;
    if (t >= tm)
        e = along(0.0f, vm, capacity - t, capacity - tm);
    else if (t > tc)
        e = along(vm, vc, tm - t, tm - tc);
    else
        e = along(vc, 1.0f, tc - t, tc);
    return std::isfinite(e) ? e : 0.0f;
}

void gasmask::static_params::assign_textures(bool indoor, float condition) const
{
    if (const health_set* stage = current_health_set(condition); stage && stage->dis_surface && stage->dif_surface) {
        // Crossed: the stage's "texture_dis" is the overlay.
        show(hud_gasmask, stage->dis_surface, m_shown);
        show(hud_gasmask_dist, stage->dif_surface, m_shown_dist);
        return;
    }
    show(hud_gasmask, indoor ? indoor_surface : outdoor_surface, m_shown);
    show(hud_gasmask_dist, indoor ? indoor_dist_surface : outdoor_dist_surface, m_shown_dist);
}

// ---- the rules ----

void gasmask::clear_effect()
{
    cplayer::gasmask_screen_values(false);
}

void gasmask::clear_effect_of_control() const
{
    if (g_level && g_level->controlled_entity() == parent.get())
        clear_effect();
}

void gasmask::switch_on_effect() const
{
    const uobject* wearer = parent.get();
    if (!wearer || !g_level || g_level->controlled_entity() != wearer)
        return;
    const engine_camera& camera = engine.camera();
    const bool tracks_allow = !g_game || !g_game->cameras || g_game->cameras->enable_gasmask_effect();
    if (tracks_allow || std::fabs(camera.gasmask_current) >= engine_camera::min_value_gasmask)
        cplayer::gasmask_screen_values(true);
}

void gasmask::apply_pp()
{
    cplayer* player = wearer_player();
    if (!player || !g_level || g_level->controlled_entity() != player || (igame_hud::flags & hud_gas_mask_mode) == 0)
        return;
    if (!(player->health > 0)) {
        switch_on_effect();
        return;
    }
    float e = vs_effect;
    if (e < 0) {
        const static_params* record = mask_params();
        if (!record || !current_filter())
            return;
        e = record->fog(current_time, max_filter_time());
    }
    // A forced value below the minimum (or not a number) keeps the target.
    if (e >= engine_camera::min_value_gasmask && std::isfinite(e))
        engine.camera().gasmask_target = e;
}

void gasmask::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    if (const static_params* record = mask_params(); record && tag.name.size() != 0) {
        if (tag.name == record->event_enable_crash) {
            apply_pp();
            switch_on_effect();
        } else if (tag.name == record->event_disable_crash) {
            clear_effect_of_control();
        }
    }
    device::on_event(tag, time, late);
}

void gasmask::blink(float& length)
{
    length = 0;
    if (!silent_mode() && m_view && g_game && g_game->cameras)
        if (icamera_track* track = g_game->cameras->play_track(m_view->camera_gasmask_blink, true, 0.0f,
                                                                gtl::weak_ptr<uobject>(), 0, -1.0f))
            length = track->length();
    apply_pp();
}
