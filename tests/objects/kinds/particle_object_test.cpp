// Particle objects: their life time on the timer queue, the end after the
// effect stops, their placement while another thread updates them, the
// tint, the one render entry and their self-destruction through the
// registry.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "effect_doubles.h"
#include "particle_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/effects/uobject_particles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "uRender/backend/device/matrix4.h"

using particle_test::effect_of;

namespace {

using particle_test::particles_class;

class particle_object : public effect_test::effect_fixture {
protected:
    void SetUp() override
    {
        effect_fixture::SetUp();
        particle_test::install_particle_kinds();
        session.emplace();
    }
    void TearDown() override
    {
        session.reset();
        effect_fixture::TearDown();
    }

    // A free particle object as the level makes one.
    uobject_particles& spawn(const char* effect = "smoke")
    {
        u_vector<entities_core::object_ref> out;
        const _matrix at = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
        entities_core::object_ref made =
            session->registry->e_init_dynamic(out, entities_core::list_version, particles_class, 0, str_shared(effect), &at);
        EXPECT_TRUE(made.get());
        return *made.get()->dcast_uobject_particles();
    }
    static matrix_43T place() { return urender::to_43T({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}); }

    particle_test::particle_services services;
    std::optional<support::level_session> session;
};

TEST_F(particle_object, is_built_without_collision_shadow_or_visibility)
{
    uobject_particles& object = spawn();
    EXPECT_FALSE(object.object_flags & object_flag::visible);
    EXPECT_TRUE(object.query_flags() & query_flag::no_shadow);
    EXPECT_TRUE(object.sched_parallel_update.load());
    EXPECT_TRUE(object.is_dynamic());
    EXPECT_FALSE(object.has_active_state());
    EXPECT_EQ(object.id, uobject::no_id);
}

// The effect's own time limit is counted in its ticks, which fall behind
// the clock on a slow machine: only the caller's limit goes on the clock.
TEST_F(particle_object, the_clock_life_is_the_callers_limit_alone)
{
    const struct {
        const char* what;
        u32 effect_ms, max_life;
        s32 life_time;
        bool timer;
    } cases[] = {
        {"limit shorter", 5000, 2000, 2000, true},
        {"limit longer", 1000, 2000, 2000, true},
        {"the effect's limit alone", 3000, 0xFFFFFFFF, -1, false},
        {"neither", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services.render.limit = c.effect_ms;
        uobject_particles& object = spawn();
        ASSERT_TRUE(object.play_particles(place(), {0, 0, 0}, str_shared("smoke"), false, c.max_life, 0xFFFFFFFF));
        EXPECT_EQ(object.life_time.load(), c.life_time);
        EXPECT_EQ(object.expiry.load() != uobject_particles::no_expiry, c.timer);
        EXPECT_EQ(object.name(), str_shared("smoke"));
        EXPECT_TRUE(object.object_flags & object_flag::visible);
        EXPECT_FLOAT_EQ(object.xform.c.z, 3.0f);
        if (!c.timer) {
            advance(c.effect_ms + 1000);
            EXPECT_FALSE(object.object_flags & object_flag::destroy_requested) << "it lives while its effect plays";
            continue;
        }
        advance(u32(c.life_time) - 50);
        EXPECT_FALSE(object.object_flags & object_flag::destroy_requested);
        advance(100);
        EXPECT_TRUE(object.object_flags & object_flag::destroy_requested);
    }
    // An unknown effect: nothing changes.
    uobject_particles& none = spawn("missing");
    EXPECT_FALSE(none.play_particles(place(), {0, 0, 0}, str_shared("missing"), false, 1000, 0));
    EXPECT_FALSE(none.model);
    EXPECT_EQ(none.expiry.load(), uobject_particles::no_expiry);
}

// The level's job plays the effect on one worker while the scheduler
// updates the object, already registered, on another: every write of
// either is under the object's update lock (the thread sanitizer sees any
// other).
TEST_F(particle_object, plays_while_another_thread_updates_it)
{
    services.render.limit = 10000;
    uobject_particles& object = spawn();
    ASSERT_TRUE(object.play_particles(place(), {0, 0, 0}, str_shared("smoke"), false, 0xFFFFFFFF, 0xFFFFFFFF));
    std::atomic<bool> started{false}, done{false};
    std::thread updater([&] {
        while (!started)
            std::this_thread::yield();
        while (!done) {
            const gtl::intrusive_base::owner_lock hold(object);
            object.update_state(16);
        }
    });
    started = true;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(object.play_particles(place(), {0, 0, 0}, str_shared("smoke"), false, 5000, 0xFFFFFFFF));
    done = true;
    updater.join();
    EXPECT_TRUE(object.model);
    EXPECT_EQ(object.life_time.load(), 5000);
    EXPECT_FLOAT_EQ(object.xform.c.z, 3.0f);
}

TEST_F(particle_object, ends_100_ms_after_its_effect_stopped)
{
    services.render.limit = 10000;
    uobject_particles& object = spawn();
    ASSERT_TRUE(object.play_particles(place(), {0, 0, 0}, str_shared("smoke"), false, 0xFFFFFFFF, 0xFFFFFFFF));
    particle_test::test_effect& effect = effect_of(object.model);
    object.update_state(16);
    EXPECT_EQ(effect.updates, std::vector<int>{1});  // free: detached
    EXPECT_TRUE(object.update_type() & 2u);
    effect.running = false;
    object.update_state(16);
    EXPECT_FALSE(object.model);
    EXPECT_EQ(object.life_time.load(), 100);
    const s32 due = object.expiry;
    advance(20);
    object.update_state(16);
    EXPECT_EQ(object.expiry.load(), due);  // a second finished update changes nothing
    advance(90);
    EXPECT_TRUE(object.object_flags & object_flag::destroy_requested);
}

TEST_F(particle_object, tint_and_one_render_entry_per_object)
{
    uobject_particles& object = spawn();
    ASSERT_TRUE(object.play_particles(place(), {0, 0, 0}, str_shared("smoke"), false, 1000, 0x80FF0000));
    const _vec4<float> tint = effect_of(object.model).colors.at(0);
    EXPECT_FLOAT_EQ(tint.x, 1.0f);
    EXPECT_FLOAT_EQ(tint.y, 0.0f);
    EXPECT_NEAR(tint.w, 0.502f, 1e-3f);
    for (const char* next : {"fire", "dust", "steam"})
        ASSERT_TRUE(object.play_particles(place(), {0, 0, 0}, str_shared(next), false, 1000, 0xFFFFFFFF));
    // Playing leaves the render state to the commit (the renderer may be
    // reading it); the commit holds the last effect alone.
    EXPECT_EQ(object.render_state(), nullptr);
    u_vector<uscheduler_spu::rcommit> records;
    uscheduler_spu::rcommit_list list(records);
    EXPECT_TRUE(object.update_renderable_rs(list, -1, -1, uobject::object_ref(), true, false));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].slots, 1u);
    EXPECT_EQ(list[0].models[0]->name(), str_shared("steam"));

    // Without a model nothing.
    records.clear();
    object.stop_particles(0);
    object.model.reset();
    EXPECT_FALSE(object.update_renderable_rs(list, -1, -1, uobject::object_ref(), true, false));
}

TEST_F(particle_object, an_attached_one_is_detached_before_it_is_destroyed)
{
    uobject_particles& free_one = spawn();
    uobject_particles& attached = spawn();
    uobject_particles& holder = spawn();
    attached.set_parent(uobject::object_ref(&holder), parent_context{parent_context::to_point});
    for (uobject_particles* object : {&free_one, &attached})
        object->set_life_time(1);
    advance(10);
    EXPECT_TRUE(free_one.object_flags & object_flag::destroy_requested);
    EXPECT_TRUE(attached.object_flags & object_flag::destroy_requested);
    EXPECT_EQ(attached.parent.get(), &holder);  // the deferred pass detaches it
    session->registry->e_garbage_collect();
}

} // namespace
