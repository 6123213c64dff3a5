// The level's particle rings: effects out of view, retirement above 25,
// the end of the oldest retired effect, a slot reused before its job ran,
// attachment, free particles, cancelled and running jobs when the level
// goes, and the long-lived effects of a saved game.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/threading/thread.h"
#include "level/entity_list_writer.h"
#include "game/level/level_params.h"
#include "game/level/level_particles.h"
#include "objects/base/object_doubles.h"
#include "objects/kinds/particle_doubles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "particles/system_def.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"

namespace level_particles_test {

using object_ref = gtl::weak_ptr<uobject>;

// Systems named "long..." are long-lived, "missing" has none.
class systems final : public upapi::particle_manager {
public:
    systems() { long_lived.flags = upapi::system_def::flag_long_lived; }
    upapi::system_def* find_system(const str_shared& name) override
    {
        if (name == str_shared("missing"))
            return nullptr;
        return std::string(name.c_str()).rfind("long", 0) == 0 ? &long_lived : &short_lived;
    }
    upapi::system_def short_lived;
    upapi::system_def long_lived;
};

// Makes particle models, and models with a root bone and the locator
// "top"; `on_make` runs inside the job that makes a particle model.
class effects final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32) override
    {
        return new object_test::test_model(
            name.c_str(), std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"},
                                                                       std::initializer_list<const char*>{"top"}));
    }
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared& name) override
    {
        if (on_make)
            on_make();
        return made.emplace_back(new particle_test::particle_model(name.c_str()));
    }
    std::function<void()> on_make;
    std::vector<gtl::intrusive_ptr<urender::model>> made;
};

const matrix_43T at_origin = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
const matrix_43T far_away = {{{1, 0, 0, 500}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

class level_particle_rings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real factory's kinds, when the binary's game started, else the
        // doubles'.
        if (!obj_factory().find(particle_test::particles_class))
            particle_test::install_particle_kinds();
        previous_render = g_render;
        previous_particles = g_particles;
        g_render = &render;
        g_particles = &manager;
        session.emplace();
        rings.emplace();
    }
    void TearDown() override
    {
        rings.reset();
        session.reset();
        g_entity_scheduler.destroy();
        engine.camera().view = frustum();
        g_render = previous_render;
        g_particles = previous_particles;
    }
    void run_jobs()
    {
        while (engine.pool().queued())
            engine.pool().help();
    }
    void play(const char* name, const object_ref& parent = {}, const char* locator = "")
    {
        rings->play_particles(at_origin, {0, 0, 0}, str_shared(name), parent, str_shared(locator), 0);
    }
    uobject_particles* playing(level_particles::buffer_kind buffer, u32 index)
    {
        uobject* object = rings->record(buffer, index).particles.get();
        return object ? object->dcast_uobject_particles() : nullptr;
    }
    // A model is shown by an object while someone beside the test holds it.
    static bool shown(const gtl::intrusive_ptr<urender::model>& model) { return model->ref_count() > 1; }
    // Particles objects showing the effects the renderer made.
    u32 particle_objects()
    {
        session->registry->e_garbage_collect();
        u32 count = 0;
        for (const auto& model : render.made)
            count += shown(model) ? 1 : 0;
        return count;
    }
    object_ref crate(u16 id)
    {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = support::crate_class, .id = id};
        fields.object.visual = "box";
        archive_test_reading in(vfx::entity_list({fields}));
        EXPECT_TRUE(session->load_list(*in.archive));
        return session->registry->e_find_simple(id);
    }

    struct archive_test_reading {
        explicit archive_test_reading(const vfx::bytes& data)
            : bytes(data),
              archive(create_u_archive_stream(
                  gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())))))
        {
        }
        vfx::bytes bytes;
        u_archive_ptr archive;
    };

    systems manager;
    effects render;
    urender::server* previous_render = nullptr;
    upapi::particle_manager* previous_particles = nullptr;
    std::optional<support::level_session> session;
    std::optional<level_particles> rings;
};

TEST_F(level_particle_rings, only_known_effects_in_view_or_long_lived_are_made)
{
    engine.camera().view._add(_plane{{1, 0, 0}, -100});  // x beyond 100 is outside
    engine.camera().view._finalize();
    const struct {
        const char* name;
        const matrix_43T* pose;
        level_particles::buffer_kind buffer;
        u32 made;
    } cases[] = {
        {"", &at_origin, level_particles::short_lived, 0},
        {"missing", &at_origin, level_particles::short_lived, 0},
        {"smoke", &far_away, level_particles::short_lived, 0},
        {"smoke", &at_origin, level_particles::short_lived, 1},
        {"long_fire", &far_away, level_particles::long_lived, 1},
    };
    for (const auto& c : cases) {
        rings.emplace();
        rings->play_particles(*c.pose, {0, 0, 0}, str_shared(c.name), {}, str_shared(), 0);
        run_jobs();
        EXPECT_EQ(rings->count(c.buffer), c.made) << c.name;
        if (c.made) {
            EXPECT_NE(playing(c.buffer, 0), nullptr) << c.name;
        }
    }
}

TEST_F(level_particle_rings, above_25_the_oldest_retires_and_a_full_retired_ring_ends_its_oldest)
{
    for (u32 i = 0; i < 26; ++i)
        play(("smoke" + std::to_string(i)).c_str());
    run_jobs();
    uobject_particles* first = playing(level_particles::short_lived, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->stop_request);

    play("smoke26");
    EXPECT_EQ(rings->count(level_particles::short_lived), 26u);
    ASSERT_EQ(rings->count(level_particles::retired), 1u);
    EXPECT_EQ(rings->record(level_particles::retired, 0).name, str_shared("smoke0"));
    EXPECT_TRUE(first->stop_request) << "it stops emitting";
    EXPECT_EQ(rings->record(level_particles::short_lived, 0).name, str_shared("smoke1"));

    // 31 more retire, 32 in all; the 33rd retirement ends the oldest at once.
    for (u32 i = 27; i < 58; ++i) {
        play(("smoke" + std::to_string(i)).c_str());
        run_jobs();
    }
    EXPECT_EQ(rings->count(level_particles::retired), 32u);
    EXPECT_NE(first->life_time.load(), 1);
    play("smoke58");
    EXPECT_EQ(rings->count(level_particles::retired), 32u);
    EXPECT_EQ(first->life_time.load(), 1);
    EXPECT_EQ(rings->record(level_particles::retired, 0).name, str_shared("smoke1"));
    run_jobs();
}

TEST_F(level_particle_rings, a_record_retired_before_its_job_ran_is_dropped_and_never_made)
{
    for (u32 i = 0; i < 27; ++i)
        play(("smoke" + std::to_string(i)).c_str());
    // No job has run: the oldest had no object to retire.
    EXPECT_EQ(rings->count(level_particles::retired), 0u);
    run_jobs();
    EXPECT_EQ(particle_objects(), 26u);
}

TEST_F(level_particle_rings, a_slot_reused_while_its_job_runs_keeps_no_second_object)
{
    play("smoke0");
    // While the job makes the object, 32 more requests wrap the ring round
    // to the job's slot with another effect.
    render.on_make = [&] {
        render.on_make = nullptr;
        for (u32 i = 1; i <= 32; ++i)
            play(("smoke" + std::to_string(i)).c_str());
    };
    engine.pool().help();
    EXPECT_NE(rings->record(level_particles::short_lived, 25).name, str_shared("smoke0"));
    run_jobs();
    session->registry->e_garbage_collect();
    // One object per record still in the ring, none for the reused slot.
    EXPECT_EQ(particle_objects(), rings->count(level_particles::short_lived));
}

TEST_F(level_particle_rings, effects_attach_to_their_parent_only_at_a_locator)
{
    const object_ref box = crate(400);
    ASSERT_TRUE(box.get());
    play("smoke", box, "");
    play("steam", box, "top");
    run_jobs();
    EXPECT_EQ(playing(level_particles::short_lived, 1)->parent.get(), nullptr)
        << "the job only asks: the registry's attach pass parents it";
    session->registry->perform_deff_actions_attach();
    EXPECT_EQ(playing(level_particles::short_lived, 0)->parent.get(), nullptr);
    EXPECT_EQ(playing(level_particles::short_lived, 1)->parent.get(), box.get());
}

// The job runs on a worker while another job walks the parent's children
// (the level's use-flag pass does): the job only asks for the attach, and
// the children change in the registry's attach pass (the thread sanitizer
// sees a change made on the worker).
TEST_F(level_particle_rings, a_job_on_a_worker_leaves_the_parents_children_to_the_attach_pass)
{
    const object_ref box = crate(402);
    ASSERT_TRUE(box.get());
    play("steam", box, "top");
    std::atomic<bool> walking{false}, done{false};
    std::thread job([&] {
        while (!walking)
            std::this_thread::yield();
        run_jobs();
        done = true;
    });
    u32 walked = 0;
    walking = true;
    do {
        for (const object_ref& child : box.get()->children)
            walked += child.get() ? 1 : 0;
    } while (!done);
    job.join();
    EXPECT_EQ(walked, 0u) << "no child before the attach pass";
    session->registry->perform_deff_actions_attach();
    ASSERT_EQ(box.get()->children.size(), 1u);
    EXPECT_EQ(box.get()->children[0].get(), playing(level_particles::short_lived, 0));
}

TEST_F(level_particle_rings, free_particles_serve_the_newest_request_and_die_with_the_level)
{
    const gtl::intrusive_ptr<urender::model> fuses[] = {new particle_test::particle_model("fuse0"),
                                                        new particle_test::particle_model("fuse1"),
                                                        new particle_test::particle_model("fuse2")};
    rings->free_particles(_matrix(), fuses[0]);
    rings->free_particles(_matrix(), fuses[1]);
    const auto played = [](const gtl::intrusive_ptr<urender::model>& fuse) {
        return !particle_test::effect_of(fuse).colors.empty();
    };
    engine.pool().help();
    EXPECT_FALSE(played(fuses[0]));
    EXPECT_TRUE(played(fuses[1])) << "last in, first out";
    run_jobs();
    EXPECT_TRUE(played(fuses[0]));

    // Jobs still queued when the level goes are cancelled.
    rings->free_particles(_matrix(), fuses[2]);
    play("smoke");
    rings.reset();
    run_jobs();
    EXPECT_FALSE(played(fuses[2]));
    EXPECT_EQ(particle_objects(), 0u);
}

// A job already running when the level goes (here held inside the making of
// its model) finishes before the level lets go of the slot it works on.
TEST_F(level_particle_rings, the_level_waits_for_a_running_job_before_it_goes)
{
    std::atomic<bool> making{false}, release{false}, gone{false};
    render.on_make = [&] {
        making = true;
        while (!release)
            threading::yield(1);
    };
    play("smoke");
    std::thread job([] { engine.pool().help(); });
    while (!making)
        threading::yield(1);
    std::thread ending([&] {
        rings.reset();
        gone = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!gone && std::chrono::steady_clock::now() < deadline)
        threading::yield(1);
    EXPECT_FALSE(gone) << "the level went while its job ran";
    release = true;
    job.join();
    ending.join();
    EXPECT_TRUE(gone);
}

TEST_F(level_particle_rings, saved_games_keep_the_living_long_effects)
{
    const object_ref box = crate(401);
    for (u32 i = 0; i < 20; ++i)
        rings->play_particles(at_origin, {0, 0, float(i)}, str_shared(("long" + std::to_string(i)).c_str()), box,
                              str_shared(), 0xFF00FF00);
    run_jobs();
    for (u32 i : {3u, 7u, 11u})
        session->registry->e_destroy_net(rings->record(level_particles::long_lived, i).particles);
    playing(level_particles::long_lived, 0)->life_time = 5000;
    session->registry->e_garbage_collect();

    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        rings->save_long_particles(*out);
    }
    const vfx::bytes saved(storage->begin(), storage->begin() + storage->size());

    // Loaded into a level whose parent is gone: 17 effects, unattached, with
    // an unlimited life whatever was saved.
    rings.emplace();
    session->registry->e_destroy_net(box);
    session->registry->e_garbage_collect();
    archive_test_reading in(saved);
    rings->load_long_particles(*in.archive);
    run_jobs();
    ASSERT_EQ(rings->count(level_particles::long_lived), 17u);
    const level_particle_info first = rings->record(level_particles::long_lived, 0);
    EXPECT_EQ(first.name, str_shared("long0"));
    EXPECT_EQ(first.color, 0xFF00FF00u);
    EXPECT_EQ(first.life_time, level_particle_info::unlimited);
    EXPECT_FALSE(first.parent.get());
    EXPECT_EQ(rings->record(level_particles::long_lived, 3).name, str_shared("long4"));
    EXPECT_EQ(rings->record(level_particles::long_lived, 3).v.z, 4.0f);
}

TEST_F(level_particle_rings, the_level_share_of_a_saved_game_reads_back_in_its_order)
{
    rings->play_particles(at_origin, {0, 0, 0}, str_shared("long_glow"), {}, str_shared(), 0);
    run_jobs();
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        save_level_active(*out, *rings);
        out->w_u32(0, "after", "u32", 0xC0FFEE);
    }
    archive_test_reading in(vfx::bytes(storage->begin(), storage->begin() + storage->size()));
    rings.emplace();
    int state = -1;
    u_vector<int> bindings;
    load_level_active(*in.archive, 30, state, bindings, *rings);
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(bindings.empty());
    EXPECT_EQ(rings->count(level_particles::long_lived), 1u);
    EXPECT_EQ(in.archive->r_u32(0, "after"), 0xC0FFEEu) << "every part read to its end";
    EXPECT_FALSE(in.archive->failed());
}

} // namespace level_particles_test
