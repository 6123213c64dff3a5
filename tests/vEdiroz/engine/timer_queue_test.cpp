// The timer queue: its order rule, changes from callbacks, and its saved form.

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/archive/callback_targets_fake.h"
#include "core/archive/callback_targets_fake.h"
#include "core/fs/compression.h"
#include "vEdiroz/engine/timer_queue.h"

using namespace archive_test;
using namespace callback_test;

namespace {

using names = std::vector<std::string>;

u32 timer_code()
{
    return compression::crc32("toy:on_timer", 12);
}

bytes save_queue(timer_queue& queue, u32 now, u8 options = 0x10)
{
    return write_archive(options, [&](u_archive& out) { queue.save_active(out, now); });
}

void load_queue(timer_queue& queue, const bytes& saved, u32 now)
{
    reading in(saved);
    queue.load_active(*in, now);
}

} // namespace

TEST(timer_queue, runs_entries_due_strictly_before_now_earliest_then_oldest_first)
{
    world targets;
    toy a("a", 1), b("b", 2), c("c", 3), d("d", 4), e("e", 5);
    timer_queue queue;
    queue.add(d.timer(), 300);
    queue.add(a.timer(), 100);
    queue.add(b.timer(), 200);
    queue.add(c.timer(), 200);
    queue.add(e.timer(), 200);

    queue.execute(100);  // nothing is due before 100
    EXPECT_TRUE(calls().empty());
    queue.execute(101);
    EXPECT_EQ(calls(), names{"a:on_timer"});
    calls().clear();
    queue.execute(201);
    EXPECT_EQ(calls(), (names{"b:on_timer", "c:on_timer", "e:on_timer"}));
    EXPECT_EQ(queue.size(), 1u);
    calls().clear();
    queue.execute(0xFFFFFFFF);
    EXPECT_EQ(calls(), names{"d:on_timer"});
    EXPECT_EQ(queue.size(), 0u);
}

TEST(timer_queue, callbacks_may_change_the_queue)
{
    world targets;
    struct chain {
        timer_queue* queue;
        toy* victim;
        int fired = 0;
        void on_fire()
        {
            ++fired;
            queue->remove(victim->timer());
            if (fired < 3)
                queue->add(serializable_callback::bind<&chain::on_fire>(this, 0), 150);
        }
    };
    timer_queue queue;
    toy victim("victim", 1), later("later", 2);
    chain link{&queue, &victim};
    queue.add(serializable_callback::bind<&chain::on_fire>(&link, 0), 100);
    queue.add(victim.timer(), 120);
    queue.add(later.timer(), 500);
    // The first call removes the victim and re-adds itself at 150, which is
    // still due before 200 and runs in the same pass.
    queue.execute(200);
    EXPECT_EQ(link.fired, 3);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(queue.size(), 1u);
}

TEST(timer_queue, remove_and_gettime_find_every_equal_callback)
{
    world targets;
    toy a("a", 1), b("b", 2);
    timer_queue queue;
    queue.add(a.timer(), 10);
    queue.add(b.timer(), 20);
    queue.add(a.timer(), 30);
    queue.add(serializable_callback::bind<&toy::on_other>(&a, serializable_callback::mark_object), 40);

    u_vector<u32> times;
    EXPECT_TRUE(times.push_back(7));
    queue.gettime(a.timer(), times);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0], 7u);  // appended after what was there
    EXPECT_EQ(times[1], 30u);
    EXPECT_EQ(times[2], 10u);

    EXPECT_TRUE(queue.remove(a.timer()));
    EXPECT_FALSE(queue.remove(a.timer()));
    EXPECT_EQ(queue.size(), 2u);
    queue.execute(100);
    EXPECT_EQ(calls(), (names{"b:on_timer", "a:on_other"}));
}

TEST(timer_queue, refuses_an_empty_callback)
{
    log_capture log;
    timer_queue queue;
    queue.add(serializable_callback(), 10);
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_TRUE(log.has("empty callback"));
}

TEST(timer_queue, saved_form)
{
    world targets;
    toy a("a", 1), b("b", 2);
    timer_queue queue;
    EXPECT_EQ(save_queue(queue, 5000), bytes(image().u8v(0x10).u32v(0)));

    queue.add(a.timer(), 6500);
    queue.add(b.timer(), 7000);
    // Plain and temporary callbacks are not saved.
    queue.add(serializable_callback::bind<&toy::on_timer>(&a, 0), 6000);
    queue.add(serializable_callback::bind<&toy::on_timer>(&a, serializable_callback::mark_temporary), 6000);
    const bytes expected = image()
                               .u8v(0x10)
                               .u32v(2)
                               .u32v(2)
                               .u32v(2000)  // latest first
                               .u8v(2).u8v(1).text("b").u16v(2).u32v(timer_code())
                               .u32v(1500)
                               .u8v(2).u8v(1).text("a").u16v(1).u32v(timer_code());
    EXPECT_EQ(save_queue(queue, 5000), expected);
}

TEST(timer_queue, loaded_timers_keep_their_remaining_time)
{
    world targets;
    toy a("a", 1), b("b", 2), c("c", 3);
    targets.add(&a);
    targets.add(&b);
    targets.add(&c);
    for (u8 options : {0x10, 0x11, 0x34, 0x35}) {
        SCOPED_TRACE(int(options));
        calls().clear();
        timer_queue queue;
        queue.add(a.timer(), 6500);
        queue.add(b.timer(), 6500);
        queue.add(c.timer(), 5200);
        const bytes saved = save_queue(queue, 5000, options);

        timer_queue loaded;
        loaded.add(a.timer(), 1);  // replaced by the load
        load_queue(loaded, saved, 90000);
        EXPECT_EQ(loaded.size(), 3u);
        u_vector<u32> due;
        loaded.gettime(a.timer(), due);
        ASSERT_EQ(due.size(), 1u);
        EXPECT_EQ(due[0], 91500u);
        loaded.execute(91500);
        EXPECT_EQ(calls(), names{"c:on_timer"});
        loaded.execute(91501);
        // Equal due times still run in the order they were added.
        EXPECT_EQ(calls(), (names{"c:on_timer", "a:on_timer", "b:on_timer"}));
    }
}

TEST(timer_queue, timers_whose_target_is_gone_are_dropped)
{
    world targets;
    toy a("a", 1), b("b", 2);
    targets.add(&a);
    timer_queue queue;
    queue.add(a.timer(), 10);
    queue.add(b.timer(), 20);
    const bytes saved = save_queue(queue, 0);
    timer_queue loaded;
    load_queue(loaded, saved, 0);
    EXPECT_EQ(loaded.size(), 1u);
    loaded.execute(100);
    EXPECT_EQ(calls(), names{"a:on_timer"});
}

TEST(timer_queue, a_damaged_saved_form_loads_no_timers)
{
    world targets;
    toy a("a", 1);
    targets.add(&a);
    const bytes entry = image().u32v(10).u8v(2).u8v(1).text("a").u16v(1).u32v(timer_code());
    struct row {
        const char* what;
        bytes saved;
    };
    const row rows[] = {
        {"count beyond the data", image().u8v(0x10).u32v(0x7FFFFFFF).u32v(0x7FFFFFFF).append(entry)},
        {"count beyond the queue's limit", image().u8v(0x10).u32v(70000).u32v(70000).append(entry)},
        {"one entry short", image().u8v(0x10).u32v(2).u32v(2).append(entry).u32v(10).u8v(2)},
        {"cut inside the count", image().u8v(0x10).u16v(1)},
        {"no data at all", bytes{}},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        log_capture log;
        timer_queue queue;
        queue.add(a.timer(), 1);
        load_queue(queue, each.saved, 0);
        EXPECT_EQ(queue.size(), 0u);
        EXPECT_TRUE(log.has_error());
    }
}
