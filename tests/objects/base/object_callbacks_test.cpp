// Saveable callbacks aimed at world objects, resolved through the entity
// registry.

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "objects/entities/registry_fixture.h"
#include "vEdiroz/engine/timer_queue.h"

namespace {

using namespace registry_test;
using archive_test::bytes;
using archive_test::reading;
using archive_test::write_archive;

// This initializer runs before main, so the method is registered under its name before any fixture
// saves or loads a timer aimed at it. The result is kept because a failed append can only be
// reported later, from SetUp.
const bool s_probe_registered = serializable_calltarget_registry_instance().append(
    "recorder:on_timer", serializable_callback::function_of<&recorder::on_timer>(), serializable_callback::kind_object);

serializable_callback timer_of(recorder* target)
{
    return serializable_callback::bind<&recorder::on_timer>(target, serializable_callback::mark_object);
}

class object_callbacks : public registry_fixture {
protected:
    void SetUp() override
    {
        // The registry fixture comes up before the entity server is installed, and TearDown undoes
        // the two in reverse. A failed assertion here skips the test body, but TearDown still
        // runs.
        registry_fixture::SetUp();
        ASSERT_TRUE(s_probe_registered);
        entities_server_install(true);
    }
    void TearDown() override
    {
        entities_server_install(false);
        registry_fixture::TearDown();
    }

    static bytes save(timer_queue& timers, u32 now)
    {
        return write_archive(0, [&](u_archive& out) { timers.save_active(out, now); });
    }
    static void load(timer_queue& timers, const bytes& saved, u32 now)
    {
        reading in(saved);
        timers.load_active(*in, now);
    }
};

TEST_F(object_callbacks, timers_aimed_at_objects_reach_the_same_objects_after_loading)
{
    object_ptr player = spawn(4, "player"), door = spawn(300, "door"), lamp = spawn(301, "lamp");
    timer_queue timers;
    timers.add(timer_of(door.get()), 1100);
    timers.add(timer_of(player.get()), 1200);
    timers.add(timer_of(lamp.get()), 1300);
    // At 1000 the timers have 100, 200 and 300 left. Counted from the load at 5000, door and
    // player end at 5100 and 5200, so executing at 5250 is past both.
    const bytes saved = save(timers, 1000);

    // The lamp is gone by the time the save is loaded.
    ASSERT_TRUE(registry->e_unregister(lamp.get(), 0));
    timer_queue loaded;
    load(loaded, saved, 5000);
    // The timer whose target no longer resolves is dropped, not kept with an empty callback. The
    // lamp itself lives on through its pointer, so its call count can still be read.
    EXPECT_EQ(loaded.size(), 2u);
    loaded.execute(5250);
    EXPECT_EQ(door->timer_calls, 1);
    EXPECT_EQ(player->timer_calls, 1);
    EXPECT_EQ(lamp->timer_calls, 0);
}

TEST_F(object_callbacks, while_the_player_loads_only_player_ids_resolve)
{
    object_ptr player = spawn(4), door = spawn(300);
    timer_queue timers;
    timers.add(timer_of(door.get()), 10);
    timers.add(timer_of(player.get()), 20);
    const bytes saved = save(timers, 0);

    // The flag is raised only around the load. Both objects stay registered, so the flag alone
    // makes id 300 fail to resolve while id 4 succeeds.
    registry->player_loading = 1;
    timer_queue loaded;
    load(loaded, saved, 0);
    registry->player_loading = 0;
    ASSERT_EQ(loaded.size(), 1u);
    // Time 100 is past both due times, 10 and 20, so a door timer that had survived the load would
    // show in its count.
    loaded.execute(100);
    EXPECT_EQ(player->timer_calls, 1);
    EXPECT_EQ(door->timer_calls, 0);
}

TEST_F(object_callbacks, a_dynamic_object_saves_as_type_0_and_loads_empty)
{
    object_ptr spark = spawn(0xFFFF);
    spark->dynamic = true;
    const serializable_callback callback = timer_of(spark.get());
    const bytes saved =
        write_archive(0, [&](u_archive& out) { serializable_callback::serialize(out, "cb", &callback); });
    // The options byte, then the type byte 0 alone.
    EXPECT_EQ(saved, (bytes{0, 0}));
    reading in(saved);
    serializable_callback loaded;
    serializable_callback::deserialize(*in, "cb", &loaded);
    EXPECT_TRUE(loaded.empty());
}

} // namespace
