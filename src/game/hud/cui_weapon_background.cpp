/*
 * Loads a list of pictures, sorts it by draw order and draws it from first to last. Each picture
 * looks up a step and a stop test for its tile flag, then draws itself once or in shifted copies
 * until the test holds. Loading must finish with the sort, since drawing follows the list as it
 * stands.
 */
#include "game/hud/cui_weapon_background.h"

#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"

namespace {

// Shared by load and save so that both use the same record names; the number 7 gives "rec_0007".
constexpr const char* record_format = "rec_%04d";

struct tile_walk {
    float step_x = 0, step_y = 0;
    // The copy at (x, y) lies wholly past the screen's edge.
    bool (*passed)(float x, float y, float width, float height) = nullptr;
};

// The default case covers tile_none and any other value a file may hold: its null test makes
// draw_item::draw draw the picture once.
tile_walk walk_for(u8 flag, float width, float height)
{
    switch (flag) {
    case cui_weapon_background::tile_left:
        return {-width, 0, [](float x, float, float w, float) { return x < -w; }};
    case cui_weapon_background::tile_right:
        return {width, 0, [](float x, float, float w, float) { return x > ui_item::screen_width() + w; }};
    case cui_weapon_background::tile_up:
        return {0, -height, [](float, float y, float, float h) { return y < -h; }};
    case cui_weapon_background::tile_down:
        return {0, height, [](float, float y, float, float h) { return y > ui_item::screen_height() + h; }};
    default:
        return {};
    }
}

} // namespace

void cui_weapon_background::draw_item::load(u_archive& archive)
{
    ui_item::load(archive);
    tile_flag = archive.r_u8(0, "tile_flag");
    draw_order = archive.r_u8(0, "draw_order");
}

void cui_weapon_background::draw_item::save(u_archive& archive) const
{
    ui_item::save(archive);
    archive.w_u8(0, "tile_flag", "u8", tile_flag);
    archive.w_u8(0, "draw_order", "u8", draw_order);
}

void cui_weapon_background::draw_item::draw(float alpha) const
{
    const ui_corners at = draw_rect();
    const float width = at.x1 - at.x0, height = at.y1 - at.y0;
    const tile_walk walk = walk_for(tile_flag, width, height);
    // Without a size a copy cannot move on: it would repeat in place forever.
    if (!walk.passed || !(width > 0) || !(height > 0)) {
        ui_item::draw(alpha);
        return;
    }
    // The shift starts at zero and the test follows the drawing, so the first copy is drawn at the
    // item's own place even if that is off screen. Tiling left from x = 300 with width 256 draws
    // at 300, 44 and -212, then stops at -468, which is below -256.
    _matrix moved = m4f_identity;
    do {
        ui_item::draw(alpha, nullptr, -1.0f, nullptr, &moved);
        moved.c.x += walk.step_x;
        moved.c.y += walk.step_y;
    } while (!walk.passed(at.x0 + moved.c.x, at.y0 + moved.c.y, width, height));
}

void cui_weapon_background::sort_items(u_vector<draw_item>& items)
{
    _shell_sort(items.data(), items.size(),
                [](const draw_item& a, const draw_item& b) { return a.draw_order < b.draw_order; });
}

void cui_weapon_background::load(u_archive& archive)
{
    // Cleared before reading, so a configuration without the array leaves an empty list.
    m_items.clear(true);
    auto rows = archive.r_array(0, "items", record_format);
    if (rows) {
        for (auto* row = rows->next(); *row; row = rows->next()) {
            draw_item item;
            item.load(**row);
            // Tested before the push, so a partly read item never enters the list; those read
            // before it are kept and still sorted.
            if ((*row)->failed()) {
                rlog("! weapon background: the item list ends inside item %u", rows->index() - 1);
                break;
            }
            if (!grown(m_items.push_back(item), "weapon background items"))
                break;
        }
    }
    sort_items(m_items);
}

void cui_weapon_background::save(u_archive& archive) const
{
    // The array is opened with the full count, and the loop takes one record for each item.
    auto rows = archive.w_array(0, "items", record_format, m_items.size());
    for (const draw_item& item : m_items)
        item.save(**rows->next());
}

void cui_weapon_background::draw(float alpha) const
{
    for (const draw_item& item : m_items)
        item.draw(alpha);
}
