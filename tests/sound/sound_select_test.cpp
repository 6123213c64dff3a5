// Selection through the definition trees of a file made by the metadata
// writer: which source a name plays for a voice, the no-repeat memory of
// banks and choosers in the handle's state word, and the trees that would
// walk without end or shift the word past its width.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/threading/thread.h"
#include "sound/manager/sound_manager_impl.h"
#include "vEdiroz/engine/cengine.h"
#include "sound/sound_metadata_writer.h"
#include "support/log_capture.h"
#include "sound_test_files.h"

namespace {

using vfx::sound_definition;

// Builds one metadata file of small definition trees in memory, loads it into a fresh manager for
// each test and asks that manager which source a name plays. A handle is bound to a definition by
// name, and each pick both returns a source name and updates the handle's state word, so picks on
// one handle depend on each other while a newly bound handle starts a new round. Tests read that
// word back, or set it, to check how the levels of a tree share its bits. The last test plays
// handles for real and drives the clock until their sounds end.
sound_definition of_kind(u32 type, const std::string& name)
{
    sound_definition made;
    made.type = type;
    made.name = name;
    return made;
}

// Master and slave are held by name and looked up in the file. Selection through a pair answers
// with the master's source; the slave's shows up when the pair is played.
sound_definition pair(const std::string& name, const std::string& master, const std::string& slave)
{
    sound_definition made = of_kind(5, name);
    made.master = master;
    made.slave = slave;
    return made;
}

// The source a voice line plays is found by name: the folder its set gives the voice, a backslash,
// then the brief name. For "ivan" in "voices" and the brief name "hello" that is
// "npc\\ivan\\hello", which must itself be a definition.
sound_definition voice(const std::string& name, const std::string& set, const std::string& brief)
{
    sound_definition made = of_kind(4, name);
    made.voice_set = set;
    made.brief_name = brief;
    return made;
}

// Every tree the cases walk. The chooser "steps" (index 14) gets the four
// step sources, "one" the source "a", "empty" nothing, "bank_of_choosers"
// two choosers of two sources each.
vfx::sound_metadata trees()
{
    vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
    const std::string long_folder(260, 'f');
    sound_definition set = of_kind(3, "voices");
    set.voices = {{"boris", "npc\\boris"}, {"ivan", "npc\\ivan"}, {"long", long_folder}};
    // The folder "self" and the brief name "line" join to "self\\line", the very name of the voice
    // line that uses this set, so that line leads back to itself.
    sound_definition own_set = of_kind(3, "own_set");
    own_set.voices = {{"any", "self"}};
    meta.definitions = {
        sound_definition::source("a"),                                                          // 0
        sound_definition::source("b"),                                                          // 1
        sound_definition::source("c"),                                                          // 2
        sound_definition::bank("three", {{"a", 1}, {"b", 1}, {"c", 1}}),                        // 3
        sound_definition::bank("weights", {{"a", 1}, {"b", 0}, {"c", 1}}),                      // 4
        sound_definition::mask("one"),                                                          // 5
        sound_definition::mask("empty"),                                                        // 6
        sound_definition::bank("empty_bank", {}),                                               // 7
        set,                                                                                    // 8
        voice("greeting", "voices", "hello"),                                                   // 9
        sound_definition::source("npc\\boris\\hello"),                                          // 10
        sound_definition::source("npc\\ivan\\hello"),                                           // 11
        pair("no_master", "nobody", "a"),                                                       // 12
        pair("shot_and_echo", "three", "b"),                                                    // 13
        sound_definition::mask("steps"),                                                        // 14
        sound_definition::source("step_1"),                                                     // 15
        sound_definition::source("step_2"),                                                     // 16
        sound_definition::source("step_3"),                                                     // 17
        sound_definition::source("step_4"),                                                     // 18
        sound_definition::mask("left"),                                                         // 19
        sound_definition::mask("right"),                                                        // 20
        sound_definition::bank("bank_of_choosers", {{"left", 1}, {"right", 1}}),                // 21
        sound_definition::bank("itself", {{"itself", 1}}),                                      // 22
        pair("own_master", "own_master", "a"),                                                  // 23
        own_set,                                                                                // 24
        voice("self\\line", "own_set", "line"),                                                 // 25
        sound_definition::bank("around", {{"and_back", 1}}),                                    // 26
        sound_definition::bank("and_back", {{"around", 1}}),                                    // 27
        pair("voice_pair", "greeting", "a"),                                                    // 28
    };
    // Each record gives a chooser's index in the definitions, then the indices of its items, so
    // {20, {2, 15}} makes "right" choose between "c" and "step_1". A definition inserted in the
    // list above shifts these numbers and those in the trailing comments. "empty", index 6, has no
    // record and so no items.
    meta.masks = {{5, {0}}, {14, {15, 16, 17, 18}}, {19, {0, 1}}, {20, {2, 15}}};
    std::vector<std::pair<std::string, float>> forty;
    for (u32 i = 0; i < 40; ++i) {
        const std::string name = "wide_" + std::to_string(i);
        meta.definitions.push_back(sound_definition::source(name));
        forty.push_back({name, 1});
    }
    meta.definitions.push_back(sound_definition::bank("forty", forty));
    sound_definition wide = sound_definition::mask("wide_chooser");
    meta.definitions.push_back(wide);
    // The chooser was pushed last, so its index is the size less one: 29 definitions, 40 wide
    // sources and "forty" put it at 70. Its items are the wide sources at 29 to 68, which is why
    // the loop below starts from 29.
    vfx::sound_mask_record wide_items{u32(meta.definitions.size() - 1), {}};
    for (u32 i = 0; i < 40; ++i)
        wide_items.items.push_back(29 + i);
    meta.masks.push_back(wide_items);
    // A chain of 20 banks to "a": deeper than the walk goes, without a
    // cycle; it stops all the same.
    for (u32 i = 0; i < 20; ++i)
        meta.definitions.push_back(
            sound_definition::bank("deep_" + std::to_string(i), {{i == 19 ? "a" : "deep_" + std::to_string(i + 1), 1}}));
    return meta;
}

class sound_selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound_test::read_into(sounds, vfx::sound_metadata_bytes(trees(), archive_def::debug_info));
    }

    // Each call makes a new handle without any picks in its state word, which is how the tests
    // begin a new round.
    usound::sound bound(const char* name)
    {
        usound::sound handle;
        sounds.create(handle, str_shared(name));
        return handle;
    }
    // The handle comes by reference because select writes its state word, on which the next pick
    // depends. Copying the name into a std::string lets the tests compare by text, with "" for
    // nothing selected.
    std::string pick(usound::sound& handle, const char* voice = "")
    {
        return sounds.select(handle, str_shared(voice), str_shared()).c_str();
    }

    // Constructed before the manager and before SetUp loads the file, so messages logged while the
    // definitions are linked are captured too. Each test has its own capture, which makes exact
    // message counts possible.
    support::log_capture log;
    sound_manager sounds;
};

TEST_F(sound_selection, each_tree_plays_its_source_or_nothing)
{
    struct played {
        const char* name;
        const char* voice;
        // Empty: nothing plays.
        const char* source;
    };
    // A voice set holds folders and no source, so "voices" plays nothing even for a voice it
    // lists.
    const played cases[] = {
        {"a", "", "a"},
        {"one", "", "a"},
        {"empty", "", ""},
        {"empty_bank", "", ""},
        {"voices", "boris", ""},
        {"greeting", "ivan", "npc\\ivan\\hello"},
        {"greeting", "boris", "npc\\boris\\hello"},
        // A voice the set lacks speaks the set's first voice.
        {"greeting", "pyotr", "npc\\boris\\hello"},
        {"greeting", "", "npc\\boris\\hello"},
        // Its folder and the brief name come to more than 255 characters.
        {"greeting", "long", ""},
        {"voice_pair", "ivan", "npc\\ivan\\hello"},
        // The slave resolves, the master does not.
        {"no_master", "", ""},
        {"deep_19", "", "a"},
    };
    for (const played& each : cases) {
        usound::sound handle = bound(each.name);
        // An unknown name would also play nothing; checking the definition first makes an empty
        // result the outcome of the walk.
        ASSERT_NE(handle.definition.get(), nullptr) << each.name;
        EXPECT_EQ(pick(handle, each.voice), each.source) << each.name << " for '" << each.voice << "'";
    }
    EXPECT_FALSE(log.has_error("leads more than")) << "none of these reaches itself";
}

TEST_F(sound_selection, the_first_round_plays_every_item_and_no_item_plays_twice_in_a_row)
{
    for (const char* name : {"three", "weights", "steps", "shot_and_echo"}) {
        // "shot_and_echo" counts three because its picks come from its master, the bank "three".
        // "weights" counts three as well, since its item of weight zero still gets its turn in a
        // full round.
        const u32 count = std::string(name) == "steps" ? 4 : 3;
        // Draws are random, so twenty new handles try different orders. Forty picks on each run
        // through many rounds, which also tests the step from one round to the next, where the
        // last item played could otherwise come up again at once.
        for (u32 handle_at = 0; handle_at < 20; ++handle_at) {
            usound::sound handle = bound(name);
            std::set<std::string> first_round;
            std::string last;
            for (u32 i = 0; i < 40; ++i) {
                const std::string now = pick(handle);
                ASSERT_FALSE(now.empty()) << name;
                EXPECT_NE(now, last) << name << " pick " << i;
                // Only the picks of the first round are collected: a set as large as the item
                // count means that none of them repeated.
                if (i < count)
                    first_round.insert(now);
                last = now;
            }
            EXPECT_EQ(first_round.size(), count) << name;
        }
    }
}

TEST_F(sound_selection, a_weight_of_zero_is_never_drawn_only_stepped_onto)
{
    u32 stepped_onto = 0;
    for (u32 i = 0; i < 200; ++i) {
        usound::sound handle = bound("weights");
        const std::string first = pick(handle);
        EXPECT_NE(first, "b") << "the first pick of a round is drawn";
        const std::string second = pick(handle);
        // A draw on the used "c" steps (wrapping) to "a"; one on the used
        // "a" steps to "b".
        if (first == "c") {
            EXPECT_EQ(second, "a");
        }
        // After "a" comes first, an equal draw falls on "a" half the time and steps to "b". With
        // "a" first in about half the handles, some 50 of the 200 should reach "b", so a count of
        // zero is out of reach in practice.
        stepped_onto += second == "b" ? 1 : 0;
    }
    EXPECT_GT(stepped_onto, 0u);
}

TEST_F(sound_selection, the_state_word_keeps_each_level_s_bits_above_the_last)
{
    usound::sound one = bound("one");
    // With a single item each pick fills the round, and the new round remembers that pick, so the
    // word reads 1 every time instead of growing or clearing.
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(pick(one), "a");
        EXPECT_EQ(one.id, 1u) << "a chooser of one sets its bit after every pick";
    }
    // "bank_of_choosers": its own two bits low, the chooser's two above.
    usound::sound nested = bound("bank_of_choosers");
    const std::string first = pick(nested);
    // The bank has two items and so takes two bits, which puts the chooser's memory at bit 2. If
    // the bank picks "left" and that picks "b", the bank's bits are 1, the chooser's are 2, and
    // the word is 1 + (2 << 2) = 9.
    const u32 bank_bit = nested.id & 3;
    const u32 chooser_bit = (nested.id >> 2) & 3;
    EXPECT_TRUE(bank_bit == 1 || bank_bit == 2) << nested.id;
    EXPECT_TRUE(chooser_bit == 1 || chooser_bit == 2) << nested.id;
    EXPECT_EQ(nested.id >> 4, 0u);
    const char* const left[] = {"a", "b"};
    const char* const right[] = {"c", "step_1"};
    const char* const* side = bank_bit == 1 ? left : right;
    EXPECT_EQ(first, side[chooser_bit == 1 ? 0 : 1]);
    // The same item of the bank again (the other one marked played, so the
    // bank steps onto it): its chooser picks its other source, for its
    // memory sat above the bank's bits.
    nested.id = (3 ^ bank_bit) | (chooser_bit << 2);
    // From a word of 9 the line above makes 2 + (2 << 2) = 10: "right" now counts as played and
    // "left" is free, while the chooser still remembers "b". The bank therefore returns to "left",
    // which has to answer "a". Both bank items are then used, so its bits start over at 1.
    const std::string second = pick(nested);
    EXPECT_NE(second, first);
    EXPECT_EQ(nested.id & 3, bank_bit) << "the bank's new round remembers the pick that ended the last";
    // The handle a pair plays keeps the bank's memory of the master.
    usound::sound paired = bound("shot_and_echo");
    (void)pick(paired);
    // Which of the three items was drawn is random, so the number of set bits is checked, not
    // their place.
    EXPECT_EQ(__builtin_popcount(paired.id), 1);
}

TEST_F(sound_selection, levels_past_thirty_one_items_draw_without_memory_and_say_so_once)
{
    // No pick has been made yet, so these messages can come only from the loading in SetUp.
    EXPECT_EQ(log.count("'forty' chooses among 40 items"), 1) << "said when the file is linked";
    EXPECT_EQ(log.count("'wide_chooser' chooses among 40 items"), 1);
    for (const char* name : {"forty", "wide_chooser"}) {
        usound::sound handle = bound(name);
        for (u32 i = 0; i < 50; ++i) {
            // Set again before each pick, with the highest and the lowest bit on: a shift or a
            // newly marked item would change at least one of them.
            handle.id = 0x80000001u;
            // All forty items are sources named "wide_" and a number, so the first letter tells
            // that one of them was picked, whichever the draw chose.
            EXPECT_EQ(pick(handle)[0], 'w') << name;
            EXPECT_EQ(handle.id, 0x80000001u) << "the word goes down whole, nothing is shifted in";
        }
    }
    EXPECT_EQ(log.count("chooses among"), 2) << "nothing more is said while playing";
}

TEST_F(sound_selection, a_tree_that_reaches_itself_plays_nothing_and_says_so_once)
{
    // The loops differ in kind: a bank holding itself, a pair that is its own master, a voice line
    // whose joined name is its own, and two banks holding each other. "deep_0" has no loop but is
    // 20 banks deep, and the depth limit stops it in the same way.
    for (const char* name : {"itself", "own_master", "self\\line", "around", "deep_0"}) {
        usound::sound handle = bound(name);
        ASSERT_NE(handle.definition.get(), nullptr) << name;
        EXPECT_EQ(pick(handle, "any"), "") << name;
        // The second pick fails like the first but must not log again; the count below stays at 1
        // for the name the handle was bound to.
        EXPECT_EQ(pick(handle, "any"), "") << name;
        const std::string said = std::string("'") + name + "' leads more than 16 definitions deep";
        EXPECT_EQ(log.count(said.c_str()), 1) << name;
    }
    // "deep_5" to "deep_19" are 15 banks, and "a" makes the sixteenth level. Starting at "deep_4"
    // adds one more and goes past the limit.
    usound::sound sixteen = bound("deep_5");
    EXPECT_EQ(pick(sixteen), "a") << "sixteen levels are walked";
    usound::sound seventeen = bound("deep_4");
    EXPECT_EQ(pick(seventeen), "");
}

} // namespace

namespace {

// The callbacks below are bound to the address of such an object, so it has to outlive the sounds;
// the test declares both before it plays anything.
struct ended_count {
    void ended() { ++calls; }
    int calls = 0;
};

TEST_F(sound_selection, a_play_hands_the_handle_a_feedback_that_ends_with_its_sound_and_its_callback_once)
{
    ended_count first, second;
    usound::sound pair = bound("shot_and_echo");
    usound::play_params params;
    sounds.play(pair, params);
    ASSERT_TRUE(pair.feedback);
    // This reference keeps the feedback alive for the raw master pointer, which is still read
    // after the sound has ended.
    const usound::feedback_ref held = pair.feedback;
    play_feedback* master = static_cast<play_feedback*>(held->cast_feedback());
    ASSERT_TRUE(master);
    ASSERT_TRUE(master->slave()) << "the pair's slave plays beside its master";
    EXPECT_EQ(master->slave()->source_name(), str_shared("b"));
    EXPECT_NE(master->source_name(), str_shared());
    // A volume set on the master reaches the slave too, so the two halves of a pair stay at one
    // level.
    master->volume(0.5f);
    EXPECT_FLOAT_EQ(master->slave()->volume(), 0.5f);
    master->end_callback(serializable_callback::bind<&ended_count::ended>(&first, serializable_callback::mark_temporary));
    usound::sound other = bound("steps");
    sounds.play(other, params);
    ASSERT_TRUE(other.feedback);
    other.feedback->end_callback(serializable_callback::bind<&ended_count::ended>(&second, serializable_callback::mark_temporary));
    usound::sound nothing = bound("empty");
    sounds.play(nothing, params);
    EXPECT_FALSE(nothing.feedback) << "nothing selected, nothing starts";

    EXPECT_TRUE(pair.live());
    // Without a device there are no voices: the sounds run virtually to
    // their ends as the real clock moves on.
    sounds.running(true);
    engine.timing().initialize();
    // The loop ends once both sounds have, and the limit of 10000 turns a sound that does not end
    // into a failed check below instead of a hang. The timing is updated before the manager so
    // that each update sees the time that has passed.
    for (u32 i = 0; i < 10000 && (pair.live() || other.live()); ++i) {
        threading::yield(1);
        engine.timing().update();
        sounds.update({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    EXPECT_FALSE(pair.live());
    EXPECT_FALSE(other.live());
    EXPECT_TRUE(master->slave()->finished());
    u_vector<serializable_callback> ended;
    // The ended callbacks are collected into the vector and not run on the way, so the test calls
    // them itself below. Three sounds played, the pair's two and one of "steps", yet two callbacks
    // arrive.
    sounds.update_end_sync(nullptr, &ended);
    ASSERT_EQ(ended.size(), 2u) << "the slave has none of its own";
    // Sounds that end in one update hand their callbacks over in the order
    // of their priorities, by which the update ranks the emitters.
    const serializable_callback first_ended =
        serializable_callback::bind<&ended_count::ended>(&first, serializable_callback::mark_temporary);
    EXPECT_TRUE(ended[0] == first_ended || ended[1] == first_ended);
    for (const serializable_callback& callback : ended)
        callback();
    // The vector still holds the two callbacks when it is passed again, so a size of 0 shows both
    // that its old contents are dropped and that nothing is handed over twice.
    sounds.update({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    sounds.update_end_sync(nullptr, &ended);
    EXPECT_EQ(ended.size(), 0u);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
}

} // namespace
