// The thrown-missile part without a level: the start pose and its vertical
// fallback, dispersion and the chosen speed with the thrower's inherited
// velocity, the saturating deadline and the fast update flag, a throw
// refused without a physics shell, the pose inside a surface, the impact
// transform, the take and throw tests, and the level data and saved state
// read back, with damaged saves read as at rest.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "core/strings/u_identifier.h"
#include "game/player/ps_actor_flags.h"
#include "game/throwables/missile_weapon.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/uobject_static.h"
#include "objects/base/base_npc.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "animation/skeleton/skeleton.h"
#include "uRender/models/model.h"
#include "support/box_world.h"
#include "support/bullet_materials.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "support/log_capture.h"
#include "game_data/throwable_writer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/inventory_item.h"

namespace missile_weapon_test {

// Records what the missile asks of its body.
class body_shell final : public cphysics_shell {
public:
    void set_collision_group(u16 value) override { group = value; }
    void kinematic(bool on) override
    {
        is_kinematic = on;
        cphysics_shell::kinematic(on);
    }
    _vec3<float> lin_vel() const override { return velocity; }
    void lin_vel(const _vec3<float>& v) override { velocity = v; }
    _vec3<float> ang_vel() const override { return spin; }
    void ang_vel(const _vec3<float>& w) override { spin = w; }
    void force_global_pose(const _matrix& m) override { pose = m; }
    void put_to_sleep() override { asleep = true; }

    u16 group = 0;
    bool is_kinematic = false;
    _vec3<float> velocity = {0, 0, 0};
    _vec3<float> spin = {0, 0, 0};
    _matrix pose = {};
    bool asleep = false;
};

// Fires from a set point along a set direction, moving with `velocity`.
class thrower final : public uobject {
public:
    void fire_params(_vector& pos, _vector& dir, _vector& side) const override
    {
        pos = fire_pos;
        dir = fire_dir;
        side = {1, 0, 0, 0};
    }
    _vec3<float> lin_vel() const override { return velocity; }
    bool is_alive() const override { return alive; }

    _vector fire_pos = {1, 2, 3, 1};
    _vector fire_dir = {0, 0, 1, 0};
    _vec3<float> velocity = {0, 0, 0};
    bool alive = true;
};

class thrown final : public uobject, public missile_weapon, public inventory_item {
public:
    thrown() : missile_weapon(static_cast<uobject&>(*this)) {}
    cphysics_shell* slow_physics_shell() const override { return body; }
    inventory_item* dcast_inventory_item() override { return this; }
    bool can_take() const override { return true; }
    u32 units() const override { return u32(count); }
    void smart_deactivate() override { ++deactivated; }
    int deactivated = 0;
    serializable_callback on_pin_to_static_cb() override
    {
        return serializable_callback::bind<&thrown::do_on_pin_to_static>(this, serializable_callback::mark_object);
    }
    void do_on_pin_to_static() { on_pin_to_static(); }
    bool get_missile_loot(const cplayer*, float& factor) const override
    {
        factor = 1;
        return loots;
    }
    u32 missile_slot() const override { return 3; }
    bool pin_npc_to_static() const override { return pins_npcs; }
    bool loots = true;
    body_shell* body = nullptr;
    bool pins_npcs = true;
};

struct throw_scene {
    throw_scene()
    {
        params.msl_speed = 20;
        params.msl_fire_distance = 50;
        params.penetrate_depth = 0.2f;
        params.throw_parent_vel_coef = 0.5f;
        m.params(&params);
        item->body = &shell;
        item->parent = gtl::weak_ptr<uobject>(hand.get());
    }

    missile_weapon_static_params params;
    body_shell shell;
    gtl::intrusive_ptr<thrower> hand{new thrower};
    gtl::intrusive_ptr<thrown> item{new thrown};
    // The missile part of the item, as the kinds reach it.
    missile_weapon& m = *item;
};

float dot(const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void expect_orthonormal(const _matrix& m)
{
    for (const _vector* row : {&m.i, &m.j, &m.k})
        EXPECT_NEAR(dot(*row, *row), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(m.i, m.j), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(m.j, m.k), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(m.i, m.k), 0.0f, 1e-5f);
}

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// The start pose's forward row is the throw direction; straight up or down
// its side row comes from the (0,0,1) axis, else from the world up axis.
TEST(missile_weapon, the_start_pose_follows_the_throw_direction_with_a_vertical_fallback)
{
    struct row {
        _vector dir;
        _vector side;
    };
    const row rows[] = {
        {{0, 0, 1, 0}, {1, 0, 0, 0}},
        {{0, 1, 0, 0}, {-1, 0, 0, 0}},
        {{0, -1, 0, 0}, {1, 0, 0, 0}},
        {{1, 0, 0, 0}, {0, 0, -1, 0}},
    };
    for (const row& r : rows) {
        const _matrix m = missile_pose(r.dir, {4, 5, 6, 1}, 2);
        expect_orthonormal(m);
        EXPECT_NEAR(dot(m.k, r.dir), 1.0f, 1e-6f);
        EXPECT_NEAR(dot(m.i, r.side), 1.0f, 1e-6f) << r.dir.x << r.dir.y << r.dir.z;
        EXPECT_EQ(m.c.x, 4.0f);
        EXPECT_EQ(m.c.w, 1.0f);
    }
    // The impact transform carries the direction in its second row.
    _matrix hit;
    calc_hit_xform({1, 1, 1, 1}, {0, 0, 2, 0}, hit);
    expect_orthonormal(hit);
    EXPECT_NEAR(hit.j.z, 1.0f, 1e-6f);
    calc_hit_xform({1, 1, 1, 1}, {0, -3, 0, 0}, hit);
    expect_orthonormal(hit);
    EXPECT_NEAR(hit.j.y, -1.0f, 1e-6f);
}

// Without dispersion the throw goes exactly along the thrower's direction,
// from its fire position, at the chosen speed plus the projected share of
// the thrower's velocity; the body joins the free group and spins.
TEST(missile_weapon, a_throw_without_dispersion_flies_along_the_thrower_at_the_chosen_speed)
{
    struct row {
        float fly_speed;
        float speed;
        float expected;
    };
    const row rows[] = {{-1, -1, 20}, {0, -1, 20}, {0, 7, 7}, {9, 7, 9}, {9, -1, 9}};
    for (const row& r : rows) {
        throw_scene scene;
        scene.hand->velocity = {3, 0, 4};   // only the forward 4 is inherited, by half
        scene.m.fly_speed = r.fly_speed;
        ASSERT_TRUE(scene.m.do_throw(0, r.speed, {1, 2, 3}));
        EXPECT_EQ(scene.m.missile_state(), missile_weapon::ms_flying);
        EXPECT_EQ(scene.m.throw_dir.z, 1.0f);
        EXPECT_EQ(scene.m.throw_dir.x, 0.0f);
        EXPECT_EQ(scene.m.throw_pos.x, 1.0f);
        EXPECT_EQ(scene.m.last_pos.z, 3.0f);
        EXPECT_EQ(scene.item->xform.c.y, 2.0f);
        EXPECT_NEAR(scene.item->xform.k.z, 1.0f, 1e-6f);
        EXPECT_NEAR(scene.shell.velocity.z, r.expected + 2.0f, 1e-5f) << r.fly_speed << " " << r.speed;
        EXPECT_EQ(scene.shell.velocity.x, 0.0f);
        EXPECT_EQ(scene.shell.spin.z, 3.0f);
        EXPECT_EQ(scene.shell.group, 1);
        EXPECT_EQ(scene.m.contact_state, 1);
        EXPECT_EQ(scene.m.timer, 0u);
        EXPECT_EQ(scene.m.update_type(), 0u);
    }
}

// Dispersion draws three values of the shared generator: the direction
// stays a unit vector inside the cone, and the same seed gives the same
// throw.
TEST(missile_weapon, dispersion_stays_inside_its_cone_and_repeats_with_the_seed)
{
    const float cone = 0.1f;
    _vector first{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        throw_scene scene;
        scene.params.fire_dispersion = cone;
        urandom::game.seed = 12345;
        ASSERT_TRUE(scene.m.do_throw(0, -1, {0, 0, 0}));
        const _vector d = scene.m.throw_dir;
        EXPECT_NEAR(dot(d, d), 1.0f, 1e-5f);
        EXPECT_GE(d.z, std::cos(cone) - 1e-5f);
        if (attempt == 0)
            first = d;
        else
            {
            EXPECT_EQ(d.x, first.x);
            EXPECT_EQ(d.y, first.y);
        }
    }
}

// The deadline is the engine time plus the timer, all ones when that does
// not fit; while it is pending the fast update is asked, and not once the
// missile rests.
TEST(missile_weapon, the_deadline_saturates_and_asks_the_fast_update_while_pending)
{
    throw_scene scene;
    const u32 now = engine.timing().engine_time();
    ASSERT_TRUE(scene.m.do_throw(3000, -1, {0, 0, 0}));
    EXPECT_EQ(scene.m.timer, now + 3000);
    EXPECT_EQ(scene.m.update_type(), missile_weapon::fast_update);
    scene.m.throwing = true;
    EXPECT_EQ(scene.m.update_type(), 0u);
    scene.m.throwing = false;
    scene.m.deactivate_missile();
    EXPECT_EQ(scene.m.update_type(), 0u);
    EXPECT_EQ(scene.m.timer, 0u);

    ASSERT_TRUE(scene.m.do_throw(0xFFFFFFFFu, -1, {0, 0, 0}));
    EXPECT_EQ(scene.m.timer, 0xFFFFFFFFu);
}

// An owner without a physics shell cannot be thrown: one line, and the
// missile stays where it is, at rest.
TEST(missile_weapon, a_throw_without_a_physics_shell_is_refused_with_one_line)
{
    support::log_capture log;
    throw_scene scene;
    scene.item->body = nullptr;
    scene.item->xform.c = {9, 9, 9, 1};
    EXPECT_FALSE(scene.m.do_throw(3000, 5, {0, 0, 0}));
    EXPECT_EQ(log.count("!G"), 1);
    EXPECT_EQ(scene.m.missile_state(), missile_weapon::ms_rest);
    EXPECT_EQ(scene.m.timer, 0u);
    EXPECT_EQ(scene.item->xform.c.x, 9.0f);
    EXPECT_EQ(scene.m.contact_state, 0);
}

// The depth falls from the full depth at point blank to 30 % at the fire
// distance and stays there beyond; the point sags with the range.
TEST(missile_weapon, penetration_falls_to_thirty_percent_at_the_fire_distance)
{
    struct row {
        float flown;
        float range;
        float depth;
    };
    const row rows[] = {{0, 0, 0.2f}, {20, 5, 0.2f - 0.5f * 0.7f * 0.2f}, {45, 5, 0.06f}, {90, 10, 0.06f}};
    for (const row& r : rows) {
        throw_scene scene;
        scene.params.fly_damp = 1.0f;
        _matrix pose;
        scene.m.calc_penetrate_mat(pose, r.flown, 0.5f, {0, 1, 0, 1}, {0, 0, 2, 0}, r.range, {0, 0, -1, 0});
        EXPECT_NEAR(pose.c.z, r.depth + r.range + 0.5f, 1e-5f) << r.flown;
        EXPECT_NEAR(pose.c.y, 1.0f - r.range * 0.008f, 1e-6f);
        EXPECT_NEAR(pose.k.z, 1.0f, 1e-6f);
    }
}

// Only a missile at rest that is not going away can be taken; only a
// resting child of the given, living parent that is not on an attach
// point can be thrown, unless forced.
TEST(missile_weapon, take_and_throw_tests_follow_state_parent_and_attach_point)
{
    throw_scene scene;
    thrown& item = *scene.item;
    missile_weapon& missile = scene.m;
    EXPECT_TRUE(missile.can_be_taken());
    EXPECT_TRUE(missile.can_be_thrown(scene.hand.get(), false));
    EXPECT_FALSE(missile.can_be_thrown(nullptr, true));
    item.att_bone_id = 3;
    EXPECT_FALSE(missile.can_be_thrown(scene.hand.get(), false));
    EXPECT_TRUE(missile.can_be_thrown(scene.hand.get(), true));
    item.att_bone_id = uobject::no_bone;
    scene.hand->alive = false;
    EXPECT_FALSE(missile.can_be_thrown(scene.hand.get(), false));
    scene.hand->alive = true;
    missile.throwing = true;
    EXPECT_FALSE(missile.can_be_thrown(scene.hand.get(), true));
    missile.throwing = false;
    missile.missile_state(missile_weapon::ms_flying);
    EXPECT_FALSE(missile.can_be_thrown(scene.hand.get(), true));
    EXPECT_FALSE(missile.can_be_taken());
    missile.missile_state(missile_weapon::ms_rest);
    item.object_flags |= object_flag::destroy_requested;
    EXPECT_FALSE(missile.can_be_taken());
}

// Held and free again: group 4 and kinematic, then the missile's own group
// and no longer pinned.
TEST(missile_weapon, held_and_freed_bodies_change_their_collision_group)
{
    throw_scene scene;
    scene.m.pinned_to_static = true;
    scene.m.deactivate_ps();
    EXPECT_EQ(scene.shell.group, missile_weapon::held_group);
    EXPECT_TRUE(scene.shell.is_kinematic);
    scene.m.activate_ps();
    EXPECT_EQ(scene.shell.group, 1);
    EXPECT_FALSE(scene.m.pinned_to_static);
}

// "count" is a u16 whose all-ones value reads as -1; level data also
// brings the missile to rest and forgets the last throw's weapon.
TEST(missile_weapon, level_data_count_keeps_minus_one_and_resets_the_flight)
{
    for (s32 count : {0, 7, -1}) {
        throw_scene scene;
        scene.m.count = count;
        const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { scene.m.save_dynamic(out); });
        throw_scene loaded;
        ASSERT_TRUE(loaded.m.do_throw(3000, -1, {0, 0, 0}));
        loaded.m.weapon_clsid = 5;
        loaded.m.fly_speed = 4;
        u_archive_ptr in = reader_of(data);
        loaded.m.load_dynamic(*in);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(loaded.m.count, count);
        EXPECT_EQ(loaded.m.missile_state(), missile_weapon::ms_rest);
        EXPECT_EQ(loaded.m.timer, 0u);
        EXPECT_EQ(loaded.m.weapon_clsid, missile_weapon::invalid_clsid);
        EXPECT_EQ(loaded.m.fly_speed, -1.0f);
    }
}

// A saved state with the given state byte, weapon and time left.
vfx::bytes saved_state(u8 state, u16 version, const char* weapon_name, u32 timer_left)
{
    vfx::missile_state_record record;
    record.weapon_clsid = 77;
    record.weapon_class = weapon_name;
    record.fly_speed = 12;
    record.timer_left = timer_left;
    record.hit_coef = 1.5f;
    record.missile_state = state;
    return vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_missile_state(out, record, version); });
}

// The saved state comes back key for key, the deadline as time left; old
// saves name the weapon's class; a state byte above 1 and a passed or
// unset deadline leave the missile at rest with no deadline.
TEST(missile_weapon, saved_state_reads_back_and_damaged_states_rest)
{
    const u32 now = engine.timing().engine_time();
    struct row {
        u8 state;
        u16 version;
        const char* weapon;
        u32 timer_left;
        missile_weapon::estates expected;
        u32 clsid;
        u32 timer;
    };
    const row rows[] = {
        {1, 27, "", 500, missile_weapon::ms_flying, 77, now + 500},
        {0, 26, "", 0, missile_weapon::ms_rest, 77, 0},
        {7, 27, "", 0xFFFFFFFFu, missile_weapon::ms_rest, 77, 0},
        {1, 25, "WEAPON_HELSING", 0, missile_weapon::ms_flying, u_identifier("WEAPON_HELSING").value(), 0},
        {1, 25, "", 0, missile_weapon::ms_flying, missile_weapon::invalid_clsid, 0},
    };
    for (const row& r : rows) {
        throw_scene scene;
        scene.item->xform.c = {5, 5, 5, 1};
        u_archive_ptr in = reader_of(saved_state(r.state, r.version, r.weapon, r.timer_left));
        scene.m.load_active(*in, r.version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(scene.m.missile_state(), r.expected) << int(r.state);
        EXPECT_EQ(scene.m.weapon_clsid, r.clsid);
        EXPECT_EQ(scene.m.timer, r.timer);
        EXPECT_EQ(scene.m.throw_pos.z, 3.0f);
        EXPECT_EQ(scene.m.last_pos.x, 5.0f);
        EXPECT_EQ(scene.m.fly_speed, 12.0f);
        EXPECT_EQ(scene.m.hit_coef, 1.5f);
        EXPECT_FALSE(scene.m.initiator.get());

        // Saved again and read by a fresh missile, the same state.
        const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { scene.m.save_active(out); });
        throw_scene copy;
        u_archive_ptr reread = reader_of(again);
        copy.m.load_active(*reread, 27);
        EXPECT_FALSE(reread->failed());
        EXPECT_EQ(copy.m.missile_state(), r.expected);
        EXPECT_EQ(copy.m.weapon_clsid, r.clsid);
        EXPECT_EQ(copy.m.timer, r.timer);
        EXPECT_EQ(copy.m.throw_dir.z, 1.0f);
    }
}

// The saved initiator is found by its id; an id that names no entity (a
// plain object) or nothing reads as no initiator.
TEST(missile_weapon, a_saved_initiator_must_be_an_entity)
{
    support::level_session session;
    entities_server& registry = *session.registry;
    gtl::intrusive_ptr<uobject> entity(new centity);
    gtl::intrusive_ptr<uobject> plain(new uobject);
    ASSERT_TRUE(registry.e_register(entity.get(), registry.id_check(300)));
    ASSERT_TRUE(registry.e_register(plain.get(), registry.id_check(301)));
    struct row {
        u16 id;
        uobject* expected;
    };
    const row rows[] = {{300, entity.get()}, {301, nullptr}, {302, nullptr}, {0xFFFF, nullptr}};
    for (const row& r : rows) {
        vfx::missile_state_record record;
        record.initiator = r.id;
        const vfx::bytes data =
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_missile_state(out, record, 27); });
        throw_scene scene;
        u_archive_ptr in = reader_of(data);
        scene.m.load_active(*in, 27);
        EXPECT_EQ(scene.m.initiator.get(), r.expected) << r.id;
        const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { scene.m.save_active(out); });
        throw_scene copy;
        u_archive_ptr reread = reader_of(again);
        copy.m.load_active(*reread, 27);
        EXPECT_EQ(copy.m.initiator.get(), r.expected) << r.id;
    }
    registry.e_unregister(entity.get(), 0);
    registry.e_unregister(plain.get(), 0);
}

// A save cut short reads as far as it goes: the missile is at rest and
// nothing fails hard.
TEST(missile_weapon, a_cut_save_leaves_the_missile_at_rest)
{
    vfx::bytes data = saved_state(1, 27, "", 500);
    data.resize(data.size() / 3);
    throw_scene scene;
    u_archive_ptr in = reader_of(data);
    if (!in)
        return;
    scene.m.load_active(*in, 27);
    EXPECT_EQ(scene.m.missile_state(), missile_weapon::ms_rest);
    EXPECT_FALSE(scene.m.throwing);
}

// A counted throw lowers "count" unless told not to, the player's
// unlimited ammunition is on or it is 0 already; the request marks the
// item released and credits the thrower; the detach performs it once.
TEST(missile_weapon, a_throw_request_counts_marks_and_is_performed_once_on_the_detach)
{
    struct {
        s32 count;
        bool no_count;
        u32 actor_flags;
        s32 left;
    } cases[] = {{3, false, 0, 2}, {0, false, 0, 0}, {3, true, 0, 3}, {3, false, ps_actor::unlimited_ammo, 3}};
    const u32 saved_flags = ps_actor_flags;
    for (const auto& c : cases) {
        throw_scene scene;
        scene.m.count = c.count;
        ps_actor_flags = c.actor_flags;
        scene.m.throw_me(gtl::weak_ptr<uobject>(scene.hand.get()), 7, c.no_count);
        EXPECT_EQ(scene.m.count, c.left) << c.count << " " << c.no_count << " " << c.actor_flags;
        EXPECT_TRUE(scene.m.throwing);
        EXPECT_TRUE(scene.item->release_marked());
        EXPECT_EQ(scene.m.initiator.get(), scene.hand.get());
        EXPECT_FLOAT_EQ(scene.m.fly_speed, 7);
        EXPECT_EQ(scene.m.update_type(), 0u) << "no flight step while throwing";
    }
    ps_actor_flags = saved_flags;

    throw_scene scene;
    scene.m.on_before_independent({0, 0, 1}, -1, true, true, 3000);
    EXPECT_EQ(scene.m.missile_state(), missile_weapon::ms_rest) << "no request, no throw";
    scene.m.fire_me(gtl::weak_ptr<uobject>(scene.hand.get()), -1);
    scene.m.on_before_independent({0, 0, 1}, -1, true, true, 3000);
    EXPECT_EQ(scene.m.missile_state(), missile_weapon::ms_flying);
    EXPECT_FALSE(scene.m.throwing);
    EXPECT_EQ(scene.m.timer, engine.timing().engine_time() + 3000);
    EXPECT_EQ(scene.item->deactivated, 1);
    EXPECT_NEAR(scene.shell.spin.z, 1, 1e-6f);

    throw_scene held;
    held.m.fire_me(gtl::weak_ptr<uobject>(held.hand.get()), -1);
    held.m.on_before_independent({0, 0, 0}, -1, false, false, 0);
    EXPECT_EQ(held.m.missile_state(), missile_weapon::ms_rest) << "asked not to perform";
    EXPECT_FALSE(held.m.throwing);
    EXPECT_EQ(held.item->deactivated, 0);
}

// ---- the flight through a world of boxes -------------------------------------------------------

using support::bullet_materials;

// A wall: a static prop.
class wall final : public uobject_static {};

// A model whose skeleton makes its holder an animated object.
class skinned_model final : public urender::model {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &bones; }
    uskeleton::skeleton bones;
};

// An NPC that records its hits, with a ragdoll body of the ragdoll group
// that has no elements.
class npc_target final : public base_npc {
public:
    npc_target()
    {
        model = new skinned_model;
        ragdoll.clg = 3;
    }
    void ph_hit(const hit_info& h) override { hits.push_back(h); }
    cphysics_shell* slow_physics_shell() const override { return const_cast<body_shell*>(&ragdoll); }
    std::vector<hit_info> hits;
    body_shell ragdoll;
};

// A missile flying along +z from the origin through a world of boxes.
class missile_flight : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(10);
        params.msl_fire_distance = 50;
        params.penetrate_depth = 0.2f;
        params.msl_power = 10;
        params.msl_impulse = 4;
        params.fade_impulse_coef = 2;
        params.not_fly_speed = 2;
        params.can_attach = true;
        params.material = bullet_materials::metal;
        library.desc_of(bullet_materials::wood).penetrable = true;
        library.desc_of(bullet_materials::flesh).penetrable = true;
        missile.params(&params);
        item->body = &shell;
        item->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    }
    void TearDown() override { engine.timing().queue().clear(); }

    wall& add_wall(float front, u16 material = bullet_materials::wood)
    {
        return world.place(new wall, {0, 0, front + 0.5f}, {2, 2, 0.5f}, material);
    }
    npc_target& add_npc(float front, float health)
    {
        npc_target& npc = world.place(new npc_target, {0, 0, front + 0.1f}, {0.3f, 1, 0.1f}, bullet_materials::flesh);
        npc.health = health;
        return npc;
    }
    // Flown from the origin along +z; the body has moved on to `to`.
    void fly_to(float to, float from = 0)
    {
        missile.throw_pos = {0, 0, 0, 1};
        missile.throw_dir = {0, 0, 1, 0};
        missile.last_pos = {0, 0, from, 1};
        missile.missile_state(missile_weapon::ms_flying);
        item->xform.c = {0, 0, to, 1};
        missile.update_xform(0.016f);
    }
    // The timer queue's due entries run `ms` later.
    void wait(u32 ms)
    {
        clock.advance(ms);
        engine.timing().queue().execute(engine.timing().engine_time());
    }

    bullet_materials library;
    support::box_world world;
    level_test::manual_clock clock;
    missile_weapon_static_params params;
    body_shell shell;
    gtl::intrusive_ptr<thrown> item{new thrown};
    missile_weapon& missile = *item;
};

// A wall the missile may enter takes it 120 ms after the hit when it
// sticks; one it may not enter, or a missile that does not stick, only
// ends the flight.
TEST_F(missile_flight, a_sticking_missile_is_put_into_the_wall_it_enters_120_ms_later)
{
    struct {
        const char* what;
        bool can_attach;
        bool penetrable;
        bool pinned;
    } cases[] = {
        {"sticks into wood", true, true, true},
        {"does not stick", false, true, false},
        {"may not enter", true, false, false},
    };
    for (const auto& c : cases) {
        missile_flight::TearDown();
        params.can_attach = c.can_attach;
        library.desc_of(bullet_materials::wood).penetrable = c.penetrable;
        shell.group = 1;
        shell.is_kinematic = false;
        missile.pinned_to_static = false;
        if (&c == &cases[0])
            add_wall(5);
        fly_to(6);
        EXPECT_EQ(missile.missile_state(), missile_weapon::ms_rest) << c.what;
        EXPECT_FLOAT_EQ(missile.last_pos.z, 0) << c.what << ": an ended flight keeps its segment start";
        EXPECT_EQ(shell.group, c.pinned ? missile_weapon::held_group : 1) << c.what;
        EXPECT_EQ(shell.is_kinematic, c.pinned) << c.what;
        wait(100);
        EXPECT_FALSE(missile.pinned_to_static) << c.what << ": not before 120 ms";
        wait(30);
        EXPECT_EQ(missile.pinned_to_static, c.pinned) << c.what;
        if (c.pinned) {
            // Depth 0.2 falls by 0.7 x 5/50 of it; the point sags by
            // range x fly_damp x 0.008 (fly_damp 0).
            EXPECT_NEAR(item->xform.c.z, 5 + 0.2f - 0.1f * 0.7f * 0.2f, 1e-3f);
            EXPECT_NEAR(item->xform.c.y, 0, 1e-5f);
        }
    }
}

// The step that meets the wall may bend away from the line flown (the
// body's own contact with the wall turned it within the step): the
// missile still enters along that line, at the point the step met.
TEST_F(missile_flight, a_missile_whose_last_step_bends_at_the_wall_enters_it_along_its_flight)
{
    add_wall(5);
    fly_to(4);
    ASSERT_EQ(missile.missile_state(), missile_weapon::ms_flying);
    // From (0, 0, 4) to (0, -1, 6): the face met at y -0.5, 1.118 m on.
    item->xform.c = {0, -1, 6, 1};
    missile.update_xform(0.016f);
    ASSERT_EQ(missile.pin_pending(), missile_weapon::pending_pin::wall);
    wait(130);
    ASSERT_TRUE(missile.pinned_to_static);
    const float range = std::sqrt(1.25f), depth = 0.2f - (4 + range) / 50 * 0.7f * 0.2f;
    EXPECT_NEAR(item->xform.k.z, 1, 1e-5f) << "along the flight, not the bend";
    EXPECT_NEAR(item->xform.c.z, 5 + depth, 1e-4f);
    EXPECT_NEAR(item->xform.c.y, -0.5f, 1e-4f);
}

// Short steps add up until a segment is long enough to ask; only a place
// beyond the fire distance ends the flight; the deadline ends it too.
TEST_F(missile_flight, short_steps_add_up_and_the_fire_distance_and_deadline_end_the_flight)
{
    fly_to(0.05f);
    EXPECT_FLOAT_EQ(missile.last_pos.z, 0);
    item->xform.c = {0, 0, 0.12f, 1};
    missile.update_xform(0.016f);
    EXPECT_FLOAT_EQ(missile.last_pos.z, 0.12f);
    EXPECT_EQ(missile.missile_state(), missile_weapon::ms_flying);

    fly_to(50, 49);
    EXPECT_EQ(missile.missile_state(), missile_weapon::ms_flying) << "exactly at the fire distance it flies";
    fly_to(50.01f, 49);
    EXPECT_EQ(missile.missile_state(), missile_weapon::ms_rest);

    missile.timer = engine.timing().engine_time();
    fly_to(1);
    missile.update_xform(0.016f);
    EXPECT_EQ(missile.missile_state(), missile_weapon::ms_rest);
    EXPECT_EQ(missile.timer, 0u);
}

// A dead NPC up to 1 m before a wall is pinned to it; a live one is hit
// with the pinned impulse but its pin is taken back; beyond 1 m nothing
// is pinned.
TEST_F(missile_flight, a_dead_npc_close_to_a_wall_is_pinned_to_it)
{
    struct {
        const char* what;
        float gap;
        float health;
        bool pending;
        float impulse;
    } cases[] = {
        {"dead, 0.9 m", 0.9f, 0, true, 4 * 0.5f},
        {"dead, 1.1 m", 1.1f, 0, false, 4},
        {"alive, 0.9 m", 0.9f, 50, false, 4 * 0.5f},
    };
    params.can_attach = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        npc_target& npc = add_npc(3, c.health);
        wall& behind = add_wall(3 + c.gap);
        shell.velocity = {0, 0, 10};
        fly_to(8);
        EXPECT_EQ(missile.missile_state(), missile_weapon::ms_rest);
        ASSERT_EQ(npc.hits.size(), 1u);
        EXPECT_FLOAT_EQ(npc.hits[0].impulse, c.impulse);
        EXPECT_FLOAT_EQ(npc.hits[0].power, 10);
        EXPECT_EQ(npc.hits[0].type, 5u);
        EXPECT_EQ(missile.pin_pending() == missile_weapon::pending_pin::npc, c.pending);
        if (c.pending) {
            EXPECT_NEAR(missile.npc_pin().gap, c.gap, 1e-3f);
        }
        // A missile that does not stick leaves along the reflection at 0.3
        // of its speed.
        EXPECT_NEAR(shell.velocity.z, -3, 1e-4f);
        EXPECT_EQ(missile.cancel_pin_to_static(), c.pending);
        world.remove(&npc);
        world.remove(&behind);
    }
}

// A sticking missile stays in the body it hits, held in the hit bone.
TEST_F(missile_flight, a_sticking_missile_stays_in_the_body_it_hits)
{
    npc_target& npc = add_npc(3, 50);
    add_wall(3.5f);
    fly_to(8);
    EXPECT_EQ(missile.missile_state(), missile_weapon::ms_rest);
    EXPECT_EQ(missile.stuck_target.get(), &npc);
    EXPECT_EQ(item->parent.get(), &npc);
    EXPECT_EQ(shell.group, missile_weapon::held_group);
    EXPECT_TRUE(shell.is_kinematic);
    ASSERT_EQ(npc.hits.size(), 1u);
    EXPECT_EQ(missile.pin_pending(), missile_weapon::pending_pin::none) << "a live NPC is not pinned";
}

// The pin of an NPC that is gone when it comes due moves nothing: the wall
// record was never filled for it. One whose element cannot be read is
// logged and not moved.
TEST_F(missile_flight, the_pin_of_an_npc_gone_or_without_its_element_moves_nothing)
{
    npc_target& npc = add_npc(3, 0);
    add_wall(3.9f);
    params.can_attach = false;
    fly_to(8);
    ASSERT_EQ(missile.pin_pending(), missile_weapon::pending_pin::npc);
    const _vector before = item->xform.c;
    world.remove(&npc);
    support::log_capture log;
    wait(130);
    EXPECT_FALSE(missile.pinned_to_static);
    EXPECT_FLOAT_EQ(item->xform.c.z, before.z);
    EXPECT_EQ(missile.pin_pending(), missile_weapon::pending_pin::none);
    EXPECT_TRUE(log.lines().empty());

    add_npc(3, 0);
    fly_to(8);
    ASSERT_EQ(missile.pin_pending(), missile_weapon::pending_pin::npc);
    wait(130);
    EXPECT_TRUE(log.has("cannot find physics element for 'missile_weapon'"));
    EXPECT_FALSE(missile.pinned_to_static);
}

// Contacts the rays missed are replayed as a 0.6 m segment; a hit on a
// missile rolling slowly lays it flat.
TEST_F(missile_flight, contacts_replay_a_short_segment_and_slow_missiles_are_laid_flat)
{
    add_wall(5, bullet_materials::wood);
    missile.throw_dir = {0, 0, 1, 0};
    missile.throw_pos = {0, 0, 0, 1};
    missile.missile_state(missile_weapon::ms_flying);
    missile.contact_state = 1;
    hit_info contact;
    contact.type = hit_info::type_collision;
    contact.point = {0, 0, 2};
    EXPECT_EQ(missile.hit(contact), 0u);
    EXPECT_EQ(missile.contact_state, 1) << "nothing near the contact";
    EXPECT_NEAR(missile.last_pos.z, 2.3f, 1e-5f);
    contact.point = {0, 0, 4.9f};
    EXPECT_EQ(missile.hit(contact), 0u);
    EXPECT_EQ(missile.contact_state, 2);
    EXPECT_EQ(missile.missile_state(), missile_weapon::ms_rest);
    EXPECT_EQ(missile.hit(contact), 0u) << "a handled contact at rest does nothing";

    hit_info bullet;
    bullet.type = hit_info::type_bullet;
    struct {
        float speed;
        u32 answer;
    } rolls[] = {{0.001f, 0}, {1, 1}, {3, 0}};
    for (const auto& r : rolls) {
        shell.velocity = {r.speed, 0, 0};
        shell.asleep = false;
        item->xform = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 2, 3, 1}};
        EXPECT_EQ(missile.hit(bullet), r.answer) << r.speed;
        EXPECT_EQ(shell.asleep, r.answer == 1) << r.speed;
    }
    // Heading of the third row (1, 0, 0): a quarter turn about the vertical.
    EXPECT_NEAR(shell.pose.k.x, 1, 1e-5f);
    EXPECT_NEAR(shell.pose.j.y, 1, 1e-5f);
    EXPECT_FLOAT_EQ(shell.pose.c.y, 2);
}

// The physics contact of the impact that put a sticking missile into a
// wall comes a frame or more after the flight step met the wall (the
// physics step that found it ran meanwhile, and a loaded machine delays it
// further): before the pin or after it, it is the impact already handled.
// It neither brings the missile back to the wall's face nor pins it again
// from the replay's short segment (whose sag would differ).
TEST_F(missile_flight, a_late_contact_of_the_impact_leaves_a_missile_where_its_wall_pin_puts_it)
{
    params.fly_damp = 5;
    // Depth 0.2 falls by 0.7 x 5/50 of it; the point sags by
    // range x fly_damp x 0.008 over the flight's 5 m.
    const float pinned_z = 5 + 0.2f - 0.1f * 0.7f * 0.2f, pinned_y = -5 * 5 * 0.008f;
    struct {
        const char* what;
        u32 contact_after;
    } cases[] = {{"before the pin", 60}, {"after the pin", 130}};
    for (const auto& c : cases) {
        missile_flight::TearDown();
        missile.pinned_to_static = false;
        if (&c == &cases[0])
            add_wall(5);
        missile.contact_state = 1;
        fly_to(6);
        ASSERT_EQ(missile.pin_pending(), missile_weapon::pending_pin::wall) << c.what;
        wait(c.contact_after);
        const _vector before = item->xform.c;
        hit_info contact;
        contact.type = hit_info::type_collision;
        contact.point = {0, 0, 5};
        EXPECT_EQ(missile.hit(contact), 0u) << c.what;
        EXPECT_EQ(missile.contact_state, 2) << c.what << ": handled";
        EXPECT_FLOAT_EQ(item->xform.c.z, before.z) << c.what << ": not moved by the contact";
        wait(200);
        EXPECT_TRUE(missile.pinned_to_static) << c.what;
        EXPECT_NEAR(item->xform.c.z, pinned_z, 1e-3f) << c.what;
        EXPECT_NEAR(item->xform.c.y, pinned_y, 1e-4f) << c.what << ": the flight's own pin";
        EXPECT_FALSE(missile.cancel_pin_to_static()) << c.what << ": no second pin queued";
    }
}

// The flight step on a worker and contact replays on the game thread take
// turns on the segment start: every contact leaves its own segment behind.
TEST_F(missile_flight, a_worker_steps_the_flight_while_the_game_thread_replays_contacts)
{
    missile.throw_dir = {0, 0, 1, 0};
    missile.throw_pos = {0, 0, 0, 1};
    missile.missile_state(missile_weapon::ms_flying);
    missile.contact_state = 1;
    item->xform.c = {0, 0, 30, 1};
    std::thread worker([this] {
        for (u32 i = 0; i < 500; ++i)
            missile.update_xform(0.016f);
    });
    hit_info contact;
    contact.type = hit_info::type_collision;
    for (u32 i = 0; i < 500; ++i) {
        contact.point = {0, 0, 1 + float(i % 20)};
        EXPECT_EQ(missile.hit(contact), 0u);
    }
    worker.join();
    missile.update_xform(0.016f);
    EXPECT_FLOAT_EQ(missile.last_pos.z, 30);
    EXPECT_EQ(missile.missile_state(), missile_weapon::ms_flying);
}

} // namespace missile_weapon_test
