// The demo's HUD atlas, which the demo configuration's weapon widget, use
// prompt and quick-throw selector draw their pictures from: no two cells
// share texels (a later picture would paint over an earlier one), each
// item picture leaves the ring of texels round its cell clear (the items
// are drawn a texel in, and filtering reads that ring) while it covers a
// good share of the cell, the device menu's pictures are solid at their
// middle, and the empty mark is an outline with a clear middle, not a mark
// over the slot's middle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/texture_writers.h"

namespace {

struct named_cell {
    const char* name;
    vfx::hud_atlas_cell cell;
};

const std::vector<named_cell>& pictures()
{
    static const std::vector<named_cell> cells = {
        {"rifle", vfx::hud_atlas_rifle},     {"shotgun", vfx::hud_atlas_shotgun}, {"pistol", vfx::hud_atlas_pistol},
        {"crossbow", vfx::hud_atlas_crossbow}, {"knife", vfx::hud_atlas_knife},   {"grenade", vfx::hud_atlas_grenade},
        {"mine", vfx::hud_atlas_mine},       {"charge", vfx::hud_atlas_charge},   {"gasmask", vfx::hud_atlas_gasmask},
        {"hand", vfx::hud_atlas_hand},       {"medkit", vfx::hud_atlas_medkit},   {"filter", vfx::hud_atlas_filter},
        {"goggles", vfx::hud_atlas_goggles}, {"charger", vfx::hud_atlas_charger}, {"next", vfx::hud_atlas_next}};
    return cells;
}

std::vector<named_cell> every_cell()
{
    std::vector<named_cell> cells = {{"frame", vfx::hud_atlas_frame},       {"glow", vfx::hud_atlas_glow},
                                     {"band", vfx::hud_atlas_band},         {"magazine", vfx::hud_atlas_magazine},
                                     {"empty", vfx::hud_atlas_empty},       {"ammo_a", vfx::hud_atlas_ammo_a},
                                     {"ammo_b", vfx::hud_atlas_ammo_b},     {"dpad", vfx::hud_atlas_dpad},
                                     {"buttons", vfx::hud_atlas_buttons}};
    cells.insert(cells.end(), pictures().begin(), pictures().end());
    return cells;
}

u8 alpha_at(const vfx::rgba_image& image, s32 x, s32 y)
{
    return image.pixels[(size_t(y) * image.width + size_t(x)) * 4 + 3];
}

} // namespace

TEST(demo_atlas, cells_lie_inside_the_atlas_and_share_no_texel)
{
    const std::vector<named_cell> cells = every_cell();
    const s32 edge = s32(vfx::hud_atlas_edge);
    for (size_t i = 0; i < cells.size(); ++i) {
        const vfx::hud_atlas_cell& a = cells[i].cell;
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= edge && a.y + a.h <= edge) << cells[i].name;
        for (size_t j = i + 1; j < cells.size(); ++j) {
            const vfx::hud_atlas_cell& b = cells[j].cell;
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << cells[i].name << " and " << cells[j].name;
        }
    }
}

TEST(demo_atlas, item_pictures_fill_their_cells_inside_a_clear_ring)
{
    const vfx::rgba_image image = vfx::hud_atlas_image();
    ASSERT_EQ(image.width, vfx::hud_atlas_edge);
    for (const named_cell& picture : pictures()) {
        const vfx::hud_atlas_cell& c = picture.cell;
        u32 ring = 0, covered = 0;
        for (s32 y = 0; y < c.h; ++y)
            for (s32 x = 0; x < c.w; ++x) {
                const u8 alpha = alpha_at(image, c.x + x, c.y + y);
                const bool edge = x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1;
                ring += edge && alpha != 0;
                covered += alpha > 128;
            }
        EXPECT_EQ(ring, 0u) << picture.name;
        EXPECT_GT(covered, u32(c.w * c.h) / 8) << picture.name << ": a silhouette, not a speck";
    }
}

TEST(demo_atlas, the_device_pictures_are_solid_at_their_middle)
{
    const vfx::rgba_image image = vfx::hud_atlas_image();
    for (const named_cell& device : std::vector<named_cell>{{"medkit", vfx::hud_atlas_medkit},
                                                            {"gasmask", vfx::hud_atlas_gasmask},
                                                            {"filter", vfx::hud_atlas_filter},
                                                            {"goggles", vfx::hud_atlas_goggles},
                                                            {"charger", vfx::hud_atlas_charger},
                                                            {"next", vfx::hud_atlas_next}}) {
        const vfx::hud_atlas_cell& c = device.cell;
        for (s32 y = c.h / 2 - 2; y < c.h / 2 + 2; ++y)
            for (s32 x = c.w / 2 - 2; x < c.w / 2 + 2; ++x)
                EXPECT_EQ(alpha_at(image, c.x + x, c.y + y), 255) << device.name << " at " << x << ", " << y;
    }
}

TEST(demo_atlas, the_empty_mark_is_an_outline_with_a_clear_middle)
{
    const vfx::rgba_image image = vfx::hud_atlas_image();
    const vfx::hud_atlas_cell& c = vfx::hud_atlas_empty;
    u32 middle = 0, outline = 0;
    for (s32 y = 0; y < c.h; ++y)
        for (s32 x = 0; x < c.w; ++x) {
            const bool inner = x >= c.w / 4 && x < 3 * c.w / 4 && y >= c.h / 4 && y < 3 * c.h / 4;
            (inner ? middle : outline) += alpha_at(image, c.x + x, c.y + y) != 0;
        }
    EXPECT_EQ(middle, 0u);
    EXPECT_GT(outline, 0u);
}
