// The entity registry's deferred requests: queues, passes and the
// serial-job count.

#include <gtest/gtest.h>

#include <atomic>

#include "core/threading/fastdelegate.h"
#include "objects/base/object_doubles.h"
#include "registry_fixture.h"
#include "objects/base/parent_context.h"

namespace {

using namespace registry_test;

// The power doubles as a tag: the tests give hits different powers and read back which ones
// arrived and in what order.
hit_info hit_of(float power, uobject* initiator = nullptr)
{
    hit_info h;
    h.power = power;
    h.initiator = initiator;
    return h;
}

using physics_pass = registry_fixture;

TEST_F(physics_pass, delivers_hits_in_order_with_the_initiator_replaced)
{
    object_ptr target = spawn(300), shooter = spawn(301), weapon = spawn(302), gone = spawn(303);
    // The weapon's hit must be reported as the shooter's, because the initiator is replaced by its
    // owner. A hit from the shooter itself, or from nobody, keeps its initiator.
    weapon->owner = shooter.get();
    target->ph_hit(hit_of(1, weapon.get()));
    target->ph_hit(hit_of(2, shooter.get()));
    target->ph_hit(hit_of(3));
    gone->ph_hit(hit_of(4));
    // The object leaves the registry while its hit is still queued, and the test then drops its
    // own reference. The pass must cope with a request whose target has gone.
    ASSERT_TRUE(registry->e_unregister(gone.get(), 0));
    gone.reset();

    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(target->hits, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(target->initiators, (std::vector<uobject*>{shooter.get(), shooter.get(), nullptr}));
    // Taken out whole: a second pass delivers nothing.
    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(target->hits.size(), 3u);
}

TEST_F(physics_pass, a_handler_may_queue_more_hits_for_the_next_pass)
{
    object_ptr target = spawn(300);
    // Queues a follow-up from inside the delivery, so the pass must not walk the queue that new
    // hits go into. Powers run 1, 2, 3 and the chain stops there, one hit for each pass.
    target->on_hit = [](recorder& self, hit_info& h) {
        if (h.power < 3)
            self.ph_hit(hit_of(h.power + 1));
    };
    target->ph_hit(hit_of(1));
    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(target->hits, (std::vector<float>{1}));
    registry->perform_deff_actions_physics(0);
    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(target->hits, (std::vector<float>{1, 2, 3}));
}

TEST_F(physics_pass, delivers_triggers_and_controller_contacts)
{
    object_ptr zone = spawn(300), walker = spawn(301), wall = spawn(302);
    zone->ph_on_trigger(hit_trigger{walker.get(), hit_trigger::touch_began});
    zone->ph_on_trigger(hit_trigger{walker.get(), hit_trigger::touch_ended});
    registry->register_controller_hit(walker.get(), wall.get());
    // An empty reference stands for a contact without an object. The walker still hears of it, as
    // a null, and there is no second side to tell.
    registry->register_controller_hit(walker.get(), gtl::weak_ptr<uobject>());
    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(zone->triggers, (std::vector<s32>{0, 1}));
    EXPECT_EQ(walker->blocked_by, (std::vector<uobject*>{wall.get(), nullptr}));
    // A contact is delivered to both sides: the walker is told what blocked it and the wall what
    // ran into it.
    EXPECT_EQ(wall->hit_by, (std::vector<uobject*>{walker.get()}));
}

TEST_F(physics_pass, deaths_run_once_at_once_or_in_a_pool_job)
{
    object_ptr victim = spawn(300), other = spawn(301);
    registry->register_death(victim.get(), hit_of(1));
    // A second death for the same victim must add nothing: deaths is 1 after the pass.
    registry->register_death(victim.get(), hit_of(2));
    // With 1 the deaths run inside this call, so the count of serial jobs is back at 0 on return.
    // The holder's name stays readable after the release. With 0, as below, the deaths wait for a
    // pool job.
    registry->perform_deff_actions_physics(1);
    EXPECT_EQ(victim->deaths, 1);
    EXPECT_EQ(registry->ser_jobs.load(), 0);
    EXPECT_EQ(registry->ser_holder(), str_shared("perform_deff_actions_ser"));

    registry->register_death(other.get(), hit_of(1));
    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(other->deaths, 0);
    drain_pool();
    EXPECT_EQ(other->deaths, 1);
}

// The holder of a share (an explosion's job) helps the pool while it
// waits for its own jobs and meets the death job its hits queued: the job
// waits in the pool, not on the holder's share, and runs once it ends.
TEST_F(physics_pass, a_death_job_met_by_a_share_holder_helping_the_pool_runs_after_the_share)
{
    object_ptr victim = spawn(300);
    // Takes the count to 1. A death job needs the claim alone, so it cannot start until this share
    // is given back.
    registry->ser_share();
    registry->register_death(victim.get(), hit_of(1));
    registry->perform_deff_actions_physics(0);
    // Many turns, so the queued death job is sure to be met if the pool would hand it out. It has
    // to be put back each time without blocking, since the thread that helps is the one holding
    // the share.
    for (int i = 0; i < 100; ++i)
        (void)engine.pool().help();
    EXPECT_EQ(victim->deaths, 0) << "not while the share is held";
    // Gives the share back, 1 to 0, after which the job can take the claim.
    registry->ser_jobs.fetch_sub(1, std::memory_order_release);
    drain_pool();
    EXPECT_EQ(victim->deaths, 1);
}

TEST_F(physics_pass, a_full_queue_refuses_with_one_line)
{
    log_capture log;
    object_ptr target = spawn(300);
    // Fills the queue to its limit of 65535 hits. The next one is refused, and the caller learns
    // it from the false result.
    for (u32 i = 0; i < 0xFFFF; ++i)
        ASSERT_TRUE(registry->register_hit(target.get(), hit_of(1))) << i;
    EXPECT_FALSE(registry->register_hit(target.get(), hit_of(1)));
    EXPECT_FALSE(registry->register_hit(target.get(), hit_of(1)));
    u32 lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("hit queue full") != std::string::npos;
    // Two refusals but one line: a full queue must not flood the log.
    EXPECT_EQ(lines, 1u);
    registry->perform_deff_actions_physics(0);
    EXPECT_EQ(target->hits.size(), 0xFFFFu);
    // The pass has emptied the queue, so there is room again.
    EXPECT_TRUE(registry->register_hit(target.get(), hit_of(1)));
}

// A job that holds a share of the serial-job count until it runs.
struct share_holder {
    void run()
    {
        // Written before the count is lowered with release order, so a thread that sees the lower
        // count through an acquire read also sees ran as true.
        ran = true;
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
    }
    bool ran = false;
};

using serial_jobs = registry_fixture;

TEST_F(serial_jobs, the_exclusive_claim_waits_for_every_share_running_their_jobs)
{
    share_holder jobs[3];
    for (share_holder& job : jobs) {
        // Counted before the job is queued. In the other order a job could run and lower the count
        // before its share was in it.
        registry->ser_jobs.fetch_add(1);
        engine.pool().add(fastdelegate::MakeDelegate<&share_holder::run>(&job));
    }
    // The count is 3 on entry. The three jobs bring it to 0, and only then can the claim move it
    // to -1, the value for a single exclusive holder.
    registry->ser_lock("test");
    EXPECT_EQ(registry->ser_jobs.load(), -1);
    for (const share_holder& job : jobs)
        EXPECT_TRUE(job.ran);
    registry->ser_unlock("test");
    EXPECT_EQ(registry->ser_jobs.load(), 0);
    // Must return at once with the count at 0; a leftover share or claim would make the test hang
    // here.
    registry->wait_for_ser();
}

// The exclusive holder's end, queued as a job.
struct claim_holder {
    void run()
    {
        ran = true;
        g_entities->ser_unlock("test");
    }
    bool ran = false;
};

TEST_F(serial_jobs, a_share_waits_out_the_claim_held_alone_running_queued_jobs)
{
    registry->ser_lock("test");
    claim_holder holder;
    engine.pool().add(fastdelegate::MakeDelegate<&claim_holder::run>(&holder));
    // The claim is held and its release is a job in the pool, so waiting without running jobs
    // could last forever. The count goes from -1 to 0 through the job and then to 1 for this
    // share. Adding to the -1 directly would give 0, which reads as free.
    registry->ser_share();
    EXPECT_TRUE(holder.ran) << "the share came after the release, not into the -1";
    EXPECT_EQ(registry->ser_jobs.load(), 1);
    registry->ser_share();
    EXPECT_EQ(registry->ser_jobs.load(), 2) << "shares add up";
    registry->ser_jobs.fetch_sub(2, std::memory_order_release);
    registry->wait_for_ser();
}

TEST_F(serial_jobs, a_removed_job_never_runs)
{
    share_holder job;
    // The same delegate is used to queue and to remove, because the pool finds the job by
    // comparing delegates.
    const auto work = fastdelegate::MakeDelegate<&share_holder::run>(&job);
    engine.pool().add(work);
    // The result is the number of jobs taken out. No share was counted for this job, so running it
    // would also push the serial count down to -1.
    EXPECT_EQ(registry->remove_ser_task(work), 1u);
    drain_pool();
    EXPECT_FALSE(job.ran);
}

using serial_pass = registry_fixture;

TEST_F(serial_pass, reparents_unparents_and_attaches_by_id_and_reference)
{
    object_ptr parent = spawn(300), child = spawn(301), loose = spawn(302), other = spawn(303);
    // The attach by reference below names the point "hand", so the parent needs a model with that
    // bone.
    parent->model = new object_test::test_model("body", std::make_unique<object_test::test_skeleton>(
                                                            std::initializer_list<const char*>{"root", "hand"}));
    ASSERT_TRUE(registry->register_reparent(301, nullptr, 300, nullptr, 1));
    registry->perform_deff_actions();
    EXPECT_EQ(child->parent.get(), parent.get());
    ASSERT_EQ(parent->children.size(), 1u);

    // Only the position is filled in. Unparenting gives the child this transform, so its x is 5
    // afterwards.
    _matrix moved{};
    moved.c = {5, 6, 7, 1};
    ASSERT_TRUE(registry->register_unparent(301, nullptr, moved));
    registry->perform_deff_actions();
    EXPECT_EQ(child->parent.get(), nullptr);
    EXPECT_EQ(parent->children.size(), 0u);
    EXPECT_EQ(child->xform.c.x, 5);

    // Without a point name the offset is the identity, whatever was given.
    matrix_43T offset{{{2, 0, 0, 9}, {0, 2, 0, 9}, {0, 0, 2, 9}}};
    ASSERT_TRUE(registry->register_attach(302, nullptr, 300, nullptr, str_shared(), offset, 1, 0, 1));
    ASSERT_TRUE(registry->register_attach(other.get(), 300, nullptr, str_shared("hand"), offset));
    // Handles the attach by id but must leave the one by reference queued, although both were
    // registered before it.
    registry->perform_deff_actions_serial();
    EXPECT_EQ(loose->parent.get(), parent.get());
    EXPECT_EQ(loose->att_offset.m[0][0], 1);
    EXPECT_EQ(loose->att_offset.m[0][3], 0);
    // Attaching by reference waits for the attach pass.
    EXPECT_EQ(other->parent.get(), nullptr);
    registry->perform_deff_actions_attach();
    EXPECT_EQ(other->parent.get(), parent.get());
    EXPECT_EQ(other->att_offset.m[0][3], 9);
}

// e_destroy is the level code's: here it only counts.
class counting_registry final : public entities_server {
public:
    // Keeps bare pointers for comparison and destroys nothing. The test's own references keep the
    // objects alive.
    void e_destroy(const object_ref& object, int) override { destroyed.push_back(object.get()); }
    std::vector<uobject*> destroyed;
};

// Uses no fixture, so it sets g_entities itself and must clear it at the end, before the local
// registry goes away.
TEST(delayed_destruction, detaches_at_once_and_destroys_countdown_minus_one_frames_later)
{
    counting_registry registry;
    g_entities = &registry;
    object_ptr parent(new object), child(new object);
    ASSERT_TRUE(registry.e_register(parent.get(), 300));
    ASSERT_TRUE(registry.e_register(child.get(), 301));
    parent->attach(child.get(), str_shared(), matrix_43T{}, 0, 0, 0);
    ASSERT_EQ(child->parent.get(), parent.get());

    // With a countdown of 3 the first pass detaches the child, the second does nothing visible and
    // the third destroys it, which is 3 - 1 = 2 passes after the detach. The request flag is set
    // here already, before any pass.
    ASSERT_TRUE(registry.register_detach_destroy(child.get(), 3));
    EXPECT_TRUE(child->object_flags & object_flag::destroy_requested);
    registry.perform_deff_actions_serial();
    EXPECT_EQ(child->parent.get(), nullptr);
    EXPECT_TRUE(registry.destroyed.empty());
    registry.perform_deff_actions_serial();
    EXPECT_TRUE(registry.destroyed.empty());
    registry.perform_deff_actions_serial();
    EXPECT_EQ(registry.destroyed, (std::vector<uobject*>{child.get()}));
    // A finished request must leave the list, or the child would be destroyed a second time.
    registry.perform_deff_actions_serial();
    EXPECT_EQ(registry.destroyed.size(), 1u);
    g_entities = nullptr;
}

TEST_F(serial_pass, physics_links_report_a_missing_target_or_shell)
{
    log_capture log;
    object_ptr chain = spawn(300, "chain"), anchor = spawn(301);
    // No object was registered as 900 and no reference is given, so the target cannot be found.
    // The second link has a valid target and gets further, to the check for the chain's physics
    // shell.
    ASSERT_TRUE(registry->register_physics_link(chain.get(), str_shared("end"), str_shared("ring"), 1.5f, nullptr,
                                                900));
    ASSERT_TRUE(registry->register_physics_link(chain.get(), str_shared("end"), str_shared("ring"), 1.5f,
                                                gtl::weak_ptr<uobject>(anchor.get())));
    registry->perform_deff_actions();
    EXPECT_TRUE(log.has("~Cannot link object [chain]"));
    EXPECT_TRUE(log.has("#!Cannot link object without physics shell [chain]"));
}

TEST_F(serial_pass, disconnect_drops_every_request_but_deaths)
{
    object_ptr target = spawn(300), parent = spawn(301);
    registry->register_hit(target.get(), hit_of(1));
    registry->register_reparent(300, nullptr, 301, nullptr, 0);
    registry->register_death(target.get(), hit_of(1));
    registry->disconnect();
    // Runs the deferred work in one call. The death is checked right after it without draining the
    // pool, so it must have run before the call returned.
    registry->e_perform_deff_actions();
    EXPECT_TRUE(target->hits.empty());
    EXPECT_EQ(target->parent.get(), nullptr);
    EXPECT_EQ(target->deaths, 1);
}

} // namespace
