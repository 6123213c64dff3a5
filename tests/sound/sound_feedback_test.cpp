// The play feedback and the sound handle: what a feedback takes over from
// the parameters for its source, the stop and fade requests and the state
// that only rises, a pair's slave steered with its master, the attachment
// to an owner (and the frame handshake moving attached sounds with their
// owners), the handle's stop and destroy, and the end callback saved and
// read back.

#include <gtest/gtest.h>

#include "core/archive/callback_targets_fake.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "sound/manager/play_feedback.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/sound_metadata_writer.h"
#include "support/test_clock.h"

namespace {

using usound::play_flag::at_listener;
using usound::play_flag::exact_start;
using usound::play_flag::positioned;

// Builds a source without a file by packing its record by hand: the frames start at bit 32 and the
// channels at bit 61, so one channel sets bit 61 and two set bit 62. Frames have to stay below
// 2^29 or they would run into the channel bits. The casts to u64 come first because shifting a
// 32-bit value by 32 or more is undefined.
source_ref made_source(u32 frames, u32 channels, u32 flags = 0)
{
    source_file_def file;
    file.bits = (1ull << 63) | (u64(frames) << 32) | (u64(channels) << 61);
    return source_ref(new sound_source(str_shared("demo\\made"), file, flags));
}

TEST(play_feedback, takes_over_the_parameters_for_its_source)
{
    // One row of the table: what the source and the parameters say, then what the feedback should
    // make of it. Times are in microseconds, and a length of -1 means up to the end of the source.
    struct taken {
        const char* what;
        u32 frames, channels, definition_flags;
        u32 start, flags;
        s32 length;
        // What the feedback keeps.
        u32 kept_start, kept_length, kept_flags;
        float kept_priority;
    };
    // At 44100 Hz, 44100 frames are 1000000 us and 4410 are 100000. The start is held to the kept
    // length, not to the end of the file: a start of 600000 with a length of 500000 becomes
    // 500000. Being held does not shorten the length. A stereo source raises the priority to 100,
    // but subtitles put it at 10.
    const taken cases[] = {
        {"a source of no frames plays 1000 us", 0, 1, 0, 0, 0, -1, 0, 1000, 0, 1},
        {"the whole file", 44100, 1, 0, 0, 0, -1, 0, 1000000, 0, 1},
        {"a start past the end is held to it", 44100, 1, 0, 2000000, 0, -1, 1000000, 1000000, 0, 1},
        {"a shorter length", 44100, 1, 0, 600000, 0, 500000, 500000, 500000, 0, 1},
        {"a stereo source is non-positional", 4410, 2, 0, 0, positioned, -1, 0, 100000, positioned | at_listener,
         100},
        {"subtitles win over stereo", 4410, 2, 2, 0, 0, -1, 0, 100000, at_listener | exact_start, 10},
        {"a localized source starts exactly", 4410, 1, 1, 0, 0, -1, 0, 100000, exact_start, 1},
    };
    for (const taken& each : cases) {
        usound::play_params params;
        params.start_offset = each.start;
        params.end_offset = each.length;
        params.flags = each.flags;
        const source_ref source = made_source(each.frames, each.channels, each.definition_flags);
        const sound_feedback_ref feedback(new play_feedback(params, source.get()));
        EXPECT_EQ(feedback->start_us(), each.kept_start) << each.what;
        EXPECT_EQ(feedback->length_us(), each.kept_length) << each.what;
        EXPECT_EQ(feedback->play_flags(), each.kept_flags) << each.what;
        EXPECT_FLOAT_EQ(feedback->priority(), each.kept_priority) << each.what;
        // The total time comes from the frames alone: the row with the shorter length still gives
        // one second.
        EXPECT_FLOAT_EQ(feedback->time_total(), float(each.frames) / 44100.0f) << each.what;
        EXPECT_EQ(feedback->source_name(), str_shared("demo\\made")) << each.what;
    }
    // Without a source the feedback is still usable: no time, an empty name and the shortest
    // length.
    const sound_feedback_ref none(new play_feedback(usound::play_params(), nullptr));
    EXPECT_EQ(none->time_total(), 0.0f);
    EXPECT_EQ(none->source_name().size(), 0u);
    EXPECT_EQ(none->length_us(), play_feedback::min_length_us);
}

TEST(play_feedback, requests_raise_the_state_and_a_pair_s_slave_follows_its_master)
{
    const source_ref source = made_source(44100, 1);
    const sound_feedback_ref master(new play_feedback(usound::play_params(), source.get()));
    const sound_feedback_ref slave(new play_feedback(usound::play_params(), source.get()));
    // From here on what is asked of the master reaches the slave too: the volume scaled by 0.25,
    // positions and requests as they are.
    master->slave(slave, 0.25f);
    master->volume(0.5f);
    EXPECT_FLOAT_EQ(master->volume(), 0.5f);
    EXPECT_FLOAT_EQ(slave->volume(), 0.125f) << "the master's volume times the pair's factor";
    master->position(1, 2, 3);
    EXPECT_TRUE(slave->position_set());
    EXPECT_FLOAT_EQ(slave->position().z, 3.0f);

    // A request is only noted here. The state changes when take_request is called, so the two are
    // checked apart.
    master->stop_deferred(2.0f);
    EXPECT_EQ(master->request(), usound::play_feedback::request_fade);
    EXPECT_FLOAT_EQ(master->stop_fade_time(), 2.0f);
    EXPECT_EQ(slave->request(), usound::play_feedback::request_fade);
    EXPECT_EQ(master->state(), usound::play_feedback::state_playing) << "the sound system takes the request";
    master->take_request();
    EXPECT_EQ(master->state(), usound::play_feedback::state_fading);
    // A stop may follow a fade, since it ranks higher, and the state goes on from fading to
    // stopping.
    master->stop();
    master->take_request();
    EXPECT_EQ(master->state(), usound::play_feedback::state_stopping);
    EXPECT_EQ(slave->request(), usound::play_feedback::request_stop);
    // The request still reads as a stop after it was taken, and this later fade neither lowers it
    // nor replaces the fade time of 2 seconds with 1.
    master->stop_deferred(1.0f);
    master->take_request();
    EXPECT_EQ(master->request(), usound::play_feedback::request_stop) << "a fade after a stop changes nothing";
    EXPECT_EQ(master->state(), usound::play_feedback::state_stopping);
    EXPECT_FLOAT_EQ(master->stop_fade_time(), 2.0f);
}

// An owner whose transform the test moves, and which it can let die.
struct moved_owner final : usound::owner_interface {
    // Hands out an empty reference, which works because world_xform does not look at the one it is
    // given.
    gtl::weak_ptr<uobject> watch(uobject*) override { return {}; }
    // The matrix is written even when the result is false. A caller that used it regardless would
    // move the sound to the new place, and the tests would see it.
    bool world_xform(const gtl::weak_ptr<uobject>&, _matrix& out) override
    {
        out = xform;
        return alive;
    }
    // No rotation, and a move of 10 along x in the last row, which the tests change through
    // xform.c.
    _matrix xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
    bool alive = true;
};

TEST(play_feedback, an_attached_sound_follows_its_owner_and_stays_where_a_gone_owner_left_it)
{
    moved_owner owner;
    // The installed owners are global and point at a local of this test, so they are taken out
    // again before it ends.
    usound::install_owners(&owner);
    usound::play_params params;
    params.flags = positioned;
    params.position = {1, 2, 3};
    // The pointer merely stands for an object: moved_owner does not read through it.
    params.owner = reinterpret_cast<uobject*>(&owner);
    const sound_feedback_ref feedback(new play_feedback(params, made_source(100, 1).get()));
    // The owner stands at x = 10 when the feedback is made, so a sound at x = 1 is kept as 1 - 10
    // = -9.
    EXPECT_FLOAT_EQ(feedback->offset().x, -9.0f) << "the position in the owner's frame";
    owner.xform.c = {20, 0, 5, 1};
    // The offset is added to the owner's new place: -9 + 20 = 11 along x and 3 + 5 = 8 along z.
    feedback->apply_xform();
    EXPECT_FLOAT_EQ(feedback->position().x, 11.0f);
    EXPECT_FLOAT_EQ(feedback->position().z, 8.0f);
    owner.alive = false;
    owner.xform.c = {90, 90, 90, 1};
    // Had the sound still followed, x would be -9 + 90 = 81.
    feedback->apply_xform();
    EXPECT_FLOAT_EQ(feedback->position().x, 11.0f);
    EXPECT_FLOAT_EQ(feedback->position().y, 2.0f);
    // The parameters still name a position and the owner, yet the flag puts the sound at the
    // listener.
    params.flags |= usound::play_flag::listener_position;
    const sound_feedback_ref heard(new play_feedback(params, made_source(100, 1).get()));
    heard->apply_xform();
    EXPECT_EQ(heard->position().x, sound_manager_impl().listener_position().x) << "the listener's place";
    usound::install_owners(nullptr);
}

// The handshake reads the owners apart from placing the sounds (an
// owner's update holds its lock while it plays): each sound is placed
// whether it was just played or is an emitter already.
TEST(sound_frame, update_begin_moves_attached_sounds_with_their_owners_as_started_sounds_and_as_emitters)
{
    level_test::manual_clock clock;
    sound_manager sounds;
    usound::configuration config{2, 1, 1, 0.001f};
    sounds._initialize(&config);
    vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
    meta.definitions.push_back(vfx::sound_definition::looped("hum", 44100, 3));
    const vfx::bytes file = vfx::sound_metadata_bytes(meta, 0);
    sounds.load(*create_u_archive_stream(
                    gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size())))),
                nullptr);
    sounds.running(true);
    moved_owner owner;
    usound::install_owners(&owner);
    usound::sound attached;
    sounds.create(attached, str_shared("hum"));
    usound::play_params params;
    params.flags = positioned | usound::play_flag::looped;
    params.position = {1, 2, 3};
    params.owner = reinterpret_cast<uobject*>(&owner);
    // The offset is fixed here, with the owner at x = 10: (-9, 2, 3). The positions expected below
    // are all this offset plus the owner's place.
    sounds.play(attached, params);
    ASSERT_TRUE(attached.feedback);
    // One frame of the handshake, with the clock moved on first. The listener stands at (4, 5, 6),
    // which matches none of the expected x values, so a sound wrongly put at the listener would
    // show.
    const auto frame = [&] {
        clock.advance(20);
        sounds.update_begin({4, 5, 6}, {0, 0, 1}, {0, 1, 0}, true);
    };

    owner.xform.c = {20, 0, 5, 1};
    frame();
    EXPECT_FLOAT_EQ(attached.feedback->position().x, 11.0f) << "placed while it was only started";
    EXPECT_FLOAT_EQ(attached.feedback->position().z, 8.0f);
    // The first frame has turned the started sound into an emitter, so the next one goes down the
    // other path. Without this check both frames could be testing the same one.
    ASSERT_EQ(sounds.emitters().size(), 1u);
    owner.xform.c = {30, 0, 0, 1};
    // -9 + 30 = 21 along x and 3 + 0 = 3 along z.
    frame();
    EXPECT_FLOAT_EQ(attached.feedback->position().x, 21.0f) << "placed as an emitter";
    EXPECT_FLOAT_EQ(attached.feedback->position().z, 3.0f);
    owner.alive = false;
    owner.xform.c = {90, 90, 90, 1};
    frame();
    EXPECT_FLOAT_EQ(attached.feedback->position().x, 21.0f) << "where its gone owner left it";

    // The sound is let go and the owner taken out while the manager still exists; the owner is a
    // local, so its global pointer must not outlast the test.
    attached.destroy();
    usound::install_owners(nullptr);
    sounds._destroy();
}

TEST(sound_handle, stop_destroy_and_destruction_leave_the_feedback_as_the_owner_asked)
{
    callback_test::world targets;
    callback_test::toy object("crate", 3);
    targets.add(&object);
    const gtl::intrusive_ptr<usound::handle_def> definition(
        new usound::handle_def(usound::handle_bank, str_shared("shots")));
    const source_ref source = made_source(44100, 1);
    // Fills a handle as if it were playing and returns a second reference to its feedback, so the
    // test can still look at the feedback after the handle has dropped it.
    auto playing = [&](usound::sound& handle) {
        handle.definition = definition.get();
        handle.id = 5;
        handle.feedback = usound::feedback_ref(new play_feedback(usound::play_params(), source.get()));
        handle.feedback->end_callback(object.timer());
        return handle.feedback;
    };

    usound::sound destroyed;
    const usound::feedback_ref stopped_at_once = playing(destroyed);
    // Destroying asks for a stop, takes the callback away and empties the handle, down to its id.
    destroyed.destroy();
    EXPECT_EQ(stopped_at_once->request(), usound::play_feedback::request_stop);
    EXPECT_TRUE(stopped_at_once->end_callback().empty()) << "its end callback never runs";
    EXPECT_EQ(destroyed.feedback.get(), nullptr);
    EXPECT_EQ(destroyed.definition.get(), nullptr);
    EXPECT_EQ(destroyed.id, 0u);

    usound::sound faded;
    const usound::feedback_ref fading = playing(faded);
    // A fade lets go of the feedback but leaves its callback in place, unlike destroy, and the
    // handle keeps what it needs to be played again.
    faded.stop_deferred(2.0f);
    EXPECT_EQ(fading->request(), usound::play_feedback::request_fade);
    EXPECT_FALSE(fading->end_callback().empty());
    EXPECT_EQ(faded.feedback.get(), nullptr);
    EXPECT_EQ(faded.definition.get(), definition.get()) << "the definition and the state stay";
    EXPECT_EQ(faded.id, 5u);

    usound::sound ended;
    const usound::feedback_ref finished = playing(ended);
    // The sound has ended before the stop, so there is nothing left to ask for.
    finished->finish();
    ended.stop();
    EXPECT_EQ(finished->request(), usound::play_feedback::request_none) << "a finished sound is only dropped";
    EXPECT_EQ(ended.feedback.get(), nullptr);

    // Declared outside the block, so the feedback outlives the handle that dies at its end.
    usound::feedback_ref plays_on;
    {
        usound::sound dying;
        plays_on = playing(dying);
    }
    EXPECT_EQ(plays_on->request(), usound::play_feedback::request_none) << "a handle that dies stops nothing";
    EXPECT_EQ(plays_on->end_callback(), object.timer());
}

TEST(play_feedback, the_end_callback_saves_under_end_cb_and_reads_back_from_older_saves)
{
    callback_test::world targets;
    callback_test::toy object("crate", 3);
    targets.add(&object);
    // Once in a plain archive and once in a tagged one, where fields carry their names.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const sound_feedback_ref saving(new play_feedback(usound::play_params(), nullptr));
        saving->end_callback(object.timer());
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) { saving->serialize_callback(out); });
        const serializable_callback older_callback = object.timer();
        // The same callback written under the name "on_end", as the older saves have it.
        const vfx::bytes older = vfx::archive_bytes(
            options, [&](u_archive& out) { serializable_callback::serialize(out, "on_end", &older_callback); });
        // Both files go through the same loading code, so the reader has to accept either name
        // without being told which it gets.
        for (const vfx::bytes* file : {&saved, &older}) {
            u_archive_ptr in = create_u_archive_stream(
                gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file->data(), s32(file->size()))));
            ASSERT_TRUE(in);
            const sound_feedback_ref loaded(new play_feedback(usound::play_params(), nullptr));
            loaded->deserialize_callback(*in);
            EXPECT_FALSE(in->failed());
            EXPECT_EQ(loaded->end_callback(), object.timer()) << int(options);
            // Taking hands the callback over and leaves the feedback without one, so it cannot run
            // twice.
            EXPECT_EQ(loaded->take_end_callback(), object.timer());
            EXPECT_TRUE(loaded->take_end_callback().empty()) << "taken once";
        }
    }
}

} // namespace
