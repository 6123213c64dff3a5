// The player's use of the nearest item (no engine): which use operation the
// keys call, the useless-item answer, the ring of the objects used last,
// the selection for the control entity, and a weapon's use carried through
// the single-play core's queue to the applied events; the landing track's
// factor and the loot factors.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include <cmath>

#include "game/player/player_settings.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/player/sight/cplayer_use.h"
#include "game/player/player_static_params.h"
#include "game/startup/single_play_core.h"
#include "objects/base/cplayer.h"
#include "objects/vs/player_triggers.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"

namespace player_use_cases {

using object_ref = gtl::weak_ptr<uobject>;

class test_player final : public cplayer {};

// Answers can_be_taken as set and notes each use call as a letter.
class usable final : public uobject {
public:
    // The answer and the reason are set apart from each other, so a test can offer an object that
    // accepts and still gives a reason, or one that refuses without any.
    bool can_be_taken(const cplayer*, int, int& reason, int, u32) const override
    {
        reason = answer_reason;
        return accepts;
    }
    bool is_alive() const override { return living; }
    void show_useless_item() override { seen += 'u'; }
    // The small 's' and 'x' note the selection, the other letters the use itself. None of these
    // overrides calls its base, so a use ends here as a letter and needs no network core.
    void use_selected(const object_ref&, int) override { seen += 's'; }
    void use_unselected(const object_ref&, int) override { seen += 'x'; }
    void net_use_begin(const object_ref&) override { seen += 'b'; }
    void net_use_use(const object_ref&) override { seen += 'U'; }
    void net_use_alt(const object_ref&) override { seen += 'a'; }
    void net_use_end(const object_ref&) override { seen += 'e'; }
    void net_use_take(const object_ref&) override { seen += 't'; }
    // The defaults describe the plain case: taken without a reason, and alive. A test changes just
    // the field it is about.
    bool accepts = true;
    int answer_reason = 0;
    bool living = true;
    std::string seen;
};

class player_use : public ::testing::Test {
protected:
    void SetUp() override
    {
        player = new test_player;
        player->health = 1;
        // Selection is told only for the control entity, so without this line the 's' and 'x' in
        // the expected strings would be missing.
        level.control_entity(player.get());
        g_level = &level;
    }
    // g_level points at a member of the fixture, so it is cleared before that member is destroyed.
    // The player is released after this, with no level set.
    void TearDown() override { g_level = nullptr; }
    // Puts a new object in front of the player, as the pickup would. The player gets only a weak
    // reference, so the caller must keep the returned pointer for as long as the object is to be
    // found. A finished or refused use empties nearest_item, which is why tests call this again
    // before the next press.
    gtl::intrusive_ptr<usable> offered()
    {
        gtl::intrusive_ptr<usable> object(new usable);
        player->nearest_item = object_ref(object.get());
        return object;
    }
    bool use_started() const { return (player->flags1 & player_flags1::use_in_progress) != 0; }

    support::level_double level;
    gtl::intrusive_ptr<test_player> player;
};

TEST_F(player_use, a_press_and_release_begin_and_end_the_use_once)
{
    auto door = offered();
    player->start_using(0, 0);
    EXPECT_EQ(door->seen, "sb") << "selected, then begun";
    EXPECT_TRUE(use_started());
    // The unchanged string also shows that the repeated press sends no second selection.
    player->start_using(0, 0);
    EXPECT_EQ(door->seen, "sb") << "a use already running does not begin again";
    player->finish_using(0, 0);
    EXPECT_EQ(door->seen, "sbxe") << "unselected, then ended";
    EXPECT_FALSE(use_started());
    EXPECT_EQ(player->nearest_item.get(), nullptr) << "the pickup sets it again";
}

TEST_F(player_use, the_used_ring_keeps_one_object_from_being_used_twice_until_eight_others_were)
{
    auto box = offered();
    player->start_using(0, 0);
    player->finish_using(0, 0);
    // The release emptied nearest_item. The same object is put back by hand so that the second
    // press really meets it, and it is the ring that turns it down, not a missing target.
    player->nearest_item = object_ref(box.get());
    player->start_using(0, 0);
    // The trace is "sbxe" from the first press and release, then a lone 's': the object is still
    // selected on the second press, but no begin follows and the use does not count as started.
    EXPECT_EQ(box->seen, "sbxes") << "the second press uses nothing";
    EXPECT_FALSE(use_started());
    EXPECT_EQ(player->nearest_item.get(), nullptr);

    // The array keeps the objects alive to the end of the test, so the ring is passed by distinct
    // objects and not by one that is made anew.
    gtl::intrusive_ptr<usable> others[cplayer::used_ring_size];
    for (auto& other : others) {
        other = offered();
        player->start_using(0, 0);
        player->finish_using(0, 0);
        // Each of the others must really have been used, or the count of uses that frees the first
        // object would not be reached. Only the single begin and the closing end are checked; the
        // selection letters are left open.
        ASSERT_EQ(std::count(other->seen.begin(), other->seen.end(), 'b'), 1) << other->seen;
        ASSERT_EQ(other->seen.back(), 'e') << other->seen;
    }
    player->nearest_item = object_ref(box.get());
    player->start_using(0, 0);
    // Only the last letter is looked at: a 'b' after the earlier "sbxes" can come only from this
    // press.
    EXPECT_EQ(box->seen.back(), 'b') << "eight other uses later it is used again";
}

TEST_F(player_use, an_object_that_answers_a_reason_gives_its_useless_hint_once)
{
    struct row {
        // A reason other than 0 replaces the begin with the useless hint, whether or not the
        // object accepts, and the use still counts as started. Only a refusal with reason 0 leaves
        // the use unstarted, with nothing but the selection noted.
        const char* what;
        bool accepts;
        int reason;
        const char* seen;
        bool started;
    } rows[] = {
        {"a reason, accepted", true, 3, "su", true},
        {"a reason, refused", false, 3, "su", true},
        {"refused without a reason", false, 0, "s", false},
    };
    for (const row& r : rows) {
        // No row releases the key, so the first two leave the use running, and a running use would
        // swallow the next row's press. The cast is needed because ~ widens its operand to int.
        player->flags1 &= u8(~player_flags1::use_in_progress);
        // The selection is likewise left on without a release; clearing it lets the next object
        // get its own 's'.
        player->use_selected_now = false;
        auto thing = offered();
        thing->accepts = r.accepts;
        thing->answer_reason = r.reason;
        player->start_using(0, 0);
        EXPECT_EQ(thing->seen, r.seen) << r.what;
        EXPECT_EQ(use_started(), r.started) << r.what << ": holding the key does not repeat it";
        EXPECT_EQ(player->nearest_item.get(), nullptr) << r.what;
    }
}

TEST_F(player_use, the_keys_choose_use_alternative_use_and_take)
{
    struct row {
        const char* what;
        // The press pair goes to start_using and the release pair to finish_using. With hui set
        // the press sends 'a' in place of 'b', and the release then only unselects, giving "sax".
        // With rui set on this plain object the letters are the same as with neither.
        int rui_press, hui_press, rui_release, hui_release;
        const char* seen;
    } rows[] = {
        {"use", 0, 0, 0, 0, "sbxe"},
        {"alternative use, released without an end", 0, 1, 0, 1, "sax"},
        {"rui on a plain object is the plain use", 1, 0, 1, 0, "sbxe"},
    };
    for (const row& r : rows) {
        auto thing = offered();
        player->start_using(r.rui_press, r.hui_press);
        // Every row ends with a release that leaves no use running, so the next row can start
        // without resetting the flags by hand.
        player->finish_using(r.rui_release, r.hui_release);
        EXPECT_EQ(thing->seen, r.seen) << r.what;
        EXPECT_FALSE(use_started()) << r.what;
    }

    auto gone = offered();
    // The object still exists and nearest_item still refers to it; only is_alive answers false.
    // That is enough for it not even to be selected.
    gone->living = false;
    player->start_using(0, 0);
    player->finish_using(0, 0);
    EXPECT_EQ(gone->seen, "") << "a nearest item that died is no nearest item";

    auto blocked = offered();
    player->use_blocked = true;
    player->start_using(0, 0);
    // The empty string shows that the block takes effect ahead of the selection, not just ahead of
    // the begin.
    EXPECT_EQ(blocked->seen, "") << "use blocked";
    player->use_blocked = false;
}

TEST_F(player_use, the_bound_use_key_begins_on_press_and_ends_on_release)
{
    auto thing = offered();
    constexpr int use_action = 35;
    // Goes in through the key handler instead of start_using, and must give the same letters as a
    // direct press and release with both arguments 0.
    EXPECT_TRUE(player->rcv_key_press(use_action, 0, 0, 0));
    EXPECT_EQ(thing->seen, "sb");
    EXPECT_TRUE(player->flags1 & player_flags1::use_key_held);
    EXPECT_TRUE(player->rcv_key_release(use_action, 0, 0, 0));
    EXPECT_EQ(thing->seen, "sbxe");
    EXPECT_FALSE(player->flags1 & player_flags1::use_key_held);
    // The release both clears the held flag and sets a separate released flag, so the two are not
    // simply opposites of one bit.
    EXPECT_TRUE(player->flags1 & player_flags1::use_key_released);
}

TEST_F(player_use, only_the_control_entity_selects)
{
    auto thing = offered();
    player->on_use_selected(1);
    player->on_use_selected(1);
    EXPECT_EQ(thing->seen, "s") << "told once";
    player->on_use_unselected(0);
    player->on_use_unselected(0);
    EXPECT_EQ(thing->seen, "sx");
    // The last call left the object unselected, so a further on_use_selected would normally add an
    // 's'. That it adds none is due to the missing control entity alone.
    level.control_entity(nullptr);
    player->on_use_selected(1);
    EXPECT_EQ(thing->seen, "sx");
}

// A weapon whose applied use events are noted, which sends what a real one
// sends for a plain use.
class noted_target final : public uobject {
public:
    // Unlike the overrides of usable, these pass on to uobject, whose version puts the use in the
    // core's queue. The capital letters below are written only when a queued use is applied.
    void net_use_begin(const object_ref& user) override { uobject::net_use_begin(user); }
    void net_use_end(const object_ref& user) override { uobject::net_use_end(user); }
    bool can_be_taken(const cplayer*, int, int& reason, int, u32) const override
    {
        // Reason 0 together with acceptance keeps start_using on the plain begin. Any other reason
        // would lead to the useless hint, and no begin would be queued.
        reason = 0;
        return true;
    }
    void use_begin(const object_ref&) override { seen += "B"; }
    void use_end(const object_ref&) override { seen += "E"; }
    std::string seen;
};

TEST_F(player_use, a_use_reaches_the_object_through_the_cores_queue_at_the_serial_step)
{
    single_play_core core;
    // The local core stands in for the global one, and the former pointer is kept. It must be put
    // back before the core goes out of scope, or unet would point at a dead object. The checks
    // here are EXPECTs, which do not leave the test early, so the last line is reached even after
    // a failure.
    net_core* previous = std::exchange(unet, &core);
    gtl::intrusive_ptr<noted_target> lever(new noted_target);
    player->nearest_item = object_ref(lever.get());
    player->start_using(0, 0);
    player->finish_using(0, 0);
    // The two entries are the begin and the end. Selecting and unselecting add nothing to the
    // queue.
    EXPECT_EQ(core.uses_queued(), 2u);
    EXPECT_EQ(lever->seen, "") << "nothing before the serial step";
    core.update_serial();
    EXPECT_EQ(lever->seen, "BE") << "begin, then end, in the order sent";
    unet = previous;
}

// An object with a call-out reaction (255 none, 0 enemy, 1 medkit ...).
class called_out final : public uobject {
public:
    // In the initializer the outer name is the member and the inner one the parameter, so the
    // shared name works.
    explicit called_out(u8 reaction) : reaction(reaction) {}
    u8 reaction_type() const override { return reaction; }
    u8 reaction;
};

class calling_player final : public cplayer {
public:
    // Enmity is plain pointer identity, so a test decides by setting foe who counts as an enemy.
    // The pointer owns nothing.
    bool is_enemy(const uobject* other) const override { return other == foe; }
    const uobject* foe = nullptr;
};

TEST(player_call_out, is_sent_as_use_mode_11_by_the_reaction_and_marks_an_enemy_when_applied)
{
    single_play_core core;
    net_core* previous = std::exchange(unet, &core);
    struct row {
        const char* name;
        u8 reaction;
        bool enemy;
        bool sent;
    };
    // The reaction is decisive first: 255 sends nothing even for an enemy. Reaction 0 is sent only
    // if the object really is an enemy, while 1 needs no enemy.
    const row rows[] = {
        {"no reaction", 255, true, false},
        {"an enemy's reaction, no enemy", 0, false, false},
        {"an enemy", 0, true, true},
        {"a medkit", 1, false, true},
    };
    for (const row& r : rows) {
        // A new player for every row starts without a marked enemy, so a mark found below comes
        // from this row.
        gtl::intrusive_ptr<calling_player> player(new calling_player);
        player->health = 1;
        gtl::intrusive_ptr<called_out> object(new called_out(r.reaction));
        player->foe = r.enemy ? object.get() : nullptr;
        player->send_use_info_of(object.get());
        // The count is 1 and not a running total because update_serial empties the queue at the
        // end of each row.
        EXPECT_EQ(core.uses_queued(), r.sent ? 1u : 0u) << r.name;
        core.update_serial();
        // Compares two truths: the object is marked exactly when the call was both sent and aimed
        // at an enemy. The first row has an enemy but sends nothing, and the medkit is sent but is
        // no enemy, so neither leaves a mark.
        EXPECT_EQ(player->marked_enemy.get() == object.get(), r.sent && r.enemy)
            << r.name << ": applied, an enemy becomes the marked one";
    }
    gtl::intrusive_ptr<calling_player> player(new calling_player);
    // With foe left null, is_enemy would answer true for a null object, so an empty find has to be
    // turned away by itself.
    player->send_use_info_of(nullptr);
    EXPECT_EQ(core.uses_queued(), 0u) << "nothing found, nothing sent";
    unet = previous;
}

// What a player's network-base triggers hear, one letter a notice.
struct heard_base_uses final : vs::itrigger_net_base_used {
    void on_enemy() override { heard += 'E'; }
    // Capital 'A' is ammo and small 'a' the first base; the case of the letter keeps the two
    // notices apart.
    void on_ammo() override { heard += 'A'; }
    void on_medkit() override { heard += 'M'; }
    void on_base_a() override { heard += 'a'; }
    void on_base_b() override { heard += 'b'; }
    void on_base_c() override { heard += 'c'; }
    std::string heard;
};

// An applied call-out tells the receiving player's triggers what it named:
// an enemy, else the object's reaction type.
TEST(player_call_out, an_applied_call_out_tells_the_triggers_what_it_named)
{
    // Reactions 1 to 5 each name their own notice. Reaction 0 speaks only for a real enemy, and 6
    // and 255 name nothing, so the triggers stay silent.
    const struct {
        u8 reaction;
        bool enemy;
        const char* heard;
    } rows[] = {
        {0, true, "E"}, {1, false, "M"}, {2, false, "A"}, {3, false, "a"},
        {4, false, "b"}, {5, false, "c"}, {0, false, ""}, {6, false, ""}, {255, false, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.reaction));
        gtl::intrusive_ptr<calling_player> player(new calling_player);
        player->health = 1;
        gtl::intrusive_ptr<called_out> object(new called_out(r.reaction));
        player->foe = r.enemy ? object.get() : nullptr;
        heard_base_uses triggers;
        ASSERT_TRUE(player->script_triggers.net_base_used.add(&triggers));
        // Applies the call-out directly, so this test needs neither a core nor a queue.
        player->net_apply_use_info(object.get(), 0);
        EXPECT_EQ(triggers.heard, r.heard);
    }
}

TEST(player_call_out, the_search_takes_the_seen_object_nearest_the_view_below_the_border)
{
    gtl::intrusive_ptr<calling_player> player(new calling_player);
    const auto at = [](float x, float z) {
        gtl::intrusive_ptr<uobject> made(new uobject);
        made->xform.c = {x, 0, z, 1};
        return made;
    };
    // sin² a · d: 0.5 m off at 4 m is 0.0615, 1 m off at 2 m 0.447, behind
    // the eye none.
    gtl::intrusive_ptr<uobject> near_line = at(0.5f, 4), far_off = at(1, 2), behind = at(0, -3);
    feel::vision& seen = player->pickup().vision;
    // All three must be accepted as candidates, otherwise a search that finds nothing could pass
    // for the wrong reason.
    for (uobject* o : {near_line.get(), far_off.get(), behind.get()})
        ASSERT_TRUE(seen.add_candidate(*o));
    seen.serial = true;
    seen.process_frustum(player.get(), {0, 0, 0}, {0, 0, 1}, 0.001f, -1.0f, 4, 1);
    struct row {
        float border;
        const uobject* found;
    };
    // Border 0.22 lets in only the object near the line, at about 0.06, and 0.05 lets in none.
    // Border 1 lets in the one at 0.447 as well, so there the smaller value must win, although
    // that object is farther away.
    for (const row r : {row{0.22f, near_line.get()}, row{0.05f, nullptr}, row{1, near_line.get()}}) {
        _vec3<float> position = {0, 0, 0};
        float distance = 0;
        // The border is a global setting, so each pass saves it and puts it back after the search.
        const float border = p_auto_aim_border;
        p_auto_aim_border = r.border;
        EXPECT_EQ(player->find_ntd_enemy(position, distance, feel::vision::any, {0, 0, 0}, {0, 0, 1}).get(),
                  r.found)
            << r.border;
        p_auto_aim_border = border;
        if (r.found) {
            // The distance given back is the straight one, sqrt(0.5² + 4²), about 4.03, and not
            // the weighted value that is compared with the border.
            EXPECT_NEAR(distance, std::sqrt(16.25f), 1e-4f);
        }
    }
    _vec3<float> position;
    float distance = 0;
    // The object near the line would pass the border but is no enemy now, and the one enemy has
    // the value 0.447. The filter must not fall back to the better placed object.
    player->foe = far_off.get();
    EXPECT_EQ(player->find_ntd_enemy(position, distance, feel::vision::enemies, {0, 0, 0}, {0, 0, 1}).get(),
              nullptr)
        << "enemies only: the enemy lies beyond the border";
}

TEST(player_use_values, landing_factor_and_loot)
{
    struct row {
        // The factor is (speed - min) / (max - min), held between 0.2 and 1: speed 7 gives 3 / 6 =
        // 0.5, and 5.2 gives 1.2 / 6, just the lower limit. When min equals max the expected
        // answer is 1, where the plain formula would divide 0 by 0.
        float speed, min, max, factor;
    } rows[] = {
        {2, 4, 10, 0.2f}, {4, 4, 10, 0.2f}, {5.2f, 4, 10, 0.2f}, {7, 4, 10, 0.5f}, {10, 4, 10, 1}, {40, 4, 10, 1},
        {5, 5, 5, 1},
    };
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(landing_track_factor(r.speed, r.min, r.max), r.factor) << r.speed << " in " << r.min << ".."
                                                                               << r.max;

    cplayer::static_params record;
    record.balance_sets.resize(1);
    // A raw value of 128 stands for the factor 1, so 64 gives 0.5 and 256 gives 2.
    record.balance_sets[0].loot_money = 64;
    record.balance_sets[0].medkit = 256;
    test_player player;
    EXPECT_EQ(player_loot_money(&player).raw, 128) << "no record: the neutral value";
    player.current_params(record);
    const loot_value money = player_loot_money(&player), medkit = player_loot_medkit(&player);
    EXPECT_EQ(money.raw, 64);
    EXPECT_FLOAT_EQ(money.factor, 0.5f);
    EXPECT_EQ(medkit.raw, 256);
    EXPECT_FLOAT_EQ(medkit.factor, 2.0f);
    // A null player gets the same neutral value as a player without a record.
    EXPECT_EQ(player_loot_money(nullptr).raw, 128);
    EXPECT_EQ(player_start_track(&player, str_shared("any")), nullptr) << "no level: not the control entity";
}

} // namespace player_use_cases
