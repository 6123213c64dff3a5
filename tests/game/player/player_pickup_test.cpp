// The pickup (no engine start): the aim point on an object's ellipsoid and
// the angle weight, the scoring of tracked objects with its secondary rule
// and angle hysteresis, the NPC in front, the vision tracker's cone, the
// nearest item's delayed change, the busy inventory ending the use, and a
// player that goes while its job is queued or running.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/items/inventory_item_object.h"
#include "game/player/sight/cplayer_pickup.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace player_pickup_cases {

using object_ref = gtl::weak_ptr<uobject>;

// Overrides nothing, so the tests below run cplayer's own on_process_item and pickup_update.
class test_player final : public cplayer {};

constexpr float deg = 3.14159265f / 180.0f;

// A unit box (half extent `half`) at `position`, takeable as set.
class item final : public uobject {
public:
    item(_vec3<float> position, float half = 0.25f)
    {
        // No rotation, and the position sits in the last row, so the box axes match the world axes
        // and expected points can be worked out by hand.
        xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {position.x, position.y, position.z, 1}};
        bounding_box = {{-half, -half, -half, 1}, {half, half, half, 1}};
    }
    bool can_be_taken(const cplayer*, int, int& reason, int, u32) const override
    {
        // The reason is written before the answer returns, so a refusing item still reports
        // whether it is secondary.
        reason = secondary ? 1 : 0;
        return takeable;
    }
    bool is_alive() const override { return living; }
    // The default of 100 lies far past the distances used here; only a test that lowers `reach`
    // meets the limit.
    float usage_distance(human*) const override { return reach; }
    bool takeable = true;
    bool secondary = false;
    bool living = true;
    float reach = 100;
};

// A point `distance` ahead of the origin, `angle` degrees to the side.
_vec3<float> ahead(float distance, float angle)
{
    // Zero degrees is +z and positive angles turn toward +x: ahead(3, 40) gives about (1.93, 0,
    // 2.30), still 3 from the origin.
    return {distance * std::sin(angle * deg), 0, distance * std::cos(angle * deg)};
}

class pickup_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        player = new test_player;
        player->health = 1;
        level.control_entity(player.get());
        // The global points at a member of the fixture, so it must be cleared before the fixture
        // goes; TearDown does that.
        g_level = &level;
        // The eye stands at the origin looking along +z. score() passes the same two values as
        // literals, so a change here has to be made there too.
        player->pickup().view_origin = {0, 0, 0};
        player->pickup().view_direction = {0, 0, 1};
    }
    void TearDown() override { g_level = nullptr; }

    gtl::intrusive_ptr<item> place(_vec3<float> at)
    {
        gtl::intrusive_ptr<item> made(new item(at));
        // The fixture keeps its own reference, so raw pointers and weak references to the item
        // stay good even when a test drops the returned pointer.
        items.push_back(made);
        return made;
    }
    // One scoring pass over the objects in the given order.
    pickup_choice score(const std::vector<item*>& order)
    {
        // The choice starts empty on each pass, but the player's prev_best carries over from the
        // pass before. Tests that need independent passes reset it first.
        pickup_choice choice;
        for (item* candidate : order) {
            pickup_filter::object found;
            // A candidate the filter refuses never reaches the scoring, so it can neither win nor
            // become the previous best.
            if (pickup_filter::filter(*candidate, {0, 0, 0}, {0, 0, 1}, found))
                player->on_process_item(*candidate, found.distance, found.cosine, found.point, choice);
        }
        return choice;
    }

    // Members are destroyed in reverse order: the items go first, then the player, and the level
    // last.
    support::level_double level;
    gtl::intrusive_ptr<test_player> player;
    std::vector<gtl::intrusive_ptr<item>> items;
};

TEST(pickup_aim, the_point_lies_on_the_ray_or_on_the_ellipsoid_and_behind_the_eye_is_refused)
{
    struct row {
        const char* name;
        _vec3<float> centre;
        bool accepted;
        _vec3<float> point;
    };
    // In the side row the ray's nearest point (0, 0, 5) is 2 away from the centre. The aim point
    // is pulled back toward the ray along x, to 1.749. That is 0.251 from the centre, just over
    // the half extent of 0.25, and the 1e-4 tolerance is fine enough to tell the two apart.
    const row rows[] = {
        {"straight ahead: the ray's point nearest the centre", {0, 0, 5}, true, {0, 0, 5}},
        {"to the side: moved onto the ellipsoid", {2, 0, 5}, true, {2 - 0.251f, 0, 5}},
        {"behind the eye", {0, 0, -5}, false, {}},
    };
    for (const row& r : rows) {
        gtl::intrusive_ptr<item> box(new item(r.centre));
        pickup_filter::object found;
        ASSERT_EQ(pickup_filter::filter(*box, {0, 0, 0}, {0, 0, 1}, found), r.accepted) << r.name;
        // Nothing is promised about `found` after a refusal, so its fields are not looked at.
        if (!r.accepted)
            continue;
        EXPECT_NEAR(found.point.x, r.point.x, 1e-4f) << r.name;
        EXPECT_NEAR(found.point.y, r.point.y, 1e-4f) << r.name;
        EXPECT_NEAR(found.point.z, r.point.z, 1e-4f) << r.name;
        // Distance and cosine belong to the aim point, not the centre. For the side row the length
        // is about 5.297 and the cosine about 0.944, where the centre would give 5.385 and 0.928.
        const float length = std::sqrt(r.point.x * r.point.x + r.point.z * r.point.z);
        EXPECT_NEAR(found.distance, length, 1e-4f) << r.name;
        EXPECT_NEAR(found.cosine, r.point.z / length, 1e-4f) << r.name;
        EXPECT_EQ(found.object, box.get());
    }
}

TEST(pickup_aim, the_weight_falls_with_the_angle_to_its_floor_at_73_degrees)
{
    // Straight ahead the weight is a full 1 plus the floor of 0.001, so even the widest angle
    // keeps a weight above zero.
    EXPECT_NEAR(pickup_weight(1), 1.001f, 1e-6f);
    EXPECT_GT(pickup_weight(std::cos(0 * deg)), pickup_weight(std::cos(40 * deg)));
    // Right at the edge of the fall-off rounding may leave a trace above the floor, hence the
    // tolerance; at 80 degrees the floor itself is expected.
    EXPECT_NEAR(pickup_weight(std::cos(73 * deg)), 0.001f, 1e-4f);
    EXPECT_FLOAT_EQ(pickup_weight(std::cos(80 * deg)), 0.001f);
    // Without a clamp, an arc cosine of -3 would be NaN and this comparison would fail.
    EXPECT_FLOAT_EQ(pickup_weight(-3), 0.001f) << "a cosine past -1 is clamped";
}

TEST_F(pickup_test, the_item_ahead_wins_over_one_40_degrees_off_in_either_order)
{
    // Both items are 3 away, so only the angle can decide between them.
    const auto straight = place(ahead(3, 0));
    const auto off = place(ahead(3, 40));
    for (const bool straight_first : {true, false}) {
        // Otherwise the straight item from the first round would still be the previous best, and
        // the wider one would be held back by the hysteresis instead of losing on score.
        player->pickup().prev_best.reset();
        const pickup_choice choice =
            straight_first ? score({straight.get(), off.get()}) : score({off.get(), straight.get()});
        EXPECT_EQ(choice.best, straight.get()) << (straight_first ? "straight first" : "off first");
        EXPECT_FALSE(choice.secondary);
    }
}

// An inventory item at `position` that may be taken, held or not.
class hung_item final : public inventory_item_object {
public:
    explicit hung_item(_vec3<float> position)
    {
        xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {position.x, position.y, position.z, 1}};
        bounding_box = {{-0.25f, -0.25f, -0.25f, 1}, {0.25f, 0.25f, 0.25f, 1}};
        // Unlike `item`, this class leaves is_alive() alone and gives itself health instead.
        health = 1;
    }
    bool can_be_taken(const cplayer*, int, int& reason, int, u32) const override
    {
        reason = 0;
        return true;
    }
    float usage_distance(human*) const override { return 100; }
};

// The holder is offered when the hung item has the mark and the holder exists, unless that holder
// is an inventory item lacking the mark itself. The rows take these conditions one at a time.
TEST_F(pickup_test, a_held_item_offers_its_holder_in_its_place)
{
    gtl::intrusive_ptr<uobject> rack(new uobject);
    gtl::intrusive_ptr<hung_item> marked_rack(new hung_item({0, 0, 3})), plain_rack(new hung_item({0, 0, 3}));
    marked_rack->held_mark(true);
    struct row {
        const char* name;
        bool marked;
        uobject* holder;
        bool offers_holder;
    };
    const row rows[] = {
        {"marked, on a plain object", true, rack.get(), true},
        {"marked, on an item with the mark", true, marked_rack.get(), true},
        {"marked, on an item without it", true, plain_rack.get(), false},
        {"marked, on nothing", true, nullptr, false},
        {"not marked, on a plain object", false, rack.get(), false},
    };
    for (const row& r : rows) {
        gtl::intrusive_ptr<hung_item> hung(new hung_item(ahead(2, 0)));
        hung->held_mark(r.marked);
        // The link is weak and keeps nothing alive; the racks are owned by the test and outlast
        // each row.
        hung->parent = gtl::weak_ptr<uobject>(r.holder);
        EXPECT_EQ(pickup_holder_of(*hung), r.offers_holder ? r.holder : nullptr) << r.name;
        player->pickup().prev_best.reset();
        pickup_choice choice;
        pickup_filter::object found;
        ASSERT_TRUE(pickup_filter::filter(*hung, {0, 0, 0}, {0, 0, 1}, found)) << r.name;
        player->on_process_item(*hung, found.distance, found.cosine, found.point, choice);
        // `best` names the object that won the scoring, while chosen() names what is offered to
        // the player. They differ only in the rows where the holder steps in.
        EXPECT_EQ(choice.best, hung.get()) << r.name << ": the item itself scores";
        EXPECT_EQ(choice.chosen(), r.offers_holder ? r.holder : hung.get()) << r.name;
        // Unlinked before the item is released, so it goes without a holder.
        hung->parent.reset();
    }
    EXPECT_EQ(marked_rack->flags_active & inventory_item_object::held_flag, inventory_item_object::held_flag)
        << "the mark is a bit of the saved flags";
}

// The hung item at 3 is scored first and brings in its rack. The plain item at 1 then takes over
// `best` and `direct`, yet the rack remembered from the first step is still what chosen() returns.
TEST_F(pickup_test, a_held_best_keeps_its_holder_chosen_over_a_later_plain_best)
{
    gtl::intrusive_ptr<uobject> rack(new uobject);
    gtl::intrusive_ptr<hung_item> hung(new hung_item(ahead(3, 0)));
    hung->held_mark(true);
    hung->parent = gtl::weak_ptr<uobject>(rack.get());
    const auto nearer = place(ahead(1, 0));
    pickup_choice choice;
    // The casts give both list elements one type; a braced list of hung_item* and item* would not
    // compile in a range-for.
    for (uobject* candidate : {static_cast<uobject*>(hung.get()), static_cast<uobject*>(nearer.get())}) {
        pickup_filter::object found;
        ASSERT_TRUE(pickup_filter::filter(*candidate, {0, 0, 0}, {0, 0, 1}, found));
        player->on_process_item(*candidate, found.distance, found.cosine, found.point, choice);
    }
    EXPECT_EQ(choice.best, nearer.get());
    EXPECT_EQ(choice.direct, nearer.get());
    EXPECT_EQ(choice.chosen(), rack.get()) << "a living holder choice comes first";
    hung->parent.reset();
}

// The secondary item is both nearer (1 against 4) and better centred (0 against 5 degrees), so it
// loses by the rule and not by its place. Both orders are tried because the plain one must
// displace it when late and resist it when early.
TEST_F(pickup_test, a_secondary_item_is_chosen_only_without_any_other)
{
    const auto near_secondary = place(ahead(1, 0));
    near_secondary->secondary = true;
    const auto far_plain = place(ahead(4, 5));
    player->pickup().prev_best.reset();
    EXPECT_EQ(score({near_secondary.get(), far_plain.get()}).best, far_plain.get());
    player->pickup().prev_best.reset();
    EXPECT_EQ(score({far_plain.get(), near_secondary.get()}).best, far_plain.get());
    player->pickup().prev_best.reset();
    const pickup_choice alone = score({near_secondary.get()});
    EXPECT_EQ(alone.best, near_secondary.get());
    EXPECT_TRUE(alone.secondary);
}

TEST_F(pickup_test, a_wider_item_cannot_take_over_from_a_living_previous_best)
{
    const auto first = place(ahead(3, 10));
    const auto wider = place(ahead(3, 25));
    // This pass also records `first` as the player's previous best, which the next pass depends
    // on.
    EXPECT_EQ(score({first.get()}).best, first.get());
    // `first` is not among the candidates here; being remembered and alive is enough to shut out
    // the item at 25 degrees.
    EXPECT_EQ(score({wider.get()}).best, nullptr) << "the wider one is skipped while the first lives";
    first->living = false;
    EXPECT_EQ(score({wider.get()}).best, wider.get()) << "a dead previous best holds nothing back";
}

TEST_F(pickup_test, an_item_the_player_took_holds_nothing_back)
{
    const auto taken = place(ahead(3, 10));
    const auto wider = place(ahead(3, 25));
    EXPECT_EQ(score({taken.get()}).best, taken.get());
    // Same setup as the test before, but the previous best stays alive and is released by
    // belonging to the player.
    taken->parent = object_ref(static_cast<uobject*>(player.get()));
    EXPECT_EQ(score({wider.get()}).best, wider.get()) << "the player's own item is offered no more";
    taken->parent = {};
}

// Each item fails one condition only: the first is in reach but refuses, the second agrees but
// lies 20 away with a reach of 10.
TEST_F(pickup_test, what_cannot_be_taken_or_lies_beyond_its_reach_is_not_chosen)
{
    const auto refused = place(ahead(2, 0));
    refused->takeable = false;
    const auto far = place(ahead(20, 0));
    far->reach = 10;
    player->pickup().prev_best.reset();
    EXPECT_EQ(score({refused.get(), far.get()}).best, nullptr);
}

class npc_kind : public base_npc {
public:
    bool is_alive() const override { return living; }
    bool is_friend(const uobject* other) const override { return other == pal; }
    // No test sets this, so is_friend() is false for the player. The rows called friend below are
    // simply NPCs that the player does not count as an enemy.
    const uobject* pal = nullptr;
    bool living = true;
};
using test_npc = uobject_t<npc_kind, 0, 25>;

class enemy_player final : public cplayer {
public:
    bool is_enemy(const uobject* other) const override { return other == foe; }
    const uobject* foe = nullptr;
};

TEST(pickup_npc, the_npc_in_front_by_the_friend_and_enemy_distances)
{
    struct row {
        const char* name;
        float distance;
        bool enemy;
        bool alive;
        int flag;
        bool in_front;
    };
    // Friend distance 2, enemy distance 5.
    const row rows[] = {
        {"a friend within reach", 1.5f, false, true, 0, true},
        {"a friend too far", 3, false, true, 0, false},
        {"an enemy within the enemy distance", 4, true, true, 0, true},
        {"the flag clears an enemy", 4, true, true, 1, false},
        {"a dead one", 1, false, false, 0, false},
    };
    for (const row& r : rows) {
        gtl::intrusive_ptr<enemy_player> player(new enemy_player);
        gtl::intrusive_ptr<test_npc> npc(new test_npc);
        // The box is 0.5 deep on each side, so shifting the centre by 0.5 puts its front face
        // exactly `distance` along the ray: for 1.5 the centre is at 2 and the face at 1.5.
        npc->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, r.distance + 0.5f, 1}};
        npc->bounding_box = {{-0.5f, -1, -0.5f, 1}, {0.5f, 1, 0.5f, 1}};
        npc->living = r.alive;
        if (r.enemy)
            player->foe = npc.get();
        feel::vision::front front;
        pickup_process_npc(*player, *npc, {0, 0, 0}, {0, 0, 1}, r.flag, 2, 5, front);
        EXPECT_EQ(front.npc.get() == npc.get(), r.in_front) << r.name;
        // enemy_near follows the enemy relation even where the flag keeps the NPC out of
        // `front.npc`: that row expects no NPC but a near enemy.
        EXPECT_EQ(front.enemy_near, r.enemy) << r.name;
    }
    gtl::intrusive_ptr<enemy_player> player(new enemy_player);
    gtl::intrusive_ptr<test_npc> beside(new test_npc);
    // The box spans x from 2.5 to 3.5, while the ray runs along x = 0.
    beside->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 1, 1}};
    beside->bounding_box = {{-0.5f, -1, -0.5f, 1}, {0.5f, 1, 0.5f, 1}};
    feel::vision::front front;
    pickup_process_npc(*player, *beside, {0, 0, 0}, {0, 0, 1}, 0, 2, 5, front);
    EXPECT_EQ(front.npc.get(), nullptr) << "the ray passes beside its box";
}

TEST(pickup_vision, the_tracker_keeps_the_candidates_in_its_cone_but_never_its_owner)
{
    gtl::intrusive_ptr<test_player> owner(new test_player);
    gtl::intrusive_ptr<item> front_item(new item({0, 0, 4})), behind(new item({0, 0, -4}));
    // Beside and a little behind: its body lies outside the cone.
    gtl::intrusive_ptr<item> aside(new item({-4, 0, -1}));
    feel::vision vision;
    // The owner is accepted as a candidate like the others, so leaving it out is the work of
    // process_frustum.
    for (uobject* candidate : {static_cast<uobject*>(front_item.get()), static_cast<uobject*>(behind.get()),
                               static_cast<uobject*>(aside.get()), static_cast<uobject*>(owner.get())})
        ASSERT_TRUE(vision.add_candidate(*candidate));
    vision.serial = true;
    vision.process_frustum(owner.get(), {0, 0, 0}, {0, 0, 1}, 0.001f, 0, 4, 1);
    u_vector<feel::vision::record> records;
    vision.copy_records(records);
    // Stops the test here on a wrong count, since records[0] is read next.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].object.get(), front_item.get());
    EXPECT_EQ(records[0].flags & feel::vision::in_view, feel::vision::in_view);
    vision.clear_records();
    // The vector still holds the earlier record, so finding it empty shows that copy_records
    // replaces the contents and does not append.
    vision.copy_records(records);
    EXPECT_TRUE(records.empty());
}

// The state goes from idle to change_pending on the first update, to change_due when the timer
// fires, and back to idle on the update that applies the change. The timer itself does not touch
// nearest_item.
TEST_F(pickup_test, the_nearest_item_changes_only_after_its_timer_and_the_use_ends_with_it)
{
    // Without a pickup view nothing is chosen: the offered item goes, late.
    const auto held = place(ahead(1, 0));
    player->nearest_item = object_ref(held.get());
    player->flags1 |= player_flags1::use_in_progress;
    player->pickup_update(0);
    EXPECT_EQ(player->nearest_item.get(), held.get()) << "the change waits for its timer";
    EXPECT_EQ(player->pickup().nearest_state, player_pickup::change_pending);
    player->pickup_update(0);
    EXPECT_EQ(player->pickup().nearest_state, player_pickup::change_pending) << "one timer only";
    const u32 now = engine.timing().engine_time();
    // Running the queue by hand with a time 10 past now fires the timer without any waiting; a
    // delay longer than that would leave the state pending.
    engine.timing().queue().execute(now + 10);
    EXPECT_EQ(player->pickup().nearest_state, player_pickup::change_due);
    player->pickup_update(0);
    EXPECT_EQ(player->nearest_item.get(), nullptr);
    EXPECT_EQ(player->use_target.get(), nullptr);
    EXPECT_FALSE(player->flags1 & player_flags1::use_in_progress) << "the running use ended";
    EXPECT_EQ(player->pickup().nearest_state, player_pickup::idle);
}

TEST_F(pickup_test, on_a_ladder_the_use_ends_every_frame)
{
    const auto rung = place(ahead(1, 0));
    player->ladder = object_ref(rung.get());
    // The second frame sets the item and the use flag again, to show that the ladder ends the use
    // each time and not just on the first step.
    for (int frame = 0; frame < 2; ++frame) {
        // The returned pointer is dropped at once, but the fixture still owns the item. If it did
        // not, the weak reference would lapse and the null check below would pass for the wrong
        // reason.
        player->nearest_item = object_ref(place(ahead(1, 0)).get());
        player->flags1 |= player_flags1::use_in_progress;
        player->pickup_update(1);
        EXPECT_EQ(player->nearest_item.get(), nullptr) << frame;
        EXPECT_FALSE(player->flags1 & player_flags1::use_in_progress) << frame;
    }
    // Here the item is dropped within the same update, unlike the delayed change of the test
    // above.
    EXPECT_EQ(player->pickup().nearest_state, player_pickup::idle) << "no change was scheduled";
}

TEST_F(pickup_test, a_player_that_goes_withdraws_its_queued_job_and_waits_for_a_running_one)
{
    // Queued and never run: the player's end blanks it.
    {
        // This test has started no workers yet, so the job is still waiting when the player is
        // released at the end of the block.
        gtl::intrusive_ptr<test_player> other(new test_player);
        other->health = 1;
        other->pickup_update(1);
    }
    // A blanked job still counts as run; one left in the ring would touch
    // the gone player (the sanitizer's fault).
    while (engine.pool().help()) {
    }
    // With workers the jobs run while players come and go.
    engine.pool().spawnworkers(6);
    // Many rounds vary the timing, so that players go while their job is waiting, running or
    // already done.
    for (int round = 0; round < 200; ++round) {
        gtl::intrusive_ptr<test_player> other(new test_player);
        other->health = 1;
        other->pickup_update(1);
        // A second update follows at once, when the first job may still be outstanding.
        other->pickup_update(1);
        // Odd rounds unload the player explicitly before its release, even rounds only release it,
        // so both ways of going are covered.
        if (round % 2)
            other->unload_dynamic();
    }
    // The workers stop first; the loop after it then clears whatever they left, so no job carries
    // over into a later test.
    engine.pool().exitworkers();
    while (engine.pool().help()) {
    }
}

} // namespace player_pickup_cases
