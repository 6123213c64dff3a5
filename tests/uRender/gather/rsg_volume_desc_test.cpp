// The world boxes of a far cascade's casters: items in world space keep
// their model's box, placed items turn it by their unit axes and move it,
// drawn items are skipped.

#include <gtest/gtest.h>

#include "support/box_expect.h"
#include "uRender/front/crender.h"
#include "uRender/models/model_base.h"

namespace {

class block final : public urender::model_base {
public:
    block() { bounding_box = {{0, 0, 0, 0}, {2, 1, 1, 0}}; }
    void mem_deallocate() override { delete this; }
};

TEST(rsg_gen_volume_desc, boxes_of_unprocessed_items_in_the_world)
{
    block model;
    // Stored transposed: a quarter turn about z (model x to world y, model
    // y to world -x), scaled by 3, moved to (10, 0, 5).
    const matrix_43T turned[2] = {{{{0, -3, 0, 10}, {3, 0, 0, 0}, {0, 0, 3, 5}}}, {}};
    r_item_list items;
    r_item_std item;
    item.model = &model;
    ASSERT_TRUE(items.push_back(item));
    item.xform = turned;
    ASSERT_TRUE(items.push_back(item));
    item.processed = 1;
    ASSERT_TRUE(items.push_back(item));

    u_vector<_aabb3> out;
    ASSERT_TRUE(out.push_back({{-1, -1, -1, 0}, {-1, -1, -1, 0}}));
    urender::crender::rsg_gen_volume_desc(out, items, false);
    ASSERT_EQ(out.size(), 3u);
    expect_box(out[0], {-1, -1, -1}, {-1, -1, -1});
    expect_box(out[1], {0, 0, 0}, {2, 1, 1});
    // The scale is left out: the box keeps its size.
    expect_box(out[2], {9, 0, 5}, {10, 2, 6});
}

TEST(rsg_gen_volume_desc, room_is_made_unless_asked_not_to)
{
    block model;
    r_item_list items;
    r_item_std item;
    item.model = &model;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(items.push_back(item));
    u_vector<_aabb3> reserved, grown_list;
    urender::crender::rsg_gen_volume_desc(reserved, items, false);
    urender::crender::rsg_gen_volume_desc(grown_list, items, true);
    EXPECT_EQ(reserved.capacity(), 40u);
    EXPECT_EQ(reserved.size(), 40u);
    EXPECT_EQ(grown_list.size(), 40u);
}

} // namespace
