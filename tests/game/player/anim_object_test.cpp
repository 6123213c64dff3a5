// Animated objects: bound to their model's sequence player while they have
// a model, sequences and channels by name, what a script's detach fades,
// whether the object is one the player holds, and the saved channel state.

#include <gtest/gtest.h>

#include <memory>

#include "animation/animation_fixtures.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "game/player/anim_object.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_doubles.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/object_actions.h"
#include "support/level_doubles.h"
#include "uRender/front/server.h"
#include "vEdiroz/level/igame_level.h"

namespace anim_object_cases {

// The links test fills the inherited links by hand, so nothing has to be overridden.
class test_player final : public cplayer {};

// The level's player is whatever the test says.
class held_level final : public support::level_double {
public:
    uobject* player() const override { return held; }
    // A plain pointer that owns nothing. The level outlives the test body, so a test that points
    // this at a local object clears it before that object goes.
    uobject* held = nullptr;
};

// Puts the render and level doubles behind the process-wide pointers for the length of one test.
// Those pointers lead into the fixture itself, so they must be back at their old values before it
// is destroyed.
class anim_objects : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_render = g_render;
        g_render = &render;
        previous_level = g_level;
        g_level = &level;
    }
    void TearDown() override
    {
        // The objects let go of their models and are released while both doubles are still
        // installed, so whatever their teardown reaches through the globals is still there.
        for (auto& each : objects)
            if (each->model)
                each->on_delete_model();
        objects.clear();
        g_level = previous_level;
        g_render = previous_render;
        // The links test turns this process-wide mode on. Turning it off here also covers a test
        // that ends early, since the teardown still runs then.
        net_core::net_survival_mode(false);
    }
    // An object with a model of sequences "idle" (looped), "wave" and
    // "nod"; without a skeleton when `bones` is false.
    anim_object& make(bool bones = true)
    {
        auto* made = new anim_object;
        // The list owns the object from here on. It stores pointers, so references returned by
        // earlier calls stay good when the list grows.
        objects.emplace_back(made);
        made->model = new object_test::test_model(
            "hands", bones ? std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"})
                           : nullptr);
        // The object binds to the player while that has no sequences yet. They are added
        // afterwards, and the order of adding fixes the numbers the tests expect: idle 0, wave 1,
        // nod 2.
        made->on_create_model();
        if (bones) {
            object_test::test_sequence& player = sequence_of(*made);
            player.add_sequence("idle", true);
            player.add_sequence("wave", false);
            player.add_sequence("nod", false);
        }
        return *made;
    }
    // Needs an object whose model has a skeleton: the cast is unchecked and the result is
    // dereferenced at once, so an object from make(false) must not be passed.
    static object_test::test_skeleton& bones_of(anim_object& o)
    {
        return *static_cast<object_test::test_model&>(*o.model).bones();
    }
    static object_test::test_sequence& sequence_of(anim_object& o) { return bones_of(o).player.sequence; }

    object_test::model_server render;
    held_level level;
    urender::server* previous_render = nullptr;
    igame_level* previous_level = nullptr;
    std::vector<gtl::intrusive_ptr<anim_object>> objects;
};

TEST_F(anim_objects, bind_the_model_players_with_the_object_as_receiver)
{
    anim_object& hands = make();
    object_test::test_skeleton& bones = bones_of(hands);
    EXPECT_TRUE(bones.animated);
    // The receiver is a base part of the object and may lie at another address than the object
    // itself, so the expected pointer is converted to that base before comparing. The dcast checks
    // below convert in the same way.
    EXPECT_EQ(bones.animated_for, static_cast<uskeleton::animated_callback*>(&hands));
    EXPECT_EQ(hands.player(), &bones.player.sequence);
    EXPECT_EQ(hands.dcast_animated_channeled(), static_cast<animated_channeled*>(&hands));
    EXPECT_EQ(hands.dcast_animated_planned(), static_cast<animated_planned*>(&hands));

    // The arguments used in this suite are the sequence number first and the mark fourth; the
    // result is the index of the channel record. Record 0 sits on player channel 1.
    EXPECT_EQ(hands.add_channel(0, 0, 0, 3, {}), 0);
    EXPECT_EQ(hands.channels()[0].anim_channel, 1u) << "channel 0 carries the current sequence";
    // Binding and adding a channel may have updated the player already, so the check is on the
    // difference: one update_state passes exactly one update on.
    const int updates = bones.player.sequence.updates;
    hands.update_state(16);
    EXPECT_EQ(bones.player.sequence.updates, updates + 1);

    // This second reference keeps the model alive through on_delete_model. Without it the bones
    // reference used two lines further down could be left dangling.
    const gtl::intrusive_ptr<urender::model> held = hands.model;
    hands.on_delete_model();
    EXPECT_EQ(hands.player(), nullptr);
    EXPECT_TRUE(bones.player.sequence.blends.empty()) << "its channels went at once";
    EXPECT_EQ(hands.channel_blend(0), nullptr);

    anim_object& bare = make(false);
    EXPECT_EQ(bare.player(), nullptr);
    vs::iaction_play_motion wave;
    wave.animation = str_shared("wave");
    // Passes by returning at all: there is no player to ask for the sequence, so the call must
    // stop before it reaches for one.
    bare.vs_play_motion_detach(&wave);  // no skeleton: nothing to fade
    EXPECT_EQ(bare.play_motion({.animation = str_shared("wave")}, {}), nullptr);
}

TEST_F(anim_objects, names_that_are_no_direct_motions_play_as_the_current_sequence)
{
    anim_object& hands = make();
    object_test::test_sequence& player = sequence_of(hands);
    // The rows run in order on one object and build on each other. The last name is unknown, so it
    // still shows sequence 0 and the looped flag that the idle row left. The nod row shows the
    // force at work, since nod was added as not looped.
    const struct {
        const char* name;
        vs::eforce_looped looped;
        u32 current;
        bool looped_flag;
    } cases[] = {
        {"wave", vs::looped_as_motion, 1, false},
        {"nod", vs::force_looped, 2, true},
        {"idle", vs::force_not_looped, 0, true},  // the sequence loops by itself
        {"nothing", vs::force_looped, 0, true},   // neither: nothing changes
    };
    for (const auto& c : cases) {
        play_motion_data data;
        data.animation = str_shared(c.name);
        data.force_looped = c.looped;
        // Null means that no direct motion was started. A name found among the sequences becomes
        // the current one instead, which the checks below read back from the object.
        EXPECT_EQ(hands.play_motion(data, {}), nullptr) << c.name;
        EXPECT_EQ(hands.current_sequence(), c.current) << c.name;
        ASSERT_NE(hands.current_blend(), nullptr) << c.name;
        EXPECT_EQ(hands.looped(), c.looped_flag) << c.name;
        EXPECT_EQ(hands.current_blend()->channel, 0u);
    }
    // With the current sequence on player channel 0 these two make three running blends, so the
    // detach has more than one channel to end.
    hands.add_channel(1, 0, 0, 9, {});
    hands.add_channel(2, 0, 0, 9, {});
    vs::iaction_play_motion detach;
    // The current sequence is idle by now, not wave. Detaching any known sequence name therefore
    // ends all sequence channels, not just one that plays that name.
    detach.animation = str_shared("wave");
    hands.vs_play_motion_detach(&detach);
    ASSERT_FALSE(player.fades.empty());
    EXPECT_EQ(player.fades.back().channel, uskeleton::skeleton_adv::all_channels);
    EXPECT_FLOAT_EQ(player.fades.back().time, anim_object::fade_at_once);
    EXPECT_TRUE(player.blends.empty()) << "every sequence channel went at once";
    EXPECT_EQ(hands.current_blend(), nullptr);
    // The fade ends the blends in the player, while the object's own records are checked after its
    // next update, which is where it notices the ended channels.
    hands.update_state(16);
    EXPECT_EQ(hands.channel_blend(0), nullptr) << "ended channels free their records";
    EXPECT_EQ(hands.channel_blend(1), nullptr);
}

TEST_F(anim_objects, answer_which_of_the_players_links_they_are)
{
    anim_object& hands = make();
    anim_object& timer = make();
    anim_object& survival = make();
    EXPECT_FALSE(hands.is_players_hands()) << "no player";
    gtl::intrusive_ptr<test_player> player(new test_player);
    level.held = player.get();
    player->links[cplayer::hands].object = &hands;
    // One object sits in two links, so it has to answer yes as the knife and as the timer at once.
    // The torch and heap links stay empty, and an empty link must match none of the objects.
    player->links[cplayer::knife].object = &timer;
    player->links[cplayer::timer].object = &timer;
    player->links[cplayer::timer_oska].object = &survival;
    const struct {
        anim_object* object;
        bool hands, torch, knife, heap;
    } cases[] = {
        {&hands, true, false, false, false},
        {&timer, false, false, true, false},
        {&survival, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.object->is_players_hands(), c.hands);
        EXPECT_EQ(c.object->is_players_torch(), c.torch);
        EXPECT_EQ(c.object->is_players_knife(), c.knife);
        EXPECT_EQ(c.object->is_players_heap(), c.heap);
    }
    EXPECT_TRUE(timer.is_players_timer());
    EXPECT_FALSE(survival.is_players_timer());
    // The links are not touched here. The mode alone decides whether the timer or the timer_oska
    // link is compared, so the two answers swap.
    net_core::net_survival_mode(true);
    EXPECT_FALSE(timer.is_players_timer()) << "survival mode wears the other watch";
    EXPECT_TRUE(survival.is_players_timer());

    gtl::intrusive_ptr<anim_object> other(new anim_object);
    level.held = other.get();
    EXPECT_FALSE(hands.is_players_hands()) << "a player that is no cplayer holds nothing";
    // Both possible players are locals released at the end of this body, before the teardown runs,
    // so the level must not keep pointing at either.
    level.held = nullptr;
}

TEST_F(anim_objects, save_their_channels_after_the_effect_state)
{
    anim_object& hands = make();
    hands.play_motion({.animation = str_shared("idle")}, {});
    // Record 0 gets sequence 1 with mark 4, record 1 gets sequence 2 with mark 5. Removing mark 4
    // leaves a gap in front of a used record, which is the layout the save has to preserve.
    hands.add_channel(1, 1, 0, 4, {});
    hands.add_channel(2, 0, 0, 5, {});
    hands.remove_marked_channels(4, 1001.0f);
    // Declared before the reader, so it is destroyed after it.
    gtl::intrusive_ptr<vfs::istorage> storage;
    u_archive_ptr in = object_test::round_trip(storage, [&](u_archive& out) { hands.save_active(out); });

    anim_object& copy = make();
    copy.load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy.current_sequence(), 0u);
    // The freed record still counts: indices are handles, and dropping the gap would move sequence
    // 2 from record 1 to record 0.
    ASSERT_EQ(copy.channels().size(), 2u);
    EXPECT_EQ(copy.channel_seq(0), -1) << "the removed channel stays free";
    EXPECT_EQ(copy.channel_seq(1), 2);
    EXPECT_EQ(copy.channels()[1].mark, 5u);
    EXPECT_EQ(copy.add_channel(1, 0, 0, 0, {}), 0) << "the free hint came back";
    // Record 0 has just been refilled and record 1 came back in use, so the next one is appended
    // as 2.
    EXPECT_EQ(copy.add_channel(1, 0, 0, 0, {}), 2);
    EXPECT_EQ(copy.channels()[2].anim_channel, 3u) << "so did the next player channel";
}

// On the demo body: idle and walk on the default partition, wave (walk) on
// "upper"; walk is made a direct motion (root movement, flag 0x10) while
// the test runs.
class demo_body_object : public animation_test::packed_demo_suite {
protected:
    demo_body_object()
    {
        object->model = new animation_test::demo_body_model;
        object->on_create_model();
        uskeleton::skeleton_value& bones = *object->skeleton()->model->skeleton;
        // The lookup goes through the object's skeleton, so it can only follow on_create_model. A
        // failed lookup leaves null, which the test body asserts on, because a constructor cannot
        // use a fatal assertion.
        walk = resident_motion(bones, bones.find_motion(str_shared("walk")));
        if (walk) {
            flags = walk->flags;
            walk->flags |= anim_object::direct_motion_flag;
        }
    }
    ~demo_body_object() override
    {
        // The motion is shared data that lives in the skeleton manager, so its flags go back
        // first, while it surely exists. The object is then released explicitly, before the
        // manager is cleaned, instead of waiting for the member's own destruction afterwards.
        if (walk)
            walk->flags = flags;
        object->on_delete_model();
        object = nullptr;
        skeletons().clean(true);
        skeletons().on_disconnect();
    }
    u32 seq(const char* name) const { return object->player()->find_seq(str_shared(name)); }
    static play_motion_data on_part(const char* name, const char* part)
    {
        play_motion_data data;
        data.animation = str_shared(name);
        data.bone_part = str_shared(part);
        return data;
    }

    gtl::intrusive_ptr<anim_object> object{new anim_object};
    uskeleton::motion* walk = nullptr;
    u16 flags = 0;
};

TEST_F(demo_body_object, a_direct_motion_fades_the_sequence_only_on_its_bone_part)
{
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(object->player(), nullptr);
    // Idle and wave occupy different partitions. Walk on the partition of the current sequence
    // ends it, as with wave and upper; walk on the other one leaves it running.
    const struct {
        const char* sequence;
        const char* motion_part;
        bool sequence_stays;
    } cases[] = {
        {"wave", "default", true},   // wave plays on "upper"
        {"wave", "upper", false},
        {"idle", "upper", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sequence) + " / " + c.motion_part);
        // Starts the sequence anew for each row, since the row before may have ended it: the
        // second row leaves no current blend behind.
        EXPECT_EQ(object->play_motion(on_part(c.sequence, ""), {}), nullptr) << "a sequence";
        ASSERT_EQ(object->current_sequence(), seq(c.sequence));
        ASSERT_NE(object->current_blend(), nullptr);
        const uskeleton::blend* played = object->play_motion(on_part("walk", c.motion_part), {});
        ASSERT_NE(played, nullptr) << "walk plays through the direct player";
        EXPECT_EQ(object->current_blend() != nullptr, c.sequence_stays);
    }
    vs::iaction_play_motion walk_action;
    walk_action.animation = str_shared("walk");
    walk_action.bone_part = str_shared("upper");
    // Idle from the last row is still current here. Detaching a sequence name would end it, but
    // walk is a direct motion, so its detach must not reach the sequence player.
    object->vs_play_motion_detach(&walk_action);
    EXPECT_NE(object->current_blend(), nullptr) << "a direct motion's detach leaves the sequences";
    EXPECT_EQ(object->play_motion(on_part("nothing", ""), {}), nullptr);
}

} // namespace anim_object_cases
