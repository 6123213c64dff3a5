// The AI script model: the builder (its eight operations and a full list),
// the library of built-in scripts found by id and by address, and the three
// saved forms (references, whole scripts, playback positions) against the
// writer's bytes in the plain and the tagged archive, with the damage a
// reader meets: part counts past the list, precondition sets not of five
// words, references naming nothing.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_script_manager.h"
#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/ai_script_writer.h"
#include "formats/content_writers.h"
#include "game/npc/simple.h"
#include "objects/base/npc_name_tables.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"

namespace ai_script_cases {

using value = ai_script_part::value;

// A body that lists three scripts of its own.
class three_scripts : public simple {
public:
    // The order of the list is part of the saved form: a reference to an own script stores its
    // place here, so own[2] is saved as place 2. The list holds bare pointers into this body,
    // valid only while the body lives.
    void enum_scripts(u_vector<const ai_script*>& out) const override
    {
        for (const ai_script& each : own)
            (void)out.push_back(&each);
    }
    ai_script own[3];
};
using owner_body = uobject_t<three_scripts, 0, 25>;

constexpr u8 plain = 0;
constexpr u8 tagged = archive_def::debug_info;

// The reader is handed the buffer's address and length, so each caller here keeps the bytes alive
// until its reading is over.
u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// The library is shared by the whole process and is only read through this const reference. The
// owner is created anew for each test, so its three scripts start out fresh.
class ai_scripts : public ::testing::Test {
protected:
    const ai_script_manager& library = ai_script_manager::instance();
    gtl::intrusive_ptr<owner_body> owner{new owner_body};
};

// ---- the builder --------------------------------------------------------------

TEST_F(ai_scripts, the_builder_stores_what_each_operation_names)
{
    ai_script script;
    const str_shared idle("idle");
    int evaluator = 0;
    script.parts.add(ai::part_stop_moving);
    script.parts.add(ai::part_wait, 5000);
    script.parts.add(ai::part_wait_random, 200, 500);
    script.parts.add(ai::part_target_action, idle);
    // The call with explicit values fills all four places, and value() leaves the last one empty,
    // which shows as kind 0 in the table below.
    script.parts.add(ai::part_find_lock_cover, value::uint32(1010004), value::pointer(&evaluator), value::boolean(true),
                     value());
    script.parts.add_on_enter(ai::part_aim_state, 3);
    script.parts.add_on_exit(ai::part_clear_cover);
    script.parts.add_on_exit(ai::part_aim_state, 0);
    ASSERT_EQ(script.parts.size(), 8u);
    // The kinds are the variant's stored tags: 0 for empty, 1 for bool, 3 for u32, 5 for a pointer
    // and 6 for a string.
    const struct {
        ai::parts code;
        u8 kinds[4];
        u32 first;
        bool on_enter, on_exit;
    } rows[] = {
        {ai::part_stop_moving, {0, 0, 0, 0}, 0, false, false},
        {ai::part_wait, {3, 0, 0, 0}, 5000, false, false},
        {ai::part_wait_random, {3, 3, 0, 0}, 200, false, false},
        {ai::part_target_action, {6, 0, 0, 0}, 0, false, false},
        {ai::part_find_lock_cover, {3, 5, 1, 0}, 1010004, false, false},
        {ai::part_aim_state, {3, 0, 0, 0}, 3, true, false},
        {ai::part_clear_cover, {0, 0, 0, 0}, 0, false, true},
        {ai::part_aim_state, {3, 0, 0, 0}, 0, false, true},
    };
    for (u32 i = 0; i < 8; ++i) {
        const ai_script_part& part = script.parts[i];
        EXPECT_EQ(part.code, rows[i].code) << i;
        for (u32 v = 0; v < 4; ++v)
            EXPECT_EQ(part.data(v).kind(), rows[i].kinds[v]) << i << " value " << v;
        // Only a u32 may be compared with `first`; the 0 in the rows with another kind is a
        // filler.
        if (rows[i].kinds[0] == 3) {
            EXPECT_EQ(part._data_0.as_u32(), rows[i].first) << i;
        }
        EXPECT_EQ(part._on_enter, rows[i].on_enter) << i;
        EXPECT_EQ(part._on_exit, rows[i].on_exit) << i;
    }
    EXPECT_EQ(script.parts[2]._data_1.as_u32(), 500u);
    EXPECT_TRUE(script.parts[3]._data_0.string() == idle) << "the part holds the very handle";
    EXPECT_EQ(script.parts[4]._data_1.as_pointer(), &evaluator);
}

TEST_F(ai_scripts, a_full_list_adds_nothing_and_hands_back_no_part)
{
    ai_script script;
    // The limit itself can still be reserved and filled: 65,535 parts fit, and the add after them
    // is the first to be refused.
    ASSERT_TRUE(script.parts.reserve(ai_script_parts::max_parts));
    for (u32 i = 0; i < ai_script_parts::max_parts; ++i)
        ASSERT_TRUE(script.parts.add(ai::part_wait));
    // Each form of add is tried on the full list. All give null rather than the last part, so a
    // caller can't overwrite a part that is already there.
    EXPECT_EQ(script.parts.add(ai::part_wait, 7), nullptr);
    EXPECT_EQ(script.parts.add(ai::part_wait, 7, 8), nullptr);
    EXPECT_EQ(script.parts.add(ai::part_play_sound, str_shared("idle")), nullptr);
    EXPECT_EQ(script.parts.add(ai::part_wait, value(), value(), value(), value()), nullptr);
    // These two set a flag on the part they add. With no part added they must leave the flags
    // alone, or the last wait, part 65534, would turn into an enter or exit part; the check at the
    // end looks for the exit flag there.
    script.parts.add_on_enter(ai::part_aim_state, 3);
    script.parts.add_on_exit(ai::part_aim_state);
    script.parts.add_on_exit(ai::part_aim_state, 1);
    EXPECT_EQ(script.parts.size(), 65535u);
    EXPECT_EQ(script.parts[65534].code, ai::part_wait);
    EXPECT_FALSE(script.parts[65534]._on_exit);
}

// ---- the library ----------------------------------------------------------------

TEST_F(ai_scripts, the_library_holds_every_id_with_its_name)
{
    // There are 251 ids, but id 0 is scr_none and has no script, which leaves 250. The loop starts
    // at 1 for the same reason.
    ASSERT_EQ(library.size(), 250u);
    for (u32 id = 1; id < ai::script_count; ++id) {
        const ai_script* script = library.scr_by_id(id);
        ASSERT_NE(script, nullptr) << id;
        EXPECT_EQ(script->_id, id);
        EXPECT_STREQ(script->_name.c_str(), ai::script_tokens[id].name);
        EXPECT_EQ(library.id_by_scr(script), id);
    }
    EXPECT_EQ(&ai_script_manager::instance(), &library) << "one manager";
    EXPECT_STREQ(library.scr_by_id(1)->_name.c_str(), "scr_idle_stand");
    EXPECT_STREQ(library.scr_by_id(250)->_name.c_str(), "scr_watchman_idle");
    // 0 is scr_none and 251 is the first id past the end. 0xFFFFFFFF is what id_by_scr gives for a
    // script it does not know, so passing that answer back in yields null and not some other
    // script.
    for (u32 id : {0u, 251u, 0xFFFFFFFFu})
        EXPECT_EQ(library.scr_by_id(id), nullptr) << id;
    EXPECT_EQ(library.id_by_scr(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(library.id_by_scr(&owner->own[0]), 0xFFFFFFFFu) << "an NPC's own script";
    // These ids have a script with a name but no parts and no interrupts. Code that gets a script
    // from the library must therefore cope with an empty part list.
    for (u32 id : {116u, 228u, 236u}) {
        EXPECT_TRUE(library.scr_by_id(id)->parts.empty()) << id;
        EXPECT_EQ(library.scr_by_id(id)->_interrupts.count(), 0u) << id;
    }
}

TEST_F(ai_scripts, the_idle_stand_script_is_built_with_its_parts_and_interrupts)
{
    const ai_script& idle = *library.scr_by_id(ai::scr_idle_stand);
    ASSERT_EQ(idle.parts.size(), 4u);
    const ai::parts codes[] = {ai::part_stop_moving, ai::part_target_action, ai::part_wait, ai::part_wait_pvs};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(idle.parts[i].code, codes[i]) << i;
    EXPECT_STREQ(idle.parts[1]._data_0.string().c_str(), "idle");
    EXPECT_EQ(idle.parts[2]._data_0.as_u32(), 5000u);
    EXPECT_EQ(idle._interrupts.count(), 13u);
    EXPECT_TRUE(idle._interrupts.test(ai::precond_look_target_changed));
    EXPECT_FALSE(idle._interrupts.test(ai::precond_see_enemy));
    EXPECT_EQ(idle._neg_interrupts.count(), 0u);
    EXPECT_EQ(idle.parts[1]._data_0.string(), actions()->idle) << "the very handle of the action table";
    // Precondition n is bit n % 32 of word n / 32. Word 0 has seven bits set, word 1 has two (54
    // and 56), word 2 has three (70 to 72) and word 4 has one (129), which makes the 13 counted
    // above.
    const u32 words[] = {0x000880BCu, 0x01400000u, 0x000001C0u, 0u, 0x00000002u};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(idle._interrupts.words[i], words[i]) << i;
}

// ---- references ---------------------------------------------------------------

vfx::bytes saved_reference(u8 options, const ai_script* script, const base_npc* owner)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { save_script(out, "_script", script, owner); });
}

// What the reference reads back as; the pointer starts elsewhere, so that a
// null result is one the reader wrote.
const ai_script* loaded_reference(const vfx::bytes& bytes, const base_npc* owner)
{
    // It is static so that its address is still valid after the return. A reader that left the
    // pointer untouched would give this address, which matches neither null nor any script a test
    // expects.
    static const ai_script elsewhere;
    const ai_script* read = &elsewhere;
    u_archive_ptr in = reading(bytes);
    load_script(*in, "_script", read, owner);
    return read;
}

TEST_F(ai_scripts, references_go_by_id_by_place_or_not_at_all)
{
    // This script is neither in the library nor in the owner's list. It is saved as present, with
    // source 0 and id 0xFFFFFFFF, and so comes back as null.
    ai_script stranger;
    // In a reference, source 1 means a library id and source 2 a place in the owner's own list.
    const struct {
        const char* what;
        const ai_script* script;
        vfx::ai_script_ref ref;
        const ai_script* back;
    } rows[] = {
        {"null", nullptr, {}, nullptr},
        {"scr_chase_enemy", library.scr_by_id(21), {true, 1, 21}, library.scr_by_id(21)},
        {"an own script", &owner->own[2], {true, 2, 2}, &owner->own[2]},
        {"a script of neither", &stranger, {true, 0, 0xFFFFFFFF}, nullptr},
    };
    for (u8 options : {plain, tagged}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            const vfx::bytes saved = saved_reference(options, r.script, owner.get());
            // The saved bytes are compared with those of a separate writer before they are read
            // back. A round trip alone would still pass if saving and loading changed in the same
            // way, and old saves would then be lost.
            EXPECT_EQ(saved, vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_ai_script_ref(out, r.ref); }));
            EXPECT_EQ(loaded_reference(saved, owner.get()), r.back);
        }
    }
    EXPECT_EQ(saved_reference(plain, nullptr, owner.get()).size(), 2u) << "the options byte and has_script";
    // The seven bytes are the options byte 0, has_script 1, source 1, and id 21 as four bytes with
    // the lowest first. A null script stops after has_script, hence the two bytes above.
    EXPECT_EQ(saved_reference(plain, library.scr_by_id(21), owner.get()), (vfx::bytes{0, 1, 1, 21, 0, 0, 0}));
}

TEST_F(ai_scripts, references_that_name_nothing_read_back_as_null)
{
    // Library ids 0 and 251 lie just outside 1 to 250, and place 3 is one past the owner's three
    // scripts. Source 0 gives null even with 21, which would be a valid library id, and 7 is not a
    // known source.
    const vfx::ai_script_ref refs[] = {{true, 1, 0}, {true, 1, 251}, {true, 2, 3}, {true, 2, 0xFFFFFFFF},
                                       {true, 0, 21}, {true, 7, 1}};
    for (u8 options : {plain, tagged})
        for (const vfx::ai_script_ref& ref : refs)
            EXPECT_EQ(loaded_reference(vfx::archive_bytes(options,
                                                          [&](u_archive& out) { vfx::write_ai_script_ref(out, ref); }),
                                       owner.get()),
                      nullptr)
                << int(ref.src) << " " << ref.id;
    // The same bytes with the owner give own[1]. The place means nothing without the list it
    // counts in, so loading needs the NPC that was given when saving.
    EXPECT_EQ(loaded_reference(saved_reference(plain, &owner->own[1], owner.get()), nullptr), nullptr)
        << "an own script without its owner";
}

// Entities are saved by task-pool jobs: references of every built-in script
// written on several threads at once read the library without locks and
// give the same bytes.
TEST_F(ai_scripts, references_are_saved_from_several_threads_alike)
{
    auto all_references = [&] {
        return vfx::archive_bytes(plain, [&](u_archive& out) {
            // The loop runs from 0 to 251 inclusive, and both ends give a null script, so null
            // references are written among the 250 real ones.
            for (u32 id = 0; id <= ai::script_count; ++id)
                save_script(out, "_script", ai_script_manager::instance().scr_by_id(id), owner.get());
        });
    };
    const vfx::bytes expected = all_references();
    // The vector gets its full size before any thread starts, so its elements do not move, and
    // each thread writes to one element of its own.
    std::vector<vfx::bytes> saved(4);
    std::vector<std::thread> threads;
    for (vfx::bytes& each : saved)
        threads.emplace_back([&] { each = all_references(); });
    // All threads must be joined before the comparison, which would otherwise read buffers still
    // being written.
    for (std::thread& thread : threads)
        thread.join();
    for (const vfx::bytes& each : saved)
        EXPECT_EQ(each, expected);
}

// ---- whole scripts --------------------------------------------------------------

// A script of every kind the format keeps: u32, string and bool values, a
// pointer (saved as its tag alone), both flags, bits in every word.
void fill(ai_script& script, void* evaluator)
{
    script._id = 7;
    script._name = str_shared("own_goto");
    script.parts.add(ai::part_stop_moving, 1);
    script.parts.add(ai::part_set_action, str_shared("alert_check"));
    // The pointer stands before the string on purpose: as only its tag is saved, a reader that
    // expected more bytes for it would misread the string after it.
    script.parts.add(ai::part_find_lock_cover, value::uint32(2003999), value::boolean(true), value::pointer(evaluator),
                     value::string(str_shared("loc_head")));
    script.parts.add_on_enter(ai::part_aim_state, 3);
    script.parts.add_on_exit(ai::part_aim_state, 0);
    // The bits sit at the edges of words: 0 and 31 are the ends of word 0, 32 opens word 1, 100 is
    // bit 4 of word 3, and 136, the last precondition, is bit 8 of word 4.
    for (u32 bit : {0u, 31u, 32u, 100u, 136u})
        script._interrupts.set(bit);
    script._neg_interrupts.set(ai::precond_have_enemy_los);
}

// This is the script of fill written out by hand as stored values. The two must be changed
// together, since the whole-script test compares their bytes.
vfx::ai_script_record record_of()
{
    vfx::ai_script_record r{.id = 7, .name = "own_goto"};
    r.parts = {
        {.code = ai::part_stop_moving, .data = {{3, 1}}},
        {.code = ai::part_set_action, .data = {{6, 0, "alert_check"}}},
        {.code = ai::part_find_lock_cover, .data = {{3, 2003999}, {1, 1}, {5}, {6, 0, "loc_head"}}},
        {.code = ai::part_aim_state, .data = {{3, 3}}, .on_enter = true},
        {.code = ai::part_aim_state, .data = {{3, 0}}, .on_exit = true},
    };
    // The words follow from the bits set in fill: 0 and 31 give 0x80000001, 32 gives 1 in the next
    // word, 100 gives 1 << 4 and 136 gives 1 << 8.
    r.interrupts = {0x80000001u, 1u, 0, 1u << 4, 1u << 8};
    r.neg_interrupts = {1u << ai::precond_have_enemy_los, 0, 0, 0, 0};
    return r;
}

TEST_F(ai_scripts, a_whole_script_comes_back_as_written)
{
    int evaluator = 0;
    ai_script script;
    fill(script, &evaluator);
    for (u8 options : {plain, tagged}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes saved =
            vfx::archive_bytes(options, [&](u_archive& out) { script.save_active(out, owner.get()); });
        EXPECT_EQ(saved, vfx::archive_bytes(options, [&](u_archive& out) {
                      vfx::write_ai_script_whole(out, record_of());
                  }));
        // Into a script of more parts: exactly the stored ones remain.
        ai_script loaded;
        // Nine parts are more than the five stored, so a load that only overwrote or appended
        // would leave a wrong size.
        for (u32 i = 0; i < 9; ++i)
            loaded.parts.add(ai::part_wait, i);
        u_archive_ptr in = reading(saved);
        ASSERT_TRUE(loaded.load_active(*in, owner.get()));
        EXPECT_FALSE(in->failed());
        // Nothing may be left over: an unread byte here would shift whatever follows the script in
        // a real save.
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(loaded._id, 7u);
        EXPECT_STREQ(loaded._name.c_str(), "own_goto");
        ASSERT_EQ(loaded.parts.size(), script.parts.size());
        for (u32 i = 0; i < loaded.parts.size(); ++i) {
            const ai_script_part &a = loaded.parts[i], &b = script.parts[i];
            EXPECT_EQ(a.code, b.code) << i;
            EXPECT_EQ(a._on_enter, b._on_enter) << i;
            EXPECT_EQ(a._on_exit, b._on_exit) << i;
            // An address means nothing in a later run, so pointers are left out of the comparison,
            // and the one in part 2 is checked for emptiness after the loop.
            for (u32 v = 0; v < 4; ++v)
                if (b.data(v).kind() != uskeleton::variant_pointer) {
                    EXPECT_TRUE(a.data(v) == b.data(v)) << i << " value " << v;
                }
        }
        EXPECT_EQ(loaded.parts[2]._data_2.kind(), 0u) << "a pointer reads back empty";
        EXPECT_TRUE(loaded._interrupts == script._interrupts);
        EXPECT_TRUE(loaded._neg_interrupts == script._neg_interrupts);
    }
}

TEST_F(ai_scripts, a_damaged_whole_script_leaves_the_script_as_it_was)
{
    vfx::ai_script_record past_count = record_of();
    // 65536 is one more than a list can hold, so the count itself must be refused.
    past_count.part_count = 65536;
    vfx::ai_script_record missing_parts = record_of();
    // 60000 is within the list's limit, but only five parts follow. The reader has to weigh the
    // count against the bytes that are left.
    missing_parts.part_count = 60000;
    vfx::ai_script_record four_words = record_of();
    four_words.interrupts.resize(4);
    vfx::ai_script_record six_words = record_of();
    six_words.neg_interrupts.resize(6, 0xFFFFFFFFu);
    vfx::ai_script_record short_set = record_of();
    short_set.interrupts.clear();
    const struct {
        const char* what;
        const vfx::ai_script_record& record;
        const char* line;
    } rows[] = {
        {"a count past 65,535", past_count, "of 65536 parts"},
        {"a count past the bytes", missing_parts, "of 60000 parts"},
        {"a set of four words", four_words, "is not 5 words"},
        {"a set of six words", six_words, "is not 5 words"},
        {"a set of no words", short_set, "is not 5 words"},
    };
    for (u8 options : {plain, tagged}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            // The script starts with an id, name, part and interrupt unlike those in the record,
            // so anything copied from a damaged record would show. Since a bad set may turn up
            // after other fields were read, the load can change the script only once everything
            // has been accepted.
            ai_script kept;
            kept._id = 3;
            kept._name = str_shared("kept");
            kept.parts.add(ai::part_wait, 100);
            kept._interrupts.set(ai::precond_see_enemy);
            support::log_capture log;
            const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
                vfx::write_ai_script_whole(out, r.record);
                // A value behind the script shows what later reads get: after the failure the
                // archive answers 0 and not the 99 stored here.
                out.w_u32(0, "after", "u32", 99);
            });
            u_archive_ptr in = reading(bytes);
            EXPECT_FALSE(kept.load_active(*in, owner.get()));
            EXPECT_TRUE(in->failed()) << "the caller's load goes on with its defaults";
            EXPECT_EQ(in->r_u32(0, "after"), 0u);
            EXPECT_TRUE(log.has_error(r.line));
            // The damage is reported by a single line, and the read after the failure adds none.
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(kept._id, 3u);
            EXPECT_STREQ(kept._name.c_str(), "kept");
            ASSERT_EQ(kept.parts.size(), 1u);
            EXPECT_EQ(kept.parts[0]._data_0.as_u32(), 100u);
            EXPECT_TRUE(kept._interrupts.test(ai::precond_see_enemy));
        }
    }
}

TEST_F(ai_scripts, words_past_the_137_preconditions_are_dropped)
{
    vfx::ai_script_record r{.id = 1, .name = "bits"};
    // All 32 bits of the last word are set, but 137 preconditions are four full words plus 9 bits,
    // so only bits 0 to 8 may stay: 0x1FF. Stray bits would otherwise spoil count and the
    // comparison of two sets.
    r.interrupts = {0, 0, 0, 0, 0xFFFFFFFFu};
    ai_script loaded;
    const vfx::bytes bytes = vfx::archive_bytes(plain, [&](u_archive& out) { vfx::write_ai_script_whole(out, r); });
    u_archive_ptr in = reading(bytes);
    // A whole script without references of its own loads with a null owner.
    ASSERT_TRUE(loaded.load_active(*in, nullptr));
    EXPECT_EQ(loaded._interrupts.words[4], 0x1FFu);
    EXPECT_EQ(loaded._interrupts.count(), 9u);
}

// ---- playback positions ---------------------------------------------------------

TEST_F(ai_scripts, a_playback_position_comes_back_to_the_same_script_and_part)
{
    // The rows cover no script at all, library scripts and a script of the owner, as a position
    // stores its script in the same form as the references above.
    const ai_script_player rows[] = {
        {nullptr, 0}, {library.scr_by_id(ai::scr_chase_enemy), 4}, {&owner->own[1], 2}, {library.scr_by_id(1), 3}};
    for (u8 options : {plain, tagged}) {
        for (const ai_script_player& saved : rows) {
            const vfx::bytes bytes =
                vfx::archive_bytes(options, [&](u_archive& out) { saved.save_active(out, owner.get()); });
            // The player starts on another script and at part 99, so the row with a null script
            // passes only if the load writes both fields.
            ai_script_player loaded{&owner->own[0], 99};
            u_archive_ptr in = reading(bytes);
            loaded.load_active(*in, owner.get());
            EXPECT_EQ(loaded.script, saved.script);
            EXPECT_EQ(loaded.part_index, saved.part_index);
            EXPECT_FALSE(in->failed());
        }
    }
    // This compares one position, part 4 of scr_chase_enemy, with the separate writer's bytes,
    // which the round trips above can't vouch for.
    const vfx::bytes written = vfx::archive_bytes(
        tagged, [](u_archive& out) { vfx::write_ai_script_position(out, {true, 1, ai::scr_chase_enemy}, 4); });
    EXPECT_EQ(written, vfx::archive_bytes(tagged, [&](u_archive& out) { rows[1].save_active(out, owner.get()); }));
}

} // namespace ai_script_cases
