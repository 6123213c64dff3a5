// Gameplay entities: static parameters, spawn data with its version rules
// and saved shells, save-game state, the hit pipeline with its caps and
// deaths, use and take, and the physics hooks.

#include <gtest/gtest.h>

#include <cmath>

#include "effect_doubles.h"
#include "level/entity_list_writer.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_doubles.h"
#include "objects/base/parent_context.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "physics_doubles.h"
#include "formats/static_data_writer.h"
#include "core/math/object_math.h"
#include "objects/kinds/anim_entity.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/entity_as.h"
#include "objects/kinds/ragdoll.h"
#include "objects/spawning/object_managers.h"
#include "objects/vs/iaction_hit.h"
#include "objects/vs/object_actions.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "u_character/iaction_force.h"

using namespace effect_test;

namespace {

using test_entity = uobject_t<centity, 1, 25>;
using entity_ptr = gtl::intrusive_ptr<centity>;

// An entity kind whose physics is switched off.
class no_physics_entity final : public centity {
public:
    // Mode 0 makes load_dynamic build no shell and drop the physics fields of the spawn data.
    int get_ph_mode() const override { return 0; }
};

// Every listener call, in order.
struct entity_listeners final : vs::itrigger_hit, vs::trigger_health_threshold, vs::trigger_die, vs::trigger_collision {
    // One object plays four listener roles, so a single vector also shows the order between the
    // kinds. The power is cut to a whole number: 30 is logged as "hit 30".
    void trigger(uobject*, const hit_info& h, int) override { calls.push_back("hit " + std::to_string(int(h.power))); }
    bool filter_info(int) const override { return false; }
    void trigger_out(uobject*, bool) override { calls.push_back("threshold"); }
    void begin(const gtl::weak_ptr<uobject>&) override { calls.push_back("die"); }
    // The question mark stands for a collision whose other object is null, as with the hits built
    // by make_hit, which name no initiator.
    void trigger(uobject* other) override { calls.push_back(other ? "collision" : "collision ?"); }
    std::vector<std::string> calls;
};

// Adds to the effect fixture a physics world, a model server behind g_render and a list that owns
// the entities a test makes. Tests use bare references from make_entity, which stay good until
// TearDown clears the list.
class entity_fixture : public effect_fixture {
protected:
    void SetUp() override
    {
        effect_fixture::SetUp();
        previous_render = g_render;
        g_render = &render;
    }
    void TearDown() override
    {
        // The order matters: entities are unloaded and released while the physics world, the level
        // doubles and the base fixture's services still stand. Some tests unload an entity
        // themselves, so unload_dynamic has to bear a second call here.
        g_render = previous_render;
        for (entity_ptr& each : entities)
            each->unload_dynamic();
        entities.clear();
        effect_fixture::TearDown();
    }
    // Names and ids count from 1 because the entity is in the list before its size is read: the
    // first is "entity1" with id 401, the second "entity2" with id 402. Tests rely on this, for
    // instance when they look for a name in the log. The model given here has the bones root (0)
    // and arm (1); with a null model the entity starts bare and load_dynamic can make one from the
    // spawn data.
    template <class Kind = test_entity>
    Kind& make_entity(float health = 100, const char* model = "crate")
    {
        Kind* made = new Kind;
        // The list takes ownership at once, so the reference returned at the end does not have to
        // be released by the caller.
        entities.push_back(made);
        made->name(str_shared(("entity" + std::to_string(entities.size())).c_str()));
        made->id = u16(400 + entities.size());
        made->health = health;
        if (model)
            made->model = new object_test::test_model(
                model, std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root", "arm"},
                                                                    std::initializer_list<const char*>{"grip"}));
        return *made;
    }
    static u_archive_ptr reader_of(const vfx::bytes& data)
    {
        return create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
    }
    // Levels keep sections in place; the model is made by the model server.
    static u_archive_ptr spawn_data(const vfx::entity_spawn_fields& fields, const char* visual = "crate")
    {
        // Static, so the bytes outlive this call. The next call overwrites them, so finish reading
        // one archive before asking for another.
        static vfx::bytes kept;
        kept = vfx::entity_spawn_data({.name = "e", .visual = visual}, {}, fields, vfx::entity_list_options);
        return reader_of(kept);
    }
    static float group_of(const centity& e) { return float(e.collision_group()); }

    // A member, not a local of SetUp, so the world is there before the first entity is made and is
    // destroyed after TearDown has released the last one.
    physics_test::installed physics;
    object_test::model_server render;
    urender::server* previous_render = nullptr;
    std::vector<entity_ptr> entities;
};

// ---- static parameters ---------------------------------------------------------------

TEST_F(entity_fixture, static_parameters_load_after_the_object_fields)
{
    object_manager<centity, 1, 25> records(CLSID_ENTITY);
    // The record holds the object's fields first and the entity's after them. usage_distance
    // belongs to the first part and the collision and attach values to the second, so an entity
    // part read from the wrong offset would show in the checks below.
    const vfx::bytes record = vfx::entity_static_data_record(
        {.usage_distance = 2.5f}, {.collision_sound = "thud", .collision_track = "", .collision_interval = 300,
                                   .collision_move = 0.25f, .attach_threshold = 0.4f, .attach_armor = 0.3f});
    auto* params = records.load_static_data({CLSID_ENTITY, 3}, reader_of(record));
    ASSERT_NE(params, nullptr);
    EXPECT_FLOAT_EQ(params->usage_distance, 2.5f);
    EXPECT_EQ(params->collision_sound, str_shared("thud"));
    EXPECT_EQ(params->collision_interval, 300u);
    EXPECT_FLOAT_EQ(params->collision_move, 0.25f);
    EXPECT_FLOAT_EQ(params->attach_threshold, 0.4f);
    EXPECT_FLOAT_EQ(params->attach_armor, 0.3f);
    records.clear_cache();
}

// ---- spawn data ---------------------------------------------------------------------------

TEST_F(entity_fixture, spawn_data_reads_the_collision_group_of_its_version)
{
    // How the group is stored depends on the version. Version 2 has just a no-collision flag,
    // which gives group 4 when set and 1 when clear. In version 3 the byte carries more than the
    // group: 0x25 comes out as 5. Version 4 takes the byte as it is, so 9 stays 9.
    const struct {
        u16 version;
        bool no_collision;
        u8 group;
        u32 expected;
    } cases[] = {
        {2, true, 0, 4}, {2, false, 0, 1}, {3, false, 0x25, 5}, {4, false, 9, 9},
    };
    for (const auto& c : cases) {
        // Packs version and group into one number for the failure message: version 3 with 0x25
        // gives 337.
        SCOPED_TRACE(c.version * 100 + c.group);
        test_entity& e = make_entity(100, nullptr);
        u_archive_ptr in = spawn_data({.layout = c.version, .health = 50, .friend_type = 3, .reaction_type = 7,
                                       .collisions_group = c.group, .no_collision = c.no_collision});
        e.load_dynamic(*in, c.version);
        EXPECT_FALSE(in->failed());
        // Nothing may be left over: a version rule that read one field too few would leave bytes
        // here, and one too many would fail the archive.
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(e.collision_group(), c.expected);
        EXPECT_FLOAT_EQ(e.health, 50);
        EXPECT_EQ(e.friend_type, 3u);
        EXPECT_EQ(e.reaction_type(), 7);
    }
}

TEST_F(entity_fixture, a_kind_without_physics_ignores_the_physics_fields)
{
    no_physics_entity& e = make_entity<no_physics_entity>();
    u_archive_ptr in = spawn_data({.physics_flags = 0x3D, .break_impulse_threshold = 12, .collisions_group = 9,
                                   .break_particles_break = "chips", .break_particles_death = "dust"});
    // The data asks for a shell, group 9, a break threshold and two effects. Since the kind has no
    // physics, the entity ends up with none of them and with group 4, the same group a version 2
    // no-collision flag gives.
    e.load_dynamic(*in, 4);
    EXPECT_EQ(e.physics_shell, nullptr);
    EXPECT_EQ(e.collision_group(), 4u);
    EXPECT_FLOAT_EQ(e.break_impulse_threshold, 0);
    EXPECT_EQ(e.break_particles_break.size(), 0u);
    EXPECT_EQ(e.break_particles_death.size(), 0u);
    EXPECT_EQ(e.entity_flags & (entity_flag::physics | entity_flag::sleeping | entity_flag::shell_type1), 0u);
}

TEST_F(entity_fixture, a_saved_shell_is_restored_only_for_the_same_model)
{
    // The probe is loaded first so that it owns a shell when it is saved; its save then carries
    // the shell's state along with what identifies the model.
    test_entity& probe = make_entity();
    probe.load_dynamic(*spawn_data({.physics_flags = 1}), 4);
    ASSERT_NE(probe.physics_shell, nullptr);
    // What the entity's own save says of its model.
    gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(saved, vfx::entity_list_options);
        probe.save_dynamic(*out);
    }
    u_archive_ptr back = create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved->begin(), s32(saved->size()))));
    test_entity& copy = make_entity();
    copy.load_dynamic(*back, 4);
    ASSERT_FALSE(back->failed());
    // made lists the parameters of every shell the world was asked for, so the last entry belongs
    // to the copy. Both load values are 1 when the shell is to take up the saved state.
    const shell_create_params same = physics.world.made.back();
    EXPECT_EQ(same.load_a, 1);
    EXPECT_EQ(same.load_b, 1);

    // The saved model crc is that of "crate" in each row. Version 4 wants both the crc and the
    // bone count to match: the first row fails on the count, the second on the name. Version 3
    // looks at the model alone, so a count of 99 does no harm and the state is used.
    const struct {
        const char* what;
        u16 version;
        u32 bones;
        const char* model;
        int use_saved;
    } cases[] = {
        {"other bone count", 4, 3, "crate", 0},
        {"other model", 4, 1, "barrel", 0},
        {"old data matches the model alone", 3, 99, "crate", 1},
    };
    // The 5 is the length of "crate" without its terminating zero.
    const u32 model_crc = compression::crc32("crate", 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_entity& e = make_entity(100, c.model);
        u_archive_ptr in = spawn_data({.layout = c.version, .physics_flags = 1, .shell_model = model_crc,
                                       .shell_bones = c.bones,
                                       .shell_written = true, .shell_state = 77,
                                       .links = {{.target = 9, .src_bone = "root", .dst_bone = "arm"}}},
                                      c.model);
        e.load_dynamic(*in, c.version);
        EXPECT_FALSE(in->failed());
        // The shell's state has to be stepped over even when it is not used, because the links lie
        // behind it in the data.
        EXPECT_EQ(in->unread(), 0) << "the links after the shell were read";
        ASSERT_NE(e.physics_shell, nullptr);
        EXPECT_EQ(physics.world.made.back().load_a, c.use_saved);
        // 77 is the written state and 0 that of a newly made shell, so this shows whether the
        // state really reached the shell, beyond what the creation parameters asked for.
        EXPECT_EQ(static_cast<physics_test::test_shell*>(e.physics_shell)->state, c.use_saved ? 77u : 0u);
    }
}

TEST_F(entity_fixture, saved_shell_data_that_no_shell_reads_fails_the_load)
{
    support::log_capture log;
    // The world now makes no shell, so nothing consumes the written state and the link behind it
    // cannot be reached. The load has to fail the archive rather than take shell bytes for links.
    physics.world.refuse = true;
    test_entity& e = make_entity();
    u_archive_ptr in = spawn_data({.physics_flags = 1, .shell_written = true, .shell_state = 5,
                                   .links = {{.target = 9}}});
    e.load_dynamic(*in, 4);
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("saved physics shell data that no shell reads"));
    EXPECT_EQ(e.physics_shell, nullptr);
}

TEST_F(entity_fixture, spawn_data_saves_and_loads_the_same_flags)
{
    test_entity& e = make_entity();
    u_archive_ptr in = spawn_data({.add_physics_flags = 0x07, .fixed_bones = {"arm"}, .physics_flags = 0xFF,
                                   .break_impulse_threshold = 3, .collisions_group = 17,
                                   .break_particles_break = "chips"});
    e.load_dynamic(*in, 4);
    ASSERT_NE(e.physics_shell, nullptr);
    // The flags the save has to carry. Comparing through this mask keeps other bits of
    // entity_flags out of the test; group_mask is among them, so the collision group is compared
    // too.
    const u32 kept = entity_flag::physics | entity_flag::sleeping | entity_flag::shell_option1 |
                     entity_flag::kinematic_on_detach | entity_flag::collision_form | entity_flag::shell_type1 |
                     entity_flag::collision_exists | entity_flag::runtime_shell | entity_flag::shell_option2 |
                     entity_flag::group_mask | entity_flag::xform_motions;
    const u32 flags = e.entity_flags & kept;
    EXPECT_EQ(e.collision_group(), 17u);
    // This bit is seen through query_flags() and not through entity_flags, so the mask above does
    // not cover it and it is checked separately here and on each copy.
    EXPECT_NE(e.query_flags() & query_flag::block_ai_los, 0);
    EXPECT_EQ(physics.world.made.back().type, 1);

    // In place and with every field's tags (a debug save), where the break
    // effects and the death sound carry their kind's tag before the string.
    for (const u8 options : {u8(0x10), u8(0x11)}) {
        SCOPED_TRACE(options);
        gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
        {
            u_archive_ptr out = create_u_archive_stream(saved, options);
            // A marker behind the entity's own data. Reading 7 back at the end shows that
            // load_dynamic stopped exactly where save_dynamic did, in both forms of the archive.
            e.save_dynamic(*out);
            out->w_u32(0, "after", "u32", 7);
        }
        test_entity& copy = make_entity();
        u_archive_ptr back = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved->begin(), s32(saved->size()))));
        copy.load_dynamic(*back, 4);
        EXPECT_FALSE(back->failed());
        EXPECT_EQ(copy.entity_flags & kept, flags);
        EXPECT_NE(copy.query_flags() & query_flag::block_ai_los, 0);
        EXPECT_EQ(copy.break_particles_break, str_shared("chips"));
        EXPECT_EQ(back->r_u32(0, "after"), 7u);
    }
}

// ---- save-game state -----------------------------------------------------------------------

TEST_F(entity_fixture, state_keeps_borders_and_the_distances_of_living_watches)
{
    // The watch objects do nothing here; the test needs them just as keys for the two entries in
    // close_watches.
    struct watch final : vs::itrigger_object_is_close {
        float distance_sq() const override { return 4; }
        void check_object(float, float) override {}
    } trigger;
    test_entity& e = make_entity();
    test_entity& near = make_entity();
    test_entity& unmeasured = make_entity();
    e.add_object_is_close(&trigger, uobject::object_ref(&near));
    e.add_object_is_close(&trigger, uobject::object_ref(&unmeasured));
    // Set by hand in place of running a distance pass. The second watch is left alone and keeps
    // -1, the value of a watch not measured yet.
    e.close_watches[0].last_distance_sq = 2.5f;
    e.vs_cap_health(5, 80, 1, 0);

    gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(saved, 0x10);
        e.save_active(*out);
    }
    test_entity& copy = make_entity();
    // The copy gets the same two watches, in the same order, before it loads. The load fills in
    // their distances: 2.5 for the first, while the second stays at -1.
    copy.add_object_is_close(&trigger, uobject::object_ref(&near));
    copy.add_object_is_close(&trigger, uobject::object_ref(&unmeasured));
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved->begin(), s32(saved->size()))));
    copy.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_FLOAT_EQ(copy.vs_low_health_border, 5);
    EXPECT_FLOAT_EQ(copy.vs_high_health_border, 80);
    EXPECT_EQ(copy.vs_flags, 1u);
    EXPECT_FLOAT_EQ(copy.close_watches[0].last_distance_sq, 2.5f);
    EXPECT_FLOAT_EQ(copy.close_watches[1].last_distance_sq, -1.0f);
    EXPECT_EQ(copy.user.get(), nullptr);
}

TEST_F(entity_fixture, a_watch_count_beyond_the_data_fails_the_state)
{
    support::log_capture log;
    test_entity& e = make_entity();
    test_entity& writer = make_entity();
    // The count claims 0x40000000 watches while one is written. The base class's state goes first
    // because load_active reads it before the entity's own, and without it the count would be read
    // from the wrong place. The load must stop at the count, fail the archive and name the array
    // in the log.
    const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        writer.uobject_effect::save_active(out);
        vfx::write_entity_state(out, {.close = {{3, 1.0f}}, .close_count = 0x40000000});
    });
    u_archive_ptr in = reader_of(data);
    e.load_active(*in, 30);
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("object-is-close"));
}

// ---- hits ------------------------------------------------------------------------------------

hit_info make_hit(float power, u16 flags = 0, ehit_type type = 1, float impulse = 0)
{
    hit_info h;
    h.power = power;
    h.flags = flags;
    h.type = type;
    h.impulse = impulse;
    return h;
}

TEST_F(entity_fixture, hits_lower_health_within_the_script_borders)
{
    // A low border of -1 stands for none. 10 - 8 would be 2 but stops at 5, while an entity at 4
    // is already below the border and falls to 3. Script hits ignore the border unless vs_flags
    // holds 1, and collisions ignore it when it holds 2. A power of 0.04 is too weak to count
    // unless forced, which gives 9.96, and health of 1000 does not drop.
    const struct {
        const char* what;
        float health;
        float low;
        u32 vs_flags;
        hit_info h;
        float expected;
    } cases[] = {
        {"stops at the border", 10, 5, 0, make_hit(8), 5},
        {"below the border falls further", 4, 5, 0, make_hit(1), 3},
        {"script hits pass the border", 10, 5, 0, make_hit(8, hit_info::scripted), 2},
        {"unless the border covers them", 10, 5, 1, make_hit(8, hit_info::scripted), 5},
        {"uncapped collisions", 10, 5, 2, make_hit(8, 0, hit_info::type_collision), 2},
        {"a weak hit changes nothing", 10, -1, 0, make_hit(0.04f), 10},
        {"a forced weak hit counts", 10, -1, 0, make_hit(0.04f, hit_info::forced), 9.96f},
        {"immune health", 1000, -1, 0, make_hit(50), 1000},
        {"a cancelled hit", 10, -1, 0, make_hit(5, hit_info::cancelled), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_entity& e = make_entity(c.health);
        e.vs_low_health_border = c.low;
        e.vs_flags = c.vs_flags;
        // hit takes its argument by non-const reference and may change it, so the constant row is
        // copied first.
        hit_info h = c.h;
        // The result is false just for the cancelled hit. Weak hits and hits on immune health
        // change nothing and still return true.
        EXPECT_EQ(e.hit(h), !c.h.has(hit_info::cancelled));
        EXPECT_NEAR(e.health, c.expected, 1e-4f);
    }
}

TEST_F(entity_fixture, listeners_hear_counted_hits_in_order_and_deaths_wait_for_the_death_pass)
{
    entity_listeners heard_by;
    test_entity& e = make_entity(10);
    ASSERT_TRUE(e.hit_listeners.push_back(&heard_by));
    ASSERT_TRUE(e.health_listeners.push_back(&heard_by));
    ASSERT_TRUE(e.collision_listeners.push_back(&heard_by));
    ASSERT_TRUE(e.die_listeners.push_back(&heard_by));

    // A collision is reported even when its power is too low to count as a hit, so the collision
    // listener hears it and the hit listener does not.
    hit_info weak = make_hit(0.04f, 0, hit_info::type_collision);
    e.hit(weak);
    EXPECT_EQ(heard_by.calls, (std::vector<std::string>{"collision ?"}));
    heard_by.calls.clear();

    // 30 on a health of 10 would kill, but hit does not finish the job: the listeners hear the hit
    // and then the threshold, the health is held at 0.01 and the entity is dying yet still alive.
    hit_info killing = make_hit(30);
    e.hit(killing);
    EXPECT_EQ(heard_by.calls, (std::vector<std::string>{"hit 30", "threshold"}));
    EXPECT_FLOAT_EQ(e.health, 0.01f);
    EXPECT_TRUE(e.is_dying());
    EXPECT_TRUE(e.is_alive());

    heard_by.calls.clear();
    // The death pass does this in a running game. It is die that tells the die listeners, sets the
    // health to -1 and ends the dying state.
    e.die(killing);
    EXPECT_EQ(heard_by.calls, (std::vector<std::string>{"die"}));
    EXPECT_FLOAT_EQ(e.health, -1.0f);
    EXPECT_FALSE(e.is_dying());
    // The lists hold plain pointers to heard_by, which ends with this test body, while the entity
    // lives on until TearDown. They are emptied so that nothing calls a dead listener.
    e.hit_listeners.clear();
    e.health_listeners.clear();
    e.collision_listeners.clear();
    e.die_listeners.clear();
}

TEST_F(entity_fixture, script_hits_name_each_bone_and_cut_long_names)
{
    struct bones_heard final : vs::itrigger_hit {
        void trigger(uobject*, const hit_info& h, int) override
        {
            bones.push_back(h.bone);
            // Stays true if each hit heard is marked as scripted and carries no contact: the point
            // is NaN and the fraction is 65535.
            scripted = scripted && h.has(hit_info::scripted) && std::isnan(h.point.x) && h.fraction == 65535;
        }
        bool filter_info(int) const override { return false; }
        std::vector<u16> bones;
        bool scripted = true;
    } heard_by;
    test_entity& e = make_entity(100);
    ASSERT_TRUE(e.hit_listeners.push_back(&heard_by));
    vs::iaction_hit action;
    action.amount = 1;
    action.hit_type = 1;
    // The first name is 300 letters long and is cut, so it matches no bone. Parsing still goes on
    // after the comma and finds arm, which is bone 1.
    action.bones = str_shared((std::string(300, 'a') + ",arm").c_str());
    e.vs_hit(&action);
    EXPECT_EQ(heard_by.bones, (std::vector<u16>{uobject::no_bone, 1}));
    EXPECT_TRUE(heard_by.scripted);
    // Both names deal the amount of 1, the unknown one included: 100 - 2 = 98.
    EXPECT_FLOAT_EQ(e.health, 98);
    e.hit_listeners.clear();
}

TEST_F(entity_fixture, gained_health_stops_at_the_high_border_from_below)
{
    // From 20 the gain runs into the border and stops at 30. From 40 the health is already above
    // the border, which then no longer holds it back, and it ends at 50.
    const struct {
        float from;
        float expected;
    } cases[] = {{20, 30}, {40, 50}};
    for (const auto& c : cases) {
        test_entity& e = make_entity(c.from);
        e.vs_cap_health(-1, 30, 0, 0);
        e.gain_health(50, str_shared());
        EXPECT_FLOAT_EQ(e.health, c.expected) << c.from;
    }
}

// A network peer that records the hits handed to it.
class hit_peer final : public net_core {
public:
    bool is_client() const override { return client; }
    int send_hit(const gtl::weak_ptr<uobject>&, const hit_info&, int final) override
    {
        sent.push_back(final);
        return 1;
    }
    bool client = false;
    std::vector<int> sent;
};

TEST_F(entity_fixture, only_the_host_decides_deaths)
{
    hit_peer peer;
    // unet is a global and the peer a local, so the old value is put back at the end. The checks
    // in between are EXPECTs, which do not leave the test early and skip that.
    net_core* const before = unet;
    unet = &peer;
    engine.network_mode = 1;
    // Both rows start from 2000, a health that an ordinary hit of 10 does not lower. The -1 in the
    // first row can therefore come just from the final-hit flag, which a client obeys and the host
    // does not.
    const struct {
        const char* what;
        bool client;
        float health;
        float expected;
    } cases[] = {
        {"a client dies of the host's final hit", true, 2000, -1.0f},
        {"on the host a peer's final hit is ordinary", false, 2000, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer.client = c.client;
        test_entity& e = make_entity(c.health);
        hit_info h = make_hit(10, hit_info::final_hit | hit_info::forced);
        // The qualified name calls this layer's hit directly, without virtual dispatch to an
        // override further down.
        e.uobject_hit<centity>::hit(h);
        EXPECT_FLOAT_EQ(e.health, c.expected);
    }
    engine.network_mode = 0;
    unet = before;
}

// ---- use and take -----------------------------------------------------------------------------

class loot_item final : public centity, public inventory_item {
public:
    inventory_item* dcast_inventory_item() override { return this; }
    bool can_take() const override { return take; }
    bool taken_with_holder() const override { return take; }
    u32 units() const override { return count; }
    // Reports uselessness through the out parameter and refuses in the same case, so the box can
    // tell a useless item from one that is blocked by its take flag.
    bool can_be_taken(const cplayer*, int, int& useless, int, u32) const override
    {
        useless = is_useless ? 1 : 0;
        return !is_useless;
    }
    void use_action(const cplayer*, str_shared& action, str_shared&) override { action = str_shared(caption); }
    bool take = true;
    u32 count = 1;
    bool is_useless = false;
    const char* caption = "ammo";
};

// Always active unless a test clears the flag; the use callbacks are empty because the tests look
// at what the entity answers.
struct use_trigger final : vs::itrigger_use {
    bool active(const human*) const override { return on; }
    void begin(const gtl::weak_ptr<uobject>&) override {}
    void end(const gtl::weak_ptr<uobject>&) override {}
    void can_use(const gtl::weak_ptr<uobject>&) override {}
    void cant_use(const gtl::weak_ptr<uobject>&) override {}
    bool on = true;
};

TEST_F(entity_fixture, loot_decides_what_can_be_taken)
{
    // An active trigger is enough by itself. Without one, a single takeable item makes the box
    // takeable, whatever a blocked neighbour says. If the items are all useless the box still
    // answers true with useless set to 1, but a blocked item among them turns that into false
    // while useless stays 1.
    const struct {
        const char* what;
        bool trigger;
        std::vector<std::pair<bool, bool>> items;  // take flag, useless
        bool expected;
        int useless;
    } cases[] = {
        {"a use trigger wins without loot", true, {}, true, 0},
        {"a takeable item", false, {{true, false}}, true, 0},
        {"a blocked item does not stop another", false, {{false, false}, {true, false}}, true, 0},
        {"all useless", false, {{true, true}, {true, true}}, true, 1},
        {"useless and blocked shows nothing", false, {{false, false}, {true, true}}, false, 1},
        {"nothing", false, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_entity& box = make_entity();
        use_trigger trigger;
        if (c.trigger) {
            ASSERT_TRUE(box.use_listeners.push_back(&trigger));
        }
        for (const auto& [take, useless] : c.items) {
            loot_item& loot = make_entity<loot_item>();
            loot.take = take;
            loot.is_useless = useless;
            ASSERT_TRUE(box.children.push_back(uobject::object_ref(&loot)));
        }
        // Starts at a value that no row expects, so the box has to write the result even when it
        // has no items at all.
        int useless = -1;
        EXPECT_EQ(box.can_be_taken(nullptr, 1, useless, 0, 0), c.expected);
        EXPECT_EQ(useless, c.useless);
        // The trigger ends with this pass of the loop and the box does not, so the pointer is
        // taken out of the list first.
        box.use_listeners.clear();
        box.children.clear();
    }
}

TEST_F(entity_fixture, captions_and_distances_come_from_triggers_then_loot)
{
    test_entity& box = make_entity();
    loot_item& first = make_entity<loot_item>();
    loot_item& second = make_entity<loot_item>();
    ASSERT_TRUE(box.children.push_back(uobject::object_ref(&first)));
    ASSERT_TRUE(box.children.push_back(uobject::object_ref(&second)));
    str_shared action, caption;
    box.use_action(nullptr, action, caption);
    EXPECT_EQ(action, str_shared("ammo")) << "items of one kind give the first one's caption";

    use_trigger trigger;
    trigger.use_action = str_shared("open");
    ASSERT_TRUE(box.use_listeners.push_back(&trigger));
    // Cleared so that the "ammo" left from the first call cannot pass for an answer of the second.
    action = str_shared();
    box.use_action(nullptr, action, caption);
    EXPECT_EQ(action, str_shared("open"));
    EXPECT_FLOAT_EQ(box.usage_distance(nullptr), 0.0f) << "a trigger without distance falls back";
    // A negative distance is a setting of its own and is handed on unchanged; just the unset one
    // falls back to the entity's 0.
    trigger.usage_distance = -2.0f;
    EXPECT_FLOAT_EQ(box.usage_distance(nullptr), -2.0f);
    box.use_listeners.clear();
    box.children.clear();
}

TEST_F(entity_fixture, use_flags_update_only_when_older_than_asked)
{
    test_entity& e = make_entity();
    e.update_use_flags();
    const u32 t = e.use_flags_time;
    advance(10);
    // The argument is a threshold: flags stamped at t are not older than t, so nothing happens
    // even though 10 ms have passed. With t + 1 the stamp is too old, and the flags are refreshed
    // and stamped with the current time.
    e.try_update_use_flags(t);
    EXPECT_EQ(e.use_flags_time, t);
    e.try_update_use_flags(t + 1);
    EXPECT_EQ(e.use_flags_time, now());

    // A level's request (an object's parent changed) reaches an entity
    // stamped this very moment: stamps and requests share the engine clock.
    support::level_double level;
    const u32 stamped = e.use_flags_time;
    // The entity was stamped at this same time, and by the rule above an equal threshold would not
    // refresh it. The level therefore has to ask for something later than the time it is given.
    level.request_use_refresh(now(), 33);
    // Moves the clock so that a refreshed stamp differs from the old one.
    advance(10);
    e.try_update_use_flags(level.use_refresh_threshold.load());
    EXPECT_GT(e.use_flags_time, stamped);
}

TEST_F(entity_fixture, a_network_use_by_something_that_is_no_living_player_is_ignored)
{
    struct relay final : net_core {
        // Counts the uses that would go out to the other peers; the test expects none, for the
        // begin or for the end.
        void send_use(const gtl::weak_ptr<uobject>&, const gtl::weak_ptr<uobject>&, euse_mode, u8) override { ++uses; }
        int uses = 0;
    } peer;
    net_core* const before = unet;
    unet = &peer;
    engine.network_mode = 1;
    test_entity& box = make_entity();
    test_entity& not_a_player = make_entity();
    // The user is a plain entity and no player, so the call has to return before it sends
    // anything.
    box.net_use_begin(uobject::object_ref(&not_a_player));
    box.net_use_end(uobject::object_ref(&not_a_player));
    EXPECT_EQ(peer.uses, 0);
    engine.network_mode = 0;
    unet = before;
}

// ---- physics ----------------------------------------------------------------------------------

TEST_F(entity_fixture, script_physics_changes_touch_only_what_is_asked)
{
    // 0xFF leaves a setting alone, so each row changes one thing. For the second value 0 blocks
    // the shell and 1 unblocks it; for the first 1 makes it kinematic and 0 dynamic.
    const struct {
        u8 kinematic;
        u8 block;
        const char* expected;
    } cases[] = {{0xFF, 0, "block"}, {0xFF, 1, "unblock"}, {1, 0xFF, "kinematic"}, {0, 0xFF, "dynamic"}};
    test_entity& e = make_entity();
    e.load_dynamic(*spawn_data({.physics_flags = 1}), 4);
    ASSERT_NE(e.physics_shell, nullptr);
    for (const auto& c : cases) {
        // Loading and the previous row wrote to the journal as well. Emptied here, it must then
        // hold exactly one entry, which also shows that the setting given as 0xFF was not touched.
        physics_test::shell_journal().clear();
        e.vs_change_physics(c.kinematic, c.block);
        EXPECT_EQ(physics_test::shell_journal(), std::vector<std::string>{c.expected});
    }
}

TEST_F(entity_fixture, a_motion_end_makes_the_shell_dynamic_again_and_calls_on_only_on_entities)
{
    struct alignas(8) counter {
        void bump() { ++calls; }
        int calls = 0;
    } caller;
    test_entity& e = make_entity();
    e.load_dynamic(*spawn_data({.physics_flags = 1}), 4);
    ASSERT_NE(e.physics_shell, nullptr);
    // Puts the shell into the state a motion leaves it in while playing, so that the restore has
    // something to undo.
    e.physics_shell->kinematic(true);
    e.motion_end_call = serializable_callback::bind<&counter::bump>(&caller, 0);
    physics_test::shell_journal().clear();
    // entity_call turns a centity method into a plain function that takes a uobject, the form a
    // stored callback needs. It checks that the object is an entity before it calls the method.
    const auto restore = &centity::entity_call<&centity::on_motion_end_restore_non_kinematic>;
    restore(static_cast<uobject*>(&e));
    EXPECT_EQ(physics_test::shell_journal(), std::vector<std::string>{"dynamic"});
    EXPECT_EQ(caller.calls, 1);
    // The stored call is used up, so a second motion end cannot run it again.
    EXPECT_TRUE(e.motion_end_call.empty());
    // A damaged save may aim the call at another kind: nothing happens.
    restore(static_cast<uobject*>(&make(990)));
    EXPECT_EQ(caller.calls, 1);
}

// A form of the body answers for the shell it was made on: carried, the
// entity loses its shell; dropped, it gets a new one and a new form with it.
TEST_F(entity_fixture, a_dropped_entity_gets_a_body_form_for_its_new_shell)
{
    test_entity& holder = make_entity();
    test_entity& e = make_entity();
    e.load_dynamic(*spawn_data({.physics_flags = 0x41}), 4);
    ASSERT_NE(e.physics_shell, nullptr);
    ASSERT_TRUE(e.cform);
    // Counted before the entity is picked up, so the difference at the end is what carrying and
    // dropping made: one form, for the one new shell.
    const int made = physics.forms.shell_forms;
    e.set_parent(uobject::object_ref(&holder), parent_context{});
    EXPECT_EQ(e.physics_shell, nullptr) << "carried";
    // An empty parent drops the entity. The shell is made anew at this point from what the entity
    // itself knows, with no spawn data at hand.
    e.set_parent(uobject::object_ref(), parent_context{});
    ASSERT_NE(e.physics_shell, nullptr) << "its runtime shell";
    EXPECT_EQ(physics.forms.shell_forms, made + 1);
    EXPECT_TRUE(e.cform) << "a form for the new shell";
    EXPECT_TRUE(e.object_flags & object_flag::collidable);
}

TEST_F(entity_fixture, hard_hits_push_the_shell)
{
    test_entity& e = make_entity();
    e.load_dynamic(*spawn_data({.physics_flags = 1}), 4);
    auto* shell = static_cast<physics_test::test_shell*>(e.physics_shell);
    ASSERT_NE(shell, nullptr);
    // The limit is 20 and counts as enough, so 19.99 pushes nothing. The power of 0.04 is too weak
    // to cost health, which shows that the push does not depend on damage.
    for (const float impulse : {20.0f, 19.99f}) {
        hit_info h = make_hit(0.04f, 0, 1, impulse);
        e.hit(h);
    }
    EXPECT_EQ(shell->pushes, std::vector<float>{20.0f});
}

TEST_F(entity_fixture, watches_report_entering_and_leaving_once)
{
    struct watch final : vs::itrigger_object_is_close {
        float distance_sq() const override { return 4; }
        void check_object(float, float current) override { reports.push_back(current); }
        std::vector<float> reports;
    } trigger;
    test_entity& e = make_entity();
    test_entity& other = make_entity();
    e.add_object_is_close(&trigger, uobject::object_ref(&other));
    // The reach is 2, given as its square 4. At x = 1 the object enters and 1 is reported; 1.5 and
    // 2 (squares 2.25 and 4) are still inside, so nothing is said. At 3 it leaves with 9, the
    // repeated 3 is silent, and the last 1 enters again. Reports are thus made on a crossing and
    // not on each pass.
    for (const float x : {1.0f, 1.5f, 2.0f, 3.0f, 3.0f, 1.0f}) {
        other.xform.c = {x, 0, 0, 1};
        e.notify_object_is_close();
    }
    EXPECT_EQ(trigger.reports, (std::vector<float>{1.0f, 9.0f, 1.0f}));
    // An empty object stands for any: the listener's watch goes although it was set on a
    // particular entity.
    EXPECT_TRUE(e.remove_object_is_close(&trigger, uobject::object_ref()));
    EXPECT_TRUE(e.close_watches.empty());
}

TEST_F(entity_fixture, a_collision_group_without_a_shell_is_refused)
{
    support::log_capture log;
    // No spawn data is loaded, so the entity has a model but no shell that could take the group.
    test_entity& e = make_entity();
    e.vs_clg_group_set(3);
    EXPECT_TRUE(log.has("!G can not setup collision group, physics shell does not exist!"));
}

// Takes the queued forces (every action on a shell or a movement control is
// one) out of the queue: their x components.
std::vector<float> queued_forces(commander::commander& queue)
{
    // Uses removal as a way of reading: the queue asks compare about its items, and a force's x is
    // noted before it is given up for removal. Actions that are no forces answer false and stay
    // queued. Because the forces are taken out, each call sees just what was added since the last
    // one.
    struct any final : commander::comparer {
        bool compare(const commander::action* item) const override
        {
            const commander::timed_action* timed = item->is_timed_action();
            const commander::force_action* force = timed ? timed->is_force_action() : nullptr;
            if (!force)
                return false;
            seen->push_back(force->force.x);
            return true;
        }
        std::vector<float>* seen;
    } probe;
    std::vector<float> seen;
    // The struct is declared before the vector, so its pointer has to be set before the queue
    // walks its items.
    probe.seen = &seen;
    queue.remove_calls(probe);
    return seen;
}

TEST_F(entity_fixture, script_forces_fade_with_the_distance_from_the_camera)
{
    // Equal minimum and maximum leave no room for a random amount. The results follow 1 -
    // (distance / reach) squared: at 5 of 10 that is 0.75, and 4 becomes 3. At the full reach the
    // factor is 0 and no force is queued at all, the same as for a reach of 0 or -1. A maximum of
    // 3 below a minimum of 5 gives 5.
    const struct {
        const char* what;
        float camera_x;
        float reach;
        float min, max;
        std::vector<float> expected;
    } cases[] = {
        {"at the camera: the whole amount", 0, 10, 5, 5, {5}},
        {"at the reach: nothing", 10, 10, 5, 5, {}},
        {"half way: a quarter less", 5, 10, 4, 4, {3}},
        {"a maximum below the minimum keeps the minimum", 0, 10, 5, 3, {5}},
        {"no reach reaches nothing", 0, 0, 5, 5, {}},
        {"a negative reach reaches nothing", 0, -1, 5, 5, {}},
    };
    test_entity& e = make_entity();
    e.load_dynamic(*spawn_data({.physics_flags = 1}), 4);
    ASSERT_NE(e.physics_shell, nullptr);
    // The camera is placed relative to the center, the point the distances are measured from, so a
    // camera_x of 0 really means no distance.
    const _vector center = e.center();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.camera().position = {center.x + c.camera_x, center.y, center.z, 1};
        vs::iaction_force block;
        block.min_amount = c.min;
        block.max_amount = c.max;
        block.max_influence_dst = c.reach;
        block.dir = {1, 0, 0};
        e.vs_pforce_add(&block);
        const std::vector<float> forces = queued_forces(physics.world.queue);
        // Checked with ASSERT because the loop below indexes the expected values by the number of
        // forces found.
        ASSERT_EQ(forces.size(), c.expected.size());
        for (size_t i = 0; i < forces.size(); ++i)
            EXPECT_NEAR(forces[i], c.expected[i], 1e-4f);
    }
    // The camera belongs to the global engine, so it goes back to the origin for the tests that
    // follow.
    engine.camera().position = {0, 0, 0, 1};
}

TEST_F(entity_fixture, removing_forces_of_one_block_removes_every_force_on_the_entity)
{
    test_entity& e = make_entity();
    e.load_dynamic(*spawn_data({.physics_flags = 1}), 4);
    engine.camera().position = e.center();
    vs::iaction_force first, second;
    for (vs::iaction_force* block : {&first, &second}) {
        block->min_amount = block->max_amount = 1;
        block->max_influence_dst = 10;
        // Marks the force as lasting, so it is still queued after the update and there is
        // something to remove.
        block->flags0 = vs::iaction_force::constant;
        e.vs_pforce_add(block);
    }
    ASSERT_EQ(physics.world.queue.size(), 2u);
    physics.world.queue.update(0);
    EXPECT_EQ(physics.world.queue.size(), 2u) << "constant forces stay";
    // The block passed in names the first force alone, yet both go: what counts is the entity the
    // force acts on, not the block that made it.
    e.vs_pforce_remove(&first);
    EXPECT_EQ(physics.world.queue.size(), 0u);
    engine.camera().position = {0, 0, 0, 1};
}

} // namespace

// ---- links into remapped trees ----------------------------------------------------------

TEST_F(entity_fixture, a_link_into_a_remapped_tree_follows_the_new_id)
{
    centity& kept = make_entity();
    // Maps old ids to new ones. get inserts a missing key, so assigning through it adds an entry.
    u_map<u16, u16> moved;
    moved.get(5) = 300;
    moved.get(9) = u_link::no_id;

    struct row {
        u16 id;
        u16 expected_id;
        bool looked_up_again;
    };
    // 5 moves to 300 and 9 maps to no_id, which leaves a link that is not valid. 7 is missing from
    // the map and stays as it is, still to be looked up.
    for (const row& r : {row{5, 300, true}, row{9, u_link::no_id, false}, row{7, 7, true}}) {
        u_link link(r.id);
        centity::correct_link(link, moved);
        EXPECT_EQ(link.id(), r.expected_id) << r.id;
        EXPECT_EQ(link.valid_link(), r.looked_up_again) << r.id;
    }

    // Built from an object, this link is already resolved, unlike the ones above that hold a bare
    // id.
    u_link resolved(&kept);
    centity::correct_link(resolved, moved);
    EXPECT_EQ(resolved.object_nolink().get(), &kept) << "an id the map does not hold keeps its object";

    // Now the map does hold the entity's id. The link takes 77 and has to forget the object it
    // had, or it would go on pointing at the entity of the old id.
    moved.get(kept.id) = 77;
    centity::correct_link(resolved, moved);
    EXPECT_EQ(resolved.id(), 77);
    EXPECT_EQ(resolved.object_nolink().get(), nullptr) << "the new id is looked up on first use";
}

namespace {

// ---- ragdoll bodies ---------------------------------------------------------------------

using test_ragdoll = uobject_t<ragdoll, 1, 25>;

TEST_F(entity_fixture, a_ragdoll_is_kinematic_while_it_lives_and_falls_when_it_dies)
{
    test_ragdoll& body = make_entity<test_ragdoll>();
    physics_test::shell_journal().clear();
    body.load_dynamic(*spawn_data({.physics_flags = 1}), 4);
    ASSERT_NE(body.physics_shell, nullptr);
    ASSERT_TRUE(body.model);
    auto& bones = static_cast<object_test::test_skeleton&>(*body.model->control());
    // Alive, the body is led by its animation: the shell is kinematic and a sequence is set as
    // soon as the level data is loaded.
    EXPECT_TRUE(body.physics_shell->read_flag(cphysics_shell::phf_kinematic));
    EXPECT_NE(body.sequence, nullptr);

    // Death hands the body over to physics: the kinematic flag goes and the motions on layer 1 are
    // faded out, once, at a high rate.
    EXPECT_TRUE(body.die(make_hit(200)));
    EXPECT_FALSE(body.physics_shell->read_flag(cphysics_shell::phf_kinematic));
    EXPECT_EQ(body.health, -1.0f);
    ASSERT_EQ(bones.player.fades.size(), 1u);
    EXPECT_EQ(bones.player.fades[0].layer, 1u);
    EXPECT_EQ(bones.player.fades[0].part, 0xFFFF);
    EXPECT_GE(bones.player.fades[0].rate, 1000.0f);
    // Looks at the last entry, since loading wrote to the journal after it was emptied.
    EXPECT_EQ(physics_test::shell_journal().back(), "dynamic");
}

TEST_F(entity_fixture, script_motions_on_a_dead_ragdoll_are_reported_unless_they_play_on_channels)
{
    test_ragdoll& body = make_entity<test_ragdoll>();
    body.load_dynamic(*spawn_data({}), 4);
    auto& bones = static_cast<object_test::test_skeleton&>(*body.model->control());
    bones.player.sequence.add_sequence("wave", false);
    vs::iaction_play_motion wave;
    wave.animation = str_shared("wave");
    support::log_capture log;
    // The warning is tied to being dead, so the same plain motion on a living body has to stay
    // silent first.
    body.vs_play_motion(&wave, serializable_vs_callback());
    EXPECT_FALSE(log.has("trying to play motion on dead"));

    body.die(make_hit(200));
    // The channel flag sends the motion to the sequence player, which works on a dead body too;
    // the blend count below proves that it really started and was not just silently dropped.
    wave.flags = ragdoll::channel_play;
    body.vs_play_motion(&wave, serializable_vs_callback());
    EXPECT_EQ(bones.player.sequence.blends.size(), 1u) << "a dead body still plays channel motions";
    body.vs_play_motion_detach(&wave);
    EXPECT_FALSE(log.has("trying to play motion on dead"));
    // Without the flag the motion takes the ordinary path, which a dead body refuses with a line
    // naming the entity and the motion. "entity1" is the name make_entity gives to the first one.
    wave.flags = 0;
    body.vs_play_motion(&wave, serializable_vs_callback());
    EXPECT_TRUE(log.has("#!trying to play motion on dead SIMPLE [entity1][wave]"));
}

// A script's motion action on the mixer's channels.
vs::iaction_play_motion channel_motion(const char* name, vs::eforce_looped looped = vs::looped_as_motion)
{
    vs::iaction_play_motion action;
    action.animation = str_shared(name);
    action.flags = ragdoll::channel_play;
    // The loop mode sits inside the options word, shifted to its place. By default the sequence
    // itself decides whether it loops.
    action.options = u32(looped) << vs::iaction_play_motion::looped_shift;
    return action;
}

TEST_F(entity_fixture, ragdoll_channel_motions_follow_the_body_from_load_to_unload)
{
    test_ragdoll& body = make_entity<test_ragdoll>();
    body.load_dynamic(*spawn_data({}), 4);
    auto& bones = static_cast<object_test::test_skeleton&>(*body.model->control());
    object_test::test_sequence& player = bones.player.sequence;
    // Sequences are added to this player after the binding, so their indices follow the order
    // below: wave 0, idle 1, nod 2.
    ASSERT_EQ(body.player(), &player) << "the mixer is bound to the model's sequence player";
    player.add_sequence("wave", false, uskeleton::sequence_blend::flag_autoplay);
    player.add_sequence("idle", true);
    player.add_sequence("nod", false);

    int ended = 0;
    // The lambda captures nothing, so it can serve as a plain function with &ended as its
    // argument. The blend has to carry an equal callback, which is checked further down.
    const serializable_vs_callback done(serializable_callback(&ended, 0, [](void* n) { ++*static_cast<int*>(n); }));
    const vs::iaction_play_motion wave = channel_motion("wave");
    body.vs_play_motion(&wave, done);
    ASSERT_EQ(player.readied, std::vector<u32>{0}) << "a sequence is made ready before it plays";
    ASSERT_EQ(body.channels().size(), 1u);
    const uskeleton::sequence_blend* blend = body.channels()[0].blend;
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->channel, 1u) << "channel 0 carries the current sequence";
    // Both flags have a source of their own: auto fade is there because wave does not loop,
    // autoplay because the sequence was added with it.
    EXPECT_EQ(blend->flags & (uskeleton::sequence_blend::flag_auto_fade | uskeleton::sequence_blend::flag_autoplay),
              uskeleton::sequence_blend::flag_auto_fade | uskeleton::sequence_blend::flag_autoplay);
    EXPECT_TRUE(blend->callback == done);
    EXPECT_EQ(body.channels()[0].mark, ragdoll::script_mark);

    // How the action's loop mode decides whether the blend fades by itself.
    const struct {
        const char* sequence;
        vs::eforce_looped looped;
        bool auto_fade;
    } loops[] = {
        {"idle", vs::looped_as_motion, false},
        {"nod", vs::looped_as_motion, true},
        {"nod", vs::force_looped, false},
        {"idle", vs::force_not_looped, true},
        {"idle", vs::eforce_looped(3), true},
    };
    for (const auto& c : loops) {
        const vs::iaction_play_motion action = channel_motion(c.sequence, c.looped);
        body.vs_play_motion(&action, {});
        // find_channel takes a sequence index and gives the number of the record that plays it, or
        // -1. Wave still holds record 0, so the new motion has to be in 1 or later.
        const int started_at = body.find_channel(u32(player.find_seq(str_shared(c.sequence))));
        ASSERT_GE(started_at, 1);
        const uskeleton::sequence_blend* started = body.channels()[u32(started_at)].blend;
        EXPECT_EQ((started->flags & uskeleton::sequence_blend::flag_auto_fade) != 0, c.auto_fade)
            << c.sequence << " with loop mode " << int(c.looped);
        // Frees the record, so the next row can start the same sequence again without finding the
        // old one.
        body.vs_play_motion_detach(&action);
    }
    // wave, idle and nod are made ready once each, although the loop started idle three times and
    // nod twice.
    EXPECT_EQ(player.readied.size(), 3u) << "a ready sequence is not loaded again";

    const vs::iaction_play_motion dance = channel_motion("dance");
    // Noted before the unknown name is played, so that the comparison shows a stray fade from
    // either call.
    const size_t fades = player.fades.size();
    body.vs_play_motion(&dance, {});
    body.vs_play_motion_detach(&dance);
    EXPECT_EQ(player.blends.size(), 1u) << "a name the set lacks plays nothing";
    EXPECT_EQ(player.fades.size(), fades) << "and detaching it fades nothing";

    body.vs_play_motion_detach(&wave);
    ASSERT_FALSE(player.fades.empty());
    EXPECT_EQ(player.fades.back().channel, 1u);
    EXPECT_FLOAT_EQ(player.fades.back().time, 1001.0f);
    EXPECT_EQ(body.find_channel(0), -1);
    // The record freed by the detach is taken again together with its player channel 1, so playing
    // and stopping in turn does not use up channels.
    body.vs_play_motion(&wave, {});
    EXPECT_EQ(body.find_channel(0), 0) << "the lowest free record is reused";
    EXPECT_EQ(body.channels()[0].anim_channel, 1u) << "keeping its player channel";

    // Ends the blend on player channel 1 as if the sequence had run out. The body does not notice
    // until its next update.
    player.finish(1);
    const int updates = player.updates;
    // One update does two things: it advances the player exactly once, and it frees the record of
    // the ended sequence after asking for a fade.
    body.update_state(16);
    EXPECT_EQ(player.updates, updates + 1) << "the body's update advances the player";
    EXPECT_EQ(body.find_channel(0), -1) << "a sequence that ended frees its record";
    EXPECT_GE(player.fades.back().time, 1000.0f);

    // Started so that the unload meets a channel in use and not an idle body.
    body.vs_play_motion(&wave, {});
    body.unload_dynamic();
    EXPECT_EQ(body.player(), nullptr);
    EXPECT_EQ(body.sequence, nullptr);
    // The player is gone by now, so this call has to find that out before it touches a sequence.
    body.vs_play_motion(&wave, {});
    EXPECT_EQ(body.find_channel(0), -1) << "an unloaded body plays nothing on channels";
}

TEST_F(entity_fixture, a_ragdoll_saves_its_channels_with_its_entity_state)
{
    test_ragdoll& body = make_entity<test_ragdoll>();
    body.load_dynamic(*spawn_data({}), 4);
    // A value that is easy to recognise. If the mixer's data were read before the entity's, it
    // would not come back as 3.
    body.vs_flags = 3;
    auto& player = static_cast<object_test::test_skeleton&>(*body.model->control()).player.sequence;
    player.add_sequence("wave", false);
    player.add_sequence("idle", true);
    const vs::iaction_play_motion wave = channel_motion("wave"), idle = channel_motion("idle");
    body.vs_play_motion(&wave, {});
    body.vs_play_motion(&idle, {});
    // Leaves record 0 free and record 1 playing, so the save holds one of each.
    body.vs_play_motion_detach(&wave);
    u_archive_ptr in = round_trip([&](u_archive& out) { body.save_active(out); });

    test_ragdoll& copy = make_entity<test_ragdoll>(100);
    copy.load_dynamic(*spawn_data({}), 4);
    auto& copied = static_cast<object_test::test_skeleton&>(*copy.model->control()).player.sequence;
    // The names have to be in the copy's player before load_active runs, since saved sequences are
    // looked up in it.
    copied.add_sequence("wave", false);
    copied.add_sequence("idle", true);
    copy.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy.vs_flags, 3u) << "the entity's state comes first";
    // Free records are saved as well. Dropping them would move idle to record 0 and change the
    // numbers that the free hint refers to.
    ASSERT_EQ(copy.channels().size(), 2u);
    EXPECT_EQ(copy.channels()[0].blend, nullptr) << "the detached channel stays free";
    ASSERT_NE(copy.channels()[1].blend, nullptr) << "the playing channel finds its blend again";
    EXPECT_EQ(copy.channels()[1].blend->seq_idx, 1u);
    EXPECT_EQ(copy.channels()[1].mark, ragdoll::script_mark);
    copy.vs_play_motion(&wave, {});
    EXPECT_EQ(copy.find_channel(0), 0) << "the free hint was kept";
    // Wave already took the free record, so this one needs a new record and a new player channel.
    // 1 and 2 are given out, hence 3; a counter that started over would hand out a channel in use.
    copy.vs_play_motion(&wave, {});
    EXPECT_EQ(copy.channels().back().anim_channel, 3u) << "so was the next player channel";
}

TEST_F(entity_fixture, a_ragdoll_finds_saved_sequences_by_the_crc_of_their_names)
{
    test_ragdoll& body = make_entity<test_ragdoll>();
    body.load_dynamic(*spawn_data({}), 4);
    auto& player = static_cast<object_test::test_skeleton&>(*body.model->control()).player.sequence;
    player.add_sequence("wave", false);
    player.add_sequence("idle", true);
    // Writes by hand what load_active expects, in its order: the entity's state, the player's
    // state, then the mixer's.
    u_archive_ptr in = round_trip([&](u_archive& out) {
        // The qualified call writes the entity's part alone; the ragdoll's own save would add its
        // mixer data behind it.
        body.centity::save_active(out);
        // Puts sequence 1 on player channel 2 and nothing on channel 1. The two saved channels
        // below therefore end differently: one without a blend, one with.
        ASSERT_NE(player.blend_play(2, 1, {}, 1.0f, -1.0f), nullptr);
        // The player's state comes before the mixer's, so that its blends exist when the channels
        // look for theirs.
        player.save_active(out);
        vfx::write_mixer_state(out, {.current = "idle",
                                     .plan = {{"wave", 0.5f}, {"gone", 1.0f}},
                                     .plan_index = 1,
                                     .destination = "wave",
                                     .channels = {{.anim_channel = 1, .action = "greet", .mark = 4},
                                                  {.anim_channel = 2, .action = "", .mark = 5}},
                                     .free_channel = 0,
                                     .next_anim_channel = 3});
    });
    body.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(body.current_sequence(), 1u);
    // The step with the unknown name keeps its place in the plan, so the saved index of 1 still
    // points at the same step.
    ASSERT_EQ(body.plan().size(), 2u);
    EXPECT_EQ(body.plan()[0].sequence, 0u);
    EXPECT_FLOAT_EQ(body.plan()[0].overlap, 0.5f);
    EXPECT_EQ(body.plan()[1].sequence, animated::no_sequence) << "a name the set lacks loads as none";
    ASSERT_EQ(body.channels().size(), 2u);
    EXPECT_EQ(body.channels()[0].action, str_shared("greet"));
    EXPECT_EQ(body.channels()[0].blend, nullptr) << "channel 1 plays nothing in the player";
    EXPECT_EQ(body.find_channel(1), 1) << "channel 2 found its blend";
    EXPECT_EQ(body.channels()[1].mark, 5u);
}

TEST_F(entity_fixture, a_damaged_channel_count_leaves_the_ragdoll_without_channels)
{
    test_ragdoll& body = make_entity<test_ragdoll>();
    body.load_dynamic(*spawn_data({}), 4);
    // Everything ahead of the channels is valid and the count is the last thing written, with no
    // records behind it. The failure can therefore come just from a billion channels not fitting
    // the data.
    u_archive_ptr in = round_trip([&](u_archive& out) {
        body.centity::save_active(out);
        body.animated_planned::save_active(out);
        out.w_u32(0, "_channels", "u32", 1000000000);
    });
    support::log_capture log;
    body.load_active(*in, 30);
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("channels do not fit the saved data"));
    // A refused count must leave no half-read or empty records that a later update would walk
    // through.
    EXPECT_TRUE(body.channels().empty());
}

// ---- sequence-playing entities ----------------------------------------------------------

using test_sequence_entity = uobject_t<anim_entity, 1, 25>;

// An entity loaded with sequences a, b (looped) and c, and the graph a > b > c.
test_sequence_entity& loaded_sequence_entity(test_sequence_entity& e, u_archive_ptr spawn)
{
    e.load_dynamic(*spawn, 4);
    // An entity loaded without a visual has no model, and the sequences are then skipped. They can
    // be added only after the load, because the player belongs to the model. Their indices are 0,
    // 1 and 2.
    if (auto* bones = e.model ? static_cast<object_test::test_skeleton*>(e.model->control()) : nullptr) {
        object_test::test_sequence& player = bones->player.sequence;
        player.add_sequence("a", false);
        player.add_sequence("b", true);
        player.add_sequence("c", false);
    }
    return e;
}

TEST_F(entity_fixture, a_sequence_entity_binds_its_plan_while_its_level_data_is_loaded)
{
    test_sequence_entity& e = make_entity<test_sequence_entity>();
    // Asked for before any level data is loaded: the class wants sequence updates from the start,
    // whether or not a player is bound.
    EXPECT_NE(e.update_type() & anim_entity::update_sequences, 0u);
    loaded_sequence_entity(e, spawn_data({}));
    const gtl::intrusive_ptr<urender::model> held = e.model;  // past the unload
    auto& bones = static_cast<object_test::test_skeleton&>(*e.model->control());
    ASSERT_EQ(e.player(), &bones.player.sequence);
    EXPECT_EQ(e.dcast_animated_planned(), static_cast<animated_planned*>(&e));
    // Starts c, so that the unload below has a playing blend to clear.
    e.dest_seq(2, -1.0f, false, nullptr);
    const int updates = bones.player.sequence.updates;
    e.update_state(16);
    EXPECT_EQ(bones.player.sequence.updates, updates + 1);
    EXPECT_EQ(bones.player.sequence.last_params, &e.sequence_params()) << "with the entity's values";

    e.unload_dynamic();
    EXPECT_EQ(e.player(), nullptr);
    EXPECT_TRUE(e.plan().empty());
    EXPECT_TRUE(bones.player.sequence.blends.empty()) << "every channel faded at once";
    // The held model still has its player, so a binding left in place would show up as one more
    // update.
    e.update_state(16);
    EXPECT_EQ(bones.player.sequence.updates, updates + 1) << "an unbound mixin does nothing";

    test_sequence_entity& deleted = loaded_sequence_entity(make_entity<test_sequence_entity>(), spawn_data({}));
    // The model can also go without an unload. The entity has to let go of the player here as
    // well, and the update after it must do nothing.
    deleted.on_delete_model();
    EXPECT_EQ(deleted.player(), nullptr) << "the player went with the model";
    deleted.update_state(16);

    // No model to begin with and an empty visual in the spawn data, so the load makes none and
    // there is no player to bind.
    test_sequence_entity& bare = make_entity<test_sequence_entity>(100, nullptr);
    support::log_capture log;
    loaded_sequence_entity(bare, spawn_data({}, ""));
    EXPECT_EQ(bare.player(), nullptr) << "no model: nothing to play";
    // Without a player the destination is dropped; a plan kept here would have nothing to end its
    // steps.
    bare.dest_seq(0, -1.0f, false, nullptr);
    EXPECT_TRUE(bare.plan().empty());
}

TEST_F(entity_fixture, a_saved_plan_walks_on_after_a_load)
{
    const callback_registry& registry = serializable_calltarget_registry_instance();
    const char* target = "animated_planned:on_seq_end_internal";
    test_sequence_entity& e = loaded_sequence_entity(make_entity<test_sequence_entity>(), spawn_data({}));
    // The registry's code for the function is the crc of its registered name, taken without the
    // terminating zero. Changing that string therefore changes the code.
    EXPECT_EQ(registry.code(planned_seq_end_callback(e).function()), compression::crc32(target, strlen(target)));
    // Graphs belong to real players; this one has none, so each destination
    // is a step of its own: a, then b.
    e.dest_seq(0, -1.0f, false, nullptr);
    e.dest_seq(1, -1.0f, false, nullptr);
    ASSERT_EQ(e.plan().size(), 2u);
    // The plan stands at its first step, a, with b still ahead. Saved like this, there is a step
    // left to walk after the load.
    ASSERT_EQ(e.plan_index(), 0);
    u_archive_ptr in = round_trip([&](u_archive& out) { e.save_active(out); });

    test_sequence_entity& copy = loaded_sequence_entity(make_entity<test_sequence_entity>(), spawn_data({}));
    copy.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(copy.plan().size(), 2u);
    EXPECT_EQ(copy.plan_index(), 0);
    EXPECT_EQ(copy.destination(), 1u);
    ASSERT_NE(copy.current_blend(), nullptr) << "found again by its position";
    // Copied out of the blend, because running it moves the plan on and may replace the blend that
    // holds it.
    const serializable_callback end = copy.current_blend()->callback;
    // Compared with the callback of the copy and not of the entity that was saved: the load has to
    // aim it at the object being loaded.
    EXPECT_TRUE(end == planned_seq_end_callback(copy)) << "the step's end is the entity's again";
    // Called by hand as the player would at the end of a. The plan goes from step 0 to step 1 and
    // b becomes current.
    end();
    EXPECT_EQ(copy.current_sequence(), 1u) << "the loaded plan walked on";
    EXPECT_EQ(copy.plan_index(), 1);
}

// ---- entities carrying a second model ------------------------------------------------

using test_sub_entity = uobject_t<anim_entitym, 1, 25>;

test_sub_entity& loaded_sub_entity(test_sub_entity& e, const vfx::sub_entity_fields& sub)
{
    // Static for the same reason as in spawn_data, and overwritten by each call in the same way.
    // Each entity is loaded before the function returns.
    static vfx::bytes kept;
    kept = vfx::sub_entity_spawn_data(sub, {.name = "e", .visual = "spider"}, {}, {}, vfx::entity_list_options);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(kept.data(), s32(kept.size())));
    e.load_dynamic(*create_u_archive_stream(reader), 4);
    return e;
}

TEST_F(entity_fixture, a_sub_entity_shows_at_its_point_only_when_it_can)
{
    // Being visible takes three things: a sub-model the renderer can make, a point that the main
    // skeleton has, and that point not being hidden. Each row after the first takes one of them
    // away.
    const struct {
        const char* what;
        vfx::sub_entity_fields sub;
        bool hide_point;
        bool visible;
    } cases[] = {
        {"a sub-model with a skeleton at a point of the main one", {"web", m43f_identity, "root"}, false, true},
        {"a point the main skeleton hides this frame", {"web", m43f_identity, "root"}, true, false},
        {"a point the main skeleton lacks", {"web", m43f_identity, "nosuch"}, false, false},
        {"a sub-model the renderer cannot make", {"missing", m43f_identity, "root"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_sub_entity& e = loaded_sub_entity(make_entity<test_sub_entity>(100, nullptr), c.sub);
        ASSERT_TRUE(e.model);
        auto& bones = static_cast<object_test::test_skeleton&>(*e.model->control());
        // Hides point 0, which is root, the point the sub-model is attached to.
        if (c.hide_point)
            bones.hidden_point = 0;
        EXPECT_FALSE(e.sub_visible()) << "hidden until the first transform update";
        // The qualified calls measure the main object without its sub-model. They are taken before
        // the update, as the baseline for what the sub-model adds.
        const float radius = e.anim_entity::radius();
        _aabb3 own{};
        const bool has_own = e.anim_entity::spatial_bounding_box(own);
        e.force_transform({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}, 1);
        e.update_xform(16, e.xform);
        EXPECT_EQ(e.sub_visible(), c.visible);
        _aabb3 box{};
        // There is a box if either part has one, so a visible sub-model is enough even when the
        // main object reports none.
        EXPECT_EQ(e.spatial_bounding_box(box), has_own || c.visible);
        // A hidden sub-model must not enlarge anything: radius and box are those of the main
        // object alone.
        if (!c.visible) {
            EXPECT_FLOAT_EQ(e.radius(), radius);
            EXPECT_EQ(box.max.y, own.max.y) << "nothing added to the bounds";
            continue;
        }
        EXPECT_FLOAT_EQ(e.sub_xform().c.x, 10.0f) << "carried by the entity's transform";
        EXPECT_GE(e.radius(), e.sub_model()->bounding_sphere.r);
        // The sub-model sits at x = 10 with an identity offset, so the box has to reach at least
        // its own extent to the left of 10.
        EXPECT_LE(box.min.x, 10.0f - e.sub_model()->bounding_box.max.x);
        ASSERT_NE(e.sub_player(), nullptr);
    }
}

TEST_F(entity_fixture, a_sub_entity_mirrors_the_plan_and_saves_its_fields)
{
    test_sub_entity& e = loaded_sub_entity(make_entity<test_sub_entity>(100, nullptr), {"web", m43f_identity, "root"});
    auto& main = static_cast<object_test::test_skeleton&>(*e.model->control()).player.sequence;
    auto& sub = static_cast<object_test::test_skeleton&>(*e.sub_model()->control()).player.sequence;
    for (object_test::test_sequence* set : {&main, &sub}) {
        set->add_sequence("open", false);
        set->add_sequence("shut", false);
    }
    // Known to the main model alone, as its index 2, to show what happens to a step the sub-model
    // cannot follow.
    main.add_sequence("tremble", false);
    e.dest_seq(1, -1.0f, false, nullptr);
    // Asserted first, because indexing the map in the next line would otherwise create an empty
    // blend.
    ASSERT_EQ(sub.blends.count(0), 1u);
    EXPECT_EQ(sub.blends[0].seq_idx, 1u) << "the sub-model plays the step of the same name";
    // The main model goes on to tremble while the sub-model stays with shut, which is sequence 1
    // in its own player.
    e.dest_seq(2, -1.0f, true, nullptr);
    EXPECT_EQ(sub.blends[0].seq_idx, 1u) << "a name the sub-model lacks plays nothing there";
    const int updates = sub.updates;
    e.update_state(16);
    EXPECT_EQ(sub.updates, updates + 1);
    EXPECT_EQ(sub.last_params, &e.sequence_params()) << "with the main object's values";

    u_archive_ptr in = round_trip([&](u_archive& out) { e.save_dynamic(out); });
    // Made without a model, so both models of the copy have to come from what was saved.
    test_sub_entity& copy = make_entity<test_sub_entity>(100, nullptr);
    copy.load_dynamic(*in, 4);
    EXPECT_FALSE(in->failed());
    ASSERT_TRUE(copy.sub_model());
    EXPECT_EQ(copy.sub_model()->name(), str_shared("web"));
    EXPECT_EQ(copy.sub_point(), 0u);

    e.unload_dynamic();
    EXPECT_EQ(e.sub_player(), nullptr);
}

} // namespace

namespace {

// ---- animated-script entities ---------------------------------------------------------

using test_anim_entity = uobject_t<entity_as, 1, 25>;

// Adds a level that can hold a controlled entity, and models whose graph has seven named
// parameters. The order of the names is the order of the values the tests compare.
class anim_entity_fixture : public entity_fixture {
protected:
    void SetUp() override
    {
        entity_fixture::SetUp();
        render.graph_params = {"walk_x", "walk_y", "look_x", "look_y", "brake", "gas", "spare"};
        g_level = &level;
    }
    void TearDown() override
    {
        // The base unloads the entities while g_level is still set, because an active entity gives
        // its control back to the level when it is unloaded. The global is cleared after that.
        entity_fixture::TearDown();
        g_level = nullptr;
    }
    // Pad parameters walk_x, walk_y, look_x, look_y, brake and gas.
    test_anim_entity& load_anim(bool active, const char* gas = "gas")
    {
        // Builds the spawn data part by part, since the animated-script fields come after those of
        // a plain entity.
        test_anim_entity& e = make_entity<test_anim_entity>();
        vfx::anim_script_fields fields;
        const char* pad[6] = {"walk_x", "walk_y", "look_x", "look_y", "brake", gas};
        // The first six names are the pad parameters in the order of the table above; the seventh
        // graph parameter, spare, gets none.
        for (int i = 0; i < 6; ++i)
            fields.names[i] = pad[i];
        // Entry 13 is read back by the tests as key_b.
        fields.names[13] = "jump";
        fields.active = active;
        // The parts have to be written in the order load_dynamic reads them, from the head through
        // object, effect and entity to the script.
        u_archive_ptr in = round_trip([&](u_archive& out) {
            vfx::write_entity_head(out, {});
            vfx::write_object_spawn(out, {.name = "puppet", .visual = "puppet"});
            vfx::write_effect_spawn(out, {});
            vfx::write_entity_spawn(out, {});
            vfx::write_anim_script(out, fields);
        });
        e.load_dynamic(*in, 4);
        return e;
    }
    static std::vector<float> values(const entity_as& e)
    {
        std::vector<float> out;
        // A parameter of another kind shows as -99, a number no test expects, so a wrong type
        // fails the comparison.
        for (const auto& v : e.graph_params)
            out.push_back(v.kind() == uskeleton::variant_fp32 ? v.fp32() : -99.0f);
        return out;
    }

    support::level_double level;
};

TEST_F(anim_entity_fixture, pad_axes_reach_the_named_graph_parameters)
{
    test_anim_entity& e = load_anim(false);
    ASSERT_EQ(e.graph_params.size(), 7u);
    auto& bones = static_cast<object_test::test_skeleton&>(*e.model->control());
    // The graph reads the entity's own vector, so a value written by rcv_pad is seen there without
    // being sent.
    EXPECT_EQ(bones.script.graph_params, &e.graph_params);
    EXPECT_EQ(bones.script.starts, 1);

    // Stick axes go from -1..1 to 0..1 by (v + 1) / 2: -1 gives 0, 0 gives 0.5 and 0.5 gives 0.75.
    // The two triggers are passed on unchanged, and spare stays 0.
    const struct {
        float lx, ly, rx, ry, lt, rt;
        std::vector<float> want;
    } cases[] = {
        {-1, 0, 1, 0.5f, 0.3f, 0.9f, {0, 0.5f, 1, 0.75f, 0.3f, 0.9f, 0}},
        {1, -1, -1, 1, 0, 1, {1, 0, 0, 1, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(e.rcv_pad(c.lx, c.ly, c.rx, c.ry, c.lt, c.rt));
        EXPECT_EQ(values(e), c.want);
    }
    // Keys and mouse are answered with false: the entity does not consume them.
    EXPECT_FALSE(e.rcv_key_press(1, 0, 0, 0));
    EXPECT_FALSE(e.rcv_mouse_move(1, 1, 0, 0));
}

TEST_F(anim_entity_fixture, the_graph_tells_the_entity_its_events_until_the_model_goes)
{
    test_anim_entity& e = load_anim(false);
    // Holds the model past the entity's own reference, so its script can still be looked at
    // afterwards.
    const gtl::intrusive_ptr<urender::model> kept = e.model;
    auto& bones = static_cast<object_test::test_skeleton&>(*kept->control());
    EXPECT_EQ(bones.script.event_receiver, static_cast<uskeleton::animated_callback*>(&e));
    e.on_delete_model();
    EXPECT_EQ(bones.script.event_receiver, nullptr) << "a model kept elsewhere calls no one";
}

TEST_F(anim_entity_fixture, unknown_names_and_names_beyond_the_held_values_change_nothing)
{
    test_anim_entity& e = load_anim(false, "nitro");
    // Leaves values for indices 0 to 4. spare is index 6 in the skeleton, so the lookup by name
    // succeeds but there is no value to write to.
    ASSERT_TRUE(e.graph_params.resize(5));  // the skeleton names seven
    e.param_ly = str_shared("spare");
    e.rcv_pad(1, 1, 1, 1, 1, 1);
    // walk_y keeps 0 because param_ly now names spare, which is out of range. nitro is no name of
    // the graph, so the right trigger goes nowhere. The other four inputs of 1 arrive.
    EXPECT_EQ(values(e), (std::vector<float>{1, 0, 1, 1, 1}));
}

TEST_F(anim_entity_fixture, an_active_entity_takes_control_and_gives_it_back_when_unloaded)
{
    test_anim_entity& quiet = load_anim(false);
    EXPECT_EQ(level.controlled_entity(), nullptr);
    EXPECT_TRUE(quiet.object_flags & object_flag::visible);
    test_anim_entity& driven = load_anim(true);
    EXPECT_EQ(level.controlled_entity(), &driven);
    EXPECT_EQ(driven.key_b, str_shared("jump"));
    // Pad input the level routes to what it controls reaches the graph.
    cnet_input* receiver = level.controlled_entity()->dcast_cnet_input();
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(receiver->rcv_pad(0, 0, 0, 0, 0, 0.25f));
    // Centered sticks give 0.5 each, the left trigger 0 and the right one 0.25.
    EXPECT_EQ(values(driven), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0, 0.25f, 0}));

    // Saved and loaded, the names and the flag come back.
    u_archive_ptr in = round_trip([&](u_archive& out) { driven.save_dynamic(out); });
    test_anim_entity& copy = make_entity<test_anim_entity>();
    copy.load_dynamic(*in, 4);
    EXPECT_EQ(copy.param_rt, str_shared("gas"));
    EXPECT_EQ(copy.key_b, str_shared("jump"));
    EXPECT_EQ(copy.active, 1);
    // Loading an active entity takes control even though driven still had it.
    EXPECT_EQ(level.controlled_entity(), &copy);

    // Without a model too.
    copy.model = nullptr;
    // Giving control back must not depend on the model. The level then controls nothing; control
    // does not return to driven.
    copy.unload_dynamic();
    EXPECT_EQ(level.controlled_entity(), nullptr);
}

TEST_F(anim_entity_fixture, the_level_begin_call_restarts_the_graph_until_the_entity_unloads)
{
    test_anim_entity& kept = load_anim(false);
    test_anim_entity& gone = load_anim(false);
    auto& bones = static_cast<object_test::test_skeleton&>(*kept.model->control());
    game.level_begin_callbacks.add(kept.gamebegin_callback());
    game.level_begin_callbacks.add(gone.gamebegin_callback());
    // Taken back on unload, because otherwise the level's begin would call into an entity that has
    // no graph any more.
    gone.unload_dynamic();
    EXPECT_EQ(game.level_begin_callbacks.pending(), 1u) << "an unloaded entity takes its call back";

    // Loading already started the graph once, so the count is noted first. The restart then is one
    // stop and one more start.
    const int starts = bones.script.starts;
    game.level_begin_callbacks.process();
    EXPECT_EQ(bones.script.stops, 1);
    EXPECT_EQ(bones.script.starts, starts + 1);
}

TEST_F(anim_entity_fixture, the_graph_moves_an_active_entity_and_ground_ik_sets_its_height)
{
    test_anim_entity& e = load_anim(true);
    auto& bones = static_cast<object_test::test_skeleton&>(*e.model->control());
    bones.script.movement_key.position = {1, 0, 0, 0};
    _matrix xform = object_math::identity_matrix;
    xform.c = {0, 5, 0, 1};
    // The graph moves by 1 along x in a step. No ground report has come yet, so the height stays
    // at 5.
    e.update_xform(16, xform);
    EXPECT_FLOAT_EQ(xform.c.x, 1.0f);
    EXPECT_FLOAT_EQ(xform.c.y, 5.0f);
    EXPECT_EQ(bones.tags.back(), "test: entity_as::update_xform");

    // A solved leg's report (feet on the ground 1 m below) moves the
    // height toward the ground, by at most "ikt_clamp_height" (5 mm) from
    // the entity's own height; the ground report counts for 200 ms.
    level_test::manual_clock clock;
    clock.advance(1000);
    e.health = 1;
    // The entity's own height becomes 5; the clamp below is measured from it.
    e.xform = xform;
    e.reset_ik_info();
    e.has_active_ik(0);
    e.ik_ground_contact_info(4.0f, 4.0f);
    e.ik_ground_result_info(0.5f, 1.0f);
    e.update_xform(16, xform);
    EXPECT_FLOAT_EQ(xform.c.x, 2.0f);
    // The ground is a whole metre away, but the clamp lets the height go down by 0.005 at most: 5
    // - 0.005.
    EXPECT_FLOAT_EQ(xform.c.y, 4.995f);
    // One millisecond past the 200 for which a report counts.
    clock.advance(201);
    xform.c.y = 5.0f;
    e.update_xform(16, xform);
    // An old report stops the correction; the last offset (-0.4 m) fades
    // by the step's half, 0.008.
    EXPECT_FLOAT_EQ(xform.c.y, 5.0f - 0.4f * 0.008f);

    // An inactive entity runs no movement step.
    e.active = 0;
    e.update_xform(16, xform);
    // The step with the old report still moved x from 2 to 3; the inactive one adds nothing to it.
    EXPECT_FLOAT_EQ(xform.c.x, 3.0f);
}

} // namespace
