// The facial control on a demo_body instance from the skeleton manager,
// with the demo content's actor and a sound manager that records what it is
// asked: speech started late by its animation's lead, refused when locked,
// without its animation or too long; faces moving the bones; the end
// callback queued once on the game thread; stopping at once or with a fade;
// and the saved speech restored at its place.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "../animation_fixtures.h"
#include "models/anim_graph_writer.h"
#include "animation/face/face.h"
#include "animation/face/fx_control.h"
#include "animation/graph/states/as_state.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/player/direct_player.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/fs/vfs.h"
#include "sound/sound_manager.h"
#include "support/anim_standins.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/plain_game.h"
#include "support/speech_sounds.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

namespace {

// Drives the facial control step by step and reads back what it asked of its neighbours. A test
// calls say, advances the manual clock, calls update, then looks at the recorded sound request,
// the feedback, the event or the bones. End callbacks take two steps: the control puts them in the
// game's frame queue, and they run, counted by this marker, when the test processes that queue.
// The skeleton manager and g_game outlive a single test, so the fixture resets both. The save
// tests write one instance's speech to memory and load it into a second instance.
struct marker {
    void hit() { ++hits; }
    int hits = 0;
};

// Game, sound manager and clock are members, so they exist before the constructor body builds the
// first instance and still exist while the destructor body destroys the instances. Work on
// skeletons belongs in those two bodies for that reason.
class fx_speech : public animation_test::packed_demo_suite {
protected:
    fx_speech()
    {
        g_game = &game;
        // An actor left by an earlier test would upset the tests that expect exactly one to be
        // made or kept.
        skeletons().clean(true);
        clock.advance(10);
        instance = make();
    }
    ~fx_speech() override
    {
        // Covers the second instances of the save tests too, since make records each one it
        // builds. g_game is cleared last, so the teardown still finds a game.
        for (uskeleton::skeleton* s : made)
            skeletons().destroy_control(s);
        skeletons().clean(true);
        g_game = nullptr;
    }

    // Builds one more demo_body instance and records it for the destructor. The cast is unchecked
    // and relies on the manager returning a cskeleton. Each instance gets its own fx_control,
    // while the actor behind them is shared.
    cskeleton* make()
    {
        uskeleton::control_params params;
        params.flags = 1;
        uskeleton::skeleton* s = skeletons().create_control(str_shared("demo_body"), {}, &params);
        made.push_back(s);
        auto* c = static_cast<cskeleton*>(s);
        c->create_animated(nullptr);
        c->create_fx();
        return c;
    }
    fx_control& fx() { return *instance->fx_player(); }
    // Returns null when the control refuses the speech. The defaults ask for an unlocked speech
    // that must have its animation. The local `asked` ends with this call, so tests reach the
    // playing sound through fx().sound(). Volume 0.8, fade-in 0.1 and bus 5 are the values the
    // lead test expects to find recorded.
    usound::sound* say(const char* name, int need_anim = 1, int lock = 0, serializable_callback on_end = {})
    {
        usound::sound asked;
        str_shared resolved(name);
        return fx().play(asked, str_shared("demo_voice"), resolved, 0.8f, 0.1f, 3, 5, {}, on_end, need_anim, 0, lock);
    }
    // Needs a sound that is playing: both pointers are followed without a check. A test that stops
    // the speech must take its own reference to the feedback first.
    support::recorded_feedback& feedback() { return static_cast<support::recorded_feedback&>(*fx().sound()->feedback); }
    // The attachment id also serves as an index into bones(). Bones come first in the id range and
    // locators follow, so a locator's own index is its id minus bone_count().
    u16 head() const { return instance->model->skeleton->attp_id(str_shared("head")); }

    support::plain_game game;
    support::speech_sounds sounds;
    level_test::manual_clock clock;
    support::log_capture log;
    std::vector<uskeleton::skeleton*> made;
    cskeleton* instance = nullptr;
    marker ended;
};

} // namespace

TEST_F(fx_speech, the_skeleton_gets_its_actor_and_speech_locator)
{
    ASSERT_NE(instance->fx_player(), nullptr);
    EXPECT_TRUE(log.has("FX: Actor successfully created: demo_face / content\\facefx.us\\demo_face.facefx_ingame"));
    EXPECT_EQ(fx().speech_locator(), instance->model->skeleton->attp_id(str_shared("loc_speech")));
    EXPECT_TRUE(instance->fx_enabled());
    // A second call on the same instance must find the existing actor; the count of creation lines
    // below stays at 1.
    instance->create_fx();
    EXPECT_EQ(log.count("FX: Actor successfully created"), 1) << "one control, one actor for every instance";
}

TEST_F(fx_speech, a_speech_waits_for_its_animation_lead_and_moves_the_face)
{
    usound::sound* spoken = say("demo_speech\\hello");
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(sounds.last.delay, 250u) << "hello starts 0.25 s before its sound";
    EXPECT_EQ(sounds.last.flags, 0x884u);
    EXPECT_FLOAT_EQ(sounds.last.fade_in, 0.1f);
    EXPECT_EQ(sounds.last.bus, 5u);
    EXPECT_FLOAT_EQ(feedback().volume(), 0.8f);
    EXPECT_NE(fx().event(), fx_control::no_event);
    EXPECT_TRUE(fx().is_playing(nullptr));

    // The two steps add up to 100 + 150 = 250 ms, the delay given to the sound, so the face is
    // read at the moment the sound is due to start.
    clock.advance(100);
    fx().update(1);
    clock.advance(150);
    ASSERT_EQ(fx().update(1), 1);
    EXPECT_GT(fx().bone(head()).weight, 0.0f);
    EXPECT_GT(std::fabs(fx().bone(head()).rotation.x), 0.01f) << "the head turns about x";

    // The player adds the face to the motion keys.
    instance->serial_update("test");
    // Copied by value, because the next calculate_bones overwrites the instance's bones. The clock
    // stands still in between, so a difference between the copies comes from the face and not from
    // the motion.
    const matrix_43T without = instance->bones()[head()].model;
    instance->control()->fx_frame = 1;
    instance->control()->calculate_bones({}, {});
    const matrix_43T with = instance->bones()[head()].model;
    // A turn about x mixes y and z and so shows in these two elements. From an unturned head they
    // change by opposite amounts, such as -0.05 and +0.05, which would cancel without the separate
    // absolute values.
    EXPECT_GT(std::fabs(with.m[1][2] - without.m[1][2]) + std::fabs(with.m[2][1] - without.m[2][1]), 0.01f);
}

// A face moves under the animation graph as under the direct player.
TEST_F(fx_speech, a_graph_driven_face_moves_too)
{
    anim_standins::ensure_registry();
    vfx::anim_state script;
    // add returns the block's place in the graph, and the link makes that block the root's only
    // child.
    script.parent_link = u32(script.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04})));
    const vfx::bytes bytes = vfx::anim_script(script);
    const as::ls_context context{instance->model->skeleton, instance->model};
    std::unique_ptr<as::state> root(as::load_script_chunk(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))), context, "test"));
    ASSERT_NE(root, nullptr) << ::testing::PrintToString(log.copy());
    // The instance receives a plain pointer and `root` stays the owner, so the instance has to let
    // go of the graph before this function returns.
    instance->create_scripted(root.get());
    ASSERT_NE(instance->is_scripted(), nullptr);
    ASSERT_NE(say("demo_speech\\hello"), nullptr);
    clock.advance(100);
    fx().update(1);
    clock.advance(150);
    ASSERT_EQ(fx().update(1), 1);
    instance->serial_update("test");
    instance->control()->fx_frame = 0;
    instance->control()->calculate_bones({}, {});
    const matrix_43T without = instance->bones()[head()].model;
    instance->control()->fx_frame = 1;
    instance->control()->calculate_bones({}, {});
    const matrix_43T with = instance->bones()[head()].model;
    EXPECT_GT(std::fabs(with.m[1][2] - without.m[1][2]) + std::fabs(with.m[2][1] - without.m[2][1]), 0.01f);

    // The speech locator rides the head: asked for from the final pose it
    // follows the face; marked to ignore the face, it stays where the pose
    // without the facial keys puts it.
    uskeleton::bone_mask speech;
    // The mask counts locators from 0, hence the subtraction: with 3 bones, attachment id 4 would
    // be bit 1.
    speech.set(u32(fx().speech_locator()) - instance->bone_count());
    // Recomputes the pose with the face off (0) or on (1) and returns the locator's transform by
    // value, so a later call cannot change an earlier result. The two masks say from which pose
    // the locator is taken.
    auto locator = [&](int face, const uskeleton::bone_mask& final_pose, const uskeleton::bone_mask& plain_pose) {
        instance->control()->fx_frame = face;
        instance->control()->calculate_bones(final_pose, plain_pose);
        return instance->locators()[u32(fx().speech_locator()) - instance->bone_count()].transform;
    };
    const matrix_43T still = locator(0, speech, {});
    const matrix_43T followed = locator(1, speech, {});
    const matrix_43T ignored = locator(1, {}, speech);
    // Sums absolute differences over all twelve elements, so both a turn and a shift count and
    // opposite changes cannot cancel.
    float moved = 0, kept = 0;
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r) {
            moved += std::fabs(followed.m[c][r] - still.m[c][r]);
            kept += std::fabs(ignored.m[c][r] - still.m[c][r]);
        }
    EXPECT_GT(moved, 0.01f) << "the locator asked for from the final pose turns with the head";
    EXPECT_LT(kept, 1e-5f) << "the locator that ignores the face keeps the plain pose's place";
    instance->create_animated(nullptr);  // the runner goes before its graph
}

TEST_F(fx_speech, a_speech_without_its_animation)
{
    EXPECT_EQ(say("plain_sound"), nullptr) << "need_anim and no animation";
    // Refusal happens before the sound manager is asked to play, so no sound is left running
    // without its face.
    EXPECT_EQ(sounds.plays, 0);
    EXPECT_EQ(say("demo_speech\\shout"), nullptr);
    // With need_anim 0 the missing animation is accepted: there is no event to run and no lead to
    // wait for, which gives a delay of 0.
    ASSERT_NE(say("plain_sound", 0), nullptr) << "the sound plays alone";
    EXPECT_EQ(fx().event(), fx_control::no_event);
    EXPECT_EQ(sounds.last.delay, 0u);
}

// The constant is the first length refused: one character fewer still plays. need_anim is 0 in
// both calls, so a missing animation cannot be the cause of the refusal, and the play count of 1
// belongs to the first name.
TEST_F(fx_speech, names_of_272_characters_are_refused)
{
    const std::string longest(fx_control::max_speech_name - 1, 'a');
    EXPECT_NE(say(longest.c_str(), 0), nullptr);
    const std::string too_long(fx_control::max_speech_name, 'a');
    EXPECT_EQ(say(too_long.c_str(), 0), nullptr);
    EXPECT_EQ(sounds.plays, 1);
}

TEST_F(fx_speech, a_locked_speech_refuses_unlocked_ones)
{
    ASSERT_NE(say("demo_speech\\hello", 1, 1), nullptr);
    int locked = 0;
    // is_playing reports the lock through its argument; other tests pass null when they need only
    // the answer.
    EXPECT_TRUE(fx().is_playing(&locked));
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(say("demo_speech\\bye"), nullptr);
    EXPECT_NE(say("demo_speech\\bye", 1, 1), nullptr) << "a locked one may follow";
}

TEST_F(fx_speech, the_end_callback_runs_once_on_the_game_thread_after_sound_and_event)
{
    // Kept in a variable because the same value is later used to look the callback up in the
    // queue. It holds the address of `ended`, which must outlive any processing of that queue.
    const serializable_callback on_end = serializable_callback::bind<&marker::hit>(&ended, 0);
    ASSERT_NE(say("demo_speech\\bye", 1, 0, on_end), nullptr);
    clock.advance(100);
    fx().update(1);
    // Ends the sound while the event is only 100 ms old. Both must be over before the callback is
    // queued, so the update that follows must leave the queue without it.
    feedback().finish();
    fx().update(1);
    EXPECT_FALSE(game.frame_callbacks.exist(on_end)) << "the event still runs";
    for (int i = 0; i < 6; ++i)
        clock.advance(100);
    fx().update(1);
    EXPECT_TRUE(game.frame_callbacks.exist(on_end));
    // Queuing does not call anything; the hit is counted here. The later update and process show
    // that a finished speech does not queue its callback again.
    game.frame_callbacks.process();
    EXPECT_EQ(ended.hits, 1);
    clock.advance(10);
    fx().update(1);
    game.frame_callbacks.process();
    EXPECT_EQ(ended.hits, 1);
    EXPECT_FALSE(fx().is_playing(nullptr));
}

TEST_F(fx_speech, a_newer_speech_ends_the_older_one_and_stop_drops_it)
{
    const serializable_callback on_end = serializable_callback::bind<&marker::hit>(&ended, 0);
    say("demo_speech\\hello", 1, 0, on_end);
    say("demo_speech\\bye");
    EXPECT_TRUE(game.frame_callbacks.exist(on_end)) << "queued, not dropped";
    // Accounts for the single hit. The third speech's callback is dropped by stop, so the second
    // process adds nothing and the total stays at 1.
    game.frame_callbacks.process();
    say("demo_speech\\hello", 1, 0, on_end);
    fx().stop(0.005f);
    game.frame_callbacks.process();
    EXPECT_EQ(ended.hits, 1) << "stop ends silently";
}

TEST_F(fx_speech, stops_at_once_or_with_a_fade_and_only_its_own_sound)
{
    say("demo_speech\\hello");
    support::recorded_feedback* first = &feedback();
    // stop may release the control's own reference; this one keeps the feedback alive so that its
    // recorded stops can still be read.
    gtl::intrusive_ptr<usound::play_feedback> keep(first);
    fx().stop(0.005f);
    ASSERT_EQ(first->stops.size(), 1u);
    // A fade as short as 0.005 s reaches the sound as 0, an immediate stop, while the 0.5 s fade
    // further down is passed on unchanged.
    EXPECT_EQ(first->stops[0], 0.0f);
    say("demo_speech\\hello");
    gtl::intrusive_ptr<usound::play_feedback> keep2(fx().sound()->feedback);
    usound::sound other;
    sounds.create(other, str_shared("someone_else"));
    EXPECT_EQ(fx().stop(other, 0.5f), 0);
    EXPECT_TRUE(fx().sound()->live());
    usound::sound same;
    // A separate sound object made from the same name still matches, so stop compares what the
    // sound is and not the address of the object. A mismatch returns 0 and leaves the speech
    // playing.
    sounds.create(same, str_shared("demo_speech\\hello"));
    EXPECT_EQ(fx().stop(same, 0.5f), 1);
    EXPECT_FLOAT_EQ(static_cast<support::recorded_feedback&>(*keep2).stops.back(), 0.5f);
    EXPECT_EQ(fx().event(), fx_control::no_event);
}

TEST_F(fx_speech, remove_callbacks_hands_back_the_pending_end)
{
    const serializable_callback on_end = serializable_callback::bind<&marker::hit>(&ended, 0);
    say("demo_speech\\hello", 1, 0, on_end);
    serializable_callback first, second;
    // An empty argument asks for whatever is pending and is filled with it; a filled one asks to
    // remove just that callback.
    fx().remove_callbacks(first, second);
    EXPECT_EQ(second, on_end);
    fx().assign_callbacks({}, on_end);
    // Same object and method as on_end, but bound with 2 instead of 0, which is enough to make it
    // a different callback.
    serializable_callback other = serializable_callback::bind<&marker::hit>(&ended, 2);
    fx().remove_callbacks(first, other);
    serializable_callback again;
    fx().remove_callbacks(first, again);
    EXPECT_EQ(again, on_end) << "a callback that is not the speech's leaves it";
}

TEST_F(fx_speech, the_sound_follows_loc_speech)
{
    say("demo_speech\\hello");
    // Moves the sound to the locator without an update. The translation sits in the fourth column,
    // so y is m[1][3] and z is m[2][3].
    fx().process_sound_pos();
    const matrix_43T loc = instance->attp_transform(fx().speech_locator(), 1);
    EXPECT_NEAR(feedback().position().y, loc.m[1][3], 1e-5f);
    EXPECT_NEAR(feedback().position().z, loc.m[2][3], 1e-5f);
}

namespace {

// Writes only the facial control's active speech, not the whole instance. The storage is
// reference-counted and therefore outlives the archive, which ends with this function.
gtl::intrusive_ptr<vfs::istorage> saved(fx_control& fx)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    u_archive_ptr out = create_u_archive_stream(storage, 0x34);
    fx.save_active(*out);
    return storage;
}

void restore(fx_control& fx, const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    // The reader works on the storage's bytes, which the caller's reference keeps alive for the
    // whole load.
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    fx.load_active(*in, 30);
}

} // namespace

TEST_F(fx_speech, a_saved_speech_comes_back_at_its_place)
{
    say("demo_speech\\hello");
    for (int i = 0; i < 4; ++i)
        clock.advance(100);
    fx().update(1);
    for (int i = 0; i < 3; ++i)
        clock.advance(100);
    fx().update(1);
    // Sets the play position that the save picks up: 0.3 s becomes a start offset of 0.3 x
    // 1,000,000 = 300000 microseconds.
    feedback().times(0.3f, 1.0f);
    feedback().position(1, 2, 3);
    const gtl::intrusive_ptr<vfs::istorage> storage = saved(fx());

    cskeleton* other = make();
    ASSERT_NE(other->fx_player(), nullptr);
    restore(*other->fx_player(), storage);
    fx_control& back = *other->fx_player();
    EXPECT_EQ(sounds.last.start_offset, 300000u) << "the sound at its play position";
    // The lead is already in the past, so the restored sound starts without a delay, and with a
    // fade of 0.01 instead of the 0.1 first asked for.
    EXPECT_EQ(sounds.last.delay, 0u);
    EXPECT_FLOAT_EQ(sounds.last.fade_in, 0.01f);
    ASSERT_TRUE(back.sound()->live());
    EXPECT_EQ(back.sound()->feedback->position().z, 3.0f);
    ASSERT_NE(back.event(), fx_control::no_event);
    EXPECT_EQ(back.start_time(), fx().start_time());
    // The copy's event is as far in as the original's: it ends in the same
    // update.
    bool ended_once = false;
    // Covers 40 x 50 = 2000 ms. ended_once keeps the comparison honest: without it, two events
    // that never ended would also agree at every step.
    for (int step = 0; step < 40; ++step) {
        clock.advance(50);
        const int original_moves = fx().update(1);
        EXPECT_EQ(original_moves, back.update(1)) << "step " << step;
        ended_once |= original_moves == 0;
    }
    EXPECT_TRUE(ended_once);
}

TEST_F(fx_speech, a_saved_sound_without_animation_and_a_not_finite_time)
{
    say("plain_sound", 0);
    // Not-a-number has no integer value, so it cannot be turned into a microsecond offset and must
    // be replaced before the sound is asked to start.
    feedback().times(NAN, 1.0f);
    const gtl::intrusive_ptr<vfs::istorage> storage = saved(fx());
    cskeleton* other = make();
    restore(*other->fx_player(), storage);
    EXPECT_EQ(sounds.last.start_offset, 0u) << "a time that is not finite restores as 0";
    EXPECT_EQ(sounds.last.delay, 0u);
    EXPECT_EQ(other->fx_player()->event(), fx_control::no_event);
    EXPECT_TRUE(other->fx_player()->sound()->live());
}

TEST_F(fx_speech, nothing_playing_restores_nothing)
{
    const gtl::intrusive_ptr<vfs::istorage> storage = saved(fx());
    cskeleton* other = make();
    restore(*other->fx_player(), storage);
    EXPECT_EQ(sounds.plays, 0);
}

TEST_F(fx_speech, the_manager_keeps_actors_until_the_language_changes)
{
    ASSERT_EQ(skeletons().fx_actors().size(), 1u);
    // Keeps the first actor alive to the end of the test. Otherwise a new actor could be given the
    // freed address and the last comparison would mean nothing.
    const gtl::intrusive_ptr<fx_value> held = skeletons().fx_actors()[0];
    EXPECT_STREQ(held->name.c_str(), "demo_face");
    skeletons().on_disconnect();
    EXPECT_EQ(skeletons().fx_actors().size(), 1u) << "the same language keeps them";
    engine.speech_language_changed = true;
    // Drops the actors because the flag is set, then clears the flag, so the next disconnect keeps
    // them again.
    skeletons().on_disconnect();
    EXPECT_EQ(skeletons().fx_actors().size(), 0u);
    EXPECT_FALSE(engine.speech_language_changed);
    EXPECT_EQ(fx().actor(), held.get()) << "a control keeps its own reference";
    skeletons().on_map();
    EXPECT_EQ(skeletons().fx_actors().size(), 1u) << "made anew for the registered skeleton";
    EXPECT_NE(skeletons().fx_actors()[0].get(), held.get());
}
