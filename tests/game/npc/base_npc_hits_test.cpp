// The body's hit pipeline: the direction class a hit comes from (both
// sector rules), which hits count (for the AI and for the health), the
// floor below which a hit is none, the burning death and what puts it out,
// the kinds told of a hit, and the end of dying, once a death, from the
// death or from the first update after the dying is over; the zombie
// triggers the death (or a suicide) tells, and the mark of a body they
// hold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/compression.h"
#include "objects/base/base_npc.h"
#include "objects/vs/entity_triggers.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace base_npc_hits_cases {

class npc_body final : public base_npc {
public:
    // This override only records and does not call the base. The tests read from it whether a hit
    // was told, and with which health and direction.
    void on_hit(float old_health, float new_health, u16, u32 dir, const hit_info&) override
    {
        ++hits;
        last_old = old_health, last_new = new_health, last_dir = dir;
    }
    // The base is still called after counting, so the body goes through its real end of dying and
    // the tests see the true number of calls.
    void die_end() override
    {
        ++ends;
        base_npc::die_end();
    }
    int hits = 0, ends = 0;
    float last_old = 0, last_new = 0;
    u32 last_dir = 0;
};

// A body at the origin facing +z (its right is +x).
struct body_hits : ::testing::Test {
    // The axes are written out by hand because the direction classes are measured against them: i
    // is right, j is up and k is forward. The health of 1 makes each loss easy to read.
    body_hits()
    {
        body.xform = {};
        body.xform.i = {1, 0, 0, 0};
        body.xform.j = {0, 1, 0, 0};
        body.xform.k = {0, 0, 1, 0};
        body.xform.c = {0, 0, 0, 1};
        body.health = 1;
    }
    // The direction is that of travel, not the side the hit comes from, so a hit from the front
    // travels along -z. The default power of 0.25 takes a fresh body from 1 to 0.75.
    static hit_info travelling(_vec3<float> direction, float power = 0.25f)
    {
        hit_info h;
        h.power = power;
        h.type = hit_info::type_bullet;
        h.direction = compression::compress::normal(direction);
        return h;
    }
    npc_body body;
};

TEST_F(body_hits, a_hit_is_classed_by_where_it_came_from)
{
    using from = base_npc::hit_from;
    // Eight sectors of 45 degrees each reach 22.5 degrees to either side of their middle. Travel
    // of 0.4 and 0.9165 is 23.6 degrees off and sets two flags, while 0.37 and 0.929 is 21.7
    // degrees off and sets one.
    const struct {
        _vec3<float> travel;
        u32 want;
        const char* what;
    } cases[] = {
        {{0, 0, -1}, from::front, "from straight ahead"},
        {{0, 0, 1}, from::back, "from behind"},
        {{-1, 0, 0}, from::right, "from the right"},
        {{1, 0, 0}, from::left, "from the left"},
        {{-0.7071f, 0, -0.7071f}, from::front | from::right, "from ahead and to the right"},
        {{0.7071f, 0, -0.7071f}, from::front | from::left, "from ahead and to the left"},
        {{0.7071f, 0, 0.7071f}, from::back | from::left, "from behind on the left"},
        {{0.4f, 0, 0.9165f}, from::back | from::left, "23.6 degrees off behind: past the eighth"},
        {{0.37f, 0, 0.929f}, from::back, "21.7 degrees off behind: within the eighth"},
        {{0, -1, 0}, from::back, "from straight above: the heading of no horizontal travel is 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body.hit_dir(travelling(c.travel)), c.want);
    }
}

TEST_F(body_hits, four_square_hits_take_a_quarter_turn_a_sector)
{
    base_npc::static_params record;
    record.four_square_hit = true;
    // The body keeps only a pointer to this local record, so it has to be cleared before the test
    // returns.
    body.params = &record;
    using from = base_npc::hit_from;
    // Here the borders lie at 45 degrees and no two flags are combined. Travel of 0.75 and 0.66 is
    // 48.7 degrees from straight behind and counts as left, while 0.6 and 0.8 is 36.9 degrees and
    // counts as back.
    const struct {
        _vec3<float> travel;
        u32 want;
    } cases[] = {
        {{0, 0, -1}, from::front},       {{0, 0, 1}, from::back},        {{-1, 0, 0}, from::right},
        {{1, 0, 0}, from::left},         {{0.75f, 0, 0.66f}, from::left}, {{0.6f, 0, 0.8f}, from::back},
        {{-0.64f, 0, -0.768f}, from::front}, {{-0.72f, 0, -0.694f}, from::right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.travel.x << " " << c.travel.z);
        EXPECT_EQ(body.hit_dir(travelling(c.travel)), c.want);
    }
    // The fixture's body outlives the local record, so the pointer is dropped before the record
    // goes.
    body.params = nullptr;
}

// Which hits count, for the AI and for the health: by whom (nobody, the
// body itself, a living friend, a living enemy), of which type, blast or
// network, on a body with or without a friend group.
TEST_F(body_hits, which_hits_count)
{
    gtl::intrusive_ptr<npc_body> other{new npc_body};
    other->health = 1;
    enum by_whom { nobody, itself, friend_of, enemy_of, dead_one };
    // Between living friends, types 0, 1, 4 and 5 are refused, while 2 and 3 count. The refusal
    // needs a living initiator other than the body and a shared friend group. The forced flag
    // lifts it only in a network game, as the last two rows show by differing in nothing else.
    const struct {
        by_whom by;
        ehit_type type;
        u16 flags;
        u8 friends;  // the body's friend group; the other's is 2, or 3 as an enemy
        bool network;
        bool ai_valid;
        const char* what;
    } cases[] = {
        {friend_of, 5, 0, 2, false, false, "a friend's bullet"},
        {friend_of, 5, 0, 0, false, true, "a bullet on a body of no friend group"},
        {enemy_of, 5, 0, 2, false, true, "an enemy's bullet"},
        {friend_of, 0, 0, 2, false, false, "a friend's burn"},
        {friend_of, 1, 0, 2, false, false, "a friend's hit of type 1"},
        {friend_of, 2, 0, 2, false, true, "a friend's collision"},
        {friend_of, 3, 0, 2, false, true, "a friend's hit of type 3"},
        {friend_of, 4, 0, 2, false, false, "a friend's hit of type 4"},
        {itself, 4, 0, 2, false, true, "its own hit of type 4"},
        {nobody, 4, 0, 2, false, true, "a hit of type 4 of nobody"},
        {dead_one, 5, 0, 2, false, true, "a dead friend's bullet"},
        {itself, 5, hit_info::explosion, 2, false, true, "its own blast"},
        {friend_of, 5, hit_info::explosion, 2, false, false, "a friend's blast"},
        {friend_of, 5, hit_info::forced, 2, true, true, "a friend's hit the network sent"},
        {friend_of, 5, hit_info::forced, 2, false, false, "a forced hit outside a network game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body.friend_type = c.friends;
        // The body's group is 2 in all rows but one, so a group of 2 makes the other body a friend
        // and 3 makes it an enemy.
        other->friend_type = c.by == enemy_of ? 3 : 2;
        other->health = c.by == dead_one ? 0 : 1;
        hit_info h = travelling({0, 0, -1});
        h.type = c.type;
        h.flags = c.flags;
        // For nobody, the initiator stays empty. The friend, the enemy and the dead one are all
        // the same other body, told apart by the group and health set above.
        if (c.by == itself)
            h.initiator = gtl::weak_ptr<uobject>(&body);
        else if (c.by != nobody)
            h.initiator = gtl::weak_ptr<uobject>(other.get());
        // The mode is a global of the engine, so each row sets it and the test puts it back to 0
        // after the loop.
        engine.network_mode = c.network ? 1 : 0;
        EXPECT_EQ(body.ai_hit_valid(h), c.ai_valid);
        EXPECT_EQ(body.hit_valid(h), c.ai_valid);
        // Immortality is tried on each row, including those where the hit counted a moment ago. It
        // blocks the damage check whoever the initiator is, and is cleared again for the next row.
        body.npc_flags = base_npc_flag::vs_immortal;
        EXPECT_FALSE(body.hit_valid(h)) << "immortal";
        body.npc_flags = 0;
    }
    engine.network_mode = 0;
    body.friend_type = 0;
}

TEST_F(body_hits, a_hit_too_weak_to_count_is_none)
{
    // A hit taken may still be too weak for the health (the entity's own
    // floor), as the push of impulse 20 is.
    const struct {
        float power, impulse;
        u16 flags;
        bool taken, hurt;
    } cases[] = {
        {0.04f, 19, 0, false, false},
        {0.04f, 20, 0, true, false},
        {0.05f, 0, 0, true, true},
        {0.04f, 19, hit_info::forced, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.power << " " << c.impulse << " " << c.flags);
        // Health and count start afresh, so each row is judged by its own hit.
        body.health = 1;
        body.hits = 0;
        hit_info h = travelling({0, 0, -1}, c.power);
        h.impulse = c.impulse;
        h.flags = c.flags;
        EXPECT_EQ(body.hit(h), c.taken);
        EXPECT_EQ(body.health < 1, c.hurt);
        // The forced row is taken and hurts, yet its power of 0.04 means on_hit is not called, so
        // being taken and being told are separate conditions.
        EXPECT_EQ(body.hits, c.taken && c.power >= 0.05f ? 1 : 0) << "the kinds hear hits of 0.05 and more";
    }
    // The hit has the default power of 0.25, well above the floor, so only the flag can be the
    // reason it is refused.
    body.npc_flags = base_npc_flag::vs_invulnerable;
    hit_info h = travelling({0, 0, -1});
    EXPECT_FALSE(body.hit(h)) << "bullets fly through an invulnerable body";
    body.npc_flags = 0;
}

// Burns (type 0) add up, decaying by "burn_health_falloff" a second, until
// their sum passes "burn_health_sum": the body burns to death (health -1,
// dying from fire). Other hits adding up to "burn_health_interrupt" while
// it burns put the fire's death out.
TEST_F(body_hits, burns_add_up_to_a_burning_death_that_other_hits_put_out)
{
    level_test::manual_clock clock;
    clock.advance(100);
    base_npc::static_params record;
    // The sum of 0.35 is chosen so that two burns of 0.2 a second apart stay below it, at 0.3, and
    // a third soon after passes it.
    record.burn_health_sum = 0.35f;
    record.burn_health_falloff = 0.1f;
    record.burn_health_border = 0;
    record.burn_health_interrupt = 0.2f;
    record.hit_impulse_upper_bound = -1;
    body.params = &record;
    hit_info burn = travelling({0, 0, -1}, 0.2f);
    burn.type = 0;
    ASSERT_TRUE(body.hit(burn));
    EXPECT_NEAR(body.hit_processor.damage_sum, 0.2f, 1e-5f);
    for (int frame = 0; frame < 10; ++frame)
        clock.advance(100);  // a second: 0.1 decays
    ASSERT_TRUE(body.hit(burn));
    EXPECT_NEAR(body.hit_processor.damage_sum, 0.3f, 1e-4f) << "0.2 decayed by 0.1, and 0.2";
    // The health does not recover as the burn sum decays: two burns of 0.2 take it from 1 to 0.6.
    EXPECT_NEAR(body.health, 0.6f, 1e-5f);
    EXPECT_EQ(body.dying_from, 0) << "not past the sum";
    // One millisecond lets only 0.0001 decay, so the third burn brings the sum to nearly 0.5.
    clock.advance(1);
    ASSERT_TRUE(body.hit(burn));
    EXPECT_EQ(body.dying_from, 1) << "0.5 past 0.35: health -1";
    EXPECT_TRUE(body.is_dying());
    EXPECT_EQ(body.hit_processor.damage_sum, 0) << "the count starts over for what puts it out";

    // This burn has a power of 0.2, equal to burn_health_interrupt. If burns counted towards
    // putting the fire out, this one alone would do it.
    ASSERT_TRUE(body.hit(burn));
    EXPECT_EQ(body.dying_from, 1) << "burns do not put it out";
    // One bullet of 0.15 stays below the 0.2 needed and two make 0.3, so the change has to come
    // with the second. It also shows that the sum is kept between hits.
    hit_info bullet = travelling({0, 0, -1}, 0.15f);
    bullet.type = 5;
    body.hit(bullet);
    EXPECT_EQ(body.dying_from, 1) << "0.15 of 0.2";
    body.hit(bullet);
    EXPECT_EQ(body.dying_from, 0) << "a normal death replaces the burning one";
    body.params = nullptr;
}

TEST_F(body_hits, the_kinds_hear_a_change_of_health)
{
    hit_info h = travelling({0, 0, -1});
    ASSERT_TRUE(body.hit(h));
    EXPECT_EQ(body.hits, 1);
    EXPECT_FLOAT_EQ(body.last_old, 1.0f);
    EXPECT_FLOAT_EQ(body.last_new, 0.75f);
    EXPECT_EQ(body.last_dir, base_npc::hit_from::front);
    // A power of 0.01 is below the floor of 0.05, so on_hit must not be called and the count stays
    // at the 1 of the first hit.
    hit_info weak = travelling({0, 0, -1}, 0.01f);
    body.hit(weak);
    EXPECT_EQ(body.hits, 1) << "a hit below the floor changes nothing and is not told";
}

TEST_F(body_hits, dying_ends_once_a_death)
{
    hit_info h = travelling({0, 0, -1}, 1);
    // No dying phase is set, so die reaches die_end within the call itself. The update after it
    // must not end the same death again.
    ASSERT_TRUE(body.die(h));
    EXPECT_EQ(body.ends, 1) << "dead and not dying: at once";
    body.update_state(16);
    EXPECT_EQ(body.ends, 1);

    // The first call brings the dead body back and makes a new death possible. The second finds it
    // alive and must return false.
    ASSERT_TRUE(body.resurrect());
    EXPECT_FALSE(body.resurrect());
    // The mask is set before the death, so die finds a dying phase under way and leaves the end to
    // the updates.
    body.dying_mask = 2;  // a dying phase that outlasts the death
    body.die(h);
    EXPECT_EQ(body.ends, 1) << "still dying";
    body.update_state(16);
    EXPECT_EQ(body.ends, 1);
    // The test ends the phase by hand. Two updates follow, but the count rises only from 1 to 2,
    // so the first one ends the death and the second has nothing left to do.
    body.dying_mask = 0;
    body.update_state(16);
    body.update_state(16);
    EXPECT_EQ(body.ends, 2) << "the first update after the dying is over";
}

// Notes each initiator it is told of.
class noting_zombie final : public vs::itrigger_zombie {
public:
    explicit noting_zombie(bool on_suicide) : m_on_suicide(on_suicide) {}
    void begin(const gtl::weak_ptr<uobject>& initiator) override { told.push_back(initiator.get()); }
    bool signal_on_suicide() const override { return m_on_suicide; }
    // Plain pointers are kept for comparison only, and the size of the list shows how often the
    // trigger was told.
    std::vector<const uobject*> told;

private:
    bool m_on_suicide;
};

TEST_F(body_hits, the_zombie_triggers_hear_of_the_death_and_those_that_ask_of_a_suicide)
{
    npc_body killer;
    const gtl::weak_ptr<uobject> by(&killer);
    // Without the filter each linked trigger is told. With it, a trigger is told when its
    // signal_on_suicide equals the suicide argument, so plain and ameba swap places between the
    // last two rows.
    const struct {
        const char* name;
        bool filter, suicide;
        size_t plain_told, suicide_told;
    } cases[] = {
        {"a death tells every one", false, false, 1, 1},
        {"a suicide tells those that ask", true, true, 0, 1},
        {"filtered, not a suicide: those that do not ask", true, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row links new triggers and unlinks them before they leave scope, so the body never
        // holds a pointer to a destroyed one.
        noting_zombie plain(false), ameba(true);
        ASSERT_TRUE(body.zombie_triggers.link(&plain) && body.zombie_triggers.link(&ameba));
        // The body is dead and its mask empty before the call, so a mark found afterwards was set
        // by the call.
        body.health = 0;
        body.dying_mask = 0;
        EXPECT_EQ(body.call_zombies(by, c.filter, c.suicide), 0.0f) << "the health";
        // The counts are checked before the second call below, which runs without the filter and
        // tells both triggers again.
        EXPECT_EQ(plain.told.size(), c.plain_told);
        EXPECT_EQ(ameba.told.size(), c.suicide_told);
        for (const uobject* told : plain.told)
            EXPECT_EQ(told, &killer);
        // The mark needs two things at once: a dead body and a linked trigger. The checks that
        // follow take away one of them at a time.
        EXPECT_NE(body.dying_mask & 4u, 0u) << "a dead body they hold is marked";
        // The mark is still set from the call before, so this also shows that call_zombies removes
        // it from a living body.
        body.health = 1;
        (void)body.call_zombies(by, false, false);
        EXPECT_EQ(body.dying_mask & 4u, 0u) << "a living one is not";
        (void)body.zombie_triggers.unlink(&plain);
        (void)body.zombie_triggers.unlink(&ameba);
        // The body is dead again, but both triggers are unlinked by now, so the mark stays off.
        body.health = 0;
        (void)body.call_zombies(by, false, false);
        EXPECT_EQ(body.dying_mask & 4u, 0u) << "nor a dead one none holds";
        body.health = 1;
    }
}

TEST_F(body_hits, a_death_tells_its_zombie_triggers_the_killer)
{
    npc_body killer;
    noting_zombie held(false);
    ASSERT_TRUE(body.zombie_triggers.link(&held));
    hit_info h = travelling({0, 0, -1}, 1);
    h.initiator = gtl::weak_ptr<uobject>(&killer);
    ASSERT_TRUE(body.die(h));
    // The whole list is compared, so the trigger must be told exactly once and with the initiator
    // taken from the hit.
    EXPECT_EQ(held.told, (std::vector<const uobject*>{&killer}));
    // This is the bit that the test of dying sets by hand to keep a body dying. With a trigger
    // linked, the death must leave it clear.
    EXPECT_EQ(body.dying_mask & 2u, 0u) << "a held body plays no death motion";
    (void)body.zombie_triggers.unlink(&held);
}

} // namespace base_npc_hits_cases
