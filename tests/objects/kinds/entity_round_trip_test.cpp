// Gameplay entities from a level's entity list to a save: bullets queued by
// task-pool jobs reach an entity and the one it carries through the physics
// pass, the death pass kills once, and an entity's state survives a save.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/threading/mutex.h"
#include "level/entity_list_writer.h"
#include "objects/base/object_doubles.h"
#include "objects/entities/entities_server.h"
#include "objects/kinds/centity.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Loads three records, a player, a guard and a helmet whose parent is the guard, into a fresh
// registry before each test, with a model double standing in g_render. One test sends bullets from
// pool jobs into the entities and checks health and listener calls after the physics pass and
// again after the pool is drained. The other writes an entity's state to an archive in memory and
// reads it into a second object that the registry never held. Entities are looked up by the names
// in their records.
constexpr u32 soldier_class = 0x7E571017u;
using soldier = uobject_t<centity, 1, 25>;

// The function-local static registers the kind once per process, although SetUp calls this before
// every test. It returns void because ASSERT_TRUE can only be used in such a function.
void install_soldier_kind()
{
    static const bool installed =
        obj_factory().register_constructor(new support::shared_record_manager<soldier>(soldier_class));
    ASSERT_TRUE(installed);
}

// An entity with a parent hangs on its "root" bone.
vfx::entity_fields soldier_record(u16 id, const char* name, float health, u16 parent = 0xFFFF)
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = soldier_class, .id = id, .parent_id = parent};
    // The default 0xFFFF means no parent. The helmet, with parent 400, gets a bone name, while the
    // guard's point is left unset.
    if (parent != 0xFFFF)
        fields.spawn.point = "root";
    fields.object = {.name = name, .visual = name};
    fields.is_entity = true;
    fields.entity = {.health = health};
    return fields;
}

// What the listeners of an entity heard, in order.
struct ears final : vs::itrigger_hit, vs::trigger_health_threshold, vs::trigger_die {
    // The power is cut to a whole number, so 20.0 is heard as "hit 20", the exact text the test
    // counts.
    void trigger(uobject*, const hit_info& h, int) override { heard.push_back("hit " + std::to_string(int(h.power))); }
    bool filter_info(int) const override { return false; }
    void trigger_out(uobject*, bool) override { heard.push_back("threshold"); }
    void begin(const gtl::weak_ptr<uobject>&) override { heard.push_back("die"); }
    // There is no lock, so the test reads this only after the passes have finished.
    std::vector<std::string> heard;
};

// A task-pool job acting as one bullet.
struct bullet {
    void fly()
    {
        // The hit has to be queued before the count drops, or the waiting thread could go on with
        // a hit still outstanding.
        target->ph_hit(h);
        // fetch_sub returns the value before the subtraction, so with five bullets the job that
        // reads 1 is the last one. The acq_rel order lets that job see what the others wrote
        // before it signals.
        if (left->fetch_sub(1, std::memory_order_acq_rel) == 1)
            landed->signal();
    }
    uobject* target = nullptr;
    hit_info h;
    // This and the semaphore are locals of shoot, which fills in both pointers before it adds the
    // job.
    std::atomic<u32>* left = nullptr;
    threading::semaphore* landed = nullptr;
};

class entity_round_trip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kind must be known to the factory before the records that name its class are loaded.
        install_soldier_kind();
        previous_render = g_render;
        g_render = &render;
        constexpr float origin[3] = {0, 0, 0};
        const vfx::bytes list = vfx::entity_list({vfx::player_entity(support::hero_class, 300, "hero", origin),
                                                  soldier_record(400, "guard", 10),
                                                  soldier_record(401, "helmet", 50, 400)});
        // The reader gets the address of these bytes, so they are kept in the fixture and outlast
        // SetUp.
        list_bytes = list;
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(list_bytes.data(), s32(list_bytes.size()))));
        u16 version = 0;
        // This comes first because loading the records needs the version it reads.
        ASSERT_TRUE(entities_core::e_load_params(*in, version));
        auto records = in->r_array(0, "entities", "rec_%04d");
        ASSERT_TRUE(records);
        u_vector<entities_core::object_ref> loaded;
        registry->e_load_recursive(version, loaded, *records, 0);
        registry->e_perform_deff_actions();
    }
    void TearDown() override
    {
        // The registry and the scheduler are shut down while the render double is still installed.
        registry->disconnect();
        g_entity_scheduler.destroy();
        g_render = previous_render;
    }
    // Gives null both for an unknown name and for an object that is not a centity. The pointer
    // holds no reference, so it is good only while the registry keeps the entity.
    centity* named(const char* name)
    {
        uobject* found = registry->e_find(str_shared(name)).get();
        return found ? found->dcast_centity() : nullptr;
    }
    // The bullets fly from task-pool jobs; the test's thread helps until the
    // last one landed.
    void shoot(std::vector<bullet>& bullets)
    {
        // The full count is set before the first job is added. Counting up inside the loop could
        // let an early job reach zero and signal too soon.
        std::atomic<u32> left{u32(bullets.size())};
        threading::semaphore landed;
        for (bullet& each : bullets) {
            each.left = &left;
            each.landed = &landed;
            // Each job keeps the address of a vector element, so the vector must not grow or
            // shrink until the wait returns. It must also not be empty, as no job would then
            // signal.
            engine.pool().add(fastdelegate::MakeDelegate<&bullet::fly>(&each));
        }
        engine.pool().wait_signal(landed);
    }

    object_test::model_server render;
    urender::server* previous_render = nullptr;
    support::level_session session;
    // Initialised from session, so it has to be declared after it.
    entities_server* const registry = session.registry;
    vfx::bytes list_bytes;
};

hit_info shot(float power)
{
    hit_info h;
    h.power = power;
    h.type = hit_info::type_bullet;
    return h;
}

TEST_F(entity_round_trip, bullets_from_workers_kill_once_through_the_passes)
{
    centity* guard = named("guard");
    centity* helmet = named("helmet");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(helmet, nullptr);
    ASSERT_EQ(helmet->parent.get(), guard);
    ASSERT_NE(helmet->att_bone_id, uobject::no_bone);
    ears guard_ears;
    ASSERT_TRUE(guard->hit_listeners.push_back(&guard_ears));
    ASSERT_TRUE(guard->health_listeners.push_back(&guard_ears));
    ASSERT_TRUE(guard->die_listeners.push_back(&guard_ears));

    // The five jobs may land in any order, so the checks below use sums and counts, not a
    // sequence.
    std::vector<bullet> bullets(4);
    for (bullet& each : bullets)
        each = bullet{helmet, shot(1)};
    bullets.push_back(bullet{guard, shot(20)});
    shoot(bullets);
    EXPECT_FLOAT_EQ(guard->health, 10) << "queued hits wait for the physics pass";

    registry->perform_deff_actions_physics(0);
    // Four hits of power 1 take the helmet from 50 to 46.
    EXPECT_FLOAT_EQ(helmet->health, 46);
    // The single hit of 20 already exceeds the guard's 10, so its health is held just above zero
    // in whatever order the hits came.
    EXPECT_FLOAT_EQ(guard->health, 0.01f) << "the death waits for the death pass";
    EXPECT_TRUE(guard->is_dying());
    while (engine.pool().execute_nrm()) {
    }
    registry->wait_for_ser();
    EXPECT_FLOAT_EQ(guard->health, -1.0f);

    const auto count = [&](const char* what) { return std::count(guard_ears.heard.begin(), guard_ears.heard.end(), what); };
    // The guard hears the helmet's four hits as well as its own, 4 + 1 = 5.
    EXPECT_EQ(count("hit 1") + count("hit 20"), 5);
    EXPECT_EQ(count("threshold"), 5);
    EXPECT_EQ(count("die"), 1);
    ASSERT_FALSE(guard_ears.heard.empty());
    EXPECT_EQ(guard_ears.heard.back(), "die");
    // The lists hold the address of a local, and the guard lives on until TearDown.
    guard->hit_listeners.clear();
    guard->health_listeners.clear();
    guard->die_listeners.clear();
}

TEST_F(entity_round_trip, a_save_keeps_health_borders_flags_user_and_watches)
{
    struct watch final : vs::itrigger_object_is_close {
        float distance_sq() const override { return 100; }
        void check_object(float, float) override {}
    } trigger;
    centity* helmet = named("helmet");
    uobject* hero = registry->e_find(u16(300)).get();
    ASSERT_NE(helmet, nullptr);
    ASSERT_NE(hero, nullptr);
    hit_info h = shot(8);
    // This hit is applied directly, without the physics pass: 50 - 8 = 42, the health expected in
    // the copy.
    helmet->hit(h);
    // The last two arguments come back as vs_flags 3, both low bits set.
    helmet->vs_cap_health(5, 90, 1, 1);
    helmet->use_begin(uobject::object_ref(hero));
    helmet->add_object_is_close(&trigger, uobject::object_ref(hero));
    // A step of 3 along x makes the squared distance 9, within the watch's 100. The notify call
    // then stores it as the last distance, which the save must carry.
    hero->xform.c = {helmet->xform.c.x + 3, helmet->xform.c.y, helmet->xform.c.z, 1};
    helmet->notify_object_is_close();

    gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
    {
        // The inner scope destroys the archive before its storage is read back.
        u_archive_ptr out = create_u_archive_stream(saved, vfx::entity_list_options);
        helmet->save_dynamic(*out);
        helmet->save_active(*out);
    }
    gtl::intrusive_ptr<soldier> copy(new soldier);
    // The copy needs the same watch before loading, so that the saved distance has an entry to go
    // to.
    copy->add_object_is_close(&trigger, uobject::object_ref(hero));
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved->begin(), s32(saved->size()))));
        // The parts are read in the order they were written, dynamic first and then active.
        copy->load_dynamic(*in, 30);
        copy->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
        // Nothing left over shows that loading consumed exactly what saving wrote.
        EXPECT_EQ(in->unread(), 0);
    }
    EXPECT_FLOAT_EQ(copy->health, 42);
    EXPECT_FLOAT_EQ(copy->vs_low_health_border, 5);
    EXPECT_FLOAT_EQ(copy->vs_high_health_border, 90);
    EXPECT_EQ(copy->vs_flags, 3u);
    EXPECT_EQ(copy->entity_flags, helmet->entity_flags);
    EXPECT_EQ(static_cast<uobject*>(copy->user.get()), hero);
    EXPECT_FLOAT_EQ(copy->close_watches[0].last_distance_sq, 9);
    // The trigger is a local and the copy is in no registry, so the test itself drops the watch
    // and unloads the object.
    copy->close_watches.clear();
    copy->unload_dynamic();
}

} // namespace
