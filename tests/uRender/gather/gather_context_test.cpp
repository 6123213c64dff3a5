// A view's gathering: a context with nothing to gather, the completion
// hook's retries, the frustum test of a model added directly, and the
// cleaning of the item lists.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/threading/taskpool.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/frame_math.h"
#include "uRender/gather/gather_context.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// A model: a sphere of radius 1 at its origin.
class ball final : public urender::model_base {
public:
    ball()
    {
        bounding_sphere = {{0, 0, 0}, 1};
        bounding_box = {{-1, -1, -1, 0}, {1, 1, 1, 0}};
    }
    void mem_deallocate() override { delete this; }
};

// The camera at the origin looking along +z, 90 degrees, far 100.
frustum camera_frustum()
{
    frustum f;
    f.do_construct_from_matrix44(urender::perspective(90.0f, 1.0f, 0.1f, 100.0f), 0x1F);
    f._finalize();
    return f;
}

matrix_43T placed_at(float x, float y, float z)
{
    return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}};
}

struct view {
    frustum f = camera_frustum();
    u16 hint = 64;

    gather_context make(u32 flags, gather_context::completion_hook hook = {})
    {
        return gather_context(hint, gather_context::kind_smap, nullptr, &f, urender::identity(), {0, 0, 0, 1}, flags,
                              1, hook);
    }
};

TEST(gather_context, a_context_with_neither_sectors_nor_entities_is_done_at_once_and_queues_nothing)
{
    view v;
    gather_context context(v.hint, gather_context::kind_smap, nullptr, &v.f, urender::identity(), {0, 0, 0, 1},
                           gather_context::flag_view_entity, 1, {});
    EXPECT_TRUE(context.done());
    EXPECT_FALSE(engine.pool().execute_nrm()) << "no job";
    EXPECT_EQ(v.hint, 64) << "nothing gathered, nothing remembered";
}

TEST(gather_context, a_queued_gathering_finishes_in_fetch_and_writes_its_count_hint)
{
    view v;
    gather_context context(v.hint, gather_context::kind_smap, nullptr, &v.f, urender::identity(), {0, 0, 0, 1},
                           gather_context::flag_sectors, 1, {});
    context.fetch();
    EXPECT_TRUE(context.done());
    EXPECT_EQ(v.hint, 0);
    EXPECT_FLOAT_EQ(context.lod_factor(), 1.0f / 3.0f) << "not a main view";
}

// Answers false until `failures` calls have been made.
struct stubborn_hook {
    int calls = 0;
    int failures = 1000;
    bool run(gather_context&) { return ++calls > failures; }
};

TEST(gather_context, a_hook_that_keeps_failing_runs_four_times_as_jobs_and_once_more_in_finalize)
{
    view v;
    stubborn_hook hook;
    gather_context context(v.hint, gather_context::kind_smap, nullptr, &v.f, urender::identity(), {0, 0, 0, 1},
                           gather_context::flag_sectors, 1,
                           gather_context::completion_hook::bind<&stubborn_hook::run>(&hook));
    context.fetch();
    EXPECT_EQ(hook.calls, 4);
    context.finalize();
    EXPECT_EQ(hook.calls, 5);
    context.finalize();
    EXPECT_EQ(hook.calls, 5) << "the retries start again";
}

TEST(gather_context, a_hook_that_succeeds_on_its_second_call_is_not_run_by_finalize)
{
    view v;
    stubborn_hook hook;
    hook.failures = 1;
    gather_context context(v.hint, gather_context::kind_smap, nullptr, &v.f, urender::identity(), {0, 0, 0, 1},
                           gather_context::flag_sectors, 1,
                           gather_context::completion_hook::bind<&stubborn_hook::run>(&hook));
    context.fetch();
    context.finalize();
    EXPECT_EQ(hook.calls, 2);
}

TEST(gather_context, models_added_outside_the_frustum_count_as_culled_unless_no_plane_is_tested)
{
    view v;
    gather_context context(v.hint, gather_context::kind_main, nullptr, &v.f, urender::identity(), {0, 0, 0, 1},
                           gather_context::flag_sectors | gather_context::flag_primary, 1, {});
    EXPECT_FLOAT_EQ(context.lod_factor(), 1.0f);
    context.gather();
    gtl::intrusive_ptr<ball> model(new ball);
    struct {
        matrix_43T transform;
        bool all_planes;
        u32 culled;
    } const cases[] = {
        {placed_at(0, 0, 10), false, 0},     // in front
        {placed_at(0, 0, -10), false, 1},    // behind the camera
        {placed_at(0, 0, -10), true, 0},     // no plane tested
        {placed_at(50, 0, 10), false, 1},    // far to the right
        {placed_at(0, 0, 100.5f), false, 0}, // the sphere reaches over the far plane
        {placed_at(0, 0, 102), false, 1},    // wholly beyond it
    };
    for (const auto& c : cases) {
        gather_context::insert_context probe;
        probe.test_frustum = &context.view_frustum();
        const u32 planes = c.all_planes ? 0 : (1u << context.view_frustum().count) - 1;
        probe.xform = &c.transform;
        probe.origin = {c.transform.m[0][3], c.transform.m[1][3], c.transform.m[2][3], 1};
        context.add(probe, model.get(), planes);
        EXPECT_EQ(probe.culled, c.culled) << c.transform.m[0][3] << " " << c.transform.m[2][3];
    }
}

TEST(gather_context, world_space_models_are_tested_by_their_box_and_sphere)
{
    view v;
    gather_context context(v.hint, gather_context::kind_main, nullptr, &v.f, urender::identity(), {0, 0, 0, 1},
                           gather_context::flag_sectors | gather_context::flag_primary, 1, {});
    context.gather();
    ball model;
    gather_context::insert_context world;
    world.test_frustum = &context.view_frustum();
    const u32 all = (1u << context.view_frustum().count) - 1;
    context.add(world, &model, all);
    EXPECT_EQ(world.culled, 0u) << "around the camera";
    model.bounding_sphere = {{0, 0, -10}, 1};
    model.bounding_box = {{-1, -1, -11, 0}, {1, 1, -9, 0}};
    context.add(world, &model, all);
    EXPECT_EQ(world.culled, 1u);
}

// ---- cleaning ----

std::vector<float> weights_of(const r_item_list& list)
{
    std::vector<float> out;
    for (const r_item_std& item : list)
        out.push_back(item.weight);
    return out;
}

TEST(render_items, cleaning_sorts_by_weight_largest_first_and_keeps_one_of_each_run_of_a_model)
{
    ball a, b, c;
    urender::model_base* models[] = {&a, &b, &c};
    r_item_list list;
    // c seen through three portals, a through two.
    const std::pair<int, float> items[] = {{0, 0.5f}, {2, 2.0f}, {1, 8.0f}, {2, 2.0f}, {0, 0.5f}, {2, 2.0f}};
    for (const auto& [model, weight] : items) {
        r_item_std item;
        item.model = models[model];
        item.weight = weight;
        ASSERT_TRUE(list.push_back(item));
    }
    iclean(list);
    EXPECT_EQ(weights_of(list), (std::vector<float>{8.0f, 2.0f, 0.5f}));
    EXPECT_EQ(list[1].model, &c);

    r_item_list empty;
    iclean(empty);
    EXPECT_TRUE(empty.empty());
    r_item_list one;
    ASSERT_TRUE(one.push_back(r_item_std{&a}));
    iclean(one);
    EXPECT_EQ(one.size(), 1u);
}

// Lists up to 16,384 items sort keys and move each item once along the
// cycles of the order; longer ones sort the items themselves. Either way
// every item ends in its place with its own fields.
TEST(render_items, the_weight_sort_keeps_every_item_whole_on_both_sides_of_the_key_limit)
{
    std::mt19937 random(5);
    // Counts on both sides of the radix sort's least and of the key limit;
    // weights of 64 to 96 share their top bits, whose pass is left out.
    struct {
        u32 count;
        float least, spread;
    } const cases[] = {{2, 0, 125},     {3, 0, 125},     {100, 0, 125},   {511, 0, 125},   {512, 0, 125},
                       {5120, 0, 125},  {16384, 0, 125}, {16385, 0, 125}, {20000, 0, 125}, {3000, 64, 32}};
    for (const auto& k : cases) {
        const u32 count = k.count;
        std::vector<r_item_std> items(count);
        for (u32 i = 0; i < count; ++i) {
            items[i].weight = k.least + float(random() % u32(k.spread * 8)) / 8.0f;  // repeated weights too
            items[i].material_id = i;
            items[i].batch_key = u32(items[i].weight * 8.0f);
        }
        sort_by_weight(items.data(), items.data() + count);
        std::vector<bool> seen(count);
        for (u32 i = 0; i < count; ++i) {
            ASSERT_EQ(items[i].batch_key, u32(items[i].weight * 8.0f)) << count << " item " << i << " is whole";
            ASSERT_FALSE(seen[items[i].material_id]) << count << " item " << i << " twice";
            seen[items[i].material_id] = true;
            if (i) {
                ASSERT_GE(items[i - 1].weight, items[i].weight) << count << " at " << i;
            }
        }
    }
}

TEST(render_items, the_65536th_append_to_a_list_is_skipped)
{
    view v;
    gather_context context = v.make(gather_context::flag_sectors);
    context.fetch();
    r_item_std item;
    for (u32 i = 0; i < 65535; ++i)
        ASSERT_TRUE(context.append(context.items_forward, item));
    EXPECT_FALSE(context.append(context.items_forward, item));
    EXPECT_EQ(context.items_forward.size(), 65535u);
}

// A gathering thread stages its items and appends them a block at a time:
// each reaches its own list, in blocks of any size, and a full list skips
// the rest as single appends do.
TEST(render_items, staged_items_reach_their_lists_and_a_full_list_skips_the_rest)
{
    view v;
    gather_context context = v.make(gather_context::flag_sectors);
    context.fetch();
    r_item_std item;
    for (u32 i = 0; i < 65530; ++i)
        ASSERT_TRUE(context.append(context.items_forward, item));
    gather_context::insert_context insert;
    {
        gather_context::item_stage stage(context);
        insert.stage = &stage;
        for (u32 i = 0; i < 150; ++i) {
            item.weight = float(i);
            context.append(insert, i % 3 ? context.items_normal : context.items_forward, item);
            if (i == 100)
                stage.flush();
        }
        context.append(insert, context.items_decal, item);
        EXPECT_EQ(context.items_decal.size(), 0u) << "staged until the stage goes";
    }
    EXPECT_EQ(context.items_normal.size(), 100u);
    EXPECT_EQ(context.items_decal.size(), 1u);
    EXPECT_EQ(context.items_forward.size(), 65535u);
    float sum = 0;
    for (const r_item_std& normal : context.items_normal)
        sum += normal.weight;
    EXPECT_EQ(sum, 7500.0f) << "every normal item once";
}

} // namespace
