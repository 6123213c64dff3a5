// "sounds.bin" as the sound manager reads it: files made by the writer of
// tools/lib/sound, in plain and tagged archives, read back field by field;
// what the reader does with damaged and out-of-range input; and the
// manager's bindings, end callbacks and handshake over what it read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/sound_metadata_writer.h"
#include "support/log_capture.h"
#include "sound_test_files.h"

namespace {

using sound_test::read_into;

using vfx::sound_definition;
using vfx::sound_metadata;

// Writes the manager's metadata to bytes in memory, so that two saves can be compared whole.
vfx::bytes saved(const sound_manager& sounds, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { sounds.save(out); });
}

// Looks a definition up by name. The result is null for a name that was not read, which the damage
// tests rely on.
sound_handle_def* def(const sound_manager& sounds, const char* name)
{
    return sounds.find_def(str_shared(name));
}

// One definition of each kind, masks, schemes, effects and a music scheme
// with a two-theme link; the sources carry the edge values.
sound_metadata every_record()
{
    sound_metadata meta = sound_metadata::with_presets();
    // Out of range on purpose: the reader is expected to turn 17 into 17 & 15 = 1, while the 13
    // below fits in four bits but names no bus.
    meta.presets[10].bus = 17;
    meta.presets[10].spl = 130;
    meta.presets[10].rolloff_factor = 2.5f;
    meta.presets[12].bus = 13;
    sound_definition shot = sound_definition::source("rifle\\shot", 10);
    shot.nonpos_volume = 1.0f;
    shot.sub_radius = 200;
    shot.spl_override = 100;
    // Two levels, the channel count and the size in bytes. At two bytes a sample, 176400 bytes in
    // two channels are 44100 frames. The levels 0 and 65535 are the ends of the range and read
    // back as -1001 and 0 decibels.
    shot.file = {0, 65535, 2, 44100 * 4};
    sound_definition loud = sound_definition::source("loud", 70);
    loud.nonpos_volume = 2.0f;
    loud.using_as_looped = true;
    loud.nonpos_hdr = true;
    loud.sub_titles = true;
    sound_definition speech = sound_definition::source("speech\\line", 25);
    speech.localizable = true;
    // Two languages with different channels and sizes, so a record taken from the wrong one shows
    // in the fields.
    speech.langs = {{"ru", {1, 2, 2, 400}}, {"us", {3, 4, 1, 8000}}};
    sound_definition foreign = sound_definition::source("speech\\foreign");
    foreign.localizable = true;
    // No "us" record here, which is the language the reading tests ask for.
    foreign.langs = {{"ru", {1, 2, 2, 400}}};
    // The bank's weights are 2, 0 and 1, and its last name belongs to no definition. Masks refer
    // to definitions by their place in this table, so its order matters: the chooser "steps" is
    // number 5.
    meta.definitions = {shot, loud, speech, foreign,
                        sound_definition::bank("rifle\\shots", {{"rifle\\shot", 2.0f}, {"loud", 0.0f}, {"nobody", 1}}),
                        sound_definition::mask("steps")};
    sound_definition set;
    set.type = 3;
    set.name = "voices";
    // A line for a voice is found by joining the voice's path and the line's brief name:
    // "npc\\boris" and "hello" give "npc\\boris\\hello". That source is added below; there is none
    // for ivan.
    set.voices = {{"boris", "npc\\boris"}, {"ivan", "npc\\ivan"}};
    sound_definition line;
    line.type = 4;
    line.name = "greeting";
    line.voice_set = "voices";
    line.brief_name = "hello";
    sound_definition mix;
    mix.type = 5;
    mix.name = "shot_and_echo";
    mix.master = "rifle\\shot";
    mix.slave = "loud";
    mix.slave_volume_factor = 0.25f;
    meta.definitions.push_back(set);
    meta.definitions.push_back(line);
    meta.definitions.push_back(mix);
    // Comes after the voice line that needs it, so the reader cannot bind names while it is still
    // going through the table.
    meta.definitions.push_back(sound_definition::source("npc\\boris\\hello"));
    // The chooser (5) gets the two sources; a second entry for it wins.
    meta.masks = {{5, {0, 2}}, {5, {1, 0}}};
    // The limits break the rules on purpose: a longest start of 250 is above the cap of 100, and a
    // longest stop of 1 is below its shortest of 2.
    vfx::scheme_item_record fire{"fire", "rifle\\shot"};
    fire.min_start_time = 2;
    fire.max_start_time = 250;
    fire.min_stop_time = 2;
    fire.max_stop_time = 1;
    fire.priority = 3;
    fire.mask = 6;
    meta.schemes = {{"rifle", {fire}}, {"empty", {}}};
    meta.reverbs = {{"hall"}, {"cave"}};
    meta.echos = {{"yard"}};
    vfx::music_scheme_record music;
    music.name = "battle";
    music.themes = {{"calm", "loud"}, {"fight", "rifle\\shot"}, {"end", "nobody"}};
    // The source side of a link is a list parted by commas; the target here is the single theme
    // "end".
    music.links = {{"calm,fight", "end", {}}};
    music.links[0].params.source_bar_count = 8;
    meta.music_schemes = {music};
    return meta;
}

// Reads the full set of records once per archive kind, given by the parameter, before each test.
class sound_metadata_read : public ::testing::TestWithParam<u8> {
protected:
    void SetUp() override
    {
        // Set before the read, so localized sources take their "us" record.
        sounds.language("us");
        read_into(sounds, vfx::sound_metadata_bytes(every_record(), GetParam()));
    }

    // Declared before the manager, so it is listening for what the manager logs from the start.
    support::log_capture log;
    sound_manager sounds;
};

TEST_P(sound_metadata_read, every_record_reads_back_field_by_field)
{
    ASSERT_EQ(sounds.presets().size(), source_type_preset_count);
    // The preset's fields are packed into bits, so a number that is too large loses its upper bits
    // and does not spill into its neighbours: the spl beside it still reads 130.
    EXPECT_EQ(sounds.presets()[10].bus(), 1u) << "a bus of 17 keeps its four bits";
    EXPECT_EQ(sounds.presets()[10].spl(), 130u);
    EXPECT_FLOAT_EQ(sounds.presets()[10].rolloff_factor, 2.5f);
    EXPECT_EQ(sounds.presets()[12].bus(), 2u) << "bus 13 names no bus: the effects bus";
    EXPECT_EQ(log.count("name a bus beyond"), 1);

    ASSERT_EQ(sounds.definitions().size(), 10u);
    source_def* shot = def(sounds, "rifle\\shot")->cast_source_def();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->type_preset(), 10u);
    // The volume is stored in steps of 1/63: 1.0 is 63 steps and 2.0 is 126.
    EXPECT_EQ(shot->nonpos_volume_steps(), 63u);
    EXPECT_FLOAT_EQ(shot->nonpos_volume(), 1.0f);
    // Seven bits are kept, so 200 becomes 72.
    EXPECT_EQ(shot->sub_radius(), 200u & 0x7F);
    EXPECT_EQ(shot->spl_override(), 100u);
    EXPECT_EQ(shot->channels_count(), 2u);
    EXPECT_EQ(shot->file.frames(), 44100u);
    EXPECT_FLOAT_EQ(source_file_def::decibels(shot->file.rms_peak()), -1001.0f);
    EXPECT_FLOAT_EQ(source_file_def::decibels(shot->file.rms_begin()), 0.0f);
    EXPECT_FALSE(shot->localizable());

    source_def* loud = def(sounds, "loud")->cast_source_def();
    EXPECT_EQ(loud->nonpos_volume_steps(), 126u);
    // 70 & 0x3F is 6.
    EXPECT_EQ(loud->type_preset(), 70u & 0x3F) << "a preset above 63 keeps its low six bits";
    EXPECT_TRUE(loud->looped() && loud->nonpos_hdr() && loud->sub_titles());

    source_def* speech = def(sounds, "speech\\line")->cast_source_def();
    EXPECT_TRUE(speech->localizable());
    EXPECT_EQ(speech->channels_count(), 1u);
    // 8000 bytes in one channel at two bytes a sample. The "ru" record would give two channels and
    // 100 frames.
    EXPECT_EQ(speech->file.frames(), 4000u) << "the record of the current language";
    EXPECT_EQ(speech->file.rms_peak(), 3u);
    source_def* foreign = def(sounds, "speech\\foreign")->cast_source_def();
    EXPECT_EQ(foreign->channels_count(), 1u) << "no record for the language: one channel";
    EXPECT_EQ(foreign->file.frames(), 0u) << "and no length";

    bank_def* bank = def(sounds, "rifle\\shots")->cast_bank_def();
    ASSERT_TRUE(bank);
    ASSERT_EQ(bank->items.size(), 3u);
    EXPECT_EQ(bank->items[0].definition.get(), shot);
    // Each start is the sum of the weights before it: 0, 2 and 2. The second item has no weight,
    // so the third starts at the same place, and the total is 2 + 0 + 1 = 3.
    EXPECT_FLOAT_EQ(bank->items[1].start, 2.0f);
    EXPECT_FLOAT_EQ(bank->items[2].start, 2.0f);
    EXPECT_FLOAT_EQ(bank->total, 3.0f);
    EXPECT_EQ(bank->items[2].definition.get(), nullptr) << "a name no definition has";
    EXPECT_LT(bank->seed, 0x8000u);

    mask_def* steps = def(sounds, "steps")->cast_mask_def();
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->items.size(), 2u) << "the second entry replaces the first";
    // In the order the second mask lists them, 1 and then 0, not in table order.
    EXPECT_EQ(steps->items[0].get(), loud);
    EXPECT_EQ(steps->items[1].get(), shot);

    voice_def* greeting = def(sounds, "greeting")->cast_voice_def();
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->voice_set.get(), def(sounds, "voices"));
    // One entry per voice of the set, in the same order. A voice without the line keeps its place
    // as null, so an index from voice_index fits both lists.
    ASSERT_EQ(greeting->per_voice.size(), 2u);
    EXPECT_EQ(greeting->per_voice[0].get(), def(sounds, "npc\\boris\\hello"));
    EXPECT_EQ(greeting->per_voice[1].get(), nullptr);
    EXPECT_EQ(def(sounds, "voices")->cast_voice_set_def()->voice_index(str_shared("ivan")), 1u);
    // A name the set does not know gives 0, the same as its first voice, so the result cannot tell
    // the two apart.
    EXPECT_EQ(def(sounds, "voices")->cast_voice_set_def()->voice_index(str_shared("pavel")), 0u);

    mix_def* mix = def(sounds, "shot_and_echo")->cast_mix_def();
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->master.get(), shot);
    EXPECT_EQ(mix->slave.get(), loud);
    EXPECT_FLOAT_EQ(mix->slave_volume_factor, 0.25f);

    // Schemes are handed out as weak references, and an unknown name gives an empty one, so get()
    // has to be checked before use.
    const gtl::weak_ptr<scheme_handle> rifle = sounds.find_scheme(str_shared("rifle"));
    ASSERT_TRUE(rifle.get());
    ASSERT_EQ(rifle.get()->items().size(), 1u);
    usound::scheme_item& fire = *rifle.get()->item(0);
    EXPECT_EQ(fire.sound(), str_shared("rifle\\shot"));
    EXPECT_FLOAT_EQ(fire.max_start_time(), 100.0f) << "held at 100";
    EXPECT_FLOAT_EQ(fire.max_stop_time(), 2.0f) << "never below the minimum";
    EXPECT_EQ(fire.dependency(), 6u);
    EXPECT_EQ(sounds.find_scheme(str_shared("empty")).get()->items().size(), 0u);
    EXPECT_EQ(sounds.find_scheme(str_shared("nothing")).get(), nullptr);

    // The first argument picks the table: 0 for reverbs and 1 for echos. The casts below are right
    // only because they match the kind asked for.
    EXPECT_NE(sounds.find_effect(0, str_shared("cave")), nullptr);
    EXPECT_EQ(sounds.find_effect(1, str_shared("cave")), nullptr) << "the echo table does not hold it";
    const echo_def* yard = static_cast<const echo_def*>(sounds.find_effect(1, str_shared("yard")));
    ASSERT_TRUE(yard);
    // The record gives no more than the name "yard", so this and the other effect values checked
    // here are the defaults of the writer's records.
    EXPECT_EQ(yard->listener.delay[3], 40u);
    EXPECT_FLOAT_EQ(yard->source.hpf_q, 0.8f);
    EXPECT_EQ(sounds.find_effect(2, str_shared("yard")), nullptr) << "no third kind";
    const reverb_def* hall = static_cast<const reverb_def*>(sounds.find_effect(0, str_shared("hall")));
    EXPECT_EQ(hall->high_eq_cutoff, 12u);
    EXPECT_FLOAT_EQ(hall->new_level, 14.0f);

    ASSERT_EQ(sounds.music_schemes().size(), 1u);
    const music_scheme& battle = *sounds.music_schemes()[0];
    ASSERT_EQ(battle.themes.size(), 3u);
    EXPECT_EQ(battle.themes[1].source.get(), shot);
    EXPECT_EQ(battle.themes[2].source.get(), nullptr);
    ASSERT_EQ(battle.links.size(), 1u);
    const music_link& link = battle.links[0];
    EXPECT_TRUE(link.joins(str_shared("calm"), str_shared("end")));
    EXPECT_TRUE(link.joins(str_shared("fight"), str_shared("end")));
    EXPECT_FALSE(link.joins(str_shared("calm,fight"), str_shared("end"))) << "names, not the list";
    // Names are compared whole, so the beginning of one does not match.
    EXPECT_FALSE(link.joins(str_shared("cal"), str_shared("end")));
    EXPECT_EQ(link.params.source_bar_count, 8u);
    // Values brought into range and names that lead nowhere do not count as damage.
    EXPECT_FALSE(log.has("damaged"));
}

// Saving every record and reading the save gives the same file again.
TEST_P(sound_metadata_read, every_record_saves_and_reads_back)
{
    // The comparison is between two saves and not with the file first read: reading has already
    // changed values there, such as bus 17 to 1 and a start time of 250 to 100.
    const vfx::bytes once = saved(sounds, GetParam());
    sound_manager again;
    again.language("us");
    read_into(again, once);
    EXPECT_EQ(saved(again, GetParam()), once);
    ASSERT_EQ(again.definitions().size(), sounds.definitions().size());
    EXPECT_EQ(def(again, "steps")->cast_mask_def()->items.size(), 2u);
    // The packed word holds the whole file record, so comparing it covers the frames, channels and
    // levels at once.
    EXPECT_EQ(def(again, "speech\\line")->cast_source_def()->file.bits,
              def(sounds, "speech\\line")->cast_source_def()->file.bits);
}

// Runs both tests above on a plain and on a tagged archive.
INSTANTIATE_TEST_SUITE_P(archives, sound_metadata_read, ::testing::Values(u8(0), u8(archive_def::debug_info)));

TEST(source_type_preset, saves_and_loads_back_identical_fields)
{
    source_type preset;
    preset.lsf_freq = 250;
    preset.hsf_slope = -3;
    preset.base_dist = 4;
    preset.echo_level = 0.5f;
    // The three values share one packed word, which is compared whole after loading.
    preset.pack(true, 200, 11);
    const vfx::bytes file = vfx::archive_bytes(archive_def::debug_info, [&](u_archive& out) { preset.save(out, false); });
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size()))));
    source_type back;
    back.load(*in);
    EXPECT_EQ(back.packed, preset.packed);
    EXPECT_FLOAT_EQ(back.lsf_freq, 250.0f);
    EXPECT_FLOAT_EQ(back.hsf_slope, -3.0f);
    EXPECT_FLOAT_EQ(back.base_dist, 4.0f);
    EXPECT_FLOAT_EQ(back.echo_level, 0.5f);
    // The 43 presets run from 0 to 42, so 42 is the last with a name. The token table has one
    // entry more, with a null name.
    EXPECT_STREQ(back.name(42), "Voice Human Battle");
    EXPECT_EQ(back.name(43), nullptr);
    EXPECT_EQ(source_type_preset_token[43].name, nullptr);
}

// Files that break the rules: each bad element is skipped with one line,
// the rest is read.
TEST(sound_metadata_damage, bad_elements_are_skipped_and_the_rest_read)
{
    sound_metadata meta = sound_metadata::with_presets();
    // Fewer presets than the reader needs. It fills the table up to its full size, and the missing
    // ones are all zero.
    meta.presets.resize(20);
    sound_definition odd = sound_definition::source("odd");
    odd.type = 9;
    sound_definition loud = sound_definition::source("too_loud", 50);
    loud.nonpos_volume = 3.0f;
    sound_definition silent = sound_definition::source("no_channels");
    silent.file.num_channels = 0;
    // By place in the file: a is 0, odd 1, b 2, m 3, too_loud 4, no_channels 5 and c 6. The masks
    // below use these numbers.
    meta.definitions = {sound_definition::source("a"), odd, sound_definition::bank("b", {{"a", 1}}),
                        sound_definition::mask("m"), loud, silent, sound_definition::source("c", 43)};
    // A mask naming a bank, one naming the skipped element, and items
    // outside the table.
    meta.masks = {{2, {0}}, {1, {0}}, {3, {0, 0xFFFFFFFF, 1, 6}}, {77, {0}}};
    support::log_capture log;
    sound_manager sounds;
    read_into(sounds, vfx::sound_metadata_bytes(meta, archive_def::debug_info));
    EXPECT_EQ(log.count("of kind 9; skipped"), 1);
    // Seven were written and the one of unknown kind dropped.
    EXPECT_EQ(sounds.definitions().size(), 6u);
    EXPECT_EQ(def(sounds, "odd"), nullptr);
    EXPECT_EQ(log.count("which is no chooser"), 3) << "a bank, the skipped element, index 77";
    // These are 0xFFFFFFFF, outside the table, and 1, the place of the skipped element.
    EXPECT_EQ(log.count("which does not exist"), 2);
    const mask_def* m = def(sounds, "m")->cast_mask_def();
    ASSERT_EQ(m->items.size(), 2u);
    EXPECT_EQ(m->items[0].get(), def(sounds, "a"));
    // Item 6 still finds c although just six definitions were kept: the numbers mean places in the
    // file, and a skipped element does not move those after it.
    EXPECT_EQ(m->items[1].get(), def(sounds, "c"));
    // 3.0 would be 189 steps, and seven bits hold at most 127. Cut to seven bits it would come out
    // as 61, quieter than a volume of 1.
    EXPECT_EQ(def(sounds, "too_loud")->cast_source_def()->nonpos_volume_steps(), 127u) << "held, not wrapped";
    EXPECT_EQ(def(sounds, "c")->cast_source_def()->type_preset(), 0u) << "preset 43 names none: preset 0";
    EXPECT_EQ(log.count("beyond the 43 presets"), 1) << "once per file";
    // The frames are found by dividing by the channels, so a source with none has to be caught and
    // given no length.
    EXPECT_EQ(def(sounds, "no_channels")->cast_source_def()->file.frames(), 0u);
    ASSERT_EQ(sounds.presets().size(), source_type_preset_count) << "missing sub-sections still leave presets";
    EXPECT_EQ(sounds.presets()[30].packed, 0u);
    EXPECT_FLOAT_EQ(sounds.presets()[30].base_dist, 0.0f);
}

// Cuts the file at each of its nodes in turn. A section is there in full or not at all, and the
// presets are there even when the cut comes first.
TEST(sound_metadata_damage, a_file_cut_at_any_node_keeps_what_came_before)
{
    const sound_metadata meta = every_record();
    const std::vector<vfx::bytes> cuts = vfx::sound_metadata_cuts(meta, 0);
    // One cut per node, so the loop's number is the place of the node that is missing.
    ASSERT_EQ(cuts.size(), std::size(vfx::sound_metadata_nodes));
    for (u32 node = 0; node < cuts.size(); ++node) {
        // A fresh manager for each cut, so nothing read from the one before can fill a gap.
        sound_manager sounds;
        read_into(sounds, cuts[node]);
        EXPECT_EQ(sounds.presets().size(), source_type_preset_count) << node;
        // The definitions are node 1: a cut at 1 loses them and a cut at 2 has them all. The
        // schemes are node 3 in the same way.
        EXPECT_EQ(sounds.definitions().size(), node > 1 ? meta.definitions.size() : 0u) << node;
        EXPECT_EQ(sounds.schemes().size(), node > 3 ? meta.schemes.size() : 0u) << node;
    }
}

// The last definition kept is number 65534. 70000 is past 65536 as well, so a count wrapped to 16
// bits would show up as 4464.
TEST(sound_metadata_damage, the_table_holds_65535_definitions)
{
    sound_metadata meta = sound_metadata::with_presets();
    char name[16];
    for (u32 i = 0; i < 70000; ++i) {
        std::snprintf(name, sizeof name, "s%u", i);
        meta.definitions.push_back(sound_definition::source(name));
    }
    support::log_capture log;
    sound_manager sounds;
    read_into(sounds, vfx::sound_metadata_bytes(meta, 0));
    EXPECT_EQ(sounds.definitions().size(), 65535u);
    // One line for the whole file, though 4465 definitions were left out.
    EXPECT_EQ(log.count("no room for definition 65535"), 1);
    EXPECT_TRUE(def(sounds, "s65534"));
    EXPECT_FALSE(def(sounds, "s65535"));
}

// ---- the manager over what it read ---------------------------------------------

class sound_manager_bindings : public ::testing::Test {
protected:
    void SetUp() override { read_into(sounds, vfx::sound_metadata_bytes(every_record(), 0)); }

    sound_manager sounds;
};

TEST_F(sound_manager_bindings, create_binds_known_names_and_leaves_others_empty)
{
    usound::sound handle;
    // A value create has to overwrite: the id belongs to the earlier sound and must not carry over
    // to the new one.
    handle.id = 5;
    sounds.create(handle, str_shared("rifle\\shot"));
    EXPECT_EQ(handle.id, 0u) << "a fresh selection state";
    EXPECT_EQ(handle.definition.get(), def(sounds, "rifle\\shot"));
    // A name that is not found also clears the earlier binding, so the handle cannot go on playing
    // the old sound.
    sounds.create(handle, str_shared("no such sound"));
    EXPECT_EQ(handle.definition.get(), nullptr);
    sounds.play(handle, usound::play_params());
    EXPECT_EQ(handle.feedback.get(), nullptr) << "an empty handle plays nothing";
    EXPECT_EQ(sounds.select(handle, str_shared(), str_shared()).size(), 0u);
    sounds.create(handle, str_shared("rifle\\shot"));
    sounds.play(handle, usound::play_params());
    ASSERT_NE(handle.feedback.get(), nullptr);
    EXPECT_EQ(handle.feedback->source_name(), str_shared("rifle\\shot"));
    // Emptied first, so the null check further down speaks of the next play and not of this one.
    handle.feedback.reset();
    // Its kind says bank, but it is a plain handle_def with no bank behind it, so the kind alone
    // is not enough for play and select to go by.
    const gtl::intrusive_ptr<usound::handle_def> foreign(new usound::handle_def(usound::handle_bank, str_shared("x")));
    handle.definition = foreign.get();
    sounds.play(handle, usound::play_params());
    EXPECT_EQ(handle.feedback.get(), nullptr) << "a definition of no sound library plays nothing";
    EXPECT_EQ(sounds.select(handle, str_shared(), str_shared()).size(), 0u);
}

// A handle does not keep its definition alive. It reads as null once the metadata is gone, so
// whoever holds a handle has to expect that.
TEST_F(sound_manager_bindings, a_handle_outliving_the_metadata_is_unbound)
{
    usound::sound handle;
    sounds.create(handle, str_shared("loud"));
    sounds.unload_metadata();
    EXPECT_EQ(handle.definition.get(), nullptr);
}

// Counts its calls, so the test can show that the handshake passes callbacks on without running
// them.
struct callback_target {
    void ended() { ++calls; }
    int calls = 0;
};

TEST_F(sound_manager_bindings, the_handshake_swaps_what_waits_and_leaves_it_for_null_lists)
{
    callback_target target, other_target;
    const serializable_callback mine =
        serializable_callback::bind<&callback_target::ended>(&target, serializable_callback::mark_temporary);
    const serializable_callback other =
        serializable_callback::bind<&callback_target::ended>(&other_target, serializable_callback::mark_temporary);
    sounds.report_end_callback(mine);
    sounds.update_end_sync(nullptr, nullptr);
    u_vector<usound::event> events;
    u_vector<serializable_callback> ended;
    // The callback reported before the call with null lists has to come out here, once.
    sounds.update_end_sync(&events, &ended);
    ASSERT_EQ(ended.size(), 1u) << "a null list leaves the callbacks waiting";
    EXPECT_EQ(ended[0], mine);

    // The same callback is reported twice with another between them, to show that removing it
    // clears both places and leaves the other where it was.
    sounds.report_end_callback(mine);
    sounds.report_end_callback(other);
    sounds.report_end_callback(mine);
    sounds.remove_end_callback(mine);
    sounds.update_end_sync(&events, &ended);
    // The list went in still holding the callback from before. There are three entries and not
    // four, so old contents are not handed back.
    ASSERT_EQ(ended.size(), 3u) << "cleared in place: the list keeps its length";
    EXPECT_TRUE(ended[0].empty());
    EXPECT_EQ(ended[1], other);
    // Whoever runs the list has to skip empty entries.
    EXPECT_TRUE(ended[2].empty());
    EXPECT_EQ(target.calls + other_target.calls, 0);
}

TEST_F(sound_manager_bindings, level_unload_drops_the_level_and_keeps_the_metadata)
{
    sounds.background_music(str_shared("theme"), 0.5f, 0.5f, 0.25f);
    sounds.listener_sector(3);
    // The last bus is the one changed, so a reset that ended one bus early would be noticed.
    sounds.blend_volume(usound::bus_count - 1, 0.5f, 1.0f);
    sounds.level_unload();
    EXPECT_EQ(sounds.background_music().size(), 0u);
    EXPECT_FALSE(sounds.occlusion_enabled());
    EXPECT_EQ(sounds.definitions().size(), 10u);
    sounds.level_load();
    // Loading a level puts the listener back in no known sector: the 3 set above is gone.
    EXPECT_EQ(sounds.listener_sector(), 0xFFFF);
    EXPECT_FLOAT_EQ(sounds.buses().blend_target[usound::bus_count - 1], 1.0f) << "the buses reset";
}

TEST(sound_manager_config, more_than_64_voices_are_held_at_64)
{
    support::log_capture log;
    sound_manager sounds;
    // Only the first number is over the limit. It is lowered in the manager's own config, and the
    // log gives both the number asked for and the number made.
    usound::configuration asked{100, 64, 64, 0.001f};
    sounds._initialize(&asked);
    EXPECT_EQ(sounds.config().voices, 64u);
    EXPECT_TRUE(log.has("100 voices asked for, 64 made"));
}

} // namespace
