// The play-sound action: its level data (the volume held within 0..2,
// speech never played as music, music on bus 1, the name saved as read),
// its activation at once and its deferred deactivation on every target,
// the callbacks it hands out only for linked outputs (in the form the
// target's save flags call for, saved under their own names), the refusal
// of a block without a sound, and what unlinking withdraws.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "core/fs/compression.h"
#include "objects/vs/iaction_play_sound.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/log_capture.h"
#include "support/speech_sounds.h"
#include "vs_blocks/actions/vs_action_play_sound.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using trigger_test::bytes;

// Notes the sound requests it gets and the callbacks they carry.
class listener : public ref_test::world_object {
public:
    // starts and ends grow together, one entry per request, so index n in both belongs to the n-th
    // time the sound was asked for. An empty callback is recorded as well, which keeps the indices
    // in step.
    void vs_play_sound(const vs::iaction_play_sound* action, const serializable_callback& on_start,
                       const serializable_callback& on_end) override
    {
        journal.push_back("play " + std::string(action->sound.name().c_str()));
        starts.push_back(on_start);
        ends.push_back(on_end);
    }
    void vs_stop_sound(const vs::iaction_play_sound* action) override
    {
        journal.push_back("stop " + std::string(action->sound.name().c_str()));
    }
    void vs_unlink_sound(const vs::iaction_play_sound*) override { journal.push_back("unlink sound"); }
    // Callbacks are kept in the order they are withdrawn, and the unlink test relies on that
    // order.
    void vs_unlink(const serializable_callback& callback) override { unlinked.push_back(callback); }

    std::vector<std::string> journal;
    std::vector<serializable_callback> starts, ends, unlinked;
};
using listener_object = uobject_t<listener, 0, 25>;

// The hash covers the characters of the name without the closing zero. The tests compare it with
// the code the registry holds for a callback.
u32 code_of(const char* name)
{
    return compression::crc32(name, u32(std::strlen(name)));
}

class play_sound_action : public trigger_test::trigger_world {
protected:
    // The speaker is registered before any block is built, because the entity references name it
    // by id 320. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        trigger_world::SetUp();
        speaker = new listener_object;
        speaker->name(str_shared("speaker"));
        ASSERT_TRUE(registry->e_register(speaker.get(), 320));
    }

    // A block of the settings with its target linked to the speaker.
    vs::action_play_sound& block_of(const vfx::play_sound_settings& settings)
    {
        // The order matters: the block is loaded, its target linked, and the graph run last, so
        // the returned block can be activated at once. Its start and finish outputs are left
        // unlinked for the test to decide.
        auto& action = add(graph(), trigger_test::loaded<vs::action_play_sound>(vfx::play_sound_block(settings)));
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(320);
        link(action.target, ref);
        run(graph());
        return action;
    }

    // As a member it is there before SetUp and until after TearDown, so sound names can be
    // resolved throughout each test.
    support::speech_sounds sounds;
    gtl::intrusive_ptr<listener_object> speaker;
};

// The first part checks the values after loading, the second that a save gives back the stored
// name even when loading could not resolve it, and the last the values of a block without level
// data.
TEST_F(play_sound_action, level_data_holds_the_volume_keeps_speech_off_the_music_bus_and_saves_what_it_read)
{
    struct row {
        const char* what;
        vfx::play_sound_settings stored;
        float volume;
        bool music;
        u32 bus;
    };
    // The settings list name, volume, filter, bus, flags, AI sound type, stop interval, start
    // interval and music. The last two rows both ask for music on bus 7: the speech keeps bus 7
    // and loses the music mark, the theme keeps the mark and moves to bus 1.
    const row rows[] = {
        {"as stored", {"lines\\hello", 0.5f, 2, 7, 0x0D, 3, 0.2f, 0.1f, false}, 0.5f, false, 7},
        {"too loud", {"lines\\hello", 5.0f}, 2.0f, false, 255},
        {"negative", {"lines\\hello", -1.0f}, 0.0f, false, 255},
        {"speech is never music", {"lines\\hello", 1.0f, 0, 7, 0x08, 0, 0.5f, 0, true}, 1.0f, false, 7},
        {"music plays on bus 1", {"theme", 1.0f, 0, 7, 0x01, 0, 0.5f, 0, true}, 1.0f, true, 1},
    };
    for (const row& r : rows) {
        const vfx::script_block record = vfx::play_sound_block(r.stored);
        std::unique_ptr<vs::action_play_sound> action(trigger_test::loaded<vs::action_play_sound>(record));
        EXPECT_FLOAT_EQ(action->volume, r.volume) << r.what;
        EXPECT_EQ(action->play_as_music, r.music) << r.what;
        EXPECT_EQ(action->sound_bus, r.bus) << r.what;
        EXPECT_EQ(action->sound.name(), str_shared(r.stored.sound.c_str())) << r.what;
    }

    // A name the sound manager does not know still saves as it was read.
    const vfx::play_sound_settings stored = {"lines\\hello", 0.5f, 2, 7, 0x0D, 3, 0.2f, 0.1f, false};
    // Declared outside the inner scope because the block is still needed after the manager that
    // did not know its sound is gone.
    std::unique_ptr<vs::action_play_sound> unknown;
    {
        support::recording_sound knows_nothing;
        usound::manager* previous = g_sound;
        g_sound = &knows_nothing;
        unknown.reset(trigger_test::loaded<vs::action_play_sound>(vfx::play_sound_block(stored)));
        // The former manager has to be put back before the scope ends, or g_sound would point at a
        // destroyed local.
        g_sound = previous;
    }
    // The resolved sound has no name at all, so the full name in the saved bytes below can only
    // come from what the block kept while reading.
    EXPECT_EQ(unknown->sound.name().size(), 0u);
    const bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { unknown->save_dynamic(out); });
    EXPECT_EQ(saved, ref_test::block_record(vfx::play_sound_block(stored)));

    const vs::action_play_sound fresh;
    EXPECT_EQ(fresh.flags0, 0x0D);
    EXPECT_FLOAT_EQ(fresh.stop_interval, 0.5f);
    EXPECT_EQ(fresh.sound_bus, usound::default_bus);
    EXPECT_TRUE(fresh.has_deactivate);
}

// With field tags the sound's name is a plain string field (one tag): the
// read takes that one, so the fields after it are read where they were
// written and the save gives the record back.
TEST_F(play_sound_action, level_data_reads_and_saves_its_record_with_and_without_field_tags)
{
    const vfx::play_sound_settings settings = {"lines\\hello", 0.5f, 2, 7, 0x0D, 3, 0.2f, 0.1f, false};
    const vfx::script_block record = vfx::play_sound_block(settings);
    // The same record is written once bare and once with debug tags. The save must use the same
    // options as the read for the two byte strings to be comparable.
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const bytes stored = vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_block_fields(out, record); });
        archive_test::reading in(stored);
        vs::action_play_sound block;
        block.load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
        // Nothing left over shows that each field was taken from its own place. A tag read too
        // much or too little would shift the fields that follow and show up here or in the values
        // below.
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(block.sound.name(), str_shared("lines\\hello"));
        EXPECT_FLOAT_EQ(block.volume, 0.5f);
        EXPECT_EQ(block.sound_filter, 2u);
        EXPECT_EQ(block.sound_bus, 7u);
        EXPECT_EQ(block.ai_sound_type, 3u);
        EXPECT_FLOAT_EQ(block.stop_interval, 0.2f);
        EXPECT_FLOAT_EQ(block.startus_intervalus, 0.1f);
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { block.save_dynamic(out); }), stored);
    }
}

// The same block is activated three times: with unlinked outputs, with linked ones, and after the
// target's save flags have changed. Links and flags therefore have to be looked at on each
// activation, not once at load.
TEST_F(play_sound_action, activation_plays_at_once_and_hands_callbacks_only_for_linked_outputs)
{
    vs::action_play_sound& action = block_of({"lines\\hello"});
    EXPECT_EQ(trigger_test::pin_names(action),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out start", "out finish"}));
    // The targets get the block through this interface, so the cast has to yield the block itself.
    EXPECT_EQ(action.dcast_iaction_play_sound(), static_cast<vs::iaction_play_sound*>(&action));

    action.activate();
    ASSERT_EQ(speaker->journal, std::vector<std::string>{"play lines\\hello"}) << "inside the signal";
    EXPECT_TRUE(speaker->starts[0].empty()) << "\"start\" unlinked";
    EXPECT_TRUE(speaker->ends[0].empty()) << "\"finish\" unlinked";

    // The outputs are linked only after the first activation, so the empty callbacks above and the
    // filled ones below come from one and the same block.
    trigger_test::counter& started = listen(action.start);
    trigger_test::counter& finished = listen(action.finish);
    action.activate();
    ASSERT_EQ(speaker->starts.size(), 2u);
    ASSERT_FALSE(speaker->starts[1].empty());
    ASSERT_FALSE(speaker->ends[1].empty());
    EXPECT_EQ(speaker->ends[1].kind(), serializable_callback::kind_block);
    speaker->starts[1]();
    speaker->ends[1]();
    // The end is called a second time on purpose: the count must still be 1, as it would be with
    // several targets each reporting their end.
    speaker->ends[1]();
    EXPECT_EQ(started.count, 1);
    EXPECT_EQ(finished.count, 1) << "\"finish\" once per activation";

    // An object left out of saves holds the form a save restores nothing of.
    speaker->object_flags |= object_flag::keep_in_save_base;
    action.activate();
    // Index 2 is the third activation. The flag was set on the target, not on the block, so the
    // form is chosen by who receives the callback.
    EXPECT_EQ(speaker->ends[2].kind(), serializable_callback::kind_block_unrestored);

    // The journal's last line is read before and after the queue runs, which tells a deferred stop
    // from an immediate one.
    action.deactivate();
    EXPECT_EQ(speaker->journal.back(), "play lines\\hello") << "the deactivation waits for the game's list";
    queue().process();
    EXPECT_EQ(speaker->journal.back(), "stop lines\\hello");
}

TEST_F(play_sound_action, a_block_without_a_sound_refuses_each_target)
{
    // The capture starts before the block is built, so messages from loading would be counted too.
    // The single line expected below is from the activation and the deactivation together, with
    // one target.
    support::log_capture log;
    vs::action_play_sound& action = block_of({""});
    action.activate();
    action.deactivate();
    queue().process();
    EXPECT_TRUE(speaker->journal.empty());
    EXPECT_EQ(log.count("!G cannot play empty sound [speaker]"), 1);
}

TEST_F(play_sound_action, its_callbacks_save_under_their_own_names)
{
    vs::action_play_sound& action = block_of({"lines\\hello"});
    // This local name hides the fixture's object registry for the rest of the test. Here it is the
    // table that maps callback functions to their codes.
    const callback_registry& registry = serializable_calltarget_registry_instance();
    // The code is the hash of the text, so changing either text changes the code under which the
    // callback is saved.
    EXPECT_EQ(registry.code(action.start_callback(vs::action_play_sound::saved_form).function()),
              code_of("action_play_sound:on_start"));
    EXPECT_EQ(registry.code(action.end_callback(vs::action_play_sound::saved_form).function()),
              code_of("action_play_sound:on_end"));
    // The table's size is fixed here, so adding or removing a row needs this number changed with
    // it.
    EXPECT_EQ(vs_action_target_rows().size(), 14u);
}

TEST_F(play_sound_action, unlinking_withdraws_its_callbacks_and_its_sound_from_the_targets)
{
    vs::action_play_sound& action = block_of({"lines\\hello"});
    (void)listen(action.start);
    (void)listen(action.finish);
    action.activate();
    const serializable_callback start = speaker->starts[0], end = speaker->ends[0];
    // The end waits in the deferred queue and the start in the timer queue, far enough ahead not
    // to come due, so one unlink has to clear both places.
    queue().add(end);
    engine.timing().queue().add(start, 1u << 30);

    action.unlink();
    EXPECT_EQ(speaker->journal.back(), "unlink sound");
    // Two callbacks in two forms make four. The target's flags may have changed since it got its
    // callback, so the block withdraws both forms rather than working out which one was handed
    // over.
    ASSERT_EQ(speaker->unlinked.size(), 4u) << "both callbacks in both forms";
    EXPECT_TRUE(speaker->unlinked[0] == start);
    EXPECT_TRUE(speaker->unlinked[1] == end);
    // remove answers whether it found an entry, so false means that unlink had already taken it
    // out.
    EXPECT_FALSE(engine.timing().queue().remove(start)) << "the pending start is gone";
    const u32 finished_before = action.finish_sig;
    queue().process();
    EXPECT_EQ(u32(action.finish_sig), finished_before) << "the queued end is gone";
}

} // namespace

namespace {

// The extended sound action's arbitration fields: the older scripts'
// "queueing" mapped onto the flags, the newer "flags" read as they are,
// both saved as "flags", and handed to the targets by additional_params.
TEST_F(play_sound_action, the_extended_action_reads_both_layouts_of_its_arbitration)
{
    using add_params = vs::iaction_play_sound::add_params;
    // Only the name is given, the other settings keep their defaults, since this test is about the
    // fields that follow the plain sound block.
    const vfx::play_sound_settings sound = {"lines\\hello"};
    struct row {
        const char* what;
        u16 version;
        bool older;
        u8 stored;
        u8 flags;
    };
    // In the older layout 2 turns into two flags, wait and replace, and 3, which has no meaning
    // there, gives 0. From version 17 on the byte is taken as it stands, so 5 stays 5.
    const row rows[] = {
        {"queueing 0", 16, true, 0, 0},
        {"queueing 1: wait", 16, true, 1, add_params::wait},
        {"queueing 2: wait and replace", 16, true, 2, add_params::wait | add_params::replace},
        {"queueing 3 keeps the default", 16, true, 3, 0},
        {"flags from version 17", 17, false, 5, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const vfx::script_block record = vfx::play_sound_ex_block(sound, 40, 250, r.stored, 30, r.older);
        vs::action_play_sound_ex action;
        const bytes stored = ref_test::block_record(record);
        u_archive_ptr in = ref_test::reader_of(stored);
        action.load_dynamic(*in, r.version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0);
        const add_params params = action.params();
        EXPECT_EQ(params.importance, 40);
        EXPECT_EQ(params.falloff, 250u);
        EXPECT_EQ(params.flags, r.flags);
        EXPECT_EQ(params.delay, 30u);
        // The expected bytes are built from the translated flags, not from the stored byte: an
        // older 2 is saved as wait and replace in the newer layout.
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { action.save_dynamic(out); }),
                  ref_test::block_record(vfx::play_sound_ex_block(sound, 40, 250, r.flags, 30)))
            << "saved as the newer form";
    }

    const vs::action_play_sound_ex fresh;
    EXPECT_EQ(fresh.params().importance, 100);
    EXPECT_EQ(fresh.params().delay, 100u);
    const vs::action_play_sound plain;
    // The plain action answers with a special importance instead of a number, so a target can tell
    // it from the extended one.
    EXPECT_EQ(plain.params().importance, add_params::no_importance);

    support::log_capture log;
    const bytes whole = ref_test::block_record(vfx::play_sound_ex_block(sound, 40, 250, 1, 30));
    vs::action_play_sound_ex cut;
    // The last two bytes are cut off. The shortened bytes and their reader are temporaries that
    // last until the load has returned, which is long enough as the block is read within the call.
    cut.load_dynamic(*ref_test::reader_of(bytes(whole.begin(), whole.end() - 2)), 20);
    // The record carries importance 40, yet the block shows 100: a record that fails part of the
    // way is not taken over in part.
    EXPECT_EQ(cut.importance, 100) << "damaged data keeps the defaults";
    EXPECT_TRUE(log.has("!G"));
}

} // namespace
