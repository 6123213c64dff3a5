// The player takes hits and dies: the ramp after a load, bullets flying by,
// the difficulty and its apply speed, the weak limit, the collision
// reaction's interval, the immortal regeneration, and death with its
// listeners, the end of dying, the final step and revival.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud/chudmanager.h"
#include "game/player/player_static_params.h"
#include "game/player/ps_actor_flags.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace player_hits_cases {

// Counts the final death steps and keeps the order of what it heard.
class test_player_kind : public cplayer {
public:
    void die_end_final() override
    {
        ++final_steps;
        heard.push_back("final");
        cplayer::die_end_final();
    }
    int final_steps = 0;
    std::vector<std::string> heard;
};
using test_player = uobject_t<test_player_kind, 0, 25>;

class shooter_kind : public cplayer {};
using shooter = uobject_t<shooter_kind, 0, 25>;

struct death_order final : vs::itrigger_player_die {
    death_order(test_player_kind& player, const char* name) : player(player), name(name) {}
    void trigger(const hit_info&) override { player.heard.push_back(name); }
    test_player_kind& player;
    const char* name;
};

// A revive trigger; it may leave the list (and take another with it) from
// its own call.
struct revive final : cplayer::die_end_listener {
    explicit revive(const char* name) : name(name) {}
    void on_player_die_end(cplayer& player) override
    {
        ++calls;
        static_cast<test_player_kind&>(player).heard.push_back(name);
        if (unlink_self)
            player.remove_die_end_listener(this);
        if (unlink_other)
            player.remove_die_end_listener(unlink_other);
    }
    const char* name;
    int calls = 0;
    bool unlink_self = false;
    cplayer::die_end_listener* unlink_other = nullptr;
};

class player_hits : public ::testing::Test {
protected:
    player_hits()
    {
        clock.advance(10000);
        record.after_load_damage_restore_timeout = 5000;
        record.balance_sets.resize(6);
        for (auto& set : record.balance_sets)
            set.bullets = 0;
        player->current_params(record);
        player->health = 1;
    }
    ~player_hits() override { engine.network_mode = 0; }

    cplayer::static_params::balance_set_rec& balance() { return record.balance_sets[player->difficulty_id()]; }
    static hit_info blow(float power, u16 flags = 0, ehit_type type = 0)
    {
        hit_info h;
        h.power = power;
        h.flags = flags;
        h.type = type;
        return h;
    }
    u32 now() const { return engine.timing().engine_time(); }

    level_test::manual_clock clock;
    cplayer::static_params record;
    gtl::intrusive_ptr<test_player> player{new test_player};
};

TEST_F(player_hits, the_damage_ramps_up_after_a_load)
{
    const struct {
        u32 since_load;
        u16 flags;
        float want_health;
        const char* what;
    } cases[] = {
        {1000, hit_info::scripted, 0.9f, "a fifth of the ramp: 0.5 does 0.1"},
        {5000, hit_info::scripted, 0.5f, "the ramp's end: the full 0.5"},
        {0, hit_info::scripted, 1.0f, "right at the load: nothing"},
        {1000, hit_info::forced, 0.5f, "a forced hit is not scaled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->health = 1;
        player->after_load_damage_restore = now() + 5000 - c.since_load;
        hit_info h = blow(0.5f, c.flags);
        player->hit(h);
        EXPECT_NEAR(player->health, c.want_health, 1e-5f);
    }
}

TEST_F(player_hits, difficulty_and_apply_speed_scale_hits_from_the_world)
{
    gtl::intrusive_ptr<shooter> other(new shooter);
    other->health = 1;
    const struct {
        u16 hit_power, apply_speed;
        u32 weapon;
        bool from_player;
        float want_damage;
        const char* what;
    } cases[] = {
        {64, 128, 0xFFFFFFFF, false, 0.25f, "half the hit power; the apply speed is full"},
        {128, 1, 0xFFFFFFFF, false, 0.5f, "the engine's clock starts far past the smallest stored speed's 128 s"},
        // A speed of 0 (no record stores it) shows the floors.
        {128, 0, 0xFFFFFFFF, false, 0.05f, "the floor 0.1"},
        {128, 0, CLSID_WEAPON_SAIGA, false, 0.4f, "a shotgun's floor is 0.8"},
        {128, 0, CLSID_WEAPON_BIGUN, false, 0.4f, "every shotgun class"},
        {64, 0, 0xFFFFFFFF, true, 0.5f, "a player's hit skips the scaling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        balance().hit_power = c.hit_power;
        balance().hit_apply_speed = c.apply_speed;
        player->health = 1;
        player->after_load_damage_restore = 0;
        hit_info h = blow(0.5f);
        h.weapon_class = c.weapon;
        if (c.from_player)
            h.initiator = gtl::weak_ptr<uobject>(other.get());
        EXPECT_TRUE(player->hit(h));
        EXPECT_NEAR(1 - player->health, c.want_damage, 1e-5f);
    }
}

TEST_F(player_hits, bullets_fly_by_on_the_difficultys_share_of_draws)
{
    player->after_load_damage_restore = 0;
    // Full share: only a draw of exactly 1 lets a bullet through.
    balance().bullets = 128;
    for (int i = 0; i < 50; ++i) {
        hit_info h = blow(0.5f, 0, hit_info::type_bullet);
        EXPECT_FALSE(player->hit(h));
    }
    EXPECT_EQ(player->health, 1.0f) << "every bullet flew by";
    hit_info scripted = blow(0.5f, hit_info::scripted, hit_info::type_bullet);
    EXPECT_TRUE(player->hit(scripted)) << "a script's bullet never flies by";
    EXPECT_NEAR(player->health, 0.5f, 1e-5f);
    hit_info blast = blow(0.25f);
    EXPECT_TRUE(player->hit(blast)) << "nor does a hit of another type";

    balance().bullets = 0;
    player->health = 1;
    for (int i = 0; i < 10; ++i) {
        hit_info h = blow(0.05f, 0, hit_info::type_bullet);
        EXPECT_TRUE(player->hit(h));
    }
    EXPECT_NEAR(player->health, 0.5f, 1e-4f) << "with no share every bullet hits";
}

TEST_F(player_hits, a_weak_hit_changes_health_but_does_not_count)
{
    player->after_load_damage_restore = 0;
    record.health_restore_pending = 3;
    hit_info weak = blow(0.04f, hit_info::forced);
    EXPECT_FALSE(player->base_hit(weak));
    EXPECT_NEAR(player->health, 0.96f, 1e-5f);
    EXPECT_EQ(player->regen_pending, 3.0f) << "every change of health pauses the restore";
    hit_info strong = blow(0.05f, hit_info::forced);
    EXPECT_TRUE(player->base_hit(strong));
}

TEST_F(player_hits, regeneration_by_a_script_makes_the_player_immortal)
{
    support::log_capture log;
    player->regen_state = 2;
    EXPECT_EQ(player->check_immortal(1), 1);
    EXPECT_TRUE(log.has("VS regen state is ON"));
    player->regen_state = 1;
    EXPECT_EQ(player->check_immortal(1), 0);
}

TEST_F(player_hits, the_global_flags_say_whether_the_player_can_be_killed_or_targeted)
{
    const u32 kept = ps_actor_flags;
    ps_actor_flags = kept | ps_actor::cannot_be_killed | ps_actor::no_target;
    EXPECT_FALSE(player->can_be_killed(blow(1)));
    EXPECT_FALSE(player->is_target());
    ps_actor_flags = kept & ~(ps_actor::cannot_be_killed | ps_actor::no_target);
    EXPECT_TRUE(player->can_be_killed(blow(1)));
    EXPECT_TRUE(player->is_target());
    ps_actor_flags = kept;
}

TEST_F(player_hits, a_collision_reacts_at_most_once_an_interval)
{
    const struct {
        u32 last;  // relative to now; no_collision for none
        bool none;
        bool react;
        bool want;
        const char* what;
    } cases[] = {
        {0, true, true, true, "the first collision reacts"},
        {100, false, true, false, "100 ms after the last: within 500"},
        {600, false, true, true, "600 ms after the last"},
        {600, false, false, false, "no reaction asked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->last_collision = c.none ? cplayer::no_collision : now() - c.last;
        const u32 before = player->last_collision;
        player->on_collision({0, 0, 0}, c.react, str_shared(), str_shared(), 500);
        EXPECT_EQ(player->last_collision != before, c.want);
    }
    // A last time near the end of the clock's range does not wrap into the
    // past: the reaction waits.
    player->last_collision = 0xFFFFFF00u;
    player->on_collision({0, 0, 0}, 1, str_shared(), str_shared(), 0x200);
    EXPECT_EQ(player->last_collision, 0xFFFFFF00u);
}

TEST_F(player_hits, a_death_tells_its_listeners_then_ends_dying_once)
{
    death_order first(*player, "death 1"), second(*player, "death 2");
    ASSERT_TRUE(player->script_triggers.player_die.add(&first));
    ASSERT_TRUE(player->script_triggers.player_die.add(&second));
    player->health = 0.01f;
    ASSERT_TRUE(player->die(blow(1)));
    EXPECT_FALSE(player->is_alive());
    EXPECT_EQ(player->final_steps, 1) << "no revive trigger: the final step at once";
    EXPECT_FALSE(player->reviving);
    EXPECT_FALSE(player->die(blow(1))) << "the dead do not die again";
    player->update_state(16);
    EXPECT_EQ(player->final_steps, 1);
    // The body's death ends dying first (inside the death), then the
    // listeners hear it.
    EXPECT_EQ(player->heard, (std::vector<std::string>{"final", "death 1", "death 2"}));
}

TEST_F(player_hits, revive_triggers_are_each_called_once_and_the_final_step_waits_for_them)
{
    revive a("a"), b("b"), c("c");
    a.unlink_self = true;  // leaves during its own call
    b.unlink_other = &c;   // takes a later one with it: c is not called
    ASSERT_TRUE(player->die_end_listeners.push_back(&a));
    ASSERT_TRUE(player->die_end_listeners.push_back(&b));
    ASSERT_TRUE(player->die_end_listeners.push_back(&c));
    player->health = 0.01f;
    ASSERT_TRUE(player->die(blow(1)));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 0);
    EXPECT_TRUE(player->reviving) << "b is still listed";
    EXPECT_EQ(player->final_steps, 0);
    player->update_state(16);
    EXPECT_EQ(player->final_steps, 0);
    player->remove_die_end_listener(&b);
    player->update_state(16);
    player->update_state(16);
    EXPECT_EQ(player->final_steps, 1) << "once, on the first update after the last went";
    EXPECT_FALSE(player->reviving);

    EXPECT_TRUE(player->resurrect());
    EXPECT_TRUE(player->is_alive());
    EXPECT_FALSE(player->resurrect()) << "the living are not raised";
    player->health = 0.01f;
    ASSERT_TRUE(player->die(blow(1)));
    EXPECT_EQ(player->final_steps, 2) << "the next death ends again";
}

TEST_F(player_hits, hits_that_count_on_the_control_entity_show_the_direction_marker)
{
    chudmanager hud;
    support::plain_game game;
    game.hud = &hud;
    g_game = &game;
    support::controlling_level level;
    g_level = &level;
    gtl::intrusive_ptr<shooter> attacker{new shooter};
    struct marker_case {
        const char* what;
        bool controlled;
        u8 network;
        u16 flags;
        float power;
        ehit_type type;
        u32 markers;
    };
    const marker_case cases[] = {
        {"a strong hit", true, 0, 0, 0.2f, 0, 1},
        {"a weak bullet", true, 0, 0, 0.01f, hit_info::type_bullet, 1},
        {"a weak hit of another type", true, 0, 0, 0.01f, 0, 0},
        {"a forced hit in a single play", true, 0, hit_info::forced, 0.2f, 0, 0},
        {"a forced hit in a network game", true, 1, hit_info::forced, 0.2f, 0, 1},
        {"not the control entity", false, 0, 0, 0.2f, 0, 0},
    };
    for (const marker_case& c : cases) {
        SCOPED_TRACE(c.what);
        hud.hitmarker().clear();
        level.controlled = c.controlled ? player.get() : nullptr;
        engine.network_mode = c.network;
        hit_info h = blow(c.power, c.flags, c.type);
        h.initiator = gtl::weak_ptr<uobject>(attacker.get());
        player->on_hit(1.0f, 0.8f, 0, 0, h);
        EXPECT_EQ(hud.hitmarker().count(), c.markers);
    }
    g_level = nullptr;
    g_game = nullptr;
}

} // namespace player_hits_cases
