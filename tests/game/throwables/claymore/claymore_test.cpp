// The trip mine without the engine: its record (the ammunition class as a
// name up to version 26), setting it down levelled at the carrier's feet,
// arming on the first contact with the box trigger (a damaged size
// refused), who sets it off, the click and its delay, the blast's pellets
// on the authority only (capped), its death, level data and saved state
// (an activated mine without a trigger form), the yaw on the wire and its
// blend, and the zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/containers/u_vector.h"
#include "core/fs/storage.h"
#include "core/math/matrix4.h"
#include "core/strings/u_identifier.h"
#include "formats/content_writers.h"
#include "game/npc/human/net_human.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/claymore/claymore.h"
#include "game/throwables/claymore/claymore_zone.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"
#include "network/net_core.h"
#include "objects/base/human.h"
#include "objects/kinds/physics_doubles.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "physics/world/hit_trigger.h"
#include "support/journal_sounds.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace claymore_cases {

using mine_object = uobject_t<claymore, 1, 0>;

// The reader gets the caller's pointer and size, so the bytes have to outlive the archive. A
// temporary passed to `load_into` does: it lives until that call has returned, and the archive is
// a local of it.
u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// The record and the view model's block after it.
struct loaded {
    claymore::static_params record;
    device_hud_item::static_params view;
    // Starts as true, so an archive that could not be created, where `load_into` returns early,
    // fails the caller's check instead of passing as an empty record.
    bool failed = true;
};

void load_into(loaded& out, const vfx::bytes& data)
{
    u_archive_ptr in = archive_of(data);
    if (!in)
        return;
    // The version stands ahead of both blocks and steers both loads. The record goes first because
    // the view's load takes the `hud_model` just read, and `failed` is asked last so that it
    // covers both.
    const u16 version = in->r_u16(0, "version");
    out.record.load(*in, version);
    out.view.load(*in, out.record.hud_model, version);
    out.failed = in->failed();
}

// The use events the mine sends; the authority is the local player index.
class recording_core final : public net_core {
public:
    using object_ref = uobject::object_ref;
    // The rows of the pellet test give the values: -1 is single play, 0 the host, 1 a client.
    // Pellets are expected for the first two only.
    s32 local_player_index() const override { return index; }
    void send_use(const object_ref& user, const object_ref& used, euse_mode mode, u8) override
    {
        uses.push_back({user.get(), used.get(), u32(mode)});
    }
    u32 send_throw(const object_ref&, const object_ref& thrown, const _vec3<float>&, const _vec3<float>&, u32, int,
                   int, int, int, int, float speed) override
    {
        throws.push_back({thrown.get(), speed});
        return 1;
    }
    // Both event structs hold plain pointers that keep nothing alive. The tests only compare them
    // by address, so they must not be followed once the object may be gone.
    struct use_event {
        uobject* user;
        uobject* used;
        u32 mode;
    };
    struct throw_event {
        uobject* thrown;
        float speed;
    };
    std::vector<use_event> uses;
    std::vector<throw_event> throws;
    s32 index = -1;
};

// A body that counts as alive. Tests that need a dead one set `health` to 0 afterwards, and
// `friend_type` is left to the fixture.
class body : public net_human {
public:
    body() { health = 100; }
};
using body_object = uobject_t<body, 0, 25>;

// A running level that journals the particle effects played in it.
class splash_level final : public igame_level {
public:
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    // Keeps the effect's name and its transform, turned back into a full matrix so that tests can
    // read the position from `where.c`.
    void play_particles(const matrix_43T& where, const _vec3<float>&, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared&, u32) override
    {
        played.push_back({effect.c_str(), matrix4::from_43T(where)});
    }
    struct effect {
        std::string name;
        _matrix where;
    };
    std::vector<effect> played;

private:
    str_shared m_name{"l01"};
    support::quiet_dialog m_dialog;
};

// Puts the test's own network core, level, game and bullet server behind the globals the mine
// works through, and takes them out again in `TearDown`, before the members are destroyed. The
// event queue belongs to the engine and outlives a test, so it is emptied at both ends.
class mine_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The core found here is kept and put back by `TearDown`; `core` is a member and is gone
        // after the test.
        previous = std::exchange(unet, &core);
        engine.timing().queue().clear();
        clock.advance(1000);
        g_level = &level;
        g_game = &game;
        level.bullets = &server;
        record.delay_exp = 300;
        record.delay_destroy = 1500;
        record.cartridge.buck_shot = 12;
        // The mine points at the fixture's record and does not own a copy, which is why a test can
        // change `record.delay_exp` or `buck_shot` later and see the mine follow. The record must
        // be set before `on_load_static_data`.
        mine->uobject::params = &record;
        mine->on_load_static_data();
        mine->health = 1;
        mine->trigger_size = {2, 1, 4};
        // Sides are told apart by this number: thrower and friend share 1, the enemy has 2.
        thrower->friend_type = 1;
        enemy->friend_type = 2;
        friendly->friend_type = 1;
    }
    void TearDown() override
    {
        // Timed calls a mine left behind, such as its deletion after a blast, are dropped before
        // the globals they may need go away.
        engine.timing().queue().clear();
        level.bullets = nullptr;
        g_level = nullptr;
        g_game = nullptr;
        unet = previous;
    }
    // Placed by `thrower`, armed and activated, with its trigger.
    void arm()
    {
        // The order matters: the owner and the activated state are in place before the trigger
        // exists, so a contact finds a complete mine. Tests call this again on a mine that has
        // already clicked to bring it back to the activated state.
        mine->initiator = uobject::object_ref(thrower.get());
        mine->fast_activate();
        mine->armed = 1;
        mine->start_trigger();
    }
    // Hands the contact report straight to the mine, without any physics. It therefore also
    // reaches a mine that has no trigger form, where the mine's state alone must decide.
    void touch(uobject* other)
    {
        hit_trigger t;
        t.other = uobject::object_ref(other);
        mine->on_trigger(t);
    }
    // The clock moves at most 200 ms a frame.
    void run_timers(u32 ms)
    {
        // Steps of at most 100 ms stay below the clock's limit: 235 ms goes as 100, 100 and 35.
        // `step` never exceeds `ms`, so the unsigned subtraction cannot wrap, and a call with 0
        // passes once and ends. The queue is executed a single time, after the last step.
        do {
            const u32 step = std::min<u32>(ms, 100);
            clock.advance(step);
            ms -= step;
        } while (ms > 0);
        engine.timing().queue().execute(engine.timing().engine_time());
    }
    u32 explode_uses() const
    {
        u32 n = 0;
        for (const auto& use : core.uses)
            n += use.mode == net_core::use_explode ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the mine and the bodies, declared last, go first,
    // while the record the mine points at and the core and server still exist. Keep new objects
    // below what they refer to.
    level_test::manual_clock clock;
    physics_test::installed physics;
    splash_level level;
    support::plain_game game;
    bullet_server server;
    recording_core core;
    net_core* previous = nullptr;
    claymore::static_params record;
    gtl::intrusive_ptr<mine_object> mine = new mine_object;
    gtl::intrusive_ptr<body_object> thrower = new body_object;
    gtl::intrusive_ptr<body_object> enemy = new body_object;
    gtl::intrusive_ptr<body_object> friendly = new body_object;
};

// ---- the record ----------------------------------------------------------------------------------

TEST(claymore_record, reads_the_ammunition_class_as_a_name_up_to_version_26_and_saves_it_as_the_id)
{
    for (const bool tagged : {false, true}) {
        SCOPED_TRACE(tagged ? "tagged" : "plain");
        // Version 26 is the last that stores the class as a name. Fields not named here keep the
        // writer's defaults, which is where the expected 1500, 0.1, 20, 200 and 14 below come
        // from.
        vfx::claymore_record old_form = {.version = 26, .delay_exp = 400};
        old_form.cartridge.buck_shot = 9;
        loaded named;
        load_into(named, vfx::claymore_static_data(old_form, tagged));
        EXPECT_FALSE(named.failed);
        EXPECT_EQ(named.record.ammo_class, u_identifier(str_shared("ammo_claymore")).value());
        // The class is also copied into the cartridge, so the two must agree after loading.
        EXPECT_EQ(named.record.cartridge.ammo_class, named.record.ammo_class);
        EXPECT_EQ(named.record.cartridge.buck_shot, 9);
        EXPECT_EQ(named.record.delay_exp, 400u);
        EXPECT_EQ(named.record.delay_destroy, 1500u);
        EXPECT_FLOAT_EQ(named.record.claymore_v_offset, 0.1f);
        EXPECT_FLOAT_EQ(named.record.recoil_power, 20);
        EXPECT_EQ(named.record.ff_lifetime, 200u);
        EXPECT_EQ(named.record.slot, 14u);
        // This value comes out right only if the record's load consumed exactly its own bytes; one
        // byte too many or too few would shift everything in the view's block.
        EXPECT_FLOAT_EQ(named.view.hud_anim_speed, 1) << "the view model's block follows the record";

        loaded current;
        load_into(current, vfx::claymore_static_data({.version = 27}, tagged));
        EXPECT_FALSE(current.failed);
        // From version 27 on, the number is taken as it stands, with no name to turn into an id.
        EXPECT_EQ(current.record.ammo_class, 0x434C4159u);
    }
    vfx::claymore_record nameless = {.version = 26};
    nameless.ammo_class_name.clear();
    loaded none;
    load_into(none, vfx::claymore_static_data(nameless, false));
    EXPECT_EQ(none.record.ammo_class, 0xFFFFFFFFu) << "an empty name";

    loaded first;
    load_into(first, vfx::claymore_static_data({.version = 26}, false));
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        // Loaded as 26 but saved under 27, because saving writes the id. With 26 in the header the
        // second load would take those bytes for a name.
        out.w_u16(0, "version", "u16", 27);
        first.record.save(out);
        first.view.save(out);
    });
    loaded second;
    load_into(second, again);
    EXPECT_FALSE(second.failed);
    EXPECT_EQ(second.record.ammo_class, first.record.ammo_class);
    EXPECT_EQ(second.record.cartridge.buck_shot, first.record.cartridge.buck_shot);
    EXPECT_FLOAT_EQ(second.record.track_explosion_target, first.record.track_explosion_target);
}

// ---- setting down and arming -----------------------------------------------------------------------

TEST_F(mine_fixture, lies_upright_at_the_carriers_feet_facing_his_way)
{
    record.claymore_v_offset = 0.25f;
    // The carrier faces +x, pitched down a little: the mine is levelled.
    thrower->xform = {{0, -0.2f, -0.98f, 0}, {0.2f, 0.98f, 0, 0}, {0.98f, -0.2f, 0, 0}, {3, 1, -2, 1}};
    mine->parent = uobject::object_ref(thrower.get());
    _matrix pose = m4f_identity;
    // Any value other than 0 does here; it shows that the call really writes `check`.
    int check = 7;
    mine->calc_startup_mat(pose, check, {0, 0, 0, 1});
    EXPECT_EQ(check, 0);
    // The forward axis (0.98, -0.2, 0) loses its height and is brought back to length 1, giving
    // (1, 0, 0). Up is (0, 1, 0), and up crossed with forward gives the side axis (0, 0, -1). The
    // height is the carrier's 1 plus the offset 0.25.
    EXPECT_FLOAT_EQ(pose.j.y, 1);
    EXPECT_NEAR(pose.k.x, 1, 1e-6f) << "facing the carrier's way, level";
    EXPECT_NEAR(pose.k.y, 0, 1e-6f);
    EXPECT_NEAR(pose.i.z, -1, 1e-6f);
    EXPECT_FLOAT_EQ(pose.c.x, 3);
    EXPECT_FLOAT_EQ(pose.c.y, 1.25f);
    EXPECT_FLOAT_EQ(pose.c.z, -2);
}

TEST_F(mine_fixture, the_motion_end_sends_the_throw_from_the_fifth_running_frame_and_net_throw_arms_it)
{
    mine->parent = uobject::object_ref(thrower.get());
    // Cleared first, so that finding the flag set at the end shows that the throw sets it.
    mine->set_object_flag(object_flag::net_relevant, false);
    // The two calls sit on either side of the limit: one frame short of `start_frame` sends
    // nothing, `start_frame` itself sends the throw.
    level.frames = igame_level::start_frame - 1;
    mine->on_animation_end(str_shared("any"), 0);
    EXPECT_TRUE(core.throws.empty()) << "before the level runs";
    level.frames = igame_level::start_frame;
    mine->on_animation_end(str_shared("any"), 0);
    ASSERT_EQ(core.throws.size(), 1u);
    EXPECT_EQ(core.throws[0].thrown, mine.get());
    EXPECT_FLOAT_EQ(core.throws[0].speed, 1.0f);

    // Set by hand so that its clearing by `net_throw` can be seen.
    mine->activated = 1;
    mine->net_throw(uobject::object_ref(thrower.get()), {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(mine->armed, 1);
    EXPECT_EQ(mine->activated, 0) << "the activation mark goes";
    EXPECT_TRUE(mine->release_marked());
    EXPECT_TRUE(mine->throwing);
    EXPECT_NE(mine->object_flags.load() & object_flag::net_relevant, 0u);
    EXPECT_EQ(mine->initiator.get(), thrower.get()) << "the thrower owns its hits";
    EXPECT_NE(mine->update_type() & claymore::armed_update, 0u);
}

TEST_F(mine_fixture, arms_on_its_first_contact_while_flying)
{
    mine->armed = 1;
    // This form keeps the translation in the fourth column, so the offset is (0, 0.5, 2). It has
    // no fourth row, so the w of 1 checked below has to be filled in when the box's pose is made.
    mine->trigger_offset = {{{1, 0, 0, 0}, {0, 1, 0, 0.5f}, {0, 0, 1, 2}}};
    hit_info bump;
    bump.type = hit_info::type_bullet;
    mine->missile_state(missile_weapon::ms_flying);
    (void)mine->hit(bump);
    EXPECT_FALSE(mine->trigger_form) << "only a physical impact arms it";
    bump.type = hit_info::type_collision;
    (void)mine->hit(bump);
    ASSERT_TRUE(mine->trigger_form);
    EXPECT_EQ(physics.forms.trigger_forms, 1);
    const auto* form = static_cast<physics_test::trigger_form*>(mine->trigger_form.get());
    // The cast holds because the forms come from the physics installed by the fixture, whose
    // trigger forms are of this type.
    ASSERT_EQ(form->shapes.size(), 1u);
    const icform_shape::shape_def& box = form->shapes[0];
    EXPECT_EQ(box.kind, icform_shape::shape_def::box);
    // The full size (2, 1, 4) is halved to (1, 0.5, 2), and for a box the shape carries the half
    // extents in `center`.
    EXPECT_FLOAT_EQ(box.center.x, 1) << "half extents";
    EXPECT_FLOAT_EQ(box.center.z, 2);
    EXPECT_FLOAT_EQ(box.pose.c.y, 0.5f);
    EXPECT_FLOAT_EQ(box.pose.c.z, 2);
    EXPECT_FLOAT_EQ(box.pose.c.w, 1);
    EXPECT_TRUE(form->active);
    (void)mine->hit(bump);
    // Later impacts of the same flight must not build a second form over the first.
    EXPECT_EQ(physics.forms.trigger_forms, 1) << "one trigger";

    // In use (target 9) every hit is ignored.
    mine->target_state(claymore::state_in_use);
    EXPECT_FALSE(mine->hit(bump));
}

TEST_F(mine_fixture, a_trigger_size_that_is_no_size_builds_no_trigger)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One fault a row, each in a different component: negative in x, NaN in y, infinite in z. A
    // check of one axis, or a plain comparison with 0 that NaN slips through, would not catch all
    // three.
    for (const _vec3<float>& size : {_vec3<float>{-1, 1, 1}, _vec3<float>{1, nan, 1}, _vec3<float>{1, 1, inf}}) {
        // A new capture for each size, so a line logged for one cannot satisfy the check for the
        // next.
        support::log_capture log;
        mine->trigger_size = size;
        mine->start_trigger();
        EXPECT_FALSE(mine->trigger_form);
        EXPECT_TRUE(log.has("!G claymore")) << "refused with a line";
    }
    EXPECT_EQ(physics.forms.trigger_forms, 0) << "never handed to the physics box";
}

// ---- who sets it off ---------------------------------------------------------------------------------

TEST_F(mine_fixture, only_a_live_enemy_of_the_thrower_sets_it_off)
{
    // Differs from `enemy` in its health alone, so this row tests only the check for being alive.
    gtl::intrusive_ptr<body_object> dead = new body_object;
    dead->friend_type = 2;
    dead->health = 0;
    gtl::intrusive_ptr<mine_object> crate = new mine_object;
    struct row {
        const char* name;
        uobject* other;
        bool fires;
    };
    // The firing row has to stay last: the check after the loop relies on the mine still being in
    // the triggered state.
    const row rows[] = {
        {"the thrower", thrower.get(), false}, {"a friend", friendly.get(), false},
        {"a dead enemy", dead.get(), false},   {"no body", crate.get(), false},
        {"an enemy", enemy.get(), true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        arm();
        touch(r.other);
        EXPECT_EQ(mine->current_state(), r.fires ? claymore::state_triggered : claymore::state_activated);
        EXPECT_EQ(mine->trigger_form != nullptr, !r.fires);
        EXPECT_EQ(mine->armed, r.fires ? 0 : 1) << "the laser goes off with it";
    }
    // Triggered: the next report finds state 8.
    engine.timing().queue().clear();
    // A second contact must queue no second blast. The queue was emptied just before, so any entry
    // found now would come from this report.
    touch(enemy.get());
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(mine_fixture, without_a_thrower_or_while_deactivated_it_never_fires_from_its_box)
{
    arm();
    // The trigger and the activated state stay. Without an owner there is no side to compare with,
    // so even an enemy does not set it off.
    mine->initiator.reset();
    touch(enemy.get());
    EXPECT_EQ(mine->current_state(), claymore::state_activated) << "placed by the level";
    arm();
    mine->do_state_switch(claymore::state_deactivated, 1);
    EXPECT_FALSE(mine->trigger_form) << "state 0 removes the trigger";
    // A report can still arrive after the trigger was removed; the deactivated state must turn it
    // away.
    touch(enemy.get());
    EXPECT_EQ(mine->current_state(), claymore::state_deactivated);
}

// ---- the click and the blast -------------------------------------------------------------------------

TEST_F(mine_fixture, the_blast_is_due_delay_exp_less_66_ms_after_the_click)
{
    struct row {
        u32 delay_exp;
        u32 due;
    };
    // 300 - 66 gives 234 and 66 - 66 gives 0. For 10 the delay has to stop at 0: the same
    // subtraction in unsigned numbers would wrap to 4294967240 ms, and the blast would practically
    // never come.
    for (const row& r : {row{300, 234}, row{66, 0}, row{10, 0}}) {
        SCOPED_TRACE(r.delay_exp);
        record.delay_exp = r.delay_exp;
        core.uses.clear();
        arm();
        const u32 clicked = engine.timing().engine_time();
        mine->trigger_explode();
        EXPECT_EQ(mine->current_state(), claymore::state_triggered);
        u_vector<u32> due;
        // Collects the due times queued for this one callback, so a size of 1 also proves that the
        // click queued it once.
        engine.timing().queue().gettime(mine->explode_cb(), due);
        ASSERT_EQ(due.size(), 1u);
        EXPECT_EQ(due[0], clicked + r.due);
        // One millisecond past the due time, so the entry is certainly due when the queue is
        // executed.
        run_timers(r.due + 1);
        EXPECT_EQ(explode_uses(), 1u) << "the use event of mode 5";
        engine.timing().queue().clear();
    }
    // Not activated: no click.
    mine->do_state_switch(claymore::state_deactivated, 1);
    mine->trigger_explode();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(mine_fixture, pellets_fly_on_the_authority_only_and_every_machine_deletes_the_mine)
{
    mine->xform.c = {1, 2, 3, 1};
    struct row {
        const char* name;
        s32 index;
        u32 pellets;
    };
    for (const row& r : {row{"single play", -1, 12}, row{"the host", 0, 12}, row{"a client", 1, 0}}) {
        SCOPED_TRACE(r.name);
        core.index = r.index;
        server.clear();
        // The same mine blows in each row, so the deletion queued by the row before must go or the
        // count of 1 below would grow.
        engine.timing().queue().clear();
        mine->net_explode(uobject::object_ref());
        EXPECT_EQ(server.pending_count(), r.pellets);
        EXPECT_EQ(engine.timing().queue().size(), 1u) << "the deletion is due";
        EXPECT_FLOAT_EQ(mine->firepoint_xform.c.y, 2) << "no fire attachment: the mine's own transform";
    }
}

TEST_F(mine_fixture, a_blast_fires_at_most_256_pellets)
{
    support::log_capture log;
    // 100000 is cut to `max_pellets`, 256, and the cut is reported with a log line. Without a
    // limit a damaged record could flood the bullet server.
    record.cartridge.buck_shot = 100000;
    mine->net_explode(uobject::object_ref());
    EXPECT_EQ(server.pending_count(), u32(claymore::max_pellets));
    EXPECT_TRUE(log.has("!G claymore"));
    server.clear();
    record.cartridge.buck_shot = 0;
    mine->net_explode(uobject::object_ref());
    EXPECT_EQ(server.pending_count(), 0u) << "no pellets, all the effects";
}

TEST_F(mine_fixture, shot_to_death_it_blows_once)
{
    // Whoever fired the deadly hit becomes the user of the explode event, not the one who placed
    // the mine.
    hit_info h;
    h.initiator = uobject::object_ref(enemy.get());
    EXPECT_TRUE(mine->die(h));
    EXPECT_EQ(explode_uses(), 1u);
    ASSERT_FALSE(core.uses.empty());
    EXPECT_EQ(core.uses[0].user, enemy.get());
    EXPECT_EQ(mine->current_state(), claymore::state_deactivated);

    core.uses.clear();
    // Triggered before it is shot: `die` still succeeds, but a second explode event would blow the
    // same mine twice.
    gtl::intrusive_ptr<mine_object> clicked = new mine_object;
    clicked->uobject::params = &record;
    clicked->on_load_static_data();
    clicked->do_state_switch(claymore::state_triggered, 1);
    EXPECT_TRUE(clicked->die(h));
    EXPECT_EQ(explode_uses(), 0u) << "its blast is due already";
}

// In water with a live zone: the water sound and no echo; in water whose
// zone is gone: the normal sound; the click plays "snd_trigger".
TEST_F(mine_fixture, the_blast_sounds_follow_the_water)
{
    support::journal_sounds sounds;
    sounds.create(record.snd_exp, str_shared("exp"));
    sounds.create(record.snd_exp_echo, str_shared("echo"));
    sounds.create(record.snd_water_exp, str_shared("water_exp"));
    sounds.create(record.snd_trigger, str_shared("click"));
    // Any world object can act as the zone here. The mine learns of it through the hit's
    // `initiator`.
    gtl::intrusive_ptr<mine_object> zone = new mine_object;
    hit_info entering;
    entering.initiator = uobject::object_ref(zone.get());
    EXPECT_TRUE(mine->enter_to_water(entering));
    mine->net_explode(uobject::object_ref());
    EXPECT_EQ(sounds.names(), std::vector<std::string>{"water_exp"});
    sounds.journal.clear();
    // This was the only owner. Neither the mine nor `entering` keeps the zone alive, so it is
    // destroyed here although the mine never left the water.
    zone.reset();
    mine->net_explode(uobject::object_ref());
    EXPECT_EQ(sounds.names(), std::vector<std::string>{"exp"}) << "the zone is gone";
    sounds.journal.clear();
    EXPECT_TRUE(mine->exit_from_water(entering));
    arm();
    mine->trigger_explode();
    EXPECT_EQ(sounds.names(), std::vector<std::string>{"click"});
}

// The echo plays outdoors only, and never for a blast in water, whose
// splash (the surface effect) plays where the fire point meets the water
// and only there.
TEST_F(mine_fixture, the_echo_plays_outdoors_and_the_splash_only_in_water)
{
    support::journal_sounds sounds;
    // All three sounds exist in each row, so one that is not in the journal was held back by the
    // mine's choice and not by an empty slot.
    sounds.create(record.snd_exp, str_shared("exp"));
    sounds.create(record.snd_exp_echo, str_shared("echo"));
    sounds.create(record.snd_water_exp, str_shared("water_exp"));
    record.water_surface_particles = str_shared("splash");
    mine->xform.c = {3, 0.5f, -2, 1};
    gtl::intrusive_ptr<mine_object> zone = new mine_object;
    hit_info entering;
    entering.initiator = uobject::object_ref(zone.get());
    struct row {
        bool outdoor, in_water;
        std::vector<std::string> sounds;
    };
    // The water row is outdoors on purpose: there the echo would otherwise play, so its absence is
    // due to the water alone.
    for (const row& r : {row{false, false, {"exp"}}, row{true, false, {"exp", "echo"}},
                         row{true, true, {"water_exp"}}}) {
        SCOPED_TRACE(std::string(r.outdoor ? "outdoors" : "indoors") + (r.in_water ? ", in water" : ""));
        sounds.outdoor = r.outdoor;
        if (r.in_water)
            EXPECT_TRUE(mine->enter_to_water(entering));
        else
            EXPECT_TRUE(mine->exit_from_water(entering));
        // Cleared after the change of water, so that only what the blast itself plays is compared.
        sounds.journal.clear();
        level.played.clear();
        mine->net_explode(uobject::object_ref());
        EXPECT_EQ(sounds.names(), r.sounds);
        std::vector<std::string> splashes;
        for (const splash_level::effect& e : level.played)
            if (e.name == "splash") {
                splashes.push_back(e.name);
                // Only x and z are compared; the height of the splash is left open.
                EXPECT_NEAR(e.where.c.x, mine->firepoint_xform.c.x, 1e-5f);
                EXPECT_NEAR(e.where.c.z, mine->firepoint_xform.c.z, 1e-5f);
            }
        EXPECT_EQ(splashes.size(), r.in_water ? 1u : 0u);
        engine.timing().queue().clear();
    }
}

// A beam job queued for a mine never runs after the mine is gone.
TEST_F(mine_fixture, a_queued_beam_job_goes_with_the_mine)
{
    mine->armed = 1;
    mine->update_state(16);
    // Drops the mine while its job may still wait in the pool; `help` then works through what is
    // queued. There is no value to compare: the test is that no job touches the destroyed mine.
    mine.reset();
    engine.pool().help();
    SUCCEED();
}

// ---- level data and saved state ----------------------------------------------------------------------

vfx::bytes saved(uobject& object)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { object.save_active(out); });
}

// The saved bytes carry no version, so 30 is passed by hand. A failed ASSERT leaves this helper
// only; the calling test goes on.
void restore(uobject& object, const vfx::bytes& data)
{
    u_archive_ptr in = archive_of(data);
    ASSERT_TRUE(in);
    object.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
}

TEST_F(mine_fixture, a_save_with_an_armed_mine_loads_with_its_trigger)
{
    arm();
    mine->firepoint_xform.c = {4, 5, 6, 1};
    const vfx::bytes data = saved(*mine);
    gtl::intrusive_ptr<mine_object> loaded_mine = new mine_object;
    loaded_mine->uobject::params = &record;
    loaded_mine->on_load_static_data();
    // Must be set before `restore`, since the trigger is built during loading and needs a valid
    // size by then.
    loaded_mine->trigger_size = mine->trigger_size;
    restore(*loaded_mine, data);
    EXPECT_EQ(loaded_mine->armed, 1);
    EXPECT_EQ(loaded_mine->current_state(), claymore::state_activated);
    EXPECT_TRUE(loaded_mine->trigger_form);
    EXPECT_FLOAT_EQ(loaded_mine->firepoint_xform.c.z, 6);
}

TEST_F(mine_fixture, an_activated_mine_without_a_trigger_form_saves_no_form_state)
{
    // Activated and armed without `start_trigger`, so the state says there should be a form while
    // none exists.
    mine->fast_activate();
    mine->armed = 1;
    ASSERT_FALSE(mine->trigger_form);
    mine->in_water = 1;
    const vfx::bytes data = saved(*mine);
    gtl::intrusive_ptr<mine_object> loaded_mine = new mine_object;
    loaded_mine->uobject::params = &record;
    loaded_mine->on_load_static_data();
    restore(*loaded_mine, data);
    EXPECT_EQ(loaded_mine->current_state(), claymore::state_activated) << "the device's state keeps it";
    EXPECT_FALSE(loaded_mine->trigger_form) << "bit 2 clear: no form built";
    EXPECT_EQ(loaded_mine->in_water, 1) << "a zone id of 0xFFFF: in water, no zone";
    EXPECT_FALSE(loaded_mine->water_zone.get());
}

TEST_F(mine_fixture, level_data_with_active_on_level_false_loads_disarmed_without_trigger)
{
    // Armed first, so that the load has to disarm the mine and remove a trigger that is really
    // there.
    arm();
    const vfx::bytes data = vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) {
        const vfx::entity_spawn_fields entity;
        // The parts must be written in the order in which `load_dynamic` reads them, the mine's
        // own part last.
        vfx::write_item_level_part(out, {});
        vfx::write_entity_head(out, entity);
        vfx::write_object_spawn(out, {.name = "mine"});
        vfx::write_effect_spawn(out, {});
        vfx::write_entity_spawn(out, entity);
        vfx::write_claymore_level_part(out, {.trigger_size = {3, 2, 5}, .active_on_level = false});
    });
    u_archive_ptr in = archive_of(data);
    ASSERT_TRUE(in);
    mine->claymore::load_dynamic(*in, 4);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(mine->armed, 0);
    EXPECT_FALSE(mine->trigger_form);
    EXPECT_FLOAT_EQ(mine->trigger_size.z, 5);
}

// ---- the network ---------------------------------------------------------------------------------------

TEST(claymore_network, the_yaw_byte_clamps_near_pi)
{
    const float pi = std::numbers::pi_v<float>;
    EXPECT_EQ(claymore::yaw_byte(pi), 255);
    // The range ends about 0.001 short of pi. With 255 steps over 2 * 3.1405928 one step is about
    // 0.0246, so a yaw comes back at most half a step, about 0.0123, away; hence the tolerance of
    // 0.013 below.
    EXPECT_FLOAT_EQ(claymore::yaw_of_byte(255), 3.1405928f);
    EXPECT_EQ(claymore::yaw_byte(-pi), 0);
    EXPECT_FLOAT_EQ(claymore::yaw_of_byte(0), -3.1405928f);
    // NaN gets the byte of yaw 0. Converting it to an integer unchecked would be undefined
    // behaviour.
    EXPECT_EQ(claymore::yaw_byte(std::numeric_limits<float>::quiet_NaN()), claymore::yaw_byte(0));
    for (float yaw : {-2.0f, -0.5f, 0.0f, 1.0f, 3.0f})
        EXPECT_NEAR(claymore::yaw_of_byte(claymore::yaw_byte(yaw)), yaw, 0.013f);
}

TEST(claymore_network, the_yaw_blend_goes_the_short_way_through_pi)
{
    // From 3.0 to -3.0 the short way is 2 * pi - 6, about 0.283. Half of it ends at pi, whose sign
    // may be either, hence `fabs`; a quarter gives about 3.0708. A plain average would point to 0,
    // the opposite direction.
    const float half = claymore::blend_yaw(3.0f, -3.0f, 0.5f);
    EXPECT_NEAR(std::fabs(half), std::numbers::pi_v<float>, 2e-3f);
    EXPECT_NEAR(claymore::blend_yaw(3.0f, -3.0f, 0.25f), 3.0707f, 2e-3f);
    EXPECT_NEAR(claymore::blend_yaw(0.5f, 1.5f, 0.5f), 1.0f, 2e-4f);
}

TEST(claymore_network, the_7_byte_record_goes_out_and_back)
{
    level_test::manual_clock clock;
    clock.advance(5000);
    gtl::intrusive_ptr<mine_object> mine = new mine_object;
    mine->xform = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {2, 3, 4, 1}};
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
    mine->net_export(out, {1, 1, 1});
    ASSERT_EQ(out->size(), 7);
    // The first six bytes hold the position as three half floats, the seventh the yaw.
    EXPECT_EQ(out->begin()[6], 255) << "facing -z: a yaw of pi";
    const vfx::bytes record(out->begin(), out->begin() + out->size());
    gtl::intrusive_ptr<mine_object> copy = new mine_object;
    // The clock stands still and both ages are 40, so the two records get the same time. Each pass
    // needs a new reader, because reading moves it to the end.
    for (u32 age : {40u, 40u}) {
        gtl::intrusive_ptr<vfs::ireader> in(new vfs::ireader(record.data(), s32(record.size())));
        copy->net_import(in, {1, 1, 1}, age);
    }
    ASSERT_TRUE(copy->interpolator());
    EXPECT_EQ(copy->interpolator()->count(), 2u) << "equal times: both kept";
    claymore::network_params from, result;
    int extrapolated = 0;
    ASSERT_TRUE(copy->interpolator()->interpolate(from, result, extrapolated, 0));
    EXPECT_FLOAT_EQ(result.yaw, 3.1405928f);
    EXPECT_NEAR(result.position.y, 3, 1e-3f);

    // Short records and NaN halves say nothing.
    gtl::intrusive_ptr<mine_object> empty = new mine_object;
    const vfx::bytes nan_halves = vfx::claymore_net_record_raw({0x7E00, 0, 0}, 3);
    // The first is the good record cut to 6 bytes, without its yaw; the second has the full length
    // but a NaN as its first coordinate. Either one must be dropped before an interpolator is
    // created.
    for (const vfx::bytes& bad : {vfx::bytes(record.begin(), record.begin() + 6), nan_halves}) {
        gtl::intrusive_ptr<vfs::ireader> in(new vfs::ireader(bad.data(), s32(bad.size())));
        empty->net_import(in, {0, 0, 0}, 0);
    }
    EXPECT_FALSE(empty->interpolator());
}

// ---- the zone ---------------------------------------------------------------------------------------

TEST(claymore_zone, without_a_form_it_ignores_the_switch_and_reads_its_byte_all_the_same)
{
    gtl::intrusive_ptr<uobject_t<claymore_zone, 0, 25>> zone = new uobject_t<claymore_zone, 0, 25>;
    zone->activate_claymore(true);
    EXPECT_EQ(zone->active, 0);
    const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        // The base part comes first, then the zone's byte, then a marker. If the load skipped the
        // byte for want of a form, the marker would be read one byte early and would not be 77.
        zone->uobject_restrictor::save_active(out);
        vfx::write_claymore_zone_state_part(out, true);
        out.w_u32(0, "after", "u32", 77);
    });
    u_archive_ptr in = archive_of(data);
    ASSERT_TRUE(in);
    zone->load_active(*in, 30);
    EXPECT_EQ(zone->active, 0) << "not applied without a form";
    EXPECT_EQ(in->r_u32(0, "after"), 77u) << "the byte was consumed";
}

} // namespace claymore_cases
