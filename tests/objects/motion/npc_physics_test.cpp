// The NPC physics body on a base_npc, with a physics world double that
// makes recording shells: static parameters round trip (values that are not
// finite load as 0), bone samples every 200 ms and the velocities they
// give, hits that push through the command queue clamped to 300, fatal
// hits shot up and scaled (or kept as they are), a ragdoll that could not
// be made, loads that bring the body to its owner's state, saved data, and
// a body whose control was refused.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/storage.h"
#include "objects/base/base_npc.h"
#include "physics/level_doubles.h"
#include "physics/shells/physics_shell.h"
#include "physics/forms/collision_filter.h"
#include "physics/world/physics_world.h"
#include "formats/static_data_writer.h"
#include "objects/motion/npc_physics.h"
#include "physics/world/hit_info.h"
#include "support/log_capture.h"
#include "support/npc/zombie_links.h"
#include "u_character/commander.h"

namespace {

class recording_shell final : public cphysics_shell {
public:
    // Stores a copy, so the test's own hit_info can be compared with what the body made of it.
    bool hit(const hit_info& h) override
    {
        hits.push_back(h);
        return false;
    }
    void lin_vel(const _vec3<float>& v) override { start_velocity = v; }
    // Built at once: no skeleton has to take its bone callback first.
    bool ready() const override { return true; }
    std::vector<hit_info> hits;
    // Starts at -1 and not 0, because tests expect 0 after a death without bone samples: a 0 read
    // here proves that lin_vel was called.
    _vec3<float> start_velocity = {-1, -1, -1};
};

// Takes the place of the global physics world. The command queue is a real one, so pushes land in
// it and can be read back, while shell creation is recorded and can be made to fail.
class shell_world final : public cphysics_world {
public:
    commander::commander* commander() override { return &queue; }
    // The position and the count are recorded before the refusal is decided, so a refused request
    // still adds to made. The position is the owner's at the moment of the call, which shows
    // whether the body moved its owner before asking for the shell.
    cphysics_shell* create_shell(const shell_create_params& params, u_archive*, u16) override
    {
        built_at = params.owner->owner_xform().c;
        ++made;
        return refuse ? nullptr : new recording_shell;
    }
    commander::commander queue;
    bool refuse = false;
    int made = 0;
    // Where the owner stood when its shell was built.
    _vector built_at = {0, 0, 0, 0};
};

// An entity with a selectable physics type that records the calls its body makes back into it.
// Falls and death animations end in these lists and do not run the base class's code.
class test_npc final : public base_npc {
public:
    u32 physics_type() const override { return type; }
    void play_death_anim(int kind) override { death_anims.push_back(kind); }
    void on_body_fall(float power) override { falls.push_back(power); }
    // Has to be changed before the body is first asked for: the test that wants a body without a
    // controller sets 9 and then calls body().
    u32 type = mov_control::type_human;
    std::vector<int> death_anims;
    std::vector<float> falls;
};

// Owns the world double, the npc and the static parameters the body points at. The parameters are
// declared last and so are destroyed first, which is why TearDown lets go of the npc itself.
struct npc_body : ::testing::Test {
    void SetUp() override
    {
        previous = g_physics_world;
        // The double is installed before the npc exists, so whatever the npc asks of the world
        // from its construction on goes to the double.
        g_physics_world = &world;
        npc = new test_npc;
        npc->health = 100;
        params.box_size[0] = {0.35f, 0.9f, 0.35f};
        params.box_center[0] = {0, 0.9f, 0};
        params.mass = 80;
        params.shot_up_factor = 1;
        // With 1 for the upward share and 2 for the impulse, a fatal hit of power 10 along x comes
        // out at power 20, tilted 45 degrees up.
        params.fatal_impulse_factor = 2;
        params.after_death_velocity_factor = 1;
    }
    void TearDown() override
    {
        // The shell goes first, then the npc, then the queued commands, and the previous world
        // comes back last, so everything that is torn down still finds the double in
        // g_physics_world.
        npc->destroy_physics_shell();
        npc.reset();
        world.queue.clear();
        g_physics_world = previous;
    }
    // Points the body at the fixture's parameters and has it take them in again on every call.
    // Tests call it repeatedly, also after a death or a load, and expect the state they left in
    // the body to be there still.
    npc_physics& body()
    {
        npc_physics& made = *npc->physics_body();
        made.params = &params;
        made.on_load_static_data();
        return made;
    }
    // The reader is given a pointer and a size, so callers keep the bytes in a local that lives as
    // long as the archive they read.
    static u_archive_ptr reader_of(const vfx::bytes& data)
    {
        return create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
    }
    // The cast holds because shell_world is the one source of shells here and makes no other type.
    // A null shell stays null.
    recording_shell* ragdoll() const { return static_cast<recording_shell*>(npc->physics_shell); }

    // Runs a save function into memory and returns an archive that reads the result from its
    // start, for round trips without a file.
    template <class Write>
    static u_archive_ptr written(Write write)
    {
        // Static, so the bytes the returned reader points at outlast this call. Each lambda type
        // instantiates its own copy of this variable, and a further call with the same type
        // replaces the storage.
        static gtl::intrusive_ptr<vfs::istorage> storage;
        storage = new vfs::istorage;
        {
            // The writer lives in a block of its own, so it is gone before the storage's start and
            // size are taken for the reader.
            u_archive_ptr out = create_u_archive_stream(storage, 0);
            write(*out);
        }
        return create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    }

    shell_world world;
    cphysics_world* previous = nullptr;
    gtl::intrusive_ptr<test_npc> npc;
    npc_physics::static_params params;
};

TEST_F(npc_body, static_params_follow_the_movement_record_and_refuse_values_that_are_not_finite)
{
    npc_physics::static_params saved = params;
    saved.jump_speed = 4.5f;
    // The one value that is not finite. The checks on its neighbours show that it is replaced by
    // itself and does not spoil the rest of the record.
    saved.airr_lin_factor = std::numeric_limits<float>::infinity();
    support::log_capture log;
    npc_physics::static_params loaded;
    loaded.load(*written([&](u_archive& out) { saved.save(out); }), 1);
    EXPECT_TRUE(log.has("\"ph_skeleton_airr_lin_factor\" is not finite"));
    EXPECT_EQ(loaded.airr_lin_factor, 0);
    EXPECT_FLOAT_EQ(loaded.jump_speed, 4.5f);
    EXPECT_FLOAT_EQ(loaded.fatal_impulse_factor, 2);
    EXPECT_FLOAT_EQ(loaded.box_size[0].y, 0.9f) << "the movement record first";
    EXPECT_FLOAT_EQ(loaded.mass, 80);
}

TEST_F(npc_body, bones_are_sampled_every_200_ms_and_two_samples_give_a_velocity)
{
    npc_physics::bone_record record;
    npc_physics::take_sample(record, {0, 1, 0}, 1000);
    // A position far from the others: had it been taken, the velocity expected further down would
    // not come out.
    npc_physics::take_sample(record, {5, 5, 5}, 1150);
    EXPECT_EQ(record.count, 1) << "150 ms after the last: not again";
    _vec3<float> velocity;
    EXPECT_FALSE(npc_physics::sampled_velocity(record, velocity));
    // Exactly 200 ms is still too early, so the gap has to be greater than 200: 1200 is refused
    // and 1250 is taken.
    npc_physics::take_sample(record, {9, 9, 9}, 1200);
    EXPECT_EQ(record.count, 1) << "200 ms after the last: not yet";
    npc_physics::take_sample(record, {0, 1, 0.5f}, 1250);
    ASSERT_EQ(record.count, 2);
    ASSERT_TRUE(npc_physics::sampled_velocity(record, velocity));
    EXPECT_FLOAT_EQ(velocity.z, 2) << "0.5 m in 250 ms";
    EXPECT_FLOAT_EQ(velocity.y, 0);
    // Filled in by hand, because take_sample would not accept two samples 200 ms apart. The
    // velocity is the distance over the actual time between them: 0.4 / 0.2 = 2.
    npc_physics::bone_record apart{{{{0, 0, 0}, 500}, {{0.4f, 0, 0}, 700}}, 2};
    ASSERT_TRUE(npc_physics::sampled_velocity(apart, velocity));
    EXPECT_FLOAT_EQ(velocity.x, 2) << "0.4 m in 200 ms";
    npc_physics::take_sample(record, {0, 1, 1}, 1550);
    ASSERT_EQ(record.count, 2) << "300 ms later: the older sample goes";
    EXPECT_EQ(record.samples[0].time, 1250u);
    EXPECT_EQ(record.samples[1].time, 1550u);
}

TEST_F(npc_body, a_push_goes_through_the_command_queue_clamped_to_300)
{
    npc_physics& b = body();
    b.controller()->setup();
    // Both factors are equal, so the expected force does not depend on which of them the push
    // picks.
    npc->push_factors[0] = npc->push_factors[1] = 2;
    hit_info push;
    push.type = 1;
    push.initiator = gtl::weak_ptr<uobject>(npc.get());
    push.power = 500;
    push.direction = compression::compress::normal(_vec3<float>{0, 0, 1});
    b.hit(push);
    // A comparer used as a visitor: the queue offers its actions to compare, which notes the z
    // force of force actions and answers true for whatever it is shown.
    struct any final : commander::comparer {
        bool compare(const commander::action* item) const override
        {
            const commander::timed_action* timed = item->is_timed_action();
            // Two steps, either of which can give null: the action has to be a timed one, and that
            // one a force action. Others are passed over without a note.
            if (const commander::force_action* f = timed ? timed->is_force_action() : nullptr)
                z->push_back(f->force.z);
            return true;
        }
        // A pointer, because compare is const and could not add to a vector held by value.
        std::vector<float>* z;
    } probe;
    std::vector<float> forces;
    probe.z = &forces;
    world.queue.remove_calls(probe);
    ASSERT_EQ(forces.size(), 1u);
    // 500 is cut to 300 first and then multiplied by 2. Clamping after the factor would give 300.
    // The tolerance of 1 allows for the packed direction, which does not come back as exactly one
    // unit along z.
    EXPECT_NEAR(forces[0], 600, 1) << "300 x the push factor";

    hit_info fall;
    fall.type = hit_info::type_collision;
    fall.power = 0.7f;
    b.hit(fall);
    ASSERT_EQ(npc->falls.size(), 1u);
    EXPECT_FLOAT_EQ(npc->falls[0], 0.7f);
}

// The entity's own hit and death reach its physics body: a fall through
// the entity's hit, then the death that makes the ragdoll, which takes the
// fatal hit.
TEST_F(npc_body, the_entitys_hits_and_death_reach_its_physics_body)
{
    // Called for its effect: the body exists and has its parameters before the entity is hit.
    body();
    hit_info fall;
    fall.type = hit_info::type_collision;
    fall.power = 0.5f;
    EXPECT_TRUE(npc->hit(fall));
    ASSERT_EQ(npc->falls.size(), 1u) << "the body's fall";
    EXPECT_FLOAT_EQ(npc->falls[0], 0.5f);
    EXPECT_EQ(npc->physics_shell, nullptr) << "alive: no ragdoll";

    hit_info fatal;
    fatal.power = 10;
    // Keeps the power at 10, where the fixture's factor would make it 20.
    fatal.flags = npc_physics::fatal_as_is;
    fatal.direction = compression::compress::normal(_vec3<float>{1, 0, 0});
    npc->die(fatal);
    EXPECT_FALSE(npc->is_alive());
    ASSERT_NE(ragdoll(), nullptr) << "the death made the ragdoll";
    ASSERT_EQ(ragdoll()->hits.size(), 1u) << "and handed it the fatal hit";
    EXPECT_FLOAT_EQ(ragdoll()->hits[0].power, 10);
}

TEST_F(npc_body, a_fatal_hit_is_shot_up_and_scaled_unless_it_keeps_itself)
{
    struct row {
        const char* what;
        u16 flags;
        _vec3<float> direction;
        float power;
    };
    // The hit's (1, 0, 0) plus an upward 1 is (1, 1, 0), which at unit length is (d, d, 0) with d
    // about 0.707.
    const float d = 1 / std::sqrt(2.0f);
    for (const row& r : {row{"shot up and doubled", 0, {d, d, 0}, 20},
                         row{"kept as it is", npc_physics::fatal_as_is, {1, 0, 0}, 10}}) {
        // Removes the previous row's ragdoll, so this row's death makes a new one whose hit list
        // starts empty.
        npc->destroy_physics_shell();
        // The death is given to the body directly and not through the entity, so the entity has to
        // be dead beforehand.
        npc->health = 0;
        npc_physics& b = body();
        hit_info fatal;
        fatal.flags = r.flags;
        fatal.power = 10;
        fatal.direction = compression::compress::normal(_vec3<float>{1, 0, 0});
        b.die(fatal);
        ASSERT_NE(ragdoll(), nullptr) << r.what;
        ASSERT_EQ(ragdoll()->hits.size(), 1u) << r.what;
        const _vec3<float> got = compression::decompress::normal(ragdoll()->hits[0].direction);
        // The direction travels in packed form, which costs some precision, hence the tolerance.
        EXPECT_NEAR(got.x, r.direction.x, 0.02f) << r.what;
        EXPECT_NEAR(got.y, r.direction.y, 0.02f) << r.what;
        EXPECT_FLOAT_EQ(ragdoll()->hits[0].power, r.power) << r.what;
        EXPECT_EQ(ragdoll()->start_velocity.x, 0) << "no samples: the capsule's velocity";
    }
}

TEST_F(npc_body, a_shell_is_built_at_the_start_transform_it_is_given)
{
    npc->xform.c = {1, 0, 1, 1};
    npc->create_physics_shell(1, 3, {}, nullptr);
    EXPECT_EQ(world.built_at.x, 1) << "no start transform: where the entity stands";
    // Without this the first shell would still be there when the second one is asked for.
    npc->destroy_physics_shell();
    _matrix start = npc->xform;
    start.c = {2, 0.5f, 5, 1};
    npc->create_physics_shell(1, 3, {}, &start);
    // Read inside create_shell, so the start transform must have reached the entity before the
    // shell was built, not after.
    EXPECT_EQ(world.built_at.x, 2);
    EXPECT_EQ(world.built_at.y, 0.5f);
    EXPECT_EQ(world.built_at.z, 5);
    EXPECT_EQ(npc->xform.c.z, 5) << "the entity stands where its ragdoll starts";
}

TEST_F(npc_body, a_death_whose_ragdoll_cannot_be_made_touches_no_shell)
{
    world.refuse = true;
    npc->health = 0;
    hit_info fatal;
    fatal.power = 10;
    body().die(fatal);
    // One request and no retry. The fatal hit that follows in die has to cope with there being no
    // shell to take it.
    EXPECT_EQ(world.made, 1);
    EXPECT_EQ(npc->physics_shell, nullptr);
}

TEST_F(npc_body, loading_brings_the_body_to_its_owners_state)
{
    const vfx::bytes placement = vfx::npc_body_dynamic_record(false);
    // A fresh reader for each load, since loading moves the reader on.
    auto dying_false = [&] { return reader_of(placement); };
    npc->health = 0;
    body().load_dynamic(*dying_false(), 1);
    EXPECT_EQ(npc->death_anims, std::vector<int>{0}) << "dead, not dying, no shell: the death animation";
    EXPECT_NE(ragdoll(), nullptr) << "and the ragdoll";
    EXPECT_FALSE(body().death_anim_on()) << "starting the ragdoll clears it: the ready shell starts it again";

    npc->health = 100;
    // The ragdoll from the first load is still there at this point, so this load has to take it
    // away.
    body().load_dynamic(*dying_false(), 1);
    EXPECT_EQ(npc->physics_shell, nullptr) << "a living body has no ragdoll";

    // A zombie trigger holding the body saves it as dying.
    support::hold_with_zombies(*npc, 1);
    u_archive_ptr in = written([&](u_archive& out) { body().save_dynamic(out); });
    EXPECT_TRUE(in->r_bool(0, "ph_dying"));
}

// A body that lives or dies is no shell: without one, the world's
// collision test takes it in the ragdoll group, where a dead body without
// its ragdoll yet counts as an anchor like any other entity.
TEST_F(npc_body, a_living_or_dying_body_has_physics_mode_0_and_a_dead_one_2)
{
    // A square table stored row by row: the entry for groups a and b is at a * group_count + b.
    const u8* flags = uphysics::get_collision_flags();
    u32 group = 0;
    // Finds the first group that treats ragdolls and anchors differently. With any other group
    // both answers would be equal, and the rows below could not tell which column the world had
    // looked at.
    while (group < uphysics::group_count &&
           flags[group * uphysics::group_count + uphysics::clg_ragdoll] ==
               flags[group * uphysics::group_count + uphysics::clg_anchor])
        ++group;
    ASSERT_LT(group, uphysics::group_count) << "a group that tells ragdolls from anchors";
    const struct {
        float health;
        // A mask, not a flag. Any bit set keeps a body with no health in mode 0.
        u32 dying;
        int mode;
        u32 seen_as;
        const char* what;
    } rows[] = {
        {100, 0, 0, uphysics::clg_ragdoll, "alive"},
        {0, 1, 0, uphysics::clg_ragdoll, "dying"},
        {0, 0, 2, uphysics::clg_anchor, "dead"},
    };
    for (const auto& r : rows) {
        npc->health = r.health;
        npc->dying_mask = r.dying;
        EXPECT_EQ(npc->get_ph_mode(), r.mode) << r.what;
        EXPECT_EQ(world.objects_is_collidable(group, gtl::weak_ptr<uobject>(npc.get())),
                  flags[group * uphysics::group_count + r.seen_as] != 0)
            << r.what;
    }
}

TEST_F(npc_body, a_body_that_rides_nothing_saves_no_platform)
{
    npc_physics& b = body();
    u_archive_ptr in = written([&](u_archive& out) { b.save_active(out); });
    // Reads the control's fields first, as they precede the body's own in the record. The reads
    // after it must keep the order in which save_active writes.
    const mov_control::active_fields control = mov_control::read_active(*in);
    // 0xFFFF stands for no object, here and for the platform.
    EXPECT_EQ(control.ladder, 0xFFFF);
    EXPECT_FALSE(in->r_bool(0, "_death_anim_on"));
    EXPECT_EQ(in->r_u16(0, "_platform"), 0xFFFF);
    EXPECT_FALSE(in->r_bool(0, "_connected2platform"));
    EXPECT_FALSE(in->failed());
}

TEST_F(npc_body, without_a_control_the_body_answers_positions_and_does_nothing_else)
{
    // No controller is made for this type. Everything below must therefore work with a null
    // controller.
    npc->type = 9;
    npc->xform.c = {1, 2, 3, 1};
    npc_physics& b = body();
    ASSERT_EQ(b.controller(), nullptr);
    bool landed = false;
    float speed = 0;
    hit_info hit;
    _vec3<float> at = b.move({1, 0, 0}, 0, 0.1f, false, landed, speed, hit);
    EXPECT_EQ(at.x, 1) << "the owner's position";
    EXPECT_EQ(at.z, 3);
    EXPECT_EQ(b.mass(), 0);
    // None of these calls has a result to check: they must return without a controller and, as the
    // check after them shows, must not create one.
    b.attach(npc.get());
    b.detach(npc.get());
    b.on_after_attach();
    b.on_after_detach();
    b.on_nl_reset();
    b.disable_collisions();
    b.activate_capsule(0);
    EXPECT_EQ(b.controller(), nullptr);
    // Saved data of a body without a control loads back past the control's
    // fields.
    const vfx::bytes saved = vfx::npc_body_active_record({.movement = {.moving_mode = 1}, .death_anim_on = true});
    u_archive_ptr in = reader_of(saved);
    // The flag comes after the control's fields, so it reads as true only if those fields were
    // consumed although no control takes them.
    b.load_active(*in, 1);
    EXPECT_TRUE(b.death_anim_on());
}

TEST_F(npc_body, a_ready_ragdoll_starts_the_death_animation_once)
{
    npc->health = 0;
    hit_info fatal;
    body().die(fatal);
    ASSERT_NE(ragdoll(), nullptr);
    EXPECT_FALSE(body().death_anim_on()) << "activate_ragdoll clears it";
    // The recording shell reports ready at once, so the first update starts the animation. The
    // second finds it started and must not play it again.
    body().update_state(16);
    body().update_state(16);
    EXPECT_EQ(npc->death_anims, std::vector<int>{0});
    EXPECT_TRUE(body().death_anim_on());
}

// A skeleton whose bones an earlier shell drove: the ragdoll's start lets
// them go.
TEST_F(npc_body, starting_the_ragdoll_drops_the_skeletons_bone_callback)
{
    // Stands for the driver an earlier shell left behind. It is a local, while the npc and its
    // model last until TearDown, so the pointer must not stay in the model.
    struct stale_driver final : uskeleton::bone_callback {
        void callback(_matrix&, const uskeleton::bone_def*, u32) override {}
    } stale;
    gtl::intrusive_ptr<physics_test::skeletal_model> model(new physics_test::skeletal_model);
    model->instance.bone_callback = &stale;
    // One bone marked as driven, so that a count of 0 afterwards means the marks were cleared
    // along with the callback.
    model->instance.callback_bones.set(3);
    npc->model = model;
    npc->health = 0;
    hit_info fatal;
    body().die(fatal);
    ASSERT_NE(ragdoll(), nullptr);
    EXPECT_EQ(model->instance.bone_callback, nullptr);
    EXPECT_EQ(model->instance.callback_bones.count(), 0u);
}

} // namespace
