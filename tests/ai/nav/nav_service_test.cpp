// The navigation service: the installed singleton, its pooled shapes
// (radius match below 0.00001 m, counts, freed at the last reference and by
// the kit's stop), clamped octagons, the holder's clear steps, the option
// list, the map files' names and the kit's error line cut at 4,096
// characters.

#include <gtest/gtest.h>

#include <string>

#include "ai/ground/ground_graph.h"
#include "ai/memory/memory_records.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_service.h"
#include "support/log_capture.h"

namespace nav_service_cases {

using uai::navigation_service;

// The service is one object for the whole process, so whatever a test leaves in it is seen by the
// next one. TearDown therefore has to undo each kind of state the tests set: the holder, the kit
// with its shapes, and the level source.
class nav_service : public ::testing::Test {
protected:
    void TearDown() override
    {
        // mark_clear moves the current holder to the second slot and commit_clear empties that
        // slot, so the holder is gone only after both calls in this order.
        service.mark_clear();
        service.commit_clear();
        service.clear_path_engine();
        service.set_level_source({});
    }
    navigation_service& service = navigation_service::instance();
    support::log_capture log;
};

TEST_F(nav_service, is_the_installed_server)
{
    EXPECT_EQ(g_uai_server, &service);
}

TEST_F(nav_service, pooled_shapes_match_by_radius_and_go_at_their_last_reference)
{
    nav::iShape* half = service.use_shape(0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_TRUE(service.kit_running()) << "the first shape starts the kit";
    EXPECT_EQ(service.use_shape(0.5f), half);
    // 0.500005 is 0.000005 away from 0.5, under the 0.00001 limit, so it shares the entry and
    // raises its count to 3. The 0.50002 below is 0.00002 away and gets a shape of its own.
    EXPECT_EQ(service.use_shape(0.500005f), half);
    EXPECT_EQ(service.shapes().count_of(half), 3u);
    nav::iShape* other = service.use_shape(0.50002f);
    EXPECT_NE(other, half);
    // Three uses took three references, so the third free drops the entry.
    for (int i = 0; i < 3; ++i)
        service.free_shape(half);
    EXPECT_EQ(service.shapes().count_of(half), 0u);
    EXPECT_EQ(service.shapes().size(), 1u) << "the last entry took the freed place";
    service.free_shape(reinterpret_cast<nav::iShape*>(16)); // not pooled: ignored

    // A radius of 9 goes past the coordinate limit, so the octagon's corners are held at 8191 on
    // the positive side and -8191 on the negative side.
    nav::iShape* wide = service.use_shape(9.0f);
    s32 x = 0, y = 0;
    wide->vertex(0, x, y);
    EXPECT_EQ(x, 8191);
    wide->vertex(2, x, y);
    EXPECT_EQ(y, -8191);

    // Two shapes still have a reference here. Stopping the kit frees them regardless of their
    // counts, so pointers from use_shape must not be used afterwards.
    service.clear_path_engine();
    EXPECT_EQ(service.shapes().size(), 0u) << "the kit's stop takes the pool's shapes with it";
    EXPECT_FALSE(service.kit_running());
}

TEST_F(nav_service, holders_clear_in_two_steps_and_options_keep_one_value_per_id)
{
    EXPECT_EQ(service.get_ground_holder(), nullptr);
    service.mark_clear();
    EXPECT_EQ(service.get_ground_holder2(), nullptr);
    service.commit_clear();
    EXPECT_EQ(service.get_shape(0), nullptr);
    EXPECT_EQ(service.get_shape(0xFFFFFFFF), nullptr);

    ground::holder* first = service.create_ground_holder();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mesh, nullptr) << "no files: no navigation";
    // Clearing the log here makes the count below cover get_shape alone, not what creating the
    // holder may have written.
    log.clear();
    EXPECT_EQ(service.get_shape(3), nullptr);
    EXPECT_EQ(log.count("!P navigation"), 1);
    ground::holder* second = service.create_ground_holder();
    EXPECT_EQ(service.get_ground_holder(), second) << "the first went through mark_clear and commit_clear";
    EXPECT_EQ(service.get_ground_holder2(), nullptr);
    service.mark_clear();
    EXPECT_EQ(service.get_ground_holder(), nullptr);
    EXPECT_EQ(service.get_ground_holder2(), second);

    service.option(uai::option_vision_debug, 1.0f);
    service.option(uai::option_vision_debug_ex, 2.0f);
    service.option(uai::option_vision_debug, 0.0f);
    ASSERT_TRUE(options().find(uai::option_vision_debug));
    EXPECT_EQ(*options().find(uai::option_vision_debug), 0.0f) << "the id's value replaced";
    ASSERT_TRUE(options().find(uai::option_vision_debug_ex));
    EXPECT_EQ(*options().find(uai::option_vision_debug_ex), 2.0f);
    // The list is walked by hand because find hands back a single value and would hide a second
    // pair with the same id.
    u32 debug_pairs = 0;
    for (const option_holder::value& pair : options().values)
        debug_pairs += pair.id == uai::option_vision_debug ? 1 : 0;
    EXPECT_EQ(debug_pairs, 1u) << "one pair an id, in the process's option list";
}

TEST_F(nav_service, map_file_names_and_the_kit_error_line)
{
    service.set_level_source({[]() { return "Content\\Maps\\Demo\\"; }, nullptr});
    char name[128];
    // The folder keeps its case, while the extension passed in comes out in lower case.
    service.file_name_graph(".Obstacles.pc", name, sizeof name);
    EXPECT_STREQ(name, "Content\\Maps\\Demo\\nav_map.obstacles.pc");
    EXPECT_EQ(std::string(service.open_ground_holder().c_str()), "Content\\Maps\\Demo\\nav_map.bin");

    const std::string long_value(5000, 'v');
    const char* const attributes[] = {"a", "1", "b", long_value.c_str(), nullptr};
    log.clear();
    navigation_service::log_kit_error("NonFatal", "test", attributes);
    ASSERT_EQ(log.count("![PE] [NonFatal] [test] [a=1;b=vvv"), 1);
    for (const std::string& line : log.copy())
        EXPECT_LT(line.size(), 4200u);
}

} // namespace nav_service_cases
