#include "game/hud/cui_mouse_cursor.h"

#include <SDL.h>

#include <algorithm>

#include "core/archive/u_archive.h"
#include "menu/menu_manager.h"
#include "menu/ui_mouse_cursor.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "physics/world/ray_front.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/window/window.h"

namespace {

// Under a cursor that hits nothing, and how far the scene is searched.
constexpr float scene_depth = 10.0f;
constexpr u32 pick_flags = 0x60000;
constexpr u32 pick_mode = 4;
// How far the entity pick looks, and what it asks for.
constexpr float entity_range = 1000.0f;
constexpr u32 entity_flags = 0x20000;

// What the ray through the pixel hits first within `range` (the level's
// view entity ignored).
bool pick_at(const _vec2<float>& pixel, float range, u32 flags, uspatial::rq_result& hit)
{
    uspatial::ray_defs ray;
    if (!ui_mouse_cursor::ray_from_mouse(ray.origin, ray.dir, pixel))
        return false;
    ray.range = range;
    ray.options = flags;
    ray.query_flags = pick_mode;
    uobject* viewer = g_level ? g_level->viewed_entity() : nullptr;
    return uspatial::ray_pick(ray, nullptr, hit, gtl::weak_ptr<uobject>(viewer));
}

// The distance to what lies under the pixel within scene_depth, else
// scene_depth.
float scene_depth_at(const _vec2<float>& pixel)
{
    uspatial::rq_result hit;
    return pick_at(pixel, scene_depth, pick_flags, hit) ? hit.distance : scene_depth;
}

} // namespace

void cui_mouse_cursor::load(u_archive& archive)
{
    if (u_archive_ptr icon = archive.do_r_section(0, "icon"))
        m_icon.load(*icon);
    m_hotspot = archive.r_vec2f(0, "cursor_hotspot_offset");
    m_icon.rect.x = home.x;
    m_icon.rect.y = home.y;
    m_at = {home, home};
}

void cui_mouse_cursor::save(u_archive& archive) const
{
    if (u_archive_ptr icon = archive.do_w_section(0, "icon", "section"))
        m_icon.save(*icon);
    archive.w_vec2f(0, "cursor_hotspot_offset", "vec2f", m_hotspot);
}

void cui_mouse_cursor::activate()
{
    m_active = true;
    m_at = {home, home};
}

cui_mouse_cursor::reading cui_mouse_cursor::follow(float w, float h, float mx, float my, const reading& now)
{
    if (!(w > 0) || !(h > 0))
        return now;
    reading next{{1024 * mx / w, 768 * my / h}, {mx, my}};
    if (mx < 0 || mx > w || my < 0 || my > h) {
        next.warp = true;
        next.warp_to = {std::clamp(mx, 0.0f, w), std::clamp(my, 0.0f, h)};
    }
    return next;
}

void cui_mouse_cursor::update_move()
{
    SDL_Window* window = engine.window().handle();
    if (!window)
        return;
    int w = 0, h = 0, wx = 0, wy = 0, gx = 0, gy = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetGlobalMouseState(&gx, &gy);
    m_at = follow(float(w), float(h), float(gx - wx), float(gy - wy), m_at);
    if (m_at.warp)
        SDL_WarpMouseInWindow(window, int(m_at.warp_to.x), int(m_at.warp_to.y));
}

bool cui_mouse_cursor::ray_entity(gtl::weak_ptr<uobject>& out) const
{
    out = {};
    uspatial::rq_result hit;
    if (!pick_at(m_at.pixel, entity_range, entity_flags, hit))
        return false;
    const icform* form = hit.form.get();
    out = form ? form->owner : gtl::weak_ptr<uobject>();
    return out.get() != nullptr;
}

float cui_mouse_cursor::depth_under() const
{
    const umainmenu::ui_menu* page = mainmenu()->active_menu();
    if (page && (!page->world_object.get() || engine.state() != cengine::state_running))
        return -1.0f;
    if (page)
        return page->get_depth();
    return g_level ? scene_depth_at(m_at.pixel) : scene_depth;
}

void cui_mouse_cursor::draw(int prefetch)
{
    update_move();
    m_icon.rect.x = m_at.design.x;
    m_icon.rect.y = m_at.design.y;
    // The invisible draw only loads the picture's texture, from the loading
    // screen while the loader thread sets the level up: it asks the level
    // for no depth.
    m_icon.draw(prefetch ? 0.0f : 1.0f, nullptr, prefetch ? -1.0f : depth_under());
}
