// The hand grenade without a level: fire and aim turned into lighting and
// throwing, the fuse lit once at its tag and handed to the unit that flies,
// the throw event and the grenade's answer to it (with a peer's values that
// are not finite refused), the presets of the flight's start matrix, the
// touch blasts at the end of a flight, the explosion sent as use event 5,
// and the scripted throw that carries the grenade to a target and blows it
// on landing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/memory/perception_view.h"
#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "formats/content_writers.h"
#include "support/level_doubles.h"
#include "game/hud/items/chud_item_arms.h"
#include "game/items/inventory.h"
#include "game/items/player_items.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "game/throwables/grenades/dynamite.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/motion/play_motion.h"
#include "objects/spawning/uobject_t.h"
#include "physics/shells/physics_shell.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"

namespace dynamite_test {

using object_ref = gtl::weak_ptr<uobject>;
using grenade = uobject_t<dynamite, 1, 25>;

// A grenade that keeps the motions it is asked to play (it has no skeleton
// to play them on).
class motion_recorder : public dynamite {
public:
    struct played_motion {
        play_motion_data data;
        play_motion_params params;
    };
    uskeleton::blend* play_motion(const play_motion_data& data, const play_motion_params& params) override
    {
        played.push_back({data, params});
        return nullptr;
    }
    std::vector<played_motion> played;
};
using scripted_grenade = uobject_t<motion_recorder, 1, 25>;

// The second grenade the player carries, when set.
class carried final : public inventory {
public:
    inventory_item* same(const inventory_item* item) const override { return item == next ? nullptr : next; }
    inventory_item* next = nullptr;
};

class holder final : public cplayer {
public:
    ::inventory* player_inventory() const override { return items; }
    bool is_friend_idle() const override { return friends_near; }
    carried* items = nullptr;
    bool friends_near = false;
};

// The throw and use events, as sent.
class recording_core final : public net_core {
public:
    struct throw_event {
        uobject* thrown;
        _vec3<float> origin, angles;
        u32 time;
        int preset2;
        float speed;
    };
    u32 send_throw(const object_ref&, const object_ref& thrown, const _vec3<float>& origin,
                   const _vec3<float>& angles, u32 time, int, int, int f2, int, int, float speed) override
    {
        throws.push_back({thrown.get(), origin, angles, time, f2, speed});
        return 1;
    }
    void send_use(const object_ref& user, const object_ref& used, euse_mode mode, u8) override
    {
        uses.push_back({user.get(), used.get(), u32(mode)});
    }
    struct use_event {
        uobject* user;
        uobject* used;
        u32 mode;
    };
    std::vector<throw_event> throws;
    std::vector<use_event> uses;
};

class dynamite_hand : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::exchange(unet, &core);
        record.event_fire = str_shared("fire");
        record.event_throw = str_shared("throw");
        record.throw1_velocity = 12;
        record.throw2_velocity = 6;
        record.explosive.delay = 4000;
        player = new holder;
        player->health = 1;
        player->items = &items;
        first = make();
        engine.timing().queue().clear();
    }
    void TearDown() override
    {
        engine.timing().queue().clear();
        unet = previous;
    }
    template <class Kind = grenade>
    gtl::intrusive_ptr<Kind> make()
    {
        gtl::intrusive_ptr<Kind> g(new Kind);
        g->uobject::params = &record;
        g->on_load_static_data();
        g->health = 1;
        g->parent = object_ref(player.get());
        g->do_state_switch(dynamite::e_idle, 1);
        g->target_state(dynamite::e_idle);
        return g;
    }
    static void tag(dynamite& g, const char* name)
    {
        uskeleton::time_tag t;
        t.name = str_shared(name);
        g.on_event(t, 0, 0);
    }
    static u32 now() { return engine.timing().engine_time(); }
    static constexpr u32 lead = cexplosive::lead_time;

    level_test::manual_clock clock;
    recording_core core;
    net_core* previous = nullptr;
    dynamite::static_params record;
    carried items;
    gtl::intrusive_ptr<holder> player;
    gtl::intrusive_ptr<grenade> first;
};

// 0 -> 67 -> 69 -> 70: the fuse lit at the tag goes on, is not restarted by
// 69 and 70, and the second carried unit takes it and flies while the hand
// goes through 72 back to 0.
TEST_F(dynamite_hand, fire_lights_holds_and_throws_the_next_unit_with_the_same_fuse)
{
    gtl::intrusive_ptr<grenade> second = make();
    items.next = second.get();

    first->action(dynamite::action_fire, dynamite::press, 0);
    EXPECT_EQ(first->target_state(), dynamite::e_attack_lit);
    first->update_fsm();
    EXPECT_EQ(first->current_state(), dynamite::e_prepare_attack) << "lighting comes first";
    EXPECT_EQ(first->explode_time(), cexplosive::no_time) << "not lit before the tag";
    EXPECT_TRUE(first->is_item_busy());

    tag(*first, "fire");
    const u32 deadline = first->explode_time();
    EXPECT_EQ(deadline, now() + record.explosive.delay - 1 - lead) << "the explosion starts its lead ahead";
    clock.advance(100);
    first->on_animation_end(str_shared("prepare"), -1);
    EXPECT_EQ(first->current_state(), dynamite::e_attack_lit);
    EXPECT_EQ(first->explode_time(), deadline) << "entering 69 does not restart the fuse";

    first->action(dynamite::action_aim, dynamite::release, 0);
    EXPECT_EQ(first->target_state(), dynamite::e_attack_1) << "the aim release throws with preset 2";
    first->target_state(dynamite::e_attack_lit);
    first->action(dynamite::action_fire, dynamite::release, 0);
    EXPECT_EQ(first->target_state(), dynamite::e_attack_0);
    first->update_fsm();
    EXPECT_EQ(first->current_state(), dynamite::e_attack_0);
    EXPECT_EQ(first->explode_time(), deadline) << "entering 70 does not restart the fuse";

    tag(*first, "throw");
    ASSERT_EQ(core.throws.size(), 1u);
    const recording_core::throw_event& sent = core.throws[0];
    EXPECT_EQ(sent.thrown, second.get()) << "the next unit flies";
    // Each hand-over of the deadline takes the lead off again.
    EXPECT_EQ(second->explode_time(), deadline - lead) << "the fuse goes on in the unit that flies";
    EXPECT_EQ(sent.time, second->explode_time() - now());
    EXPECT_EQ(sent.speed, record.throw1_velocity);
    EXPECT_EQ(first->explode_time(), cexplosive::no_time) << "the hand's fuse is cancelled";
    EXPECT_EQ(first->current_state(), dynamite::e_throw_done);
    first->update_fsm();
    EXPECT_EQ(first->current_state(), dynamite::e_idle);

    // The event comes back: the flying unit leaves the hand in state 70.
    second->net_throw(object_ref(player.get()), sent.origin, sent.angles, sent.time, 0, 0, sent.preset2, 0, 0,
                      sent.speed);
    EXPECT_EQ(second->current_state(), dynamite::e_attack_0);
    EXPECT_TRUE(second->throwing);
    EXPECT_EQ(second->explode_time(), now() + sent.time - 1 - lead);
}

// What does not light the grenade, and a release while already throwing.
TEST_F(dynamite_hand, presses_outside_idle_or_near_friends_do_not_light_it)
{
    struct {
        const char* name;
        u8 state;
        bool friends;
        u8 target;
    } cases[] = {
        {"idle", dynamite::e_idle, false, dynamite::e_attack_lit},
        {"idle near friends", dynamite::e_idle, true, dynamite::e_idle},
        {"hidden", dynamite::e_hidden, false, dynamite::e_idle},
        {"already throwing", dynamite::e_attack_0, false, dynamite::e_idle},
    };
    for (const auto& c : cases) {
        gtl::intrusive_ptr<grenade> g = make();
        player->friends_near = c.friends;
        g->do_state_switch(c.state, 1);
        g->action(dynamite::action_fire, dynamite::press, 0);
        g->action(dynamite::action_aim, dynamite::press, 0);
        EXPECT_EQ(g->target_state(), c.target) << c.name;
    }
    player->friends_near = false;
    first->target_state(dynamite::e_attack_0);
    first->action(dynamite::action_aim, dynamite::release, 0);
    EXPECT_EQ(first->target_state(), dynamite::e_attack_0) << "a release while not at 69 changes nothing";
}

// Put away lit it is thrown when the hide motion ends; unlit it is not.
TEST_F(dynamite_hand, a_grenade_put_away_lit_is_thrown_at_the_end_of_hiding)
{
    first->deactivate();
    EXPECT_FALSE(first->throw_on_hide()) << "unlit in idle";

    first->do_state_switch(dynamite::e_attack_lit, 1);
    ASSERT_NE(first->explode_time(), cexplosive::no_time);
    first->deactivate();
    EXPECT_TRUE(first->throw_on_hide());
    first->do_state_switch(dynamite::e_hiding, 1);
    first->on_animation_end(str_shared("hide"), -1);
    ASSERT_EQ(core.throws.size(), 1u);
    EXPECT_EQ(core.throws[0].thrown, first.get()) << "no other unit: the held one flies";
    EXPECT_FALSE(first->throw_on_hide());
}

// What a flamethrower's fire spot asks of the grenade it holds: the flame's
// lifetime is the explosive data's "flame_time", and the item thrown is
// thrown as its no-hud drop is (the held unit flies).
TEST_F(dynamite_hand, a_fire_spot_reads_its_flame_time_and_throws_it)
{
    EXPECT_EQ(first->explosion_time_life(), 0) << "no flame";
    record.explosive.flame_time = 5000;
    EXPECT_EQ(first->explosion_time_life(), 5000);
    record.explosive.flame_time = 0xFFFFFFF0u;
    EXPECT_EQ(first->explosion_time_life(), 0x7FFFFFFF) << "held at the largest lifetime";
    gtl::intrusive_ptr<grenade> unloaded(new grenade);
    EXPECT_EQ(unloaded->explosion_time_life(), -1) << "no record: not explosive yet";

    inventory_item* held = first.get();
    held->throw_item();
    ASSERT_EQ(core.throws.size(), 1u) << "thrown";
    EXPECT_EQ(core.throws[0].thrown, first.get());
}

// A peer's fuse time: up to 29,999 ms sets the deadline, more keeps it;
// values that are not finite refuse the throw with one line.
TEST_F(dynamite_hand, the_throw_event_sets_the_fuse_up_to_its_limit_and_refuses_values_not_finite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        const char* name;
        _vec3<float> position, angles;
        u32 fuse;
        float speed;
        bool thrown;
        u32 deadline_after;  // ms after now, or no_time to keep its own
    } cases[] = {
        {"29,999 ms", {0, 1, 0}, {0, 0.5f, 0}, 29999, 10, true, 29998 - lead},
        {"30,000 ms keeps its own", {0, 1, 0}, {0, 0.5f, 0}, 30000, 10, true, cexplosive::no_time},
        {"no fuse keeps its own", {0, 1, 0}, {0, 0.5f, 0}, cexplosive::no_time, 10, true, cexplosive::no_time},
        {"NaN position", {nan, 1, 0}, {0, 0, 0}, 1000, 10, false, cexplosive::no_time},
        {"infinite angle", {0, 1, 0}, {0, inf, 0}, 1000, 10, false, cexplosive::no_time},
        {"NaN speed", {0, 1, 0}, {0, 0, 0}, 1000, nan, false, cexplosive::no_time},
    };
    for (const auto& c : cases) {
        support::log_capture log;
        gtl::intrusive_ptr<grenade> g = make();
        g->net_throw(object_ref(player.get()), c.position, c.angles, c.fuse, 0, 0, 0, 1, 0, c.speed);
        EXPECT_EQ(g->throwing, c.thrown) << c.name;
        EXPECT_EQ(log.count("! dynamite"), c.thrown ? 0 : 1) << c.name;
        const u32 expected = c.deadline_after == cexplosive::no_time ? cexplosive::no_time : now() + c.deadline_after;
        EXPECT_EQ(g->explode_time(), expected) << c.name;
        if (c.thrown) {
            EXPECT_FLOAT_EQ(g->throw_xform.c.y, 1.0f) << c.name;
        }
    }
}

// Without a view model the throw starts at the holder's centre, or, with
// "use_player_throw_pos", once at the player's pending throw position.
TEST_F(dynamite_hand, the_players_pending_throw_position_is_taken_once_when_the_record_asks)
{
    player->xform.c = {5, 0, 5, 1};
    const _vector centre = player->center();
    const _vector pending = {1, 2, 3, 1};
    struct {
        const char* name;
        bool use_pos;
        bool set_point;
        _vector first_start, second_start;
        bool still_pending;
    } cases[] = {
        {"the record asks, a point is set", true, true, pending, centre, false},
        {"the record asks, no point", true, false, centre, centre, false},
        {"the record does not ask", false, true, centre, centre, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record.use_player_throw_pos = c.use_pos;
        player->throw_pos_pending = false;
        if (c.set_point)
            player->set_throw_pos(pending);
        first->update_throw_matrix();
        EXPECT_FLOAT_EQ(first->throw_xform.c.x, c.first_start.x);
        EXPECT_FLOAT_EQ(first->throw_xform.c.y, c.first_start.y);
        EXPECT_FLOAT_EQ(first->throw_xform.c.z, c.first_start.z);
        first->update_throw_matrix();
        EXPECT_FLOAT_EQ(first->throw_xform.c.x, c.second_start.x) << "a second throw without a new point";
        EXPECT_FLOAT_EQ(first->throw_xform.c.z, c.second_start.z);
        EXPECT_EQ(player->throw_pos_pending, c.still_pending);
    }
    record.use_player_throw_pos = false;
}

// The event's angles rebuild the matrix they came from, and the presets
// turn the throw matrix.
TEST_F(dynamite_hand, angles_rebuild_the_throw_matrix_and_presets_turn_it)
{
    for (const _vec3<float> a : {_vec3<float>{0.3f, -1.2f, 0.4f}, _vec3<float>{-0.7f, 2.5f, -0.1f}}) {
        const _matrix m = dynamite::rotation_of_angles(a);
        _vec3<float> back;
        _matrix::get_angles_xyz(back.x, back.y, back.z, m.i, m.j, m.k);
        EXPECT_NEAR(back.x, a.x, 1e-4f);
        EXPECT_NEAR(back.y, a.y, 1e-4f);
        EXPECT_NEAR(back.z, a.z, 1e-4f);
    }
    record.throw1_orient = {0, 0, 0};
    record.throw2_orient = {0, float(M_PI / 2), 0};
    first->do_state_switch(dynamite::e_attack_0, 1);
    first->throw_xform = dynamite::rotation_of_angles({0, 0.5f, 0});
    first->throw_xform.c = {1, 2, 3, 1};
    _matrix out;
    int unused = 7;
    first->calc_startup_mat(out, unused, {9, 9, 9, 1});
    EXPECT_NEAR(out.k.x, first->throw_xform.k.x, 1e-5f) << "a zero preset keeps the throw direction";
    EXPECT_NEAR(out.k.z, first->throw_xform.k.z, 1e-5f);
    EXPECT_EQ(out.c.x, 1.0f) << "at the throw's start point";
    EXPECT_EQ(unused, 7);
    first->do_state_switch(dynamite::e_attack_1, 1);
    first->calc_startup_mat(out, unused, {0, 0, 0, 1});
    const _matrix turned = dynamite::rotation_of_angles({0, 0.5f + float(M_PI / 2), 0});
    EXPECT_NEAR(out.k.x, turned.k.x, 1e-5f) << "the aim preset turns it a quarter";
    EXPECT_NEAR(out.k.z, turned.k.z, 1e-5f);
}

// Touch blasts: armed, "collision_exp" or launched, thrown and flying; a
// launched grenade landing before its arming time never blows on touch.
TEST_F(dynamite_hand, the_end_of_a_flight_blows_only_an_armed_flying_grenade)
{
    struct {
        const char* name;
        bool collision_exp, launched_grenade, flying;
        u32 arm_after;
        bool blows;
        bool scripted = false;
    } cases[] = {
        {"collision_exp", true, false, true, 0, true},
        {"launched", false, true, true, 0, true},
        {"neither", false, false, true, 0, false},
        {"at rest", true, false, false, 0, false},
        {"landing before its arming time", false, true, true, 500, false},
        {"at rest on its way to a scripted target", true, false, false, 0, true, true},
    };
    for (const auto& c : cases) {
        record.collision_exp = c.collision_exp;
        gtl::intrusive_ptr<grenade> g = make();
        if (c.scripted)
            g->vs_target.assign(object_ref(player.get()));
        g->touch_armed = true;
        g->launched = c.launched_grenade;
        g->launch_time = c.arm_after ? now() + c.arm_after : 0;
        g->do_state_switch(dynamite::e_attack_0, 1);
        g->missile_state(c.flying ? missile_weapon::ms_flying : missile_weapon::ms_rest);
        g->end_flying({0, 0, 1, 0}, 0);
        EXPECT_EQ(g->explode_time() == now(), c.blows) << c.name;
        if (c.arm_after) {
            EXPECT_FALSE(g->touch_armed) << "disarmed for good";
            clock.advance(c.arm_after + 1);
            g->end_flying({0, 0, 1, 0}, 0);
            EXPECT_NE(g->explode_time(), now()) << c.name << ", later";
        }
    }
}

// The fuse's end sends use event 5 with the thrower; its answer starts the
// explosion once.
TEST_F(dynamite_hand, the_explosion_goes_out_as_use_event_5)
{
    first->on_explode();
    first->initiator = object_ref(player.get());
    first->on_explode();
    ASSERT_EQ(core.uses.size(), 2u);
    EXPECT_EQ(core.uses[0].mode, u32(net_core::use_explode));
    EXPECT_EQ(core.uses[0].used, first.get());
    EXPECT_EQ(core.uses[0].user, first.get()) << "never thrown, the grenade itself";
    EXPECT_EQ(core.uses[1].user, player.get()) << "the thrower is credited";
    object_ref who;
    u32 deadline = 0;
    EXPECT_FALSE(first->attack_data(who, deadline)) << "no fuse: no attack";
    first->check_timer(0);
    EXPECT_TRUE(first->attack_data(who, deadline));
    EXPECT_EQ(deadline, first->explode_time());
    EXPECT_EQ(first->net_priority(), dynamite::priority_active);

    gtl::intrusive_ptr<grenade> quiet = make();
    quiet->vs_explode(nullptr, {});
    EXPECT_EQ(quiet->explode_time(), now()) << "a script explodes it now";
    quiet->exploded = 1;
    quiet->explode_time(cexplosive::no_time);
    quiet->vs_explode(nullptr, {});
    EXPECT_EQ(quiet->explode_time(), cexplosive::no_time) << "not twice";
}

// The units are the missile part's count; none left, the grenade is not
// useful.
TEST_F(dynamite_hand, its_units_are_the_missile_count)
{
    first->units(2);
    EXPECT_EQ(first->count, 2);
    EXPECT_EQ(first->units(), 2u);
    first->count = -1;
    EXPECT_EQ(first->units(), 0u) << "no count in the file reads as none";
    EXPECT_FALSE(first->useful());
}

// The item answers: the price asked of the game by the interface type as
// ammunition, drawn on the holder only with units and a record that says
// so, the box counter, and the drop mark.
TEST_F(dynamite_hand, its_item_answers_price_drawing_box_and_drop)
{
    class pricing_game final : public support::plain_game {
    public:
        s32 get_item_cost(u32 key, u8, int coefficients, bool ammo) override
        {
            asked.push_back({key, coefficients, ammo});
            return 35;
        }
        struct ask {
            u32 key;
            int coefficients;
            bool ammo;
        };
        std::vector<ask> asked;
    } game;
    EXPECT_EQ(first->get_price(), 0) << "no game, no price";
    record.ui.ui_type = 61;
    igame* kept = g_game;
    publish_game(&game);
    EXPECT_EQ(first->get_price(), 35);
    publish_game(kept);
    ASSERT_EQ(game.asked.size(), 1u);
    EXPECT_EQ(game.asked[0].key, 61u);
    EXPECT_EQ(game.asked[0].coefficients, 1);
    EXPECT_TRUE(game.asked[0].ammo) << "the ammunition price";

    struct {
        const char* name;
        u32 units, flags;
        const char* active_holder_attp;
        const char* holder_attp;
        bool drawn;
    } cases[] = {
        {"nothing says so", 2, 0, "", "", false},
        {"the flag", 2, 0x20, "", "", true},
        {"another flag", 2, 0x10, "", "", false},
        {"an active holder point", 2, 0, "belt", "", true},
        {"a holder point", 2, 0, "", "belt", true},
        {"no units left", 0, 0x20, "belt", "belt", false},
    };
    for (const auto& c : cases) {
        record.flags = c.flags;
        record.active_holder_attp = str_shared(c.active_holder_attp);
        record.holder_attp = str_shared(c.holder_attp);
        first->units(c.units);
        EXPECT_EQ(first->draw_inactive(), c.drawn) << c.name;
    }

    EXPECT_EQ(first->box_curr(), dynamite::box_none);
    EXPECT_FALSE(first->ready_for_something());
    first->box_curr(0);
    EXPECT_TRUE(first->ready_for_something());
    first->ready_for_something(0);
    EXPECT_EQ(first->box_curr(), 1u) << "0 asks for a counter of 1";
    first->ready_for_something(3);
    EXPECT_EQ(first->box_curr(), 0u);

    EXPECT_EQ(first->object_flags & object_flag::net_relevant, 0u);
    first->on_item_drop();
    EXPECT_NE(first->object_flags & object_flag::net_relevant, 0u) << "marked dropped";
}

// Screen particles: the delay at the distance's speed (none when either
// value is 0), the side the blast lies on, and the stages' cooldown.
TEST_F(dynamite_hand, screen_particles_are_delayed_by_distance_turned_to_the_blast_and_cooled_down)
{
    struct {
        float distance, dist;
        u32 msec, delay;
    } delays[] = {{10, 20, 400, 200}, {20, 20, 400, 400}, {10, 0, 400, 0}, {10, 20, 0, 0}, {0, 20, 400, 0}};
    for (const auto& c : delays)
        EXPECT_EQ(dynamite::expl_particles_delay(c.distance, c.dist, c.msec), c.delay)
            << c.distance << " m, " << c.dist << " m in " << c.msec << " ms";

    struct {
        _vector to, forward;
        float degrees;
    } angles[] = {
        {{0, 0, 5, 0}, {0, 0, 1, 0}, 0},     {{5, 0, 0, 0}, {0, 0, 1, 0}, 90},  {{-5, 0, 0, 0}, {0, 0, 1, 0}, -90},
        {{0, 0, -5, 0}, {0, 0, 1, 0}, -180}, {{5, 0, 0, 0}, {1, 0, 0, 0}, 0},   {{0, 0, 0, 0}, {0, 0, 1, 0}, 0},
        {{0, 0, 5, 0}, {-1, 0, 0, 0}, 90},
    };
    for (const auto& c : angles)
        EXPECT_NEAR(dynamite::expl_particles_angle(c.to, c.forward), c.degrees, 0.02f)
            << c.to.x << "," << c.to.z << " facing " << c.forward.x << "," << c.forward.z;

    record.explosion_particles_cooldown = 500;
    first->last_part_time = now();
    clock.advance(200);
    first->on_stage_hit();
    EXPECT_EQ(first->last_part_time, now() - 200) << "within the cooldown";
    clock.advance(150);
    clock.advance(150);
    first->on_stage_hit();
    EXPECT_EQ(first->last_part_time, now()) << "after the cooldown";
    record.explosion_particles_cooldown = cexplosive::no_time;
    clock.advance(200);
    first->on_stage_hit();
    EXPECT_EQ(first->last_part_time, now() - 200) << "all ones: never again";
}

// Saved in flight: the fuse's and the arming time's time left go on after
// loading at another engine time; a passed or absent arming time reads as
// none, the box counter's 0xFFFF as none, and a damaged pose as its place.
TEST_F(dynamite_hand, a_grenade_saved_in_flight_keeps_its_time_left)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        const char* name;
        u32 arm_in;  // ms from now, 0 none, no_time passed
        u32 arm_left_after;
        bool damaged_pose;
    } cases[] = {
        {"arming in 300 ms", 300, 300, false},
        {"no arming time", 0, 0, false},
        {"arming time passed", cexplosive::no_time, 0, false},
        {"a damaged pose", 0, 0, true},
    };
    for (const auto& c : cases) {
        gtl::intrusive_ptr<grenade> g = make();
        g->check_timer(0);
        g->explode_time(now() + 1200 + lead);
        g->launched = true;
        g->touch_armed = false;
        g->launch_time = c.arm_in == 0 ? 0 : c.arm_in == cexplosive::no_time ? now() - 1 : now() + c.arm_in;
        g->throw_xform.c = {4, 5, 6, 1};
        if (c.damaged_pose)
            g->throw_xform.i.x = nan;
        const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { g->save_active(out); });

        clock.advance(150);
        gtl::intrusive_ptr<grenade> back = make();
        back->xform.c = {7, 8, 9, 1};
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
        back->load_active(*in, 27);
        EXPECT_EQ(back->explode_time() - now(), 1200u) << c.name << ": the fuse's time left";
        EXPECT_EQ(back->launch_time == 0 ? 0 : back->launch_time - now(), c.arm_left_after) << c.name;
        EXPECT_TRUE(back->launched) << c.name;
        EXPECT_FALSE(back->touch_armed) << c.name;
        EXPECT_EQ(back->box_value, dynamite::box_none) << c.name;
        EXPECT_EQ(back->throw_xform.c.x, c.damaged_pose ? 7.0f : 4.0f) << c.name;
    }
}


// ---- the scripted throw -----------------------------------------------------------------

// Only an entity or a cover that is alive is a target; a refused target
// leaves the grenade as it was, an accepted one starts the throw from the
// grenade's own place, and the unit that flies takes the target over.
TEST_F(dynamite_hand, a_scripted_throw_needs_a_live_entity_or_cover_and_goes_with_the_unit_that_flies)
{
    gtl::intrusive_ptr<grenade> alive = make(), dead = make();
    dead->health = 0;
    gtl::intrusive_ptr<ucover::cover> cover(new ucover::cover);
    uskeleton::variant none, number = uskeleton::variant::uint32(7), at_alive, at_dead, at_cover, at_gone;
    at_alive.assign(object_ref(alive.get()));
    at_dead.assign(object_ref(dead.get()));
    at_cover.assign(gtl::weak_ptr<ucover::cover>(cover.get()));
    {
        gtl::intrusive_ptr<ucover::cover> gone(new ucover::cover);
        at_gone.assign(gtl::weak_ptr<ucover::cover>(gone.get()));
    }
    struct {
        const char* name;
        const uskeleton::variant* target;
        int started;
    } cases[] = {
        {"no target", &none, 0},
        {"a number", &number, 0},
        {"a dead entity", &at_dead, 0},
        {"a cover that is gone", &at_gone, 0},
        {"a live entity", &at_alive, 1},
        {"a cover", &at_cover, 1},
    };
    for (const auto& c : cases) {
        core.throws.clear();
        gtl::intrusive_ptr<grenade> g = make();
        g->xform.c = {3, 1, -2, 1};
        EXPECT_EQ(g->vs_throw_me(*c.target), c.started) << c.name;
        EXPECT_EQ(g->has_vs_target(), c.started == 1) << c.name;
        ASSERT_EQ(core.throws.size(), u32(c.started)) << c.name;
        if (!c.started)
            continue;
        const recording_core::throw_event& sent = core.throws[0];
        EXPECT_EQ(sent.origin.x, 3.0f) << c.name << ": from the grenade's own place";
        EXPECT_EQ(sent.origin.z, -2.0f) << c.name;
        EXPECT_NEAR(sent.angles.x, 0.0f, 1e-6f) << c.name << ": upright";
        EXPECT_FALSE(g->need_clone()) << c.name << ": the holder keeps no copy";
        EXPECT_TRUE(g->kinematic_on_detach()) << c.name;
    }

    gtl::intrusive_ptr<grenade> second = make();
    items.next = second.get();
    ASSERT_EQ(first->vs_throw_me(at_alive), 1);
    EXPECT_EQ(second->vs_target.entity().get(), alive.get()) << "the unit that flies has the target";
    EXPECT_FALSE(first->has_vs_target()) << "the hand's grenade has none left";
    EXPECT_TRUE(first->need_clone());
}

// The flight waits one millisecond for a kinematic body, then plays the up
// motion for a target above "motion_up" (else the plain one) ending in
// on_vs_land; unloading the grenade takes a pending retry off the queue.
TEST_F(dynamite_hand, a_scripted_flight_waits_for_a_kinematic_body_and_climbs_to_a_high_target)
{
    record.motion_5m = str_shared("motion_5m");
    record.motion_5m_up = str_shared("motion_5m_up");
    record.motion_up = 1.5f;
    gtl::intrusive_ptr<grenade> target = make();
    struct {
        const char* name;
        float target_y;
        const char* motion;
    } cases[] = {
        {"level", 1.0f, "motion_5m"},
        {"just at the limit", 1.5f, "motion_5m"},
        {"above", 1.6f, "motion_5m_up"},
    };
    for (const auto& c : cases) {
        engine.timing().queue().clear();
        target->xform.c = {0, c.target_y, 10, 1};
        gtl::intrusive_ptr<scripted_grenade> g = make<scripted_grenade>();
        cphysics_shell body;
        g->physics_shell = &body;
        g->vs_target.assign(object_ref(target.get()));
        g->throw_xform.c = {1, 0, 2, 1};

        EXPECT_FALSE(ai_fuse_views().flying(*g)) << c.name << ": not yet thrown";
        g->on_vs_throw();
        EXPECT_TRUE(body.read_flag(cphysics_base::phf_kinematic) != 0) << c.name;
        EXPECT_TRUE(g->played.empty()) << c.name << ": not before the body is kinematic";
        u_vector<u32> due;
        engine.timing().queue().gettime(g->on_vs_throw_cb(), due);
        ASSERT_EQ(due.size(), 1u) << c.name;
        EXPECT_EQ(due[0], now() + 1) << c.name;
        EXPECT_TRUE(g->ai_flying()) << c.name;
        EXPECT_TRUE(ai_fuse_views().flying(*g)) << c.name << ": the AI reads the same flight";

        clock.advance(2);
        engine.timing().queue().execute(now());
        ASSERT_EQ(g->played.size(), 1u) << c.name;
        const motion_recorder::played_motion& p = g->played[0];
        EXPECT_STREQ(p.data.animation.c_str(), c.motion) << c.name;
        EXPECT_STREQ(p.data.bone_part.c_str(), "default") << c.name;
        EXPECT_TRUE(p.params.callback == g->on_vs_land_cb()) << c.name;
        EXPECT_EQ(p.params.ideal_target.entity().get(), target.get()) << c.name;
        EXPECT_EQ(g->xform.c.z, 2.0f) << c.name << ": from the throw matrix";
        g->physics_shell = nullptr;
    }

    gtl::intrusive_ptr<scripted_grenade> g = make<scripted_grenade>();
    g->physics_shell = new cphysics_shell;  // the grenade's own: unloading releases it
    g->vs_target.assign(object_ref(target.get()));
    g->on_vs_throw();
    ASSERT_EQ(engine.timing().queue().size(), 1u);
    g->unload_dynamic();
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "the retry goes with the grenade";

    gtl::intrusive_ptr<scripted_grenade> gone = make<scripted_grenade>();
    gone->vs_target.assign(object_ref(target.get()));
    target->health = 0;
    gone->on_vs_throw();
    EXPECT_TRUE(gone->played.empty()) << "a target that died is not flown to";
}

// Released from the hand, a grenade with a scripted target starts its
// motion instead of the physical throw; one without is thrown by the
// missile part (which, the grenade having no body here, refuses with a
// "!G" line and leaves it at rest).
TEST_F(dynamite_hand, the_release_of_a_scripted_grenade_starts_its_motion_instead_of_a_throw)
{
    record.motion_5m = str_shared("motion_5m");
    for (const bool scripted : {true, false}) {
        support::log_capture log;
        gtl::intrusive_ptr<scripted_grenade> g = make<scripted_grenade>();
        if (scripted)
            g->vs_target.assign(object_ref(player.get()));
        g->throwing = true;
        g->on_before_independent(object_ref(player.get()), parent_context{});
        EXPECT_FALSE(g->throwing) << scripted;
        EXPECT_EQ(g->played.size(), scripted ? 1u : 0u) << scripted;
        EXPECT_EQ(log.count("!G"), scripted ? 0 : 1) << scripted;
        EXPECT_NE(g->missile_state(), missile_weapon::ms_flying) << scripted;
    }
}

// Landing: the body dynamic again, and a thrown grenade set to blow on
// touch blows with an upward normal; one that exploded already is left.
TEST_F(dynamite_hand, a_scripted_flight_lands_with_a_blast_only_when_set_to_blow_on_touch)
{
    struct {
        const char* name;
        bool collision_exp;
        u8 state;
        bool exploded, blows;
    } cases[] = {
        {"collision_exp, thrown", true, dynamite::e_attack_0, false, true},
        {"collision_exp, aim throw", true, dynamite::e_attack_1, false, true},
        {"no touch blast", false, dynamite::e_attack_0, false, false},
        {"not thrown", true, dynamite::e_idle, false, false},
        {"exploded already", true, dynamite::e_attack_0, true, false},
    };
    for (const auto& c : cases) {
        record.collision_exp = c.collision_exp;
        gtl::intrusive_ptr<grenade> g = make();
        cphysics_shell body;
        body.kinematic(true);
        g->physics_shell = &body;
        g->touch_armed = true;
        g->do_state_switch(c.state, 1);
        g->exploded = c.exploded ? 1 : 0;
        g->expl_normal = {0, 0, 1};
        g->on_vs_land();
        EXPECT_EQ(body.read_flag(cphysics_base::phf_kinematic) == 0, !c.exploded) << c.name;
        EXPECT_EQ(g->explode_time() == now(), c.blows) << c.name;
        if (c.blows) {
            EXPECT_EQ(g->expl_normal.y, 1.0f) << c.name;
        }
        g->physics_shell = nullptr;
    }
}

} // namespace dynamite_test

namespace dynamite_test {

// ---- the throw from the arms ------------------------------------------------------------

// A model without a skeleton: the arms' locator falls back to the view
// model's own transform.
class plain_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name{"plain_arms"};
};

// A grenade with a view model of its own (no hands model).
class viewed : public dynamite {
public:
    chud_item* do_create_hud_item() override { return hands.get(); }
    gtl::intrusive_ptr<dynamite_hud_item> hands{new dynamite_hud_item(gtl::intrusive_ptr<urender::model>())};
};
using viewed_grenade = uobject_t<viewed, 1, 25>;

// Leaving a hand that shows it, the grenade's throw matrix comes from the
// player's arms at "attach_hud_loc", rows (i, j, k) turned to (-j, k, -i);
// the hand stops its flames and hides the grenade. Without arms the throw
// matrix stays as it was.
TEST_F(dynamite_hand, a_grenade_shown_in_the_hand_leaves_from_the_arms_locator)
{
    record.attach_hud_loc = str_shared("hand_point");
    dynamite_hud_item::static_params view_params;
    for (const bool with_arms : {true, false}) {
        SCOPED_TRACE(with_arms);
        gtl::intrusive_ptr<holder> thrower(new holder);
        thrower->health = 1;
        thrower->items = &items;
        if (with_arms) {
            player_arms::record arms;
            arms.hud.hud_model = gtl::intrusive_ptr<urender::model>(new plain_model);
            thrower->cplayer::items().arms().set_record(arms);
        }
        _matrix hand = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {5, 6, 7, 1}};
        if (chud_item* item = thrower->cplayer::items().arms().create_hud_item(0))
            item->transform = hand;
        gtl::intrusive_ptr<viewed_grenade> g = make<viewed_grenade>();
        g->parent = object_ref(thrower.get());
        g->hands->params = &view_params;
        (void)g->create_hud_item(0);
        ASSERT_NE(g->view(), nullptr);
        const _matrix before = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
        g->throw_xform = before;
        g->throw_me(object_ref(thrower.get()), 0, 1, 12, 1);
        const _matrix& m = g->throw_xform;
        const _matrix expected = with_arms ? _matrix{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {5, 6, 7, 1}} : before;
        for (const auto& [got, want] : {std::pair{m.i, expected.i}, {m.j, expected.j}, {m.k, expected.k}, {m.c, expected.c}}) {
            EXPECT_FLOAT_EQ(got.x, want.x);
            EXPECT_FLOAT_EQ(got.y, want.y);
            EXPECT_FLOAT_EQ(got.z, want.z);
            EXPECT_FLOAT_EQ(got.w, want.w);
        }
        EXPECT_FALSE(g->view()->lighter_on());
        g->parent = object_ref();
    }
}

} // namespace dynamite_test
