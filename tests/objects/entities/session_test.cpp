// A whole session: "server" makes the registry, the class registry makes
// the objects, task-pool jobs hit them while a stand-in game runs the passes
// where the frame does, timers aimed at them survive a save and "disconnect"
// ends it all.

#include <gtest/gtest.h>

#include <vector>

#include "core/archive/archive_fixtures.h"
#include "core/strings/u_identifier.h"
#include "vEdiroz/game/igame.h"
#include "registry_fixture.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/timer_queue.h"

namespace {

using namespace registry_test;
using archive_test::bytes;
using archive_test::reading;
using archive_test::write_archive;

const u32 recorder_class = u_identifier("TEST_RECORDER", 1).value();

const bool s_session_registered = serializable_calltarget_registry_instance().append(
    "recorder:on_timer", serializable_callback::function_of<&recorder::on_timer>(), serializable_callback::kind_object);

// The game's part of the frame: the physics pass at the end of each game
// frame, the serial and attach passes in each serial frame.
class stand_in_game final : public igame {
public:
    void on_frame_end(const char*) override
    {
        if (g_entities)
            g_entities->perform_deff_actions_physics(0);
    }
    void on_serial() override
    {
        if (!g_entities)
            return;
        g_entities->perform_deff_actions_serial();
        g_entities->perform_deff_actions_attach();
    }
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

// One worker's shot: hits every target in order, the shooter's weapon named
// as the initiator.
struct shot {
    void fire()
    {
        for (const gtl::weak_ptr<uobject>& target : *targets) {
            hit_info h;
            h.power = power;
            h.initiator = weapon;
            if (uobject* living = target.get())
                living->ph_hit(h);
        }
    }
    const std::vector<gtl::weak_ptr<uobject>>* targets = nullptr;
    gtl::weak_ptr<uobject> weapon;
    float power = 0;
};

class session : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_session_registered);
        static const bool registered = [] {
            return obj_factory().register_constructor(new object_manager<recorder, 0, 25>(recorder_class));
        }();
        ASSERT_TRUE(registered);
        cmd_register();
        entities_server_install(true);
        engine.factory_create = &factory_create;
        g_game = &game;
    }
    void TearDown() override
    {
        console()->execute("disconnect");
        g_game = nullptr;
        engine.factory_create = nullptr;
        entities_server_install(false);
    }

    // A new object of the test kind from the engine's create hook,
    // registered under a fresh id of the range.
    gtl::intrusive_ptr<object> spawn(bool player = false)
    {
        const u32 static_id = 0xFFFFFFFF;
        iconstructable* made = engine.factory_create(&recorder_class, &static_id);
        gtl::intrusive_ptr<object> held(static_cast<object*>(made));
        auto* server = static_cast<entities_server*>(g_entities);
        EXPECT_TRUE(server->e_register(held.get(), player ? server->id_check_player(0) : server->id_check(0)));
        return held;
    }

    stand_in_game game;
    log_capture log;
};

TEST_F(session, hits_from_workers_arrive_in_order_and_deaths_once)
{
    console()->execute("server");
    ASSERT_NE(g_entities, nullptr);
    EXPECT_TRUE(g_entities->is_server());

    std::vector<gtl::intrusive_ptr<object>> objects;
    std::vector<gtl::weak_ptr<uobject>> targets;
    for (int i = 0; i < 4; ++i) {
        objects.push_back(spawn());
        targets.emplace_back(objects.back().get());
    }
    gtl::intrusive_ptr<object> shooter = spawn(true), weapon = spawn();
    weapon->owner = shooter.get();

    shot shots[3];
    for (int i = 0; i < 3; ++i) {
        shots[i] = {&targets, weapon.get(), float(i + 1)};
        engine.pool().add(fastdelegate::MakeDelegate<&shot::fire>(&shots[i]));
    }
    drain_pool();
    game.on_frame_end("frame");
    for (const auto& target : objects) {
        EXPECT_EQ(target->hits, (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(target->initiators, (std::vector<uobject*>(3, shooter.get())));
    }

    // Each target is killed twice in one frame and dies once, on the pool.
    for (const auto& target : objects) {
        g_entities->register_death(target.get(), hit_info());
        g_entities->register_death(target.get(), hit_info());
    }
    game.on_frame_end("frame");
    drain_pool();
    for (const auto& target : objects)
        EXPECT_EQ(target->deaths, 1);
    game.on_serial();
}

TEST_F(session, timers_aimed_at_objects_survive_a_save_and_disconnect_ends_the_objects)
{
    console()->execute("server");
    gtl::intrusive_ptr<object> player = spawn(true), door = spawn();
    timer_queue timers;
    timers.add(serializable_callback::bind<&recorder::on_timer>(door.get(), serializable_callback::mark_object), 10);
    timers.add(serializable_callback::bind<&recorder::on_timer>(player.get(), serializable_callback::mark_object), 20);
    const bytes saved = write_archive(0, [&](u_archive& out) { timers.save_active(out, 0); });

    timer_queue loaded;
    {
        reading in(saved);
        loaded.load_active(*in, 0);
    }
    ASSERT_EQ(loaded.size(), 2u);
    loaded.execute(100);
    EXPECT_EQ(door->timer_calls, 1);
    EXPECT_EQ(player->timer_calls, 1);

    const gtl::weak_ptr<uobject> watch(door.get());
    door.reset();
    player.reset();
    console()->execute("disconnect");
    EXPECT_EQ(g_entities, nullptr);
    EXPECT_EQ(watch.get(), nullptr);
    EXPECT_TRUE(log.has("* disconnected in"));
}

} // namespace
