// Which objects the scheduler updates, when, and with how many
// milliseconds: due times by distance and zoom, registration, run-once and
// run-twice requests, pauses, parallel groups and real-time updates of
// visible objects.

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/containers/shell_sort.h"

#include "objects/scheduler/entity_scheduler.h"
#include "support/held_claim.h"
#include "vEdiroz/engine/scheduler_fixture.h"

namespace sched_test {
namespace {

struct due_case {
    float distance;
    float fov_factor;  // of r_base_fov
    u32 min;           // due - now
    u32 max;
};

TEST_F(scheduler, due_time_grows_with_distance_and_shrinks_with_zoom)
{
    const due_case cases[] = {
        {0, 1, 20, 22},          // at the camera
        {250, 1, 510, 561},      // t = 490
        {500, 0.5f, 510, 561},   // half the field of view: half the distance
        {1000, 1, 1000, 1100},   // the far limit
        {1000, 0.5f, 1000, 1100},
        {5000, 1, 1000, 1100},
    };
    for (const due_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " m, fov x" << c.fov_factor);
        engine.camera().fov = r_base_fov * c.fov_factor;
        probe_ptr object(new probe(c.distance));
        sched().register_(object->ref());
        frame(2);
        ASSERT_EQ(object->updates, 1u);
        for (int round = 0; round < 8; ++round) {
            ASSERT_EQ(sched().schedule().size(), 1u);
            const u32 updated_at = now();
            const u32 due = sched().schedule().back().due;
            EXPECT_GE(due - updated_at, c.min);
            EXPECT_LE(due - updated_at, c.max);
            // Due means strictly before the pass's time.
            const u32 before = object->updates;
            run_until(due);
            EXPECT_EQ(object->updates, before);
            frame(1);
            EXPECT_EQ(object->updates, before + 1);
            EXPECT_EQ(object->last_elapsed, due + 1 - updated_at);
        }
        sched().unregister_(object->ref());
        sched().destroy();
    }
}

// An update handed to a parallel group may move its object on a worker
// while the pass goes on: the object is due again by where it stood before
// the update; one updated on the pass's thread by where it stands after.
TEST_F(scheduler, a_moved_object_is_due_again_by_where_its_update_left_it_or_a_worker_found_it)
{
    for (const bool parallel : {true, false}) {
        SCOPED_TRACE(parallel ? "parallel" : "on the pass's thread");
        probe_ptr object(new probe(0, parallel));
        object->moves = true;
        object->moves_to = 1000;
        sched().register_(object->ref());
        frame(2);
        ASSERT_EQ(object->updates, 1u);
        ASSERT_EQ(sched().schedule().size(), 1u);
        const u32 due = sched().schedule().back().due - now();
        EXPECT_GE(due, parallel ? 20u : 1000u);
        EXPECT_LE(due, parallel ? 22u : 1100u);
        sched().unregister_(object->ref());
        sched().destroy();
    }
}

TEST_F(scheduler, first_update_comes_at_the_next_pass)
{
    probe_ptr object(new probe);
    sched().register_(object->ref());
    EXPECT_TRUE(object->sched_registered);
    EXPECT_TRUE(object->sched_scheduled);
    frame(1);
    EXPECT_EQ(object->updates, 0u);
    frame(1);
    EXPECT_EQ(object->updates, 1u);
    // Counted from one millisecond before the registration.
    EXPECT_EQ(object->last_elapsed, 3u);
    EXPECT_EQ(sched().stats().scheduled, 1u);
    EXPECT_EQ(sched().stats().schedule_length, 1u);
}

TEST_F(scheduler, unregistered_or_dead_objects_leave_the_schedule_when_due)
{
    probe_ptr kept(new probe);
    probe_ptr dropped(new probe);
    probe_ptr dying(new probe);
    for (probe* p : {kept.get(), dropped.get(), dying.get()})
        sched().register_(p->ref());
    frame(2);
    sched().unregister_(dropped->ref());
    dying.reset();
    run_until(now() + 30);
    EXPECT_GT(kept->updates, 1u);
    EXPECT_EQ(dropped->updates, 1u);
    EXPECT_FALSE(dropped->sched_scheduled);
    ASSERT_EQ(sched().schedule().size(), 1u);
    EXPECT_EQ(sched().schedule().back().object.get(), kept.get());
}

TEST_F(scheduler, registering_twice_keeps_one_task)
{
    probe_ptr object(new probe);
    sched().register_(object->ref());
    sched().register_(object->ref());
    EXPECT_EQ(sched().schedule().size(), 1u);
    frame(2);
    sched().register_(object->ref());
    EXPECT_EQ(sched().schedule().size(), 1u);
    run_until(now() + 100);
    EXPECT_EQ(sched().schedule().size(), 1u);
}

// An object registered again on another thread while the scheduled pass
// drops its due task (it was unregistered): either the pass sees the new
// registration and re-queues the object, or register_ sees the task gone
// and schedules it anew. It must never end registered but unscheduled.
TEST_F(scheduler, registering_during_the_pass_that_drops_the_task_keeps_the_object_scheduled)
{
    constexpr u32 count = 64;
    std::vector<probe_ptr> objects;
    for (u32 i = 0; i < count; ++i) {
        objects.emplace_back(new probe(float(i)));
        sched().register_(objects.back()->ref());
    }
    std::atomic<int> round{0};
    std::atomic<int> registered_round{0};
    std::thread registrar([&] {
        for (int seen = 1; seen <= 3000; ++seen) {
            while (round.load() < seen) {
            }
            for (const probe_ptr& p : objects)
                sched().register_(p->ref());
            registered_round = seen;
        }
    });
    u32 lost = 0;
    for (int r = 1; r <= 3000 && lost == 0; ++r) {
        host.now += 30;
        engine.timing().update();
        for (const probe_ptr& p : objects)
            sched().unregister_(p->ref());
        round = r;
        sched().process_sheduled(now());
        while (registered_round.load() < r) {
        }
        drain();
        for (const probe_ptr& p : objects)
            lost += p->sched_registered && !p->sched_scheduled;
    }
    round = 3000;
    registrar.join();
    EXPECT_EQ(lost, 0u) << "objects registered but never scheduled again";
}

TEST_F(scheduler, an_update_may_register_its_own_object_again)
{
    probe_ptr object(new probe);
    object->reregister = true;
    sched().register_(object->ref());
    frame(2);
    ASSERT_EQ(object->updates, 1u);
    // The new task wins; the re-queued one is dropped.
    ASSERT_EQ(sched().schedule().size(), 1u);
    EXPECT_EQ(sched().schedule().back().due, now() + 1);
    frame(2);
    EXPECT_EQ(object->updates, 2u);
    EXPECT_EQ(sched().schedule().size(), 1u);
}

TEST_F(scheduler, paused_run_once_requests_collapse_into_one_update_on_resume)
{
    probe_ptr object(new probe);
    frame(1);
    engine.timing().set_paused(true);
    for (int i = 0; i < 3; ++i) {
        sched().run_once(object->ref());
        sched().run_once(object->ref());
        frame(16);
    }
    EXPECT_EQ(object->updates, 0u);
    engine.timing().set_paused(false);
    frame(16);
    EXPECT_EQ(object->updates, 1u);
    EXPECT_EQ(sched().stats().realtime, 1u);
    frame(16);
    EXPECT_EQ(object->updates, 1u);
}

TEST_F(scheduler, run_once_updates_unregistered_objects_but_not_attached_ones)
{
    probe_ptr parent(new probe);
    probe_ptr child(new probe);
    child->parent = parent.get();
    sched().run_once(parent->ref());
    sched().run_once(child->ref());
    frame(5);
    EXPECT_EQ(parent->updates, 1u);
    EXPECT_EQ(child->updates, 0u);
    frame(5);
    EXPECT_EQ(parent->updates, 1u);
}

TEST_F(scheduler, run_twice_is_served_at_the_pass_after_next)
{
    probe_ptr object(new probe);
    sched().run_twice(object->ref());
    frame(5);
    EXPECT_EQ(object->updates, 0u);
    frame(5);
    EXPECT_EQ(object->updates, 1u);
    frame(5);
    EXPECT_EQ(object->updates, 1u);
}

TEST_F(scheduler, parallel_updates_fill_768_slots_then_run_inline)
{
    std::vector<probe_ptr> objects;
    for (int i = 0; i < 770; ++i) {
        objects.emplace_back(new probe(0, true));
        sched().register_(objects.back()->ref());
    }
    host.now += 2;
    engine.timing().update();
    const u32 self = gtl::intrusive_base::current_thread_id();
    sched().update();
    // The jobs wait in the pool (or run on workers): only the overflow ran here.
    u32 here = 0;
    for (const probe_ptr& p : objects)
        here += p->updates == 1 && p->thread == self;
    EXPECT_EQ(here, 2u);
    EXPECT_EQ(sched().stats().parallel, 770u);
    drain();
    EXPECT_EQ(registry.ser_jobs, 0);
    for (const probe_ptr& p : objects) {
        ASSERT_EQ(p->updates, 1u);
        ASSERT_EQ(p->last_elapsed, 3u);
    }
    serial_half();
}

TEST_F(scheduler, parallel_groups_are_completed_with_empty_slots)
{
    if (engine.pool().workers() != 0)
        GTEST_SKIP() << "counts queued jobs, which workers may already have run";
    std::vector<probe_ptr> objects;
    for (int i = 0; i < 11; ++i) {
        objects.emplace_back(new probe(0, true));
        sched().register_(objects.back()->ref());
    }
    game_half(2);
    // One full group of eight, and the flush of the three left.
    EXPECT_EQ(registry.ser_jobs, 2);
    drain();
    for (const probe_ptr& p : objects)
        EXPECT_EQ(p->updates, 1u);
    serial_half();
}

// Groups queued while the death job holds the registry's claim alone take
// their shares after it ends: counted into its -1, they would leave the
// claim looking free while they still update objects.
TEST_F(scheduler, parallel_groups_wait_out_the_claim_held_alone)
{
    std::vector<probe_ptr> objects;
    for (int i = 0; i < 11; ++i) {
        objects.emplace_back(new probe(0, true));
        sched().register_(objects.back()->ref());
    }
    support::held_claim claim(registry);
    game_half(2);
    EXPECT_TRUE(claim.released()) << "the groups were counted while the claim was held alone";
    EXPECT_EQ(claim.seen(), -1);
    drain();
    EXPECT_EQ(registry.ser_jobs, 0);
    for (const probe_ptr& p : objects)
        EXPECT_EQ(p->updates, 1u);
    serial_half();
}

TEST_F(scheduler, an_object_without_registry_updates_inline)
{
    g_entities = nullptr;
    probe_ptr object(new probe(0, true));
    sched().run_once(object->ref());
    game_half(1);
    EXPECT_EQ(object->updates, 1u);
    EXPECT_EQ(sched().stats().parallel, 0u);
    drain();
    serial_half();
}

struct visible_case {
    float distance;
    bool resting;
    float fov_factor;
    bool realtime;
};

TEST_F(scheduler, visible_objects_near_the_camera_update_every_frame)
{
    const visible_case cases[] = {
        {10, false, 1, true},   {54, true, 1, true},     {56, true, 1, false},
        {270, false, 1, true},  {280, false, 1, false},  {300, false, 0.5f, true},
        {330, false, 0.5f, false},
    };
    for (const visible_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " m, resting " << c.resting << ", fov x"
                                        << c.fov_factor);
        engine.camera().fov = r_base_fov * c.fov_factor;
        probe_ptr object(new probe(c.distance));
        object->resting = c.resting;
        u32 seen = 0;
        struct counter {
            u32* count;
            void hit() { ++*count; }
        } hits{&seen};
        object->on_visible = fastdelegate::MakeDelegate<&counter::hit>(&hits);
        sched().register_(object->ref());
        frame(2);
        ASSERT_EQ(object->updates, 1u);
        // Drawn twice by the renderer this frame; not due for 20 ms.
        sched().add_visible(object->ref());
        sched().add_visible(object->ref());
        serial_half();
        frame(1);
        EXPECT_EQ(seen, 1u);
        EXPECT_EQ(object->updates, c.realtime ? 2u : 1u);
        EXPECT_EQ(sched().stats().realtime, c.realtime ? 1u : 0u);
        EXPECT_FALSE(object->sched_rt_request);
        sched().destroy();
    }
}

TEST_F(scheduler, a_visible_attachment_brings_its_topmost_parent_to_real_time)
{
    probe_ptr root(new probe(5));
    probe_ptr middle(new probe(5));
    probe_ptr leaf(new probe(5));
    middle->parent = root.get();
    leaf->parent = middle.get();
    sched().register_(root->ref());
    frame(2);
    sched().add_visible(leaf->ref());
    serial_half();
    frame(1);
    EXPECT_EQ(root->updates, 2u);
    EXPECT_EQ(leaf->updates, 0u);
}

TEST_F(scheduler, realtime_requests_are_served_once_per_request)
{
    probe_ptr object(new probe);
    sched().register_(object->ref());
    frame(2);
    ASSERT_EQ(object->updates, 1u);
    // Not due for 20 ms from here.
    sched().run_at_realtime(object->ref());
    object->scheduler_rtp_enable("test");  // already requested: no second entry
    frame(3);  // the request is taken at this frame's commit
    EXPECT_EQ(object->updates, 1u);
    frame(3);
    EXPECT_EQ(object->updates, 2u);
    EXPECT_EQ(object->last_elapsed, 6u);
    EXPECT_EQ(sched().stats().realtime, 1u);
    frame(3);
    EXPECT_EQ(object->updates, 2u);
}

TEST_F(scheduler, paused_frames_update_nothing_and_drop_realtime_flags)
{
    probe_ptr object(new probe(5));
    sched().register_(object->ref());
    frame(2);
    engine.timing().set_paused(true);
    sched().add_visible(object->ref());
    serial_half();
    frame(16);
    EXPECT_EQ(object->updates, 1u);
    EXPECT_FALSE(object->sched_rt_request);
    engine.timing().set_paused(false);
    // Due 29 to 31 ms after its update at 5 m.
    run_until(now() + 32);
    EXPECT_EQ(object->updates, 2u);
}

// Workers take the parallel groups, the re-queue job and the commit jobs
// while the frame goes on; every object still gets exactly its updates.
TEST_F(scheduler, frames_with_workers_lose_and_repeat_no_update)
{
    engine.pool().spawnworkers(8);
    std::vector<probe_ptr> objects;
    std::vector<_matrix> xforms(1500);
    const u32 registered_at = now();
    for (u32 i = 0; i < 1500; ++i) {
        objects.emplace_back(new probe(float(i % 600), i % 3 != 0));
        objects.back()->reregister = i % 7 == 0;
        sched().register_(objects.back()->ref());
    }
    for (int f = 0; f < 80; ++f) {
        game_half(16);
        for (u32 i = 0; i < objects.size(); i += 5) {
            sched().add_visible(objects[i]->ref());
            uscheduler_spu::rcommit r;
            r.xforms[0] = &xforms[i];
            r.slots = 1;
            r.object = objects[i].get();
            sched().add_rcommit(std::move(r));
        }
        drain();
        serial_half();
    }
    engine.pool().exitworkers();
    EXPECT_EQ(registry.ser_jobs, 0);
    for (const probe_ptr& p : objects) {
        // Every millisecond from registration to the last update was handed
        // to exactly one update.
        ASSERT_GE(p->updates, 2u);
        ASSERT_EQ(p->total_elapsed, p->sched_last_update - (registered_at - 1));
    }
}

// An object whose update gathers a job (as a skeleton's bones are), which
// notes how many objects of the frame had been updated when it ran.
class gathering_probe : public probe {
public:
    explicit gathering_probe(std::atomic<u32>& updated) : probe(0, true), m_updated(updated) {}

    void scheduler_update(u32 elapsed) override
    {
        probe::scheduler_update(elapsed);
        m_updated.fetch_add(1);
        engine.pool().add_gathered(fastdelegate::MakeDelegate<&gathering_probe::after_group>(this));
        // Time for an idle worker to take the job, were it queued now.
        for (int i = 0; waits_for_its_job && i < 100000 && gathered_runs == 0; ++i)
            threading::spin_pause();
    }
    void after_group()
    {
        seen = m_updated.load();
        ++gathered_runs;
    }

    std::atomic<u32> seen{0};
    std::atomic<u32> gathered_runs{0};
    bool waits_for_its_job = false;

private:
    std::atomic<u32>& m_updated;
};

// The jobs a parallel group's updates gather are queued when the group
// ends: with idle workers free to take any queued job at once (and the test
// thread not helping, which may take held jobs), none runs before the last
// of its group's eight objects has updated, though the first one waits.
TEST_F(scheduler, a_groups_gathered_jobs_run_after_the_whole_group)
{
    engine.pool().spawnworkers(8);
    std::atomic<u32> updated{0};
    std::vector<gtl::intrusive_ptr<gathering_probe>> objects;
    for (u32 i = 0; i < centityscheduler::group_size; ++i) {
        objects.emplace_back(new gathering_probe(updated));
        sched().run_once(objects.back()->ref());
    }
    for (const auto& p : objects)
        p->waits_for_its_job = true;
    game_half(2);
    while (!engine.pool().idle() || registry.ser_jobs.load() != 0)
        std::this_thread::yield();
    serial_half();
    engine.pool().exitworkers();
    EXPECT_EQ(registry.ser_jobs, 0);
    for (const auto& p : objects) {
        EXPECT_EQ(p->gathered_runs, 1u);
        EXPECT_EQ(p->seen, centityscheduler::group_size) << "ran before its group ended";
    }
}

// After every frame the schedule holds each scheduled object once, in the
// order a full sort of it gives (latest due first; equal due times in any
// order), while objects come and go and register again at random.
TEST_F(scheduler, the_schedule_stays_in_full_sort_order_through_random_frames)
{
    urandom::simple random;
    std::vector<probe_ptr> objects;
    for (u32 i = 0; i < 2000; ++i) {
        objects.emplace_back(new probe(random.range(0.0f, 700.0f)));
        objects.back()->reregister = i % 97 == 0;
        sched().register_(objects.back()->ref());
    }
    for (int f = 0; f < 120; ++f) {
        for (int change = 0; change < 20; ++change) {
            probe_ptr& p = objects[random.draw() % objects.size()];
            switch (random.draw() % 4) {
            case 0: sched().unregister_(p->ref()); break;
            case 1: p = new probe(random.range(0.0f, 700.0f)); [[fallthrough]];
            default: sched().register_(p->ref()); break;
            }
        }
        frame(1 + random.draw() % 40);

        std::vector<centityscheduler::task> sorted;
        for (const centityscheduler::task& t : sched().schedule())
            sorted.push_back(t);
        _shell_sort(sorted.data(), u32(sorted.size()), [](const auto& a, const auto& b) { return a.due > b.due; });
        std::vector<const uobject*> in_schedule;
        for (u32 i = 0; i < sched().schedule().size(); ++i) {
            ASSERT_EQ(sched().schedule()[i].due, sorted[i].due) << "frame " << f << ", task " << i;
            in_schedule.push_back(sched().schedule()[i].object.get());
        }
        std::vector<const uobject*> scheduled;
        for (const probe_ptr& p : objects) {
            if (p->sched_scheduled)
                scheduled.push_back(p.get());
        }
        std::erase(in_schedule, nullptr);
        std::sort(in_schedule.begin(), in_schedule.end());
        std::sort(scheduled.begin(), scheduled.end());
        ASSERT_EQ(in_schedule, scheduled) << "frame " << f;
    }
}

} // namespace
} // namespace sched_test
