// The shooting part: its record (plain, tagged and saved back), the two
// scatters over many shots, the dispersion a shot raises and an update
// lowers, and the bullet values it hands out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/object_math.h"
#include "core/math/urandom.h"
#include "game/throwables/ccartridge.h"
#include "game/throwables/cshooting_object.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "objects/scheduler/entity_scheduler.h"
#include "support/level_doubles.h"
#include "support/particle_effects.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/level/igame_level.h"
#include "game_data/weapon_data_writer.h"

namespace {

// The reader is given a raw pointer and length. `loaded` does all its reading before the byte
// vector goes out of scope, so the result doesn't depend on whether the reader keeps a copy.
u_archive_ptr shooting_archive(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// The checks here are EXPECT because ASSERT returns without a value and works only in void
// functions. When no archive can be made, the failure is recorded and default parameters are
// returned, so the caller's field checks fail too instead of crashing.
cshooting_object::static_params loaded(const vfx::bytes& data)
{
    cshooting_object::static_params params;
    u_archive_ptr in = shooting_archive(data);
    EXPECT_TRUE(in);
    if (in) {
        params.load(*in, 0);
        EXPECT_FALSE(in->failed());
    }
    return params;
}

// The round trip writes a record with archive kind 1, loads it, saves it with kind 0, loads that
// and saves again. Values that change form on loading are checked after both loads, so a
// conversion that `save` doesn't undo shows up.
TEST(shooting_params, the_tagged_record_loads_in_key_order_and_saves_back)
{
    vfx::weapon_shot_fields fields;
    // Four different values, so two axes read in the wrong order can't pass.
    fields.axes[0] = 0.25f, fields.axes[1] = 0.5f, fields.axes[2] = 0.75f, fields.axes[3] = 1.0f;
    fields.shell_particles = "shells\\rifle";
    // Stored as a plain distance but loaded as its square: 3 becomes 9. Saving has to take the
    // root again, or the second load would give 81.
    fields.shell_occlusion_distance = 3;
    fields.shell_drop = true;
    // A rate per minute that loads as an interval in seconds: 60 / 120 = 0.5. The rate of 0 below
    // takes the division's edge case and must load as infinity.
    fields.noobtube_rpm = 120;
    fields.noobgun_rpm = 0;
    fields.one_shot_weapon = true;
    const cshooting_object::static_params params =
        loaded(vfx::archive_bytes(1, [&](u_archive& out) { vfx::write_shooting_part(out, fields); }));
    EXPECT_FLOAT_EQ(params.axis_disp.left_axis, 0.25f);
    EXPECT_FLOAT_EQ(params.axis_disp.up_axis, 0.5f);
    EXPECT_FLOAT_EQ(params.axis_disp.right_axis, 0.75f);
    EXPECT_FLOAT_EQ(params.axis_disp.down_axis, 1.0f);
    // The test never sets this value; it comes from the writer's defaults. Reading it correctly
    // shows that the reader is at the right position after the axes, and the fire bone then shows
    // the same for the end of the weapon block.
    EXPECT_FLOAT_EQ(params.weapon.dispersion_base, 0.01f) << "the weapon block follows the axes";
    EXPECT_STREQ(params.fire_bone.c_str(), "fire");
    EXPECT_STREQ(params.shell_particles.c_str(), "shells\\rifle");
    EXPECT_FLOAT_EQ(params.shell_occlusion_distance_sq, 9.0f);
    EXPECT_TRUE(params.shell_drop);
    EXPECT_FLOAT_EQ(params.noobtube_interval, 0.5f) << "60 / rate";
    EXPECT_TRUE(std::isinf(params.noobgun_interval)) << "a rate of 0";
    EXPECT_TRUE(params.one_shot_weapon);

    // Saving is checked through a second load, not against expected bytes, so the layout may
    // change as long as `save` and `load` change together.
    const vfx::bytes plain = vfx::archive_bytes(0, [&](u_archive& out) { params.save(out); });
    const cshooting_object::static_params again = loaded(plain);
    EXPECT_FLOAT_EQ(again.axis_disp.down_axis, 1.0f);
    EXPECT_FLOAT_EQ(again.noobtube_interval, 0.5f);
    EXPECT_TRUE(std::isinf(again.noobgun_interval)) << "saved back as a rate of 0";
    EXPECT_FLOAT_EQ(again.shell_occlusion_distance_sq, 9.0f);
    EXPECT_STREQ(again.shell_particles.c_str(), "shells\\rifle");
    EXPECT_TRUE(again.one_shot_weapon);
    // Comparing whole archives also covers saved fields that have no check of their own: a value
    // that drifts between one save and the next makes the bytes differ.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { again.save(out); }), plain);
}

// ---- the scatters -----------------------------------------------------------------------------

// An owner standing at the origin, aiming along +z, with a view-model side
// when `hud` is set.
class owner final : public cshooting_object {
public:
    // One metre up, so an effect placed at the fire point can be told from one left at the origin.
    _vector current_fire_point(int) override { return {0, 1, 0, 1}; }
    _vector current_fire_direction(int) override { return direction; }
    _matrix particles_xform() override { return object_math::identity_matrix; }
    _matrix shell_xform() override { return object_math::identity_matrix; }
    // A speed of 2 along z can't be confused with the unit length of a shot direction; the shell
    // and shot particle tests tell the two velocities apart by it.
    _vec3<float> parent_vel() const override { return {0, 0, 2}; }
    // Tests flip `hud` to switch a live object between world and view-model particle names.
    cshooting_object* so_hud_item() override { return hud ? this : nullptr; }
    bool hud = false;
    _vector direction = {0, 0, 1, 0};
};

// A shooting part with its own record; no level, so a shot only scatters,
// raises the dispersion and is kept as the last shot.
struct shooter {
    // The object goes on reading `params` after this call: tests change `gun.params` later and
    // expect the change to take effect. So the record has to stay at the same address for the
    // object's whole life, and a shooter shouldn't be copied or moved.
    explicit shooter(cshooting_object::axis_dispersion axes = {})
    {
        params.axis_disp = axes;
        params.weapon.dispersion_min = 0.01f;
        params.weapon.dispersion_max = 0.1f;
        params.weapon.dispersion_max_npc = 0.3f;
        params.weapon.dispersion_inc = 0.04f;
        params.weapon.dispersion_aim = 0.5f;
        params.weapon.dispersion_dec = 0.05f;
        object.on_load_static_data(params);
    }
    // The `_vector` arguments select the overload that scatters by axis weights, with +x as the
    // right-hand direction. The result is read back from `last_shot_dir`, since there is no level
    // for a bullet to fly in. The last argument asks for the fire notice, which reaches nobody
    // here.
    _vec3<float> axis_shot(float angle)
    {
        object.fire_bullet(_vector{0, 0, 0, 1}, _vector{0, 0, 1, 0}, _vector{1, 0, 0, 0}, angle, cartridge, shot,
                           nobody, nobody, false, 0, true);
        return object.last_shot_dir;
    }
    // The `_vec3` arguments select the overload that scatters within a cone and takes no
    // right-hand vector.
    _vec3<float> cone_shot(float angle)
    {
        object.fire_bullet(_vec3<float>{0, 0, 0}, _vec3<float>{0, 0, 1}, angle, cartridge, shot, nobody, nobody,
                           false, false, false);
        return object.last_shot_dir;
    }

    // Declared before `object`, so it is destroyed after it and the object never refers to a dead
    // record.
    cshooting_object::static_params params;
    owner object;
    ccartridge cartridge;
    weapon_params shot;
    gtl::weak_ptr<uobject> nobody;
};

TEST(shooting_scatter, the_generator_is_seeded_from_one_step_of_the_game_generator)
{
    // Read before the owner exists, because constructing one moves the game generator on.
    const u32 before = urandom::game.seed;
    owner object;
    EXPECT_EQ(urandom::game.seed, urandom::simple::step(before));
    // The object's seed is drawn from the state after the step, not before it, so two objects
    // built in a row start from different states.
    EXPECT_EQ(object.random.seed, urandom::simple::draw_of(urandom::game.seed));
}

TEST(shooting_scatter, the_axis_weights_bound_where_a_thousand_shots_go)
{
    // Each flag selects the extra check its weights allow; the unit length and the square bound
    // are checked for every row.
    struct bound {
        const char* what;
        cshooting_object::axis_dispersion axes;
        bool along_aim, above_only, never_right;
    };
    // In each row of weights the third is right and the fourth is down, so {1, 1, 1, 0} can't go
    // below the aim line and {1, 1, 0, 1} can't go right of it.
    const bound cases[] = {
        {"no weights", {0, 0, 0, 0}, true, false, false},
        {"no down weight", {1, 1, 1, 0}, false, true, false},
        {"no right weight", {1, 1, 0, 1}, false, false, true},
        {"all weights", {1, 1, 1, 1}, false, false, false},
    };
    // With the aim along +z, dividing by z undoes the normalisation and gives the offset back. A
    // shot moved by 0.05 on both axes has length 1.0025, so x is about 0.0499, and x / z is 0.05
    // again. The factor 1.0001 leaves room for rounding.
    const float angle = 0.05f;
    for (const bound& c : cases) {
        shooter gun(c.axes);
        float up_sum = 0, largest = 0;
        for (int i = 0; i < 1000; ++i) {
            // Taken before every shot, because even a shot that can't scatter has to advance the
            // generator.
            const u32 seed = gun.object.random.seed;
            const _vec3<float> d = gun.axis_shot(angle);
            ASSERT_NE(gun.object.random.seed, seed) << c.what << ": every shot draws";
            ASSERT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f) << c.what;
            if (c.along_aim) {
                // Exact comparison is intended: with no weights the aim must come through
                // unchanged, not merely close to it.
                ASSERT_EQ(d.x, 0.0f) << c.what;
                ASSERT_EQ(d.y, 0.0f) << c.what;
                ASSERT_EQ(d.z, 1.0f) << c.what;
            }
            if (c.above_only) {
                ASSERT_GE(d.y, 0.0f) << c.what << ": nothing below the aim line";
            }
            if (c.never_right) {
                ASSERT_LE(d.x, 0.0f) << c.what;
            }
            // Square-bounded: each axis strays at most `angle` before the
            // normalisation.
            ASSERT_LE(std::fabs(d.x / d.z), angle * 1.0001f) << c.what;
            ASSERT_LE(std::fabs(d.y / d.z), angle * 1.0001f) << c.what;
            up_sum += d.y;
            largest = std::max(largest, std::fabs(d.y));
        }
        // Rows without scatter or without a down weight are left out: the first would compare 0 <
        // 0, and the second is lopsided by design. The limit is loose enough for any seed: for an
        // even spread over ±0.05 the mean of 1000 shots strays by about 0.001, against a limit
        // near 0.0125.
        if (!c.along_aim && !c.above_only) {
            EXPECT_LT(std::fabs(up_sum / 1000), largest / 4) << c.what << ": equal weights centre the pattern";
        }
    }
}

TEST(shooting_scatter, an_angle_of_zero_fires_along_the_aim_in_both_forms_and_still_draws)
{
    shooter gun({1, 1, 1, 1});
    const u32 seed = gun.object.random.seed;
    const _vec3<float> axis = gun.axis_shot(0);
    EXPECT_EQ(axis.z, 1.0f);
    EXPECT_EQ(axis.x, 0.0f);
    // Kept between the two shots so that each form is shown to draw on its own. A zero angle must
    // use up random numbers like any other, or later shots would depend on the angles of earlier
    // ones.
    const u32 after_axis = gun.object.random.seed;
    EXPECT_NE(after_axis, seed);
    const _vec3<float> cone = gun.cone_shot(0);
    EXPECT_EQ(cone.z, 1.0f);
    EXPECT_NE(gun.object.random.seed, after_axis);
}

TEST(shooting_scatter, the_cone_stays_within_its_angle_and_a_broken_angle_fires_along_the_aim)
{
    shooter gun;
    const float angle = 0.1f;
    for (int i = 0; i < 1000; ++i) {
        const _vec3<float> d = gun.cone_shot(angle);
        ASSERT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
        // The aim is +z, so z is the cosine of the angle between shot and aim. For 0.1 rad it may
        // not fall below about 0.995, less a small rounding allowance.
        ASSERT_GE(d.z, std::cos(angle) - 1e-5f);
    }
    // Neither value may reach the direction: one NaN in it would spread to everything computed
    // from the last shot.
    for (float broken : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        const _vec3<float> d = gun.cone_shot(broken);
        EXPECT_EQ(d.z, 1.0f) << broken;
        EXPECT_EQ(d.x, 0.0f) << broken;
    }
}

// ---- the dispersion ---------------------------------------------------------------------------

TEST(shooting_dispersion, shots_raise_it_within_the_bounds_and_updates_lower_it_within_the_plain_maximum)
{
    // `one_shot_weapon` is what selects the NPC maximum of 0.3 over the plain 0.1.
    for (bool npc : {false, true}) {
        shooter gun;
        gun.params.one_shot_weapon = npc;
        const float upper = npc ? 0.3f : 0.1f;
        EXPECT_FLOAT_EQ(gun.object.dispersion_max(), upper);
        // An angle of 0 keeps the scatter out of the way. The first shot gives 0 + 0.04, which
        // already lies above the minimum of 0.01.
        gun.axis_shot(0);
        EXPECT_FLOAT_EQ(gun.object.dispersion, 0.04f) << "the increment from 0, within the minimum";
        // Far more shots than needed: in steps of 0.04 the bound of 0.1 is reached at the third
        // shot and 0.3 at the eighth, so the rest show that the value stays there.
        for (int i = 0; i < 20; ++i) {
            gun.axis_shot(0);
            ASSERT_GE(gun.object.dispersion, 0.01f);
            ASSERT_LE(gun.object.dispersion, upper);
        }
        EXPECT_FLOAT_EQ(gun.object.dispersion, upper) << "npc " << npc;
        // The decrease is per second and the update takes milliseconds: 0.05 x 0.1 s = 0.005. From
        // 0.1 that gives 0.095. From the NPC's 0.3 it gives 0.295, which the plain maximum then
        // cuts to 0.1.
        gun.object.update_so(100);
        EXPECT_FLOAT_EQ(gun.object.dispersion, npc ? 0.1f : 0.095f) << "the update clamps with the plain maximum";
        // Ten seconds would take off 0.5, more than there is, so the lower bound decides.
        gun.object.update_so(10000);
        EXPECT_FLOAT_EQ(gun.object.dispersion, 0.01f) << "never below the minimum";
    }
}

TEST(shooting_dispersion, aiming_scales_the_step_by_the_aim_factor)
{
    shooter gun;
    // Starting from 0.02, an aimed shot adds 0.04 x 0.5 and ends at 0.04; without the aim factor
    // it would end at 0.06.
    gun.object.dispersion = 0.02f;
    gun.object.fire_bullet(_vector{0, 0, 0, 1}, _vector{0, 0, 1, 0}, _vector{1, 0, 0, 0}, 0, gun.cartridge, gun.shot,
                           gun.nobody, gun.nobody, true, 0, true);
    EXPECT_FLOAT_EQ(gun.object.dispersion, 0.04f);
}

TEST(shooting_dispersion, survival_mode_of_the_network_core_scales_the_base_and_the_aim_factor_only)
{
    shooter gun;
    gun.params.weapon.dispersion_base = 0.02f;
    gun.params.weapon.dispersion_base_surv = 3;
    gun.params.weapon.dispersion_aim_surv = 0.25f;
    gun.params.weapon.dispersion_move_factor = 0.2f;
    gun.params.weapon.dispersion_lh = 1.5f;
    struct mode_case {
        bool survival;
        float base, aim;
    };
    // Survival multiplies the base, 0.02 x 3 = 0.06, and the aim factor, 0.5 x 0.25 = 0.125. The
    // other values have to be the same in both rows.
    for (const mode_case& c : {mode_case{false, 0.02f, 0.5f}, mode_case{true, 0.06f, 0.125f}}) {
        net_core::net_survival_mode(c.survival);
        const cshooting_object::fire_base b = gun.object.find_fire_base_params();
        EXPECT_FLOAT_EQ(b.base, c.base) << "survival " << c.survival;
        EXPECT_FLOAT_EQ(b.aim, c.aim);
        EXPECT_FLOAT_EQ(b.min, 0.01f);
        EXPECT_FLOAT_EQ(b.max, 0.1f);
        EXPECT_FLOAT_EQ(b.move, 0.2f);
        EXPECT_FLOAT_EQ(b.lh, 1.5f);
        EXPECT_FLOAT_EQ(b.inc, 0.04f);
        // An aimed shot raises the dispersion by the increment times the
        // factor of the mode.
        gun.object.dispersion = 0.02f;
        // Without survival the shot adds 0.04 x 0.5 and ends at 0.04; with it, 0.04 x 0.125 and
        // ends at 0.025. This shows that firing uses the same scaled factor that
        // `find_fire_base_params` reports.
        gun.object.fire_bullet(_vector{0, 0, 0, 1}, _vector{0, 0, 1, 0}, _vector{1, 0, 0, 0}, 0, gun.cartridge,
                               gun.shot, gun.nobody, gun.nobody, true, 0, true);
        EXPECT_FLOAT_EQ(gun.object.dispersion, 0.02f + 0.04f * c.aim);
    }
    // The mode is global and would carry over into later tests. The checks above are EXPECT, so a
    // failure doesn't return before this line.
    net_core::net_survival_mode(false);
}

// A body that counts the shots it is told of.
class listening_body final : public base_npc {
public:
    void notify_is_fire(weapon* gun, dynamite* grenade) override
    {
        ++notices;
        // Overwritten by each notice, so it describes the latest one only.
        told_weapon = gun != nullptr || grenade != nullptr;
    }
    u32 notices = 0;
    bool told_weapon = false;
};

TEST(shooting_notice, a_shot_tells_a_live_body_that_fired_it_and_nobody_else)
{
    shooter gun;
    gtl::intrusive_ptr<listening_body> body = new listening_body;
    gtl::intrusive_ptr<uobject> prop = new uobject;
    // Weak references don't keep their objects alive; `body` and `prop` do, which lets the end of
    // the test drop the body while `body_ref` remains.
    const gtl::weak_ptr<uobject> body_ref(body.get()), prop_ref(prop.get());
    struct notice_case {
        const char* what;
        gtl::weak_ptr<uobject> initiator;
        bool notify;
        u32 notices;
    };
    // A notice needs two things: the notify flag and an initiator that is a body. The prop row
    // asks for a notice but has no body to receive it.
    const notice_case cases[] = {
        {"a notifying shot of the body", body_ref, true, 1},
        {"a quiet shot of the body", body_ref, false, 0},
        {"a shot of a prop", prop_ref, true, 0},
        {"a shot of nobody", gun.nobody, true, 0},
    };
    for (const notice_case& c : cases) {
        body->notices = 0;
        gun.object.fire_bullet(_vector{0, 0, 0, 1}, _vector{0, 0, 1, 0}, _vector{1, 0, 0, 0}, 0, gun.cartridge,
                               gun.shot, c.initiator, prop_ref, false, 0, c.notify);
        // The second overload is fired with the same initiator and flag, so the expected count
        // below is doubled and both forms must follow the same rule.
        gun.object.fire_bullet(_vec3<float>{0, 0, 0}, _vec3<float>{0, 0, 1}, 0, gun.cartridge, gun.shot, c.initiator,
                               prop_ref, false, false, c.notify);
        EXPECT_EQ(body->notices, 2 * c.notices) << c.what;
    }
    // The prop that fired is no weapon: the body is told of none.
    EXPECT_FALSE(body->told_weapon);
    // A body gone before the notice hears nothing and breaks nothing.
    body = nullptr;
    // There is nothing left to count; the call passes by returning normally with an expired
    // reference.
    gun.object.fire_notify(prop_ref, body_ref);
}

TEST(shooting_values, fire_params_hand_out_the_bullet_values_and_the_shot_interval)
{
    shooter gun;
    weapon_params& bullet = gun.params.weapon.bullet;
    bullet.fire_distance = 100, bullet.power_falloff = 0.2f, bullet.impulse_falloff = 0.3f;
    bullet.head_coef = 2, bullet.power = 0.7f;
    gun.params.weapon.rpm = 0.1f;
    // Left uninitialised, so all eight places have to be written by the call. The distance fills
    // the first three, followed by the two falloffs, the head factor, the shot interval and the
    // power.
    float out[8];
    gun.object.find_fire_params(out);
    const float want[8] = {100, 100, 100, 0.2f, 0.3f, 2, 0.1f, 0.7f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out[i], want[i]) << i;
}

TEST(shooting_values, the_first_person_particle_names_fall_back_to_the_world_ones)
{
    shooter gun;
    // The first-person flame name stays empty, which triggers the fallback; smoke has both names
    // and must use its own.
    gun.params.particles.flame_particles = "flame";
    gun.params.particles.smoke_particles = "smoke";
    gun.params.particles.smoke_particles_hud = "smoke_hud";
    EXPECT_STREQ(gun.object.flame_particles_hud().c_str(), "flame");
    EXPECT_STREQ(gun.object.smoke_particles_hud().c_str(), "smoke_hud");
}

// ---- the muzzle flame ------------------------------------------------------------------------

// A view model's flame side that answers the flame start as told.
class flame_side final : public flame_particles_listener {
public:
    // Returning true makes the object call once more, which is how a test asks for the restart.
    bool on_start_flame_particles(const str_shared&) override
    {
        ++starts;
        return replaced;
    }
    void on_update_flame_particles(u32) override { ++updates; }
    void on_stop_flame_particles() override { ++stops; }
    bool replaced = false;
    u32 starts = 0, updates = 0, stops = 0;
};

class muzzle_flame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Room for eight entries up front, so adding logs up to that number doesn't move the
        // earlier ones.
        render.logs.reserve(8);
        previous = g_render;
        g_render = &render;
        gun.params.particles.flame_particles = "flame";
    }
    void TearDown() override
    {
        g_render = previous;
        // The camera is shared by the whole program, and a test here turns it away from the
        // muzzle; a leftover view could stop flames in other tests.
        engine.camera() = engine_camera();
    }
    u32 drawn_models()
    {
        uscheduler_spu::renderstate state;
        gun.object.update_renderable(state);
        if (state.slots == 1) {
            // The state must point at the object's own matrix, not at a copy.
            EXPECT_EQ(state.xforms[0], &gun.object.flame_xform);
        }
        return state.slots;
    }

    // Declared before `gun`, so it outlives the object and any models the object still holds when
    // the fixture is destroyed.
    support::particle_server render;
    urender::server* previous = nullptr;
    shooter gun;
};

TEST_F(muzzle_flame, the_world_flame_is_made_once_rewound_while_it_plays_and_follows_the_barrel)
{
    gun.object.start_flame_particles();
    ASSERT_EQ(render.made.size(), 1u);
    EXPECT_EQ(render.logs[0].plays, 1);
    EXPECT_EQ(drawn_models(), 1u);
    EXPECT_FLOAT_EQ(gun.object.flame_xform.c.y, 1) << "drawn at the fire point";
    // The flame is still playing, so the same model is rewound and no second one is made.
    gun.object.start_flame_particles();
    EXPECT_EQ(render.made.size(), 1u);
    EXPECT_EQ(render.logs[0].rewinds, 1);
    gun.object.update_so(10);
    EXPECT_EQ(render.logs[0].moves, 1);
    EXPECT_EQ(render.logs[0].updates, 1);
    gun.object.stop_flame_particles();
    EXPECT_EQ(render.logs[0].stops, 1);
    EXPECT_EQ(drawn_models(), 0u) << "a stopped flame is not drawn";
    gun.object.update_so(10);
    EXPECT_EQ(render.logs[0].moves, 1) << "nor moved";

    // A looped flame that plays is kept; another name makes another model.
    gun.params.particles.flame_particles = "loop_flame";
    // The new name doesn't match the model already held, so the first call makes another. The
    // second call must leave it running: a rewind would show as a jump in the loop.
    gun.object.start_flame_particles();
    gun.object.start_flame_particles();
    ASSERT_EQ(render.made.size(), 2u);
    EXPECT_EQ(render.logs[1].plays, 1);
    EXPECT_EQ(render.logs[1].rewinds, 0);

    gun.params.particles.flame_particles = str_shared();
    gun.object.start_flame_particles();
    EXPECT_EQ(render.made.size(), 2u) << "no name, no flame";
}

TEST_F(muzzle_flame, a_muzzle_the_view_cannot_see_starts_no_flame)
{
    // Looking away from the fire point (0, 1, 0) from 100 m in front of it.
    engine.camera().commit_view({0, 1, 100, 1}, {0, 0, 1, 0}, {0, 1, 0, 0});
    gun.object.start_flame_particles();
    EXPECT_TRUE(render.made.empty());
    // Same eye position with the opposite direction: only the view decides, not the distance.
    engine.camera().commit_view({0, 1, 100, 1}, {0, 0, -1, 0}, {0, 1, 0, 0});
    gun.object.start_flame_particles();
    EXPECT_EQ(render.made.size(), 1u);
}

TEST_F(muzzle_flame, a_view_model_side_takes_the_flame_and_restarts_it_at_most_once)
{
    flame_side side;
    // A plain pointer to a local. It is cleared at the end of the test because `gun` belongs to
    // the fixture and outlives `side`.
    gun.object.flame = &side;
    // An answer of false gives one start and true gives two. The side still answers true to the
    // second start, so without a limit this would never end.
    for (bool replaced : {false, true}) {
        side.starts = 0;
        side.replaced = replaced;
        gun.object.start_flame_particles();
        EXPECT_EQ(side.starts, replaced ? 2u : 1u);
    }
    EXPECT_TRUE(render.made.empty()) << "no world flame beside a view model";
    gun.object.update_so(10);
    gun.object.stop_flame_particles();
    EXPECT_EQ(side.updates, 1u);
    // The counter isn't reset in the loop, so a single stop also shows that restarting doesn't go
    // through a stop.
    EXPECT_EQ(side.stops, 1u);
    gun.object.flame = nullptr;
}

// ---- particles and shells --------------------------------------------------------------------

// A level that keeps the particles it is asked to play.
class particle_level final : public igame_level {
public:
    struct played {
        std::string name;
        _vec3<float> at, velocity;
    };
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T& where, const _vec3<float>& velocity, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared& locator, u32 color) override
    {
        EXPECT_EQ(locator.size(), 0u);
        EXPECT_EQ(color, 0u);
        // The position is the fourth column of the matrix, one element from each row. The name is
        // copied into a string, so the record doesn't depend on the effect's lifetime.
        list.push_back({effect.c_str(), {where.m[0][3], where.m[1][3], where.m[2][3]}, velocity});
    }
    std::vector<played> list;

private:
    support::quiet_dialog m_dialog;
};

class shooting_effects : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        engine.camera().position = {0, 0, 0, 1};
        gun.params.particles.smoke_particles = "smoke";
        gun.params.particles.smoke_particles_hud = "smoke_hud";
        gun.params.particles.shot_particles = "shot";
        gun.params.shell_particles = "shell";
        gun.params.shell_drop = true;
        // Loading would derive the square from the distance. These parameters are set by hand, so
        // the two have to be kept in step: 5 and 25.
        gun.params.shell_occlusion_distance = 5;
        gun.params.shell_occlusion_distance_sq = 25;
    }
    void TearDown() override { g_level = nullptr; }

    particle_level level;
    shooter gun;
};

TEST_F(shooting_effects, a_shell_spawns_up_to_the_occlusion_distance_and_not_a_hair_beyond)
{
    struct drop {
        const char* what;
        float x;
        bool shell_drop;
        const char* particles;
        bool spawns;
    };
    // The next float above 5 is about 5.0000005, and its square still rounds to a value above 25,
    // so comparing squares separates it from exactly 5.
    const drop cases[] = {
        {"near", 1, true, "shell", true},
        {"exactly at the distance", 5, true, "shell", true},
        {"a hair beyond", std::nextafter(5.0f, 6.0f), true, "shell", false},
        {"a kind that drops no shells", 1, false, "shell", false},
        {"no shell particles", 1, true, "", false},
    };
    for (const drop& c : cases) {
        level.list.clear();
        gun.params.shell_drop = c.shell_drop;
        gun.params.shell_particles = c.particles;
        gun.object.on_shell_drop({c.x, 0, 0, 1});
        ASSERT_EQ(level.list.size(), c.spawns ? 1u : 0u) << c.what;
        if (c.spawns) {
            EXPECT_EQ(level.list[0].name, "shell") << c.what;
            EXPECT_FLOAT_EQ(level.list[0].at.x, c.x) << c.what;
            EXPECT_FLOAT_EQ(level.list[0].velocity.z, 2) << c.what << ": the owner's velocity";
        }
    }
}

TEST_F(shooting_effects, smoke_follows_the_fire_point_and_shot_particles_the_last_shot)
{
    gun.object.start_smoke_particles();
    // The same call is made again with a view-model side, so only the name may differ.
    gun.object.hud = true;
    gun.object.start_smoke_particles();
    // Fired from x = 3, away from the owner's fire point, to show that shot particles use the
    // stored shot. The shot itself must play nothing, or the count of three below would be wrong.
    gun.object.fire_bullet(_vector{3, 0, 0, 1}, _vector{0, 0, 1, 0}, _vector{1, 0, 0, 0}, 0, gun.cartridge, gun.shot,
                           gun.nobody, gun.nobody, false, 0, true);
    gun.object.start_shot_particles();
    gun.params.particles.shot_particles = {};
    gun.object.start_shot_particles();
    ASSERT_EQ(level.list.size(), 3u) << "an empty name plays nothing";
    EXPECT_EQ(level.list[0].name, "smoke");
    EXPECT_FLOAT_EQ(level.list[0].at.y, 1) << "at the fire point";
    EXPECT_EQ(level.list[1].name, "smoke_hud") << "with a view-model side";
    EXPECT_EQ(level.list[2].name, "shot");
    EXPECT_FLOAT_EQ(level.list[2].at.x, 3);
    EXPECT_FLOAT_EQ(level.list[2].velocity.z, 1) << "along the shot";
}

// ---- the muzzle light -------------------------------------------------------------------------

// A renderer that hands out plain light records.
class light_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::light_proxy> create_light() override
    {
        ++made;
        return gtl::intrusive_ptr<urender::light_proxy>(new urender::light_proxy());
    }
    u32 made = 0;
};

class muzzle_light : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = g_render;
        g_render = &render;
        shooting_light_data& light = gun.params.light;
        // Only the low four bits select the type: 0x12 & 0xF = 2.
        light.light_type = 0x12;
        light.light_color = {1, 0.5f, 0.25f, 2};
        light.light_range = 4;
        light.light_time = 0.2f;
    }
    void TearDown() override
    {
        // The light is given up while the renderer that made it is still the current one.
        gun.object.light_destroy();
        g_render = previous;
    }
    bool lit() const
    {
        // An object that has not made a light yet counts as unlit.
        return gun.object.light && (gun.object.light->data.flags & urender::light_flags::enabled) != 0;
    }

    urender::server* previous = nullptr;
    light_render render;
    shooter gun;
};

TEST_F(muzzle_light, one_flash_a_frame_slides_back_and_fades_out)
{
    gun.object.light_start();
    ASSERT_TRUE(lit());
    // A reference into the live record, so the checks after each update see the new values without
    // fetching it again.
    const urender::light_data& data = gun.object.light->data;
    EXPECT_EQ(data.type(), 2u) << "the low four bits";
    EXPECT_NE(data.flags & urender::light_flags::mul_by_ao, 0u);
    EXPECT_FLOAT_EQ(data.position.z, 0.5f) << "half a metre ahead";
    EXPECT_FLOAT_EQ(data.position.y, 1);
    EXPECT_FLOAT_EQ(data.shadow_clarity, 0.1f);
    EXPECT_FLOAT_EQ(data.color.w, 2) << "the intensity at full strength";
    const float range = gun.object.light_range;
    const u32 seed = urandom::game.seed;
    // No frame passes between the two calls, so the second must leave both the range and the
    // generator as they were.
    gun.object.light_start();
    EXPECT_EQ(urandom::game.seed, seed) << "a second flash in the frame draws nothing";
    EXPECT_EQ(gun.object.light_range, range);

    // Position and strength follow the share of the 200 ms that is left. At 100 ms it is one half:
    // z = 0.5 - 0.5 = 0 and intensity 2 x 0.5 = 1. At 1 ms left, z = 0.005 - 0.5 = -0.495. The
    // last update runs past the end and switches the light off.
    gun.object.light_update(100);
    EXPECT_NEAR(data.position.z, 0.0f, 1e-5f) << "at the fire point half way";
    EXPECT_NEAR(data.color.w, 1.0f, 1e-5f);
    gun.object.light_update(99);
    EXPECT_NEAR(data.position.z, -0.495f, 1e-4f) << "toward half a metre behind";
    gun.object.light_update(2);
    EXPECT_FALSE(lit()) << "the flash is over";
    EXPECT_EQ(render.made, 1u);
}

TEST_F(muzzle_light, the_flash_draws_four_values_and_stays_off_without_range)
{
    struct flash {
        const char* what;
        _vec4<float> own_color;
        float var_color, range, var_range, time;
        bool on;
    };
    const flash cases[] = {
        {"no variation", {1, 0.5f, 0.25f, 2}, 0, 4, 0, 0.2f, true},
        {"no range", {1, 0.5f, 0.25f, 2}, 0, 0, 0, 0.2f, false},
        {"no time still flashes 1 ms", {1, 0.5f, 0.25f, 2}, 0, 4, 0, 0, true},
    };
    // Declared outside the loop so that it outlives each `fresh`, whose object reads this record
    // instead of the shooter's own.
    cshooting_object::static_params own;
    for (const flash& c : cases) {
        shooter fresh;
        own.light = gun.params.light;
        own.light.light_color = c.own_color;
        own.light.light_var_color = c.var_color;
        own.light.light_range = c.range;
        own.light.light_var_range = c.var_range;
        own.light.light_time = c.time;
        // Read after `fresh` is built, because that construction steps the same generator. The
        // four steps expected below then belong to the flash alone, with or without variation or
        // range.
        const u32 seed = urandom::game.seed;
        fresh.object.on_load_static_data(own);
        fresh.object.light_start();
        EXPECT_EQ(urandom::game.seed, urandom::simple::step(urandom::simple::step(
                                          urandom::simple::step(urandom::simple::step(seed)))))
            << c.what << ": four draws";
        ASSERT_TRUE(fresh.object.light) << c.what;
        // Without range a light is still made but stays disabled, so a null check alone doesn't
        // tell whether it shines.
        EXPECT_EQ((fresh.object.light->data.flags & urender::light_flags::enabled) != 0, c.on) << c.what;
        if (c.on) {
            EXPECT_FLOAT_EQ(fresh.object.light_color.y, 1.0f) << c.what << ": 0.5 x 2";
            // A time of 0 becomes 0.001 s, which keeps the share of time left from being divided
            // by zero.
            EXPECT_FLOAT_EQ(fresh.object.cur_light_lifetime(), c.time > 0 ? c.time : 0.001f) << c.what;
        }
        fresh.object.light_destroy();
    }
}

TEST_F(muzzle_light, a_broken_fire_direction_keeps_the_last_placement)
{
    gun.object.light_start();
    // A copy, because the record it is compared with changes in place.
    const _vec3<float> placed = gun.object.light->data.position;
    for (_vector broken : {_vector{0, 0, 0, 0}, _vector{std::numeric_limits<float>::quiet_NaN(), 0, 1, 0}}) {
        gun.object.direction = broken;
        // With a usable direction these 10 ms would move the light from 0.5 to 0.45, so an
        // unchanged z shows that the placement was skipped. The light has 200 ms, so it is still
        // on for both rounds.
        gun.object.light_update(10);
        const urender::light_data& data = gun.object.light->data;
        EXPECT_EQ(data.position.z, placed.z);
        EXPECT_TRUE(std::isfinite(data.axis.x) && std::isfinite(data.direction.z));
    }
}

TEST(light_range, a_range_out_of_bounds_is_clamped_by_the_type)
{
    struct range {
        u32 type;
        float in, out;
    };
    // Too small a range is raised to a minimum that depends on the type: 0.01 for type 4, but 0.11
    // for type 2, just above the 0.1 passed as second argument. Too large a range isn't cut to the
    // limit but replaced: 300 is kept, while 700 becomes 100. NaN ends at the minimum.
    const range cases[] = {{4, 5, 5}, {4, 0.005f, 0.01f}, {2, 0.05f, 0.11f}, {13, 0.2f, 0.2f}, {4, 700, 100},
                           {4, 300, 300}, {4, std::numeric_limits<float>::quiet_NaN(), 0.01f}};
    for (const range& c : cases)
        EXPECT_FLOAT_EQ(urender::light_range_of(c.type, 0.1f, c.in), c.out) << c.type << " " << c.in;
}

} // namespace
