// The weapon screens' backdrop: its section read back, the order of its
// items (ascending draw order, equal ones in the order the file's shell sort
// leaves them) and where its tiled items are repeated on a 1024 x 768 screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "game/hud/cui_weapon_background.h"
#include "game_data/hud_config_writer.h"
#include "support/level_doubles.h"
#include "support/quad_render.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace weapon_background_test {

using quad_render = support::quad_render;

// A picture at (x, y), w x h pixels; its texture names it.
vfx::hud_background_item picture(const char* name, u8 tile_flag, u8 draw_order, s32 x = 0, s32 y = 0, s32 w = 10,
                                 s32 h = 10)
{
    vfx::hud_background_item b;
    b.item.texture = name;
    b.item.wnd_rect = {x, y, w, h};
    b.item.scale = 3;
    b.tile_flag = tile_flag;
    b.draw_order = draw_order;
    return b;
}

// Keeps the items in the order given, as sorting is the loader's work. The bytes are returned on
// their own so a test can cut them short.
vfx::bytes section_bytes(const std::vector<vfx::hud_background_item>& items, u8 options = 0)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_weapon_background(out, items); });
}

// Puts the window at 1024 x 768, the size the tiling limits below are worked out from, and
// restores the earlier size and renderer afterwards.
class weapon_background : public ::testing::Test {
protected:
    void SetUp() override
    {
        width = engine.window().width();
        height = engine.window().height();
        engine.window().initialize(1024, 768, true, &native, &native);
        saved_render = g_render;
        g_render = &render;
    }
    void TearDown() override
    {
        g_render = saved_render;
        engine.window().initialize(width ? width : 1024, height ? height : 768, true, &native, &native);
    }
    // Loads into the same background each time, so later calls in a test also check that the old
    // list is gone. A fatal check here leaves this helper but not the test that called it.
    void load(const std::vector<vfx::hud_background_item>& items)
    {
        const vfx::bytes bytes = section_bytes(items);
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
        ASSERT_NE(in, nullptr);
        background.load(*in);
        ASSERT_FALSE(in->failed());
    }
    // Joins the texture names without a separator, which is clear as long as each name is one
    // letter.
    std::string order() const
    {
        std::string names;
        for (const cui_weapon_background::draw_item& item : background.items())
            names += item.texture.c_str();
        return names;
    }

    static inline int native = 0;
    u32 width = 0, height = 0;
    quad_render render;
    urender::server* saved_render = nullptr;
    cui_weapon_background background;
};

TEST_F(weapon_background, items_are_sorted_by_draw_order_and_equal_ones_as_the_shell_sort_leaves_them)
{
    struct row {
        const char* what;
        std::vector<u8> orders;  // item i is named by the letter 'a' + i
        const char* sorted;
    };
    // In the row of five, the pass with gap 4 compares items 0 and 4, orders 1 and 0, and swaps
    // them: "abcde" becomes "ebcda". The pass with gap 1 then finds 0, 1, 1, 1, 1 and moves
    // nothing. A stable sort would give "eabcd" instead. With four items no pair lies 4 apart, so
    // equal ones keep their order.
    const row rows[] = {
        {"two out of order", {1, 0}, "ba"},
        {"four keep the file order of equal ones", {1, 0, 1, 0}, "bdac"},
        {"five: the gap-4 pass moves the first behind its equals", {1, 1, 1, 1, 0}, "ebcda"},
        {"already sorted", {0, 1, 2, 3, 4, 5}, "abcdef"},
        {"none", {}, ""},
    };
    for (const row& r : rows) {
        std::vector<vfx::hud_background_item> items;
        std::vector<std::string> names;
        // All names are made before a pointer to one is taken below: a growing vector moves its
        // strings, and the characters of short ones move with them.
        for (size_t i = 0; i < r.orders.size(); ++i)
            names.push_back(std::string(1, char('a' + i)));
        for (size_t i = 0; i < r.orders.size(); ++i)
            items.push_back(picture(names[i].c_str(), 0, r.orders[i]));
        load(items);
        EXPECT_EQ(order(), r.sorted) << r.what;
    }
}

TEST_F(weapon_background, the_section_reads_back_as_saved_and_a_new_load_replaces_the_list)
{
    // The first item has the higher draw order, so the list is already turned round when it is
    // saved: "a" is at index 1 in the copy read back.
    load({picture("a", 2, 3, 5, 6, 7, 8), picture("b", 4, 1)});
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        // The inner block destroys the archive before the storage is read below.
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        background.save(*out);
    }
    ASSERT_EQ(order(), "ba");
    cui_weapon_background again;
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(storage->begin(), storage->size()));
    again.load(*in);
    ASSERT_EQ(again.items().size(), 2u);
    EXPECT_EQ(again.items()[1].tile_flag, 2);
    EXPECT_EQ(again.items()[1].draw_order, 3);
    EXPECT_EQ(again.items()[1].rect.x, 5);
    // A list that was added to instead of replaced would still name "a" and "b".
    load({picture("c", 0, 0)});
    EXPECT_EQ(order(), "c");
}

TEST_F(weapon_background, a_cut_section_fails_without_a_crash)
{
    const vfx::bytes whole = section_bytes({picture("a", 0, 0), picture("b", 0, 1), picture("c", 0, 2)});
    // From nothing at all up to a single missing byte, which still leaves the last item
    // incomplete.
    for (size_t cut : {size_t(0), whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        // A new widget for each cut, so that items from a longer cut are not counted for a shorter
        // one.
        cui_weapon_background cut_one;
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(whole.data(), cut));
        // A cut may leave too little to open a stream at all; there is then nothing to load.
        if (!in)
            continue;
        cut_one.load(*in);
        EXPECT_TRUE(in->failed()) << cut;
        // Items read before the cut may stay, but not all three.
        EXPECT_LT(cut_one.items().size(), 3u) << cut;
    }
}

TEST_F(weapon_background, tiled_items_repeat_from_their_place_until_a_copy_lies_past_the_edge)
{
    struct row {
        const char* what;
        vfx::hud_background_item item;
        std::vector<float> at;  // x for the horizontal flags, else y
        bool horizontal;
    };
    // The limits are the screen plus one item. Right: 1024 + 300 = 1324, so 1300 is drawn and 1600
    // is not. Left: -200 is drawn, while -500 lies below -300. Up: -100 is drawn and -300 lies
    // below -200. Down: 768 + 200 = 968, so 900 is drawn and 1100 is not.
    const row rows[] = {
        {"once", picture("t", 0, 0, 100, 100, 300, 200), {100}, true},
        {"an unknown flag once", picture("t", 5, 0, 100, 100, 300, 200), {100}, true},
        {"left until x < -width", picture("t", 1, 0, 100, 100, 300, 200), {100, -200}, true},
        {"right until x > W + width", picture("t", 2, 0, 100, 100, 300, 200), {100, 400, 700, 1000, 1300}, true},
        {"up until y < -height", picture("t", 3, 0, 100, 100, 300, 200), {100, -100}, false},
        {"down until y > H + height", picture("t", 4, 0, 100, 100, 300, 200), {100, 300, 500, 700, 900}, false},
    };
    for (const row& r : rows) {
        load({r.item});
        render.quads.clear();
        background.draw(1.0f);
        // One quad for each copy, in the order drawn, so the comparison checks the direction and
        // the step as well as the count.
        std::vector<float> at;
        for (const quad_render::quad& q : render.quads)
            at.push_back(r.horizontal ? q.x : q.y);
        EXPECT_EQ(at, r.at) << r.what;
    }
}

// The step between copies is the item's size. With a size of zero the next copy would lie on the
// same spot and the edge would not be reached, so the repeat must end after one.
TEST_F(weapon_background, a_tiled_item_without_size_is_drawn_once)
{
    for (u8 flag = 1; flag <= 4; ++flag) {
        vfx::hud_background_item flat = picture("t", flag, 0, 100, 100, 300, 200);
        // Flags 1 and 2 repeat sideways and lose their width; 3 and 4 repeat up and down and lose
        // their height.
        flat.item.icon_scale = flag <= 2 ? _vec2<float>{0, 1} : _vec2<float>{1, 0};
        load({flat});
        render.quads.clear();
        background.draw(1.0f);
        EXPECT_EQ(render.quads.size(), 1u) << int(flag);
    }
}

} // namespace weapon_background_test
