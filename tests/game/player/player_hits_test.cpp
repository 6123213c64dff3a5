// The player takes hits and dies: the ramp after a load, bullets flying by,
// the difficulty and its apply speed, the weak limit, the collision
// reaction's interval, the immortal regeneration, and death with its
// listeners, the end of dying, the final step and revival.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/throwables/loot/heap.h"
#include "game/items/inventory.h"
#include "game/items/medkit.h"
#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/player/player_static_params.h"
#include "game/player/ps_actor_flags.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "network/net_core.h"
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
    ::inventory* player_inventory() const override { return items; }
    ::inventory* items = nullptr;
    // Notes the step before the base class runs it, so "final" stands in the list ahead of
    // anything the base step might add. The base call stays because the tests want the real end of
    // dying, not a stub.
    void die_end_final() override
    {
        ++final_steps;
        heard.push_back("final");
        cplayer::die_end_final();
    }
    // Neither this counter nor the list below is reset by a revival, so a test with two deaths
    // expects a running total: 1 after the first, 2 after the second.
    int final_steps = 0;
    std::vector<std::string> heard;
};
using test_player = uobject_t<test_player_kind, 0, 25>;

class shooter_kind : public cplayer {};
using shooter = uobject_t<shooter_kind, 0, 25>;

// Items by slot, and a busy flag per pair of busy() arguments.
class slot_inventory final : public inventory {
public:
    // The bound check gives nullptr for a slot of 23 or more instead of reading past the array.
    // The second argument is ignored.
    inventory_item* get_item(u32 slot, int) const override { return slot < 23 ? slots[slot] : nullptr; }
    inventory_item* active_item(int, int, int) const override { return held; }
    // With a first argument other than 1 nothing is busy. busy(1, 0) reads the switching flag and
    // busy(1, anything else) the using flag, so a test can raise one without the other.
    bool busy(int a, int b) const override { return a == 1 && (b == 0 ? busy_switching : busy_using); }
    inventory_item* slots[23] = {};
    inventory_item* held = nullptr;
    bool busy_switching = false, busy_using = false;
};

// A human that remembers the danger activities it performed.
class listener_kind : public cplayer {
public:
    // Keeps the id alone and does not call the base, so an activity leaves a trace here and has no
    // other effect.
    void danger_activity(u8 id, int, u8) override { said.push_back(id); }
    std::vector<u8> said;
};
using listener = uobject_t<listener_kind, 0, 25>;

// The heap model a player drops (its hud item is never made here).
class test_heap_kind : public heap {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};
using test_heap = uobject_t<test_heap_kind, 0, 25>;

// A level whose player is the given object.
class viewed_level final : public support::level_double {
public:
    uobject* player() const override { return own; }
    uobject* own = nullptr;
};

// A network core whose player table holds the dead player's record.
class loot_network final : public net_core {
public:
    const net_player* find_player(const gtl::weak_ptr<uobject>& object) const override
    {
        // The "not found" value 0xFFFFFFFF also fails this bound check, so an unknown object gives
        // nullptr without a separate test.
        const u32 slot = find_player_idx(object);
        return slot < players.size() ? &players[slot] : nullptr;
    }
    u32 find_player_idx(const gtl::weak_ptr<uobject>& object) const override
    {
        // A null object matches no record. Without that check it would equal the first record
        // whose own object is empty, and a missing killer would get a valid index.
        for (u32 i = 0; i < players.size(); ++i)
            if (object.get() && players[i].object.get() == object.get())
                return i;
        return 0xFFFFFFFF;
    }
};

// Writes into the same list as the player's final step, which lets one comparison show the order
// of the listeners and the end of dying together.
struct death_order final : vs::itrigger_player_die {
    death_order(test_player_kind& player, const char* name) : player(player), name(name) {}
    void trigger(const hit_info&) override { player.heard.push_back(name); }
    test_player_kind& player;
    // The pointer is kept, not the text, so the name must outlive the listener. The tests pass
    // string literals.
    const char* name;
};

// A revive trigger; it may leave the list (and take another with it) from
// its own call.
struct revive final : cplayer::die_end_listener {
    explicit revive(const char* name) : name(name) {}
    void on_player_die_end(cplayer& player) override
    {
        ++calls;
        // The cast holds because these triggers are put on the fixture's player alone, which is
        // built on test_player_kind. On a plain cplayer it would be undefined behaviour.
        static_cast<test_player_kind&>(player).heard.push_back(name);
        // The removals happen while the player is still calling its listeners, so they check that
        // the walk over the list survives losing the current entry or a later one.
        if (unlink_self)
            player.remove_die_end_listener(this);
        if (unlink_other)
            player.remove_die_end_listener(unlink_other);
        // Raising comes last, after any unlinking, so the list is already in its final shape when
        // the player comes back to life. The result is dropped: the tests look at the player's
        // state instead.
        if (raise)
            (void)player.resurrect();
    }
    const char* name;
    int calls = 0;
    bool unlink_self = false;
    // Raises the player from its call, as a graph wired to "resurrect".
    bool raise = false;
    cplayer::die_end_listener* unlink_other = nullptr;
};

// The fixture gives each test a player at health 1 and a record the test can still edit.
// Difficulty values in the record are fractions of 128: 128 is the whole, 64 is half.
class player_hits : public ::testing::Test {
protected:
    player_hits()
    {
        clock.advance(10000);
        record.after_load_damage_restore_timeout = 5000;
        record.balance_sets.resize(6);
        // A bullet share of 0 means no bullet flies by, so tests that fire bullets for another
        // reason do not depend on a random draw.
        for (auto& set : record.balance_sets)
            set.bullets = 0;
        // The player must go on reading this very record, not a copy: the tests change its
        // balance, distances and times after this call and expect the next hit to follow them.
        player->current_params(record);
        player->health = 1;
    }
    // The network mode belongs to the global engine, so it is put back here. This also covers a
    // test that an ASSERT ended early, which would otherwise leave later tests in a network game.
    ~player_hits() override { engine.network_mode = 0; }

    // Picks the set by the player's current difficulty on each call, so a test edits the set the
    // player uses without knowing which one it is.
    cplayer::static_params::balance_set_rec& balance() { return record.balance_sets[player->difficulty_id()]; }
    // Fills power, flags and type and leaves the rest of the hit at its defaults. A test that
    // needs an initiator or a weapon class sets it on the returned hit.
    static hit_info blow(float power, u16 flags = 0, ehit_type type = 0)
    {
        hit_info h;
        h.power = power;
        h.flags = flags;
        h.type = type;
        return h;
    }
    u32 now() const { return engine.timing().engine_time(); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // player is released while the record it points to and the clock still exist.
    level_test::manual_clock clock;
    cplayer::static_params record;
    gtl::intrusive_ptr<test_player> player{new test_player};
};

// The ramp is a linear share of the time since the load. At 1000 ms of 5000 the share is 0.2, so a
// hit of 0.5 takes 0.1 and health ends at 0.9. The scripted flag does not exempt a hit from the
// ramp; the forced flag does.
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
        // The field holds the time at which the ramp ends, not the time of the load. For 1000 ms
        // since the load it lies 4000 ms ahead; for 5000 it equals now. The 5000 here has to match
        // the timeout the fixture put in the record.
        player->after_load_damage_restore = now() + 5000 - c.since_load;
        hit_info h = blow(0.5f, c.flags);
        player->hit(h);
        EXPECT_NEAR(player->health, c.want_health, 1e-5f);
    }
}

// Damage is the power times hit_power / 128 times a factor from the apply speed that has a floor.
// In the first row 0.5 * 64 / 128 = 0.25. At speed 0 the floor decides: 0.5 * 0.1 = 0.05, or 0.5 *
// 0.8 = 0.4 for a shotgun.
TEST_F(player_hits, difficulty_and_apply_speed_scale_hits_from_the_world)
{
    gtl::intrusive_ptr<shooter> other(new shooter);
    other->health = 1;
    const struct {
        u16 hit_power, apply_speed;
        // 0xFFFFFFFF stands for a weapon that is no shotgun, so those rows get the lower floor.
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
        // An end time of 0 is long past, which switches the ramp after a load off and leaves the
        // difficulty as the one thing that scales the hit.
        player->after_load_damage_restore = 0;
        hit_info h = blow(0.5f);
        h.weapon_class = c.weapon;
        // The last row has half the hit power and speed 0, which would cut a hit from the world to
        // 0.025. With a player as initiator the full 0.5 goes through.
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
    // With a random draw behind each bullet, one miss would prove little. Fifty in a row show that
    // the full share lets practically nothing through.
    for (int i = 0; i < 50; ++i) {
        hit_info h = blow(0.5f, 0, hit_info::type_bullet);
        EXPECT_FALSE(player->hit(h));
    }
    EXPECT_EQ(player->health, 1.0f) << "every bullet flew by";
    hit_info scripted = blow(0.5f, hit_info::scripted, hit_info::type_bullet);
    EXPECT_TRUE(player->hit(scripted)) << "a script's bullet never flies by";
    EXPECT_NEAR(player->health, 0.5f, 1e-5f);
    // The blast has type 0, so the bullet share, still at 128 here, is not applied to it.
    hit_info blast = blow(0.25f);
    EXPECT_TRUE(player->hit(blast)) << "nor does a hit of another type";

    balance().bullets = 0;
    player->health = 1;
    for (int i = 0; i < 10; ++i) {
        // Ten hits of 0.05 add up to the 0.5 expected below. 0.05 is also the smallest power that
        // still counts, so hit() returns true. The tolerance below is wider than elsewhere because
        // ten subtractions gather rounding error.
        hit_info h = blow(0.05f, 0, hit_info::type_bullet);
        EXPECT_TRUE(player->hit(h));
    }
    EXPECT_NEAR(player->health, 0.5f, 1e-4f) << "with no share every bullet hits";
}

// The limit is 0.05 and belongs to the hits that count: 0.04 returns false, 0.05 returns true. A
// false result does not mean that the hit did nothing, since health has already gone from 1 to
// 0.96.
TEST_F(player_hits, a_weak_hit_changes_health_but_does_not_count)
{
    player->after_load_damage_restore = 0;
    // The pause is copied from the record when health changes, so an odd value such as 3 shows
    // that the weak hit set it.
    record.health_restore_pending = 3;
    hit_info weak = blow(0.04f, hit_info::forced);
    EXPECT_FALSE(player->base_hit(weak));
    EXPECT_NEAR(player->health, 0.96f, 1e-5f);
    EXPECT_EQ(player->regen_pending, 3.0f) << "every change of health pauses the restore";
    hit_info strong = blow(0.05f, hit_info::forced);
    EXPECT_TRUE(player->base_hit(strong));
}

// Both calls pass 1, so the regeneration state alone makes the difference: state 2 turns the
// answer to 1, state 1 leaves it at 0.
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
    // The flags are global to the process. They are saved here and restored at the end; the checks
    // between are EXPECTs, which do not leave the test, so the restore is reached.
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
        // Milliseconds before now. The value is unused in the row that has "none" set, where the
        // marker for "no collision yet" is stored instead.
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
        // The reaction has no result to read, so it is seen by its trace: a collision that reacts
        // moves last_collision on, and one that does not leaves it as it was.
        const u32 before = player->last_collision;
        player->on_collision({0, 0, 0}, c.react, str_shared(), str_shared(), 500);
        EXPECT_EQ(player->last_collision != before, c.want);
    }
    // A last time near the end of the clock's range does not wrap into the
    // past: the reaction waits.
    player->last_collision = 0xFFFFFF00u;
    // In 32 bits 0xFFFFFF00 + 0x200 wraps to 0x100. That is earlier than the present clock, so
    // comparing now with a wrapped sum would let the collision react.
    player->on_collision({0, 0, 0}, 1, str_shared(), str_shared(), 0x200);
    EXPECT_EQ(player->last_collision, 0xFFFFFF00u);
}

// With an empty list of revive triggers the whole death is over inside die(): the player is dead,
// the final step has run and "reviving" is off. The later update must not run the step a second
// time.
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

// Follows the list through one death. Trigger a removes itself, b removes c before its turn, and b
// alone is left. As long as the list is not empty the player stays in "reviving" and the updates
// put the final step off.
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
    // Empties the list, but the removal does not end dying by itself: the next update does. The
    // second update checks that the step is not repeated.
    player->remove_die_end_listener(&b);
    player->update_state(16);
    player->update_state(16);
    EXPECT_EQ(player->final_steps, 1) << "once, on the first update after the last went";
    EXPECT_FALSE(player->reviving);

    EXPECT_TRUE(player->resurrect());
    EXPECT_TRUE(player->is_alive());
    EXPECT_FALSE(player->resurrect()) << "the living are not raised";
    // All triggers are gone by now, so this death runs its final step at once and the total goes
    // from 1 to 2.
    player->health = 0.01f;
    ASSERT_TRUE(player->die(blow(1)));
    EXPECT_EQ(player->final_steps, 2) << "the next death ends again";
}

// The trigger brings the player back from inside die(). So die() must look at the player again
// after calling the triggers: it still returns true, yet leaves neither "reviving" nor a final
// step behind, even though the trigger is still listed.
TEST_F(player_hits, a_revive_trigger_that_raises_the_player_ends_nothing_of_the_death)
{
    revive raiser("raiser");
    raiser.raise = true;
    ASSERT_TRUE(player->die_end_listeners.push_back(&raiser));
    player->health = 0.01f;
    ASSERT_TRUE(player->die(blow(1)));
    EXPECT_EQ(raiser.calls, 1);
    EXPECT_TRUE(player->is_alive());
    EXPECT_FALSE(player->reviving) << "alive again: nothing to wait for";
    player->update_state(16);
    EXPECT_EQ(player->final_steps, 0) << "a living player keeps its inventory";
    // The player outlives this local trigger and holds a bare pointer to it, so it has to be taken
    // off the list before the test returns.
    player->remove_die_end_listener(&raiser);
}

// A ziruver female's slowing hit (type 101) slows the player by her
// record's slow-down; her other hits do not.
TEST_F(player_hits, a_ziruver_females_slowing_hit_slows_the_player_by_her_record)
{
    gtl::intrusive_ptr<uobject_t<ziruver_female, 0, 25>> monster(new uobject_t<ziruver_female, 0, 25>);
    // This local record hides the fixture's member of the same name. It belongs to the monster;
    // the player's own record is not touched in this test.
    ziruver_female::static_params record;
    record.slow_speed_coef = 0.5f;
    record.slow_speed_accrue = 100;
    record.slow_speed_time = 2000;
    record.slow_speed_falloff = 300;
    monster->params = &record;
    monster->health = 1;
    hit_info h = blow(0.1f);
    h.initiator = gtl::weak_ptr<uobject>(monster.get());
    const float before = player->speed_target.factors[0];
    ASSERT_TRUE(player->hit(h));
    EXPECT_EQ(player->speed_target.factors[0], before) << "an ordinary hit";
    // The same hit is sent again with just its type changed, so the slow-down can come from
    // nothing but the type.
    h.type = ziruver_female::slowing_hit_type;
    ASSERT_TRUE(player->hit(h));
    EXPECT_LT(player->speed_target.factors[0], before) << "the slowing hit slows";
    // 300 is the falloff time from the monster's record, which shows that the values are hers and
    // not the player's.
    EXPECT_EQ(player->movement_reset_blend, 300u);
    // The record was declared after the monster and so is destroyed first. Clearing the pointer
    // keeps the monster from pointing at a dead record while it is released.
    monster->params = nullptr;
}

// A marker needs the player to be the control entity and the hit to count: by its power, or by
// being a bullet, however weak. A forced hit shows one in a network game but not in single play.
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
        {"a monster's bite", true, 0, 0, monster_brain_unit::bite_power, monster_brain_unit::bite_hit_type, 1},
        {"a forced hit in a single play", true, 0, hit_info::forced, 0.2f, 0, 0},
        {"a forced hit in a network game", true, 1, hit_info::forced, 0.2f, 0, 1},
        {"not the control entity", false, 0, 0, 0.2f, 0, 0},
    };
    for (const marker_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The markers outlive a case, so they are cleared to make each count start from 0.
        hud.hitmarker().clear();
        level.controlled = c.controlled ? player.get() : nullptr;
        engine.network_mode = c.network;
        hit_info h = blow(c.power, c.flags, c.type);
        h.initiator = gtl::weak_ptr<uobject>(attacker.get());
        // Calls on_hit directly instead of hit(), so no ramp or difficulty changes the power
        // before the marker is decided.
        player->on_hit(1.0f, 0.8f, 0, 0, h);
        EXPECT_EQ(hud.hitmarker().count(), c.markers);
    }
    // The globals point to locals of this test and must be cleared before those go out of scope,
    // or the next test and the fixture's teardown would find dangling pointers.
    g_level = nullptr;
    g_game = nullptr;
}

// A network player's heap holds its share of the player's two money
// properties, summed in 64 bits and never more than they hold; below the
// least loot, with a share that is not a number or below 0, it holds
// nothing.
TEST_F(player_hits, a_dead_network_players_heap_holds_its_share_of_the_money)
{
    loot_network network;
    unet = &network;
    support::controlling_level level;
    g_level = &level;
    gtl::intrusive_ptr<shooter> killer{new shooter};
    killer->health = 1;
    gtl::intrusive_ptr<test_heap> model{new test_heap};
    // These ids are indices into the record's property table. Money is read at 0 and respawn money
    // at 2, with index 1 left out, so a sum over neighbouring entries would not pass unnoticed.
    model->money_prop_id = 0;
    model->resp_prop_id = 2;
    player->links[cplayer::heap].object = gtl::weak_ptr<uobject>(model.get());
    ASSERT_TRUE(network.players.resize(2));
    // The killer takes slot 0 and the victim slot 1, which are the indices the heap must report
    // below.
    network.players[0].object = gtl::weak_ptr<uobject>(killer.get());
    network.players[1].object = gtl::weak_ptr<uobject>(player.get());
    ASSERT_TRUE(network.players[1].props.resize(3));
    const float not_a_number = std::nanf("");
    const struct {
        u32 money, respawn, least;
        float share;
        u32 want;
        bool counted;
        const char* what;
    } cases[] = {
        {1000, 0, 100, 0.25f, 250, true, "a quarter of 1000"},
        {60, 40, 100, 0.5f, 50, true, "both properties count toward the least"},
        {90, 0, 100, 0.25f, 0, false, "below the least: nothing, no indices"},
        {0xFFFFFFFF, 0xFFFFFFFF, 100, 0.5f, 0xFFFFFFFF, true, "the sum does not wrap; the heap holds 32 bits"},
        {1000, 0, 100, 4.0f, 1000, true, "never more than the total"},
        {1000, 0, 100, -1.0f, 0, true, "a share below 0 drops nothing"},
        {1000, 0, 100, not_a_number, 0, true, "nor does one that is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Properties are signed, so 0xFFFFFFFF goes in as -1. The overflow row passes only if the
        // sum reads it back as unsigned.
        network.players[1].props[0] = s32(c.money);
        network.players[1].props[2] = s32(c.respawn);
        player->min_loot_money = c.least;
        player->money_loot_cent = c.share;
        player->health = 0.01f;
        hit_info h = blow(1);
        h.initiator = gtl::weak_ptr<uobject>(killer.get());
        ASSERT_TRUE(player->die(h));
        EXPECT_EQ(model->money_stor, c.want);
        // The indices depend on the total reaching the least amount, not on the money dropped: a
        // share below 0 leaves 0 in the heap but still names victim and killer.
        EXPECT_EQ(model->victim_idx, c.counted ? 1u : heap::no_player);
        EXPECT_EQ(model->killer_idx, c.counted ? 0u : heap::no_player);
        EXPECT_TRUE(model->release_marked()) << "the copy gets one unit";
        // The dead cannot die again, so the player is raised to make the next case's death
        // possible.
        ASSERT_TRUE(player->resurrect());
    }
    // A property beyond the record's table counts 0.
    model->resp_prop_id = 7;
    // The table has three entries, so id 7 lies outside it. The total is then 1000 + 0, and a
    // share of 1 drops all of it. The least amount of 100 carries over from the last case.
    network.players[1].props[0] = 1000;
    player->money_loot_cent = 1;
    player->health = 0.01f;
    hit_info h = blow(1);
    h.initiator = gtl::weak_ptr<uobject>(killer.get());
    ASSERT_TRUE(player->die(h));
    EXPECT_EQ(model->money_stor, 1000u);
    g_level = nullptr;
    unet = nullptr;
}

// The worn mask takes the hits from the front and the sides: always in a
// network game, in single play by the balance's share of the class's
// bullet or monster probability.
// A gas mask that counts the hits the wearer passes on.
class counting_mask final : public gasmask {
public:
    // Does not call the base, so the mask takes no wear and is in the same state for each case.
    void on_hit(const hit_info&) override { ++hits_taken; }
    u32 hits_taken = 0;
};

TEST_F(player_hits, hits_from_the_front_and_sides_may_damage_the_worn_gas_mask)
{
    slot_inventory items;
    gtl::intrusive_ptr<counting_mask> mask{new counting_mask};
    // Slot 4 is where the player looks for its mask.
    items.slots[4] = mask.get();
    player->items = &items;
    const struct {
        bool worn;
        // A set of direction bits: 1 is the front, 4 is behind, and 9 is the front together with 8
        // for the right. More than one bit can be set, so the value is to be tested by bits and
        // not by equality.
        u32 dir;
        u8 network;
        ehit_type type;
        // The network rows have probability 0 and still expect damage, which shows that the chance
        // is not consulted there. The last row has probability 1 and expects none, since the hit
        // is no bullet and has no monster behind it.
        float bullet_probability;
        u32 want;
        const char* what;
    } cases[] = {
        {true, 1, 1, 0, 0, 1, "a network game: every hit from the front"},
        {true, 9, 1, 0, 0, 1, "from the front right"},
        {true, 4, 1, 0, 0, 0, "not from behind"},
        {false, 1, 1, 0, 0, 0, "not a mask that is off"},
        {true, 3, 0, hit_info::type_bullet, 1, 1, "single play, a bullet, probability 1"},
        {true, 3, 0, hit_info::type_bullet, 0, 0, "probability 0"},
        {true, 1, 0, 0, 1, 0, "single play: neither a bullet nor a monster's hit"},
    };
    // 128 is the full share, so the bullet probability is multiplied by 1 and the outcomes of 1
    // and 0 are certain in spite of the random draw.
    balance().mask = 128;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mask->hits_taken = 0;
        mask->activated = c.worn;
        engine.network_mode = c.network;
        record.bullet_probability_hit = c.bullet_probability;
        player->hit_dir = c.dir;
        player->damage_gasmask(blow(0.2f, 0, c.type), false);
        EXPECT_EQ(mask->hits_taken, c.want);
    }
    // The player outlives this local inventory, so it must let go of it before the test returns.
    player->items = nullptr;
}

// A player killed by the level's player near the level's first human
// makes that human cheer; a kill by another answers with the killer's 17.
TEST_F(player_hits, the_level_hears_another_players_death)
{
    support::controlling_level level;
    g_level = &level;
    gtl::intrusive_ptr<listener> control{new listener}, other{new listener}, human{new listener};
    control->health = other->health = human->health = 1;
    level.controlled = control.get();
    ASSERT_TRUE(level.humans.push_back(gtl::weak_ptr<uobject>(human.get())));
    record.cheers_distance = 5;
    const struct {
        // The human's place on the x axis, with the victim near the origin: 4 is within the cheer
        // distance of 5, and 6 is beyond it. In the last row the human is near too but stays
        // silent, as the killer is not the control entity.
        float human_at;
        bool by_control;
        std::vector<u8> human_says, other_says;
        const char* what;
    } cases[] = {
        {4.0f, true, {40}, {}, "near the human: it cheers"},
        {6.0f, true, {}, {}, "too far to cheer"},
        {4.0f, false, {}, {17}, "another killer answers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        human->said.clear();
        other->said.clear();
        human->xform.c = {c.human_at, 0, 0, 1};
        player->health = 0.01f;
        hit_info h = blow(1);
        h.initiator = gtl::weak_ptr<uobject>(c.by_control ? static_cast<uobject*>(control.get()) : other.get());
        ASSERT_TRUE(player->die(h));
        EXPECT_EQ(human->said, c.human_says);
        EXPECT_EQ(other->said, c.other_says);
        ASSERT_TRUE(player->resurrect());
    }
    g_level = nullptr;
}

// The script's checks on what the player holds.
TEST_F(player_hits, the_script_checks_read_the_inventory_and_the_flags)
{
    slot_inventory items;
    player->items = &items;
    EXPECT_FALSE(player->weapon_fast_checker());
    gtl::intrusive_ptr<gasmask> fast[6];
    // The slots that count as quick ones. All six must be filled; clearing slot 13 alone turns the
    // check off again. Gas masks serve as fillers, which also shows that the check does not ask
    // for weapons.
    const u32 fast_slots[] = {0, 3, 9, 13, 14, 18};
    for (u32 i = 0; i < 6; ++i) {
        fast[i] = new gasmask;
        items.slots[fast_slots[i]] = fast[i].get();
    }
    EXPECT_TRUE(player->weapon_fast_checker()) << "all six quick slots hold something";
    items.slots[13] = nullptr;
    EXPECT_FALSE(player->weapon_fast_checker());
    EXPECT_FALSE(player->weapon_taking_checker()) << "no weapons";
    EXPECT_FALSE(player->weapon_ammo_checker());

    // Being busy with an item makes the player busy but still allows attaching. The switching
    // flag, raised next, is the one that forbids it.
    items.busy_using = true;
    EXPECT_TRUE(player->player_busy_checker());
    EXPECT_TRUE(player->can_be_attached()) << "only switching makes it refuse";
    items.busy_switching = true;
    EXPECT_FALSE(player->can_be_attached());

    EXPECT_FALSE(player->active_item_checker(7)) << "nothing in the hands";
    items.held = fast[0].get();
    EXPECT_FALSE(player->active_item_checker(7)) << "an item without a record";

    const u32 kept = ps_actor_flags;
    // The flags are replaced, not added to, so god mode is the single bit set and the next
    // assignment shows that another bit does not pass for it.
    ps_actor_flags = ps_actor::god_mode;
    EXPECT_TRUE(player->god_mode_checker());
    ps_actor_flags = ps_actor::no_target;
    EXPECT_FALSE(player->god_mode_checker());
    ps_actor_flags = kept;
    EXPECT_FALSE(player->inventory_ui_checker()) << "no HUD";
    player->items = nullptr;
}

// Close hits on enemies splash blood at most once in "hud_blood_time";
// an explosion's screen particles take the mask's name while it is worn.
TEST_F(player_hits, blood_and_blasts_play_on_the_screen)
{
    chudmanager hud;
    support::plain_game game;
    game.hud = &hud;
    g_game = &game;
    viewed_level level;
    g_level = &level;
    level.view_entity(player.get());
    record.hud_blood_time = 500;
    // The two friend types differ, 1 here and 2 below, which is what makes the other one an enemy.
    player->friend_type = 1;
    gtl::intrusive_ptr<listener> enemy{new listener};
    base_npc::static_params enemy_record;
    enemy_record.hud_blood_particles = str_shared("blood");
    enemy_record.hud_blood_distance = 3;
    enemy->params = &enemy_record;
    enemy->friend_type = 2;
    enemy->xform.c = {2, 0, 0, 1};
    const struct {
        // Time since the start of the loop, not since the previous case. The wanted counts are
        // running totals too, as the particles are not cleared between cases: the 600 ms row
        // expects 2 because the splash at 0 is still there.
        u32 after;
        float at;
        u32 want;
        const char* what;
    } cases[] = {
        {0, 2, 1, "a close hit"},
        {100, 2, 1, "100 ms later: none"},
        {600, 2, 2, "600 ms after the first"},
        {1200, 4, 2, "too far"},
    };
    const u32 start = now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves the clock on in steps of 100 until the case's moment. The times in the table must
        // therefore rise, since the clock does not go back.
        while (now() < start + c.after)
            clock.advance(100);
        enemy->xform.c.x = c.at;
        player->on_hit_enemy(enemy.get(), blow(0.2f));
        EXPECT_EQ(hud.track_particles().count(), c.want);
    }
    enemy->params = nullptr;

    slot_inventory items;
    gtl::intrusive_ptr<gasmask> mask{new gasmask};
    items.slots[4] = mask.get();
    player->items = &items;
    level.own = player.get();
    hud.track_particles().stop(ext_particles::all_groups, true);
    // The count is taken after the stop and compared as a difference, so the check does not rely
    // on the stop having emptied the list.
    const u32 before = hud.track_particles().count();
    player->player_play_exp_particles(str_shared("dust"), str_shared(), 2, nullptr, 0);
    EXPECT_EQ(hud.track_particles().count(), before + 1) << "the plain name";
    mask->activated = 1;
    // The same call as before; the mask alone has changed. With it on, the second name is used in
    // place of "dust", and the count stays where it was.
    player->player_play_exp_particles(str_shared("dust"), str_shared(), 2, nullptr, 0);
    EXPECT_EQ(hud.track_particles().count(), before + 1) << "with the mask on, its empty name plays nothing";
    player->items = nullptr;
    level.own = nullptr;
    g_level = nullptr;
    g_game = nullptr;
}

// A medkit that notes the end of its boost.
class boosting_medkit final : public medkit {
public:
    // Replaces the base's handling with a flag, so the test sees whether the player told the
    // medkit, apart from what the medkit would do.
    void on_boost_end() override { boost_running = false; }
    bool boost_running = false;
};

// A death ends the medkit's boost of the restore.
TEST_F(player_hits, a_death_ends_the_medkits_boost)
{
    slot_inventory items;
    gtl::intrusive_ptr<boosting_medkit> kit{new boosting_medkit};
    items.slots[7] = kit.get();
    player->items = &items;
    // State 1 is the medkit's case: death calls the item's on_boost_end and sets the boost time
    // from 3 to 0. State 2 is the script's regeneration, and there the death leaves both the
    // medkit and the time alone.
    for (u8 state : {u8(1), u8(2)}) {
        SCOPED_TRACE(state);
        kit->boost_running = true;
        player->regen_state = state;
        player->regen_boost_time = 3;
        player->health = 0.01f;
        ASSERT_TRUE(player->die(blow(1)));
        EXPECT_EQ(kit->boost_running, state != 1);
        EXPECT_EQ(player->regen_boost_time, state == 1 ? 0.0f : 3.0f);
        ASSERT_TRUE(player->resurrect());
    }
    player->items = nullptr;
}

} // namespace player_hits_cases
