// The thrown-missile part without a level: the start pose and its vertical
// fallback, dispersion and the chosen speed with the thrower's inherited
// velocity, the saturating deadline and the fast update flag, a throw
// refused without a physics shell, the pose inside a surface, the impact
// transform, the take and throw tests, and the level data and saved state
// read back, with damaged saves read as at rest.

#include <gtest/gtest.h>

#include <cmath>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "core/strings/u_identifier.h"
#include "game/throwables/missile_weapon.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "physics/shells/physics_shell.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "game_data/throwable_writer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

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

    u16 group = 0;
    bool is_kinematic = false;
    _vec3<float> velocity = {0, 0, 0};
    _vec3<float> spin = {0, 0, 0};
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

class thrown final : public uobject, public missile_weapon {
public:
    thrown() : missile_weapon(static_cast<uobject&>(*this)) {}
    cphysics_shell* slow_physics_shell() const override { return body; }
    body_shell* body = nullptr;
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

} // namespace missile_weapon_test
