// The HUD manager's side of its hud items: the frame step poses them after
// the engine camera, the draw gathers the serial copy under the HUD's
// projection (chud_item_registry.h says which thread does what).

#include "game/hud/chudmanager.h"
#include "game/items/player_map_hud_item.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"

void chudmanager::pose_hud_items()
{
    if (!m_hud_shown)
        return;
    const engine_camera& view = engine.camera();
    hud_camera camera;
    camera.position = {view.position.x, view.position.y, view.position.z};
    camera.direction = {view.direction.x, view.direction.y, view.direction.z};
    camera.up = {view.up.x, view.up.y, view.up.z};
    camera.right = {view.right.x, view.right.y, view.right.z};
    camera.fov_ratio = r_base_fov > 0 ? view.fov / r_base_fov : 1.0f;
    camera.dt = engine.timing().delta();
    camera.hud_transform = engine.hud_matrix;
    m_hud_items.frame_step(camera);
}

void chudmanager::draw_hud_items(gather_context& context)
{
    if (!m_hud_items_drawable || !g_render)
        return;
    for (chud_item* item : m_hud_items.render_copy()) {
        if (!item->render_active)
            continue;
        const hud_renderstate& state = item->render_state;
        for (u32 i = 0; i < state.model_count; ++i)
            g_render->add_model(context, &state.transforms[i], gtl::intrusive_ptr<urender::model>(state.models[i]),
                                true, true, nullptr);
    }
    // The world objects hanging on their locators, with the hud models
    // they hang on.
    for (const chud_item_registry::attached_draw& each : m_hud_items.attached_render_copy())
        g_render->add_model(context, &each.transform, each.model, true, true, nullptr);
}

void chudmanager::render_hud_items_wms(const engine_camera& camera, bool forward)
{
    for (chud_item* item : m_hud_items.render_copy())
        if (item->render_active && item->forward_rendering() == forward)
            item->render_wms(camera);
}

void chudmanager::retranslate()
{
    for (chud_item* item : m_hud_items.render_copy())
        if (player_map_hud_item* map = item->dcast_player_map_hud_item())
            map->retranslate();
}
