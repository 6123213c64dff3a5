// The covers without the engine: the three cover files through their
// writers (good, damaged and out-of-range records), the covers' lock word
// and save-game records, the id generator, the editor's destroy, and the
// cover locker.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "ai/cover/cover_fixture.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace cover_cases {

using cover_files::level_spec;

class covers : public cover_tests::cover_fixture {
protected:
    // Records in this file name covers of the level, so the level has to be loaded first. The
    // result is the loader's own; the callers here judge the outcome by the tables and the log
    // instead.
    static bool load_combat(const std::vector<u8>& file)
    {
        return table().load_human_combat_covers(file.data(), u32(file.size()));
    }
    // The stream is given a bare pointer and a length, so the bytes have to outlive the archive
    // made here. Pass a named vector, as the callers below do, and not a temporary.
    static u_archive_ptr reader(const std::vector<u8>& bytes)
    {
        return create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    }
};

TEST_F(covers, the_demo_level_file_loads_and_saves_again_to_the_same_tables)
{
    level_spec level = cover_files::demo_level();
    // 255 is the top of the byte range, so this one cover checks both the conversion to metres and
    // the survival of an extreme value through save and load.
    level.covers[1].radius = 255;
    ASSERT_TRUE(load(level));
    ucover::manager& m = table();
    ASSERT_EQ(m.covers.size(), 4u);
    EXPECT_EQ(m.names.size(), 4u);
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_EQ(m.cover_group_id(str_shared("demo_hall")), 0);
    // 255 is the answer for a name with no group, so a caller must test for it before using the
    // result as an index.
    EXPECT_EQ(m.cover_group_id(str_shared("no such group")), 255);
    ASSERT_EQ(m.links.size(), 3u);
    EXPECT_FALSE(m.links_sorted);
    EXPECT_TRUE(m.links[1].from.try_link());
    // The comparison is by address: the link has to end at the element inside the manager's own
    // array, not at an equal copy.
    EXPECT_EQ(m.links[1].to.object().get(), &m.covers[3]);
    EXPECT_EQ(m.pe_links.size(), 2u);
    EXPECT_EQ(m.pe_dist_coefs.size(), 1u);
    EXPECT_EQ(m.pe_dist_infos.size(), 3u);
    EXPECT_FLOAT_EQ(m.covers[1].radius_metres(), 10.0f) << "byte 255 reads as 10 m";
    EXPECT_EQ(m.find_cover(2), 2u);
    // An id that no cover has gives 0xFFFFFFFF, which must not be used as an index.
    EXPECT_EQ(m.find_cover(77), 0xFFFFFFFFu);

    const std::vector<u8> saved = vfx::archive_bytes(0, [](u_archive& out) { table().save_dyn(out, 0); });
    // A copy is needed because unload_dynamic empties the array, and the comparison below runs
    // after the covers have been loaded again.
    const std::vector<ucover::cover> before(m.covers.begin(), m.covers.end());
    m.unload_dynamic();
    const u_archive_ptr in = reader(saved);
    ASSERT_TRUE(in);
    // load_dyn adds a link here for each cover it makes, hence four for the four covers of the
    // level.
    u_vector<cover_link> made;
    m.load_dyn(*in, &made, 0);
    ASSERT_EQ(m.covers.size(), 4u);
    EXPECT_EQ(made.size(), 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(m.covers[i].cover_id, before[i].cover_id);
        // The raw byte is compared and not the metres, so a save that went through a float and
        // rounded would show here.
        EXPECT_EQ(m.covers[i].radius, before[i].radius) << "stored bytes survive";
        EXPECT_EQ(m.covers[i].direction, before[i].direction);
        EXPECT_EQ(m.covers[i].position.x, before[i].position.x);
    }
    EXPECT_EQ(m.covers[1].radius, 255);
    EXPECT_EQ(m.links.size(), 3u);
    EXPECT_FALSE(log.has_error());
}

TEST_F(covers, a_level_file_that_is_not_one_leaves_the_level_without_covers)
{
    const level_spec level = cover_files::demo_level();
    std::vector<u8> short_body = cover_files::level_file(level);
    short_body.resize(7);
    struct row {
        const char* what;
        std::vector<u8> file;
    };
    // Each row spoils one thing: the first keeps the magic and changes the version, the second
    // keeps version 8 and changes the magic, and the third has too few bytes left. All three must
    // fail outright, unlike a file cut near its end, which still loads.
    const row rows[] = {
        {"version 7", cover_files::level_file(level, 0x63767273, 7)},
        {"another magic", cover_files::level_file(level, 0x12345678, 8)},
        {"seven bytes", short_body},
    };
    for (const row& r : rows) {
        // Starting each row from an empty table means that any cover found afterwards was left
        // behind by this row's failed load.
        table().unload_dynamic();
        EXPECT_FALSE(table().load_level_file(r.file.data(), u32(r.file.size()))) << r.what;
        EXPECT_EQ(table().covers.size(), 0u) << r.what;
    }
}

TEST_F(covers, a_cut_level_file_keeps_what_came_before_the_damage)
{
    std::vector<u8> file = cover_files::level_file(cover_files::demo_level());
    // The cut takes 20 bytes off the tail, behind the cover records. The load still returns true
    // with all four covers, so the log line is the only sign of the damage.
    file.resize(file.size() - 20);
    EXPECT_TRUE(table().load_level_file(file.data(), u32(file.size())));
    EXPECT_EQ(table().covers.size(), 4u);
    EXPECT_TRUE(log.has("!G covers: the level's cover data is damaged"));
}

TEST_F(covers, type_records_with_ids_outside_their_tables_are_skipped)
{
    cover_files::type_spec types = cover_files::demo_types();
    const std::vector<u8> good = cover_files::type_file(types);
    u_archive_ptr in = reader(good);
    ASSERT_TRUE(in);
    table().load(*in);
    ASSERT_EQ(table().cover_types.size(), 6u);
    EXPECT_EQ(table().cover_types[1].type, 2);
    EXPECT_EQ(table().cover_inner_types[1], str_shared("crate"));
    // The demo has two inner types, so the chooser has 2 + 2 = 4 entries. Index 2 is the first one
    // past the real types, and its id of 255 belongs to none of them.
    ASSERT_EQ(table().cover_inner_chooser.size(), 4u) << "count + 2";
    EXPECT_EQ(table().cover_inner_chooser[2].id, 255);
    // 0x102 & 0xFF is 2, which finds the type with mask 0x02. 0x100 leaves 0, which stands for no
    // link type and gives null, so callers have to check the pointer.
    ASSERT_NE(table().link_inner_type(0x102), nullptr);
    EXPECT_EQ(table().link_inner_type(0x102)->mask, 0x02) << "only the low byte counts";
    EXPECT_EQ(table().link_inner_type(0x100), nullptr);

    // A record whose id lies past the count.
    const std::vector<u8> far = vfx::archive_bytes(0, [](u_archive& out) {
        auto rows = out.w_array(0, "cover_inner_type", "rec_%04d", 2);
        // The array announces two records, so ids 0 and 1 are in range. Id 9 would write far past
        // the table if it were used as an index unchecked.
        for (u32 id : {0u, 9u}) {
            u_archive& record = **rows->next();
            record.w_u32(0, "id", "u32", id);
            record.w_str(0, "name", "stringz", str_shared("wall"));
        }
        rows->next();
    });
    in = reader(far);
    // This load goes over the tables of the first one without an unload between. Slot 1 held
    // "crate" before and is blank afterwards, so a load replaces the old names and a skipped
    // record leaves its slot at the default. The size follows the announced count of 2, not the
    // single record accepted.
    table().load(*in);
    EXPECT_EQ(table().cover_inner_types.size(), 2u);
    EXPECT_EQ(table().cover_inner_types[0], str_shared("wall"));
    EXPECT_STREQ(table().cover_inner_types[1].c_str(), "");
    EXPECT_TRUE(log.has("!G covers: a cover_inner_type record has id 9 outside its table of 2"));
}

TEST_F(covers, the_human_combat_cover_file_is_checked_against_its_bytes)
{
    const level_spec level = cover_files::demo_level();
    // Two of the row's covers: the short file's line counts them.
    const std::vector<u16> combat = {1, 2};
    std::vector<u8> short_records = cover_files::human_combat_file(level, combat);
    // Counted from the end, this removes the one byte behind the index, the two index entries, and
    // one byte of the last record. The two claimed records therefore no longer fit, and none may
    // be taken.
    short_records.resize(short_records.size() - 2 * sizeof(ucover::hcc_index_entry) - 2);
    std::vector<u8> empty_v7 = cover_files::human_combat_file(level, {}, 7);
    struct row {
        const char* what;
        std::vector<u8> file;
        u32 records;
        const char* line;
    };
    // A null line means that nothing may be logged as an error. In the last row the file was made
    // for a level of 40 covers but is loaded into one of 4: cover 1 is kept, while cover 30 loses
    // both its record and its index entry, which is why the message counts 2 for a single cover.
    const row rows[] = {
        {"two of the demo's", cover_files::human_combat_file(level, combat), 2, nullptr},
        {"count 0 of any version", empty_v7, 0, nullptr},
        {"version 7", cover_files::human_combat_file(level, combat, 7), 0,
         "#!invalid human combat covers version, please resave level"},
        {"a byte short", short_records, 0, "! covers: the human combat cover file claims 2 covers"},
        {"naming covers past the level's", cover_files::human_combat_file(cover_files::row_level(40, 0), {1, 30}), 1,
         "!G covers: 2 human combat cover records or index entries name no cover"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        table().unload_dynamic();
        // Without this, a line logged by an earlier row could satisfy the check of a later one.
        log.clear();
        ASSERT_TRUE(load(level));
        load_combat(r.file);
        EXPECT_EQ(table().hccs.size(), r.records);
        EXPECT_EQ(table().hcc_index.size(), r.records);
        // A rejected combat file must cost only the combat records; the level's covers were loaded
        // separately and stay.
        EXPECT_EQ(table().covers.size(), 4u) << "the covers stay";
        if (r.line)
            EXPECT_TRUE(log.has(r.line));
        else
            EXPECT_FALSE(log.has_error());
    }
}

TEST_F(covers, the_nearest_human_combat_cover_is_found_across_the_grid_origin)
{
    level_spec level = cover_files::row_level(4, 0);
    // The covers lie on both sides of zero in x and z, so the searches have to handle negative
    // cells too. Cover 2, nearest the origin, is left out of the combat file to show that only
    // covers with a record count.
    const float places[4][3] = {{-3, 0, -1}, {2, 0, 1}, {-0.5f, 0, 0.5f}, {8, 0, 8}};
    for (u32 i = 0; i < 4; ++i)
        for (u32 k = 0; k < 3; ++k)
            level.covers[i].position[k] = places[i][k];
    // The axis value changes the file's index, not the answers: the same searches must give the
    // same covers for both.
    for (u8 axis : {u8(0), u8(1)}) {
        SCOPED_TRACE(axis);
        table().unload_dynamic();
        ASSERT_TRUE(load(level));
        load_combat(cover_files::human_combat_file(level, {0, 1, 3}, 8, axis));
        gtl::weak_ptr<ucover::cover> found, combat;
        EXPECT_TRUE(table().find_nearest_hcc({-2, 0, -1}, 5, 2, found, combat));
        EXPECT_EQ(found.get(), &table().covers[0]);
        // Measured on the ground, cover 1 is about 1.4 away and cover 0 about 4.1, so both are
        // within 5 and the nearer one has to win.
        EXPECT_TRUE(table().find_nearest_hcc({1, 0.5f, 0}, 5, 2, found, combat));
        EXPECT_EQ(found.get(), &table().covers[1]);
        EXPECT_FALSE(table().find_nearest_hcc({1, 5, 0}, 5, 2, found, combat)) << "too high";
        // Cover 3 at (8, 8) is the closest to this point and still about 17 away, far outside the
        // 5 searched.
        EXPECT_FALSE(table().find_nearest_hcc({20, 0, 20}, 5, 2, found, combat));
        gtl::weak_ptr<ucover::cover> own;
        EXPECT_FALSE(table().find_corresponding_hcc(at(2), own)) << "cover 2 has no record";
        EXPECT_TRUE(table().find_corresponding_hcc(at(3), own));
    }
}

// A damaged file may hold the least cell there is; it sorts first and the
// searches round the origin still find their covers.
TEST_F(covers, index_cells_at_the_least_value_sort_first)
{
    level_spec level = cover_files::row_level(4, 0);
    level.covers[0].position[0] = -2;
    level.covers[0].position[2] = -1;
    ASSERT_TRUE(load(level));
    std::vector<u8> file = cover_files::human_combat_file(level, {0, 3}, 8, 1);
    // One byte follows the index in the file, so the last entry begins one entry and one byte
    // before the end.
    const size_t last_entry = file.size() - 1 - sizeof(ucover::hcc_index_entry);
    const s16 least = -32768;
    // The entry may start at any byte offset in the file, so the cell values are copied in with
    // memcpy rather than written through a pointer that might be misaligned.
    std::memcpy(&file[last_entry + offsetof(ucover::hcc_index_entry, a)], &least, sizeof least);
    std::memcpy(&file[last_entry + offsetof(ucover::hcc_index_entry, b)], &least, sizeof least);
    load_combat(file);
    ASSERT_EQ(table().hcc_index.size(), 2u);
    // The changed entry was last in the file and is first in the table, so loading sorts the index
    // instead of relying on the order in the file.
    EXPECT_EQ(table().hcc_index[0].a, least);
    gtl::weak_ptr<ucover::cover> found, combat;
    EXPECT_TRUE(table().find_nearest_hcc({-2, 0, -1}, 5, 2, found, combat));
    EXPECT_EQ(found.get(), &table().covers[0]);
}

// Saved without owners, deadlines come back cleared; a save of more covers
// than the level has reads past the surplus.
TEST_F(covers, a_save_of_more_covers_than_the_level_has_reads_past_the_surplus)
{
    ASSERT_TRUE(load(cover_files::demo_level()));
    // The clock stands at 1000 here, as the 3,000 ms left of the 4000 below show, so 500 is
    // already in the past.
    table().covers[1].next_lock = 500;  // passed: written as 0xFFFFFFFF
    table().covers[2].next_lock = 4000; // 3,000 ms left
    const std::vector<u8> saved = vfx::archive_bytes(0, [](u_archive& out) { table().save_active(out); });
    ucover::manager& m = table();
    const u_archive_ptr in = reader(saved);
    ASSERT_TRUE(in);
    // Time moves on between save and load, so a deadline taken over unchanged could not pass for
    // one worked out afresh.
    clock.advance(100);
    m.covers[1].next_lock = 0;
    m.load_active(*in, 0);
    EXPECT_EQ(m.covers[1].next_lock, 0u) << "no owner: the deadline is cleared";
    EXPECT_EQ(m.covers[2].next_lock, 0u);

    // The same records behind a count of 6.
    const std::vector<u8> surplus = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "covers", "u32", 6);
        for (u32 i = 0; i < 6; ++i) {
            out.w_u16(0, "_owner", "u16", 0xFFFF);
            out.w_u32(0, "_next_lock", "u32", 0);
            out.w_u8(0, "_lock_count", "u8", 0);
        }
        // This value is a marker behind the surplus. A loader that stopped after the level's four
        // covers would read it from the middle of the fifth record; 77 comes back only if all six
        // records were consumed.
        out.w_u32(0, "after", "u32", 77);
    });
    const u_archive_ptr again = reader(surplus);
    m.load_active(*again, 0);
    EXPECT_EQ(again->r_u32(0, "after"), 77u) << "the archive stays in step";
    EXPECT_TRUE(log.has("!G covers: the save holds 6 covers, the level 4"));
}

TEST_F(covers, the_lock_word_counts_one_owner_and_frees_after_its_last_unlock)
{
    ASSERT_TRUE(load(cover_files::demo_level()));
    ucover::cover& c = table().covers[0];
    // These pointers hold the only strong references. The weak ones made from them serve as
    // owners, so a lock does not keep its owner alive.
    gtl::intrusive_ptr<uobject> first(new uobject), second(new uobject);
    const gtl::weak_ptr<uobject> a(first.get()), b(second.get());
    EXPECT_TRUE(c.try_lock(a));
    // Locks by the same owner nest: the count goes to 2, and two unlocks are needed to free the
    // cover.
    EXPECT_TRUE(c.try_lock(a));
    EXPECT_EQ(c.lock_count, 2);
    EXPECT_FALSE(c.try_lock(b));
    // An unlock by anyone but the owner is refused and takes nothing off the count, as the two
    // unlocks still needed below confirm.
    EXPECT_FALSE(c.unlock(b, 0));
    EXPECT_TRUE(c.unlock(a, 500));
    EXPECT_EQ(c.owner.get(), first.get()) << "one unlock leaves it held";
    EXPECT_TRUE(c.unlock(a, 500));
    EXPECT_EQ(c.owner.get(), nullptr);
    // The delay counts from the last unlock. No time passes before the next try_lock, and it
    // succeeds although this deadline is 500 ms ahead, so at this level the deadline does not keep
    // the former owner out.
    EXPECT_EQ(c.next_lock, engine.timing().engine_time() + 500);

    // A dead owner counts as none.
    EXPECT_TRUE(c.try_lock(a));
    // Dropping the last strong reference destroys the object and empties the weak owner. The next
    // lock then starts again at 1 rather than adding to the dead owner's count.
    first.reset();
    EXPECT_TRUE(c.try_lock(b));
    EXPECT_EQ(c.lock_count, 1);
    EXPECT_TRUE(c.unlock(b, 0));
    EXPECT_EQ(c.owner.get(), nullptr);

    // The count stops at 255 and the cover stays held.
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(c.try_lock(b));
    // Of the 300 locks, those past 255 still return true but no longer count. A byte that wrapped
    // would show 300 - 256 = 44, and the cover could come free while still in use.
    EXPECT_EQ(c.lock_count, 255);
    EXPECT_TRUE(log.has("!P cover 0: its owner holds it 255 times"));
    EXPECT_EQ(c.owner.get(), second.get());
}

// Two threads (a brain's and a cover search's) lock and unlock one cover
// for their own owners: the lock word keeps one owner at a time, and the
// cover ends free.
TEST_F(covers, two_threads_take_turns_at_one_cover_under_the_lock_word)
{
    ASSERT_TRUE(load(cover_files::demo_level()));
    ucover::cover& c = table().covers[1];
    gtl::intrusive_ptr<uobject> first(new uobject), second(new uobject);
    const gtl::weak_ptr<uobject> owners[2] = {gtl::weak_ptr<uobject>(first.get()),
                                              gtl::weak_ptr<uobject>(second.get())};
    // Each thread writes only its own element, and the sums are read after the join, so the
    // counters need no lock.
    int held[2] = {0, 0};
    auto work = [&](int who) {
        // A failed try is not repeated; the thread simply goes on to its next turn. How many locks
        // each thread gets therefore depends on scheduling, and only the sum can be checked.
        for (int i = 0; i < 2000; ++i)
            if (c.try_lock(owners[who])) {
                ++held[who];
                // The unlock must succeed, since nobody else can have become owner in between. The
                // delay of 0 leaves no deadline that could hold up the other thread.
                EXPECT_TRUE(c.unlock(owners[who], 0));
            }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    EXPECT_GT(held[0] + held[1], 0);
    EXPECT_EQ(c.lock_count, 0);
    EXPECT_EQ(c.owner.get(), nullptr);
}

TEST_F(covers, ids_claimed_twice_get_fresh_ones_and_run_out_as_none)
{
    ucover::id_generator ids;
    EXPECT_TRUE(ids.claim(5));
    EXPECT_FALSE(ids.claim(5));
    // Blocks are 256 ids long. Id 5 lies in block 0, so the search for a new id starts at 256.
    EXPECT_EQ(ids.new_id(), 256u) << "the hint is the block after the one claimed";
    ids.release(5);
    // The release puts the hint back to 256, which is now taken, so 257 follows. Id 5 is free
    // again but is not handed out at once.
    EXPECT_EQ(ids.new_id(), 257u) << "released: the hint is the block after it";
    EXPECT_TRUE(ids.is_free(5));
    ids.reset();
    // After a reset there are 65,535 ids to give. The next request returns none, which callers
    // must not store as a real id.
    for (u32 i = 0; i < 0xFFFF; ++i)
        ASSERT_NE(ids.new_id(), ucover::id_generator::none);
    EXPECT_EQ(ids.new_id(), ucover::id_generator::none);

    level_spec level = cover_files::demo_level();
    // Id 1 is already taken by an earlier cover, so this one has to get a new id while loading
    // instead of sharing it.
    level.covers[2].id = 1;
    ASSERT_TRUE(load(level));
    EXPECT_EQ(table().covers[2].cover_id, 256u) << "a taken id: the lowest free one from the hint's block";
}

TEST_F(covers, destroying_the_first_of_three_empties_weak_references_until_they_resolve_again)
{
    ASSERT_TRUE(load(cover_files::row_level(3, 2)));
    gtl::weak_ptr<ucover::cover> second = at(1), third = at(2);
    cover_link by_id(u16(1));
    // The link is resolved before the destroy, so that it holds a reference which the destroy has
    // to clear.
    ASSERT_TRUE(by_id.try_link());
    // Removing the first element moves the others down one place. References to the old addresses
    // would then silently mean a different cover, so they are emptied and have to be found again
    // by id.
    table().destroy(table().covers[0]);
    ASSERT_EQ(table().covers.size(), 2u);
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(third.get(), nullptr);
    EXPECT_EQ(by_id.object_nolink().get(), nullptr);
    cover_link again(u16(1));
    EXPECT_TRUE(again.try_link()) << "id 1 resolves to the cover now at that place";
    EXPECT_EQ(table().links.size(), 1u) << "the link from the destroyed cover is dropped";
}

TEST_F(covers, the_matrix_and_the_allowed_actions_follow_their_tables)
{
    ucover::cover c;
    c.position = {1, 2, 3, 1};
    // The facing is stored as a compressed normal and comes back slightly rounded, hence the
    // tolerance on the axes; the position is not compressed and is compared exactly.
    c.direction = compression::compress::normal({1, 0, 0});
    const _matrix m = c.create_xform();
    EXPECT_NEAR(m.k.x, 1, 1e-3);
    // With up (0, 1, 0) and facing (1, 0, 0) the cross product is (0, 0, -1). The opposite order
    // would turn the side axis round.
    EXPECT_NEAR(m.i.z, -1, 1e-3) << "the side axis is up x facing";
    EXPECT_NEAR(m.j.y, 1, 1e-3);
    EXPECT_EQ(m.c.z, 3);
    EXPECT_EQ(ucover::set_allowed_action(ucover::action::stand_fire, ucover::action::can_popup),
              ucover::action::can_popup);
    // The two map flags exclude each other: setting one removes the other, while the unrelated bit
    // 1 stays. In the check above, can_popup replaces stand_fire in the same way.
    EXPECT_EQ(ucover::set_allowed_action(ucover::action::on_ai_map | 1, ucover::action::not_on_ai_map),
              ucover::action::not_on_ai_map | 1);
    EXPECT_EQ(ucover::manager::cover_offset(ucover::stand_right)->y, 1.6f);
    EXPECT_EQ(ucover::manager::cover_enter270_offset(ucover::stand_left)->z, 2.74f);
    // A pose without an offset gives null, so the result has to be checked before it is
    // dereferenced.
    EXPECT_EQ(ucover::manager::cover_offset(ucover::pose_none), nullptr);
    EXPECT_STREQ(ucover::manager::cover_name(ucover::up_right), "up_right");
}

TEST_F(covers, a_locker_locks_really_or_only_remembers_and_keeps_others_out_for_the_delay)
{
    ASSERT_TRUE(load(cover_files::demo_level()));
    gtl::intrusive_ptr<uobject> first(new uobject), second(new uobject);
    const gtl::weak_ptr<uobject> a(first.get()), b(second.get());
    ucover::cover_locker mine, theirs;
    EXPECT_TRUE(mine.lock(at(2), a, 100, true));
    // Unlike the cover's own try_lock, which would count to 2, a locker that already holds this
    // cover reports success and leaves the count at 1. One unlock is then enough.
    EXPECT_TRUE(mine.lock(at(2), a, 100, true));
    EXPECT_EQ(table().covers[2].lock_count, 1) << "the same cover again is no second lock";
    // A locker holds one cover at a time. Asking for another is refused rather than letting go of
    // the first; swap is the way to change covers.
    EXPECT_FALSE(mine.lock(at(1), a, 100, true)) << "unlock first";
    EXPECT_FALSE(theirs.lock(at(2), b, 0, true));
    EXPECT_TRUE(theirs.lock(at(2), b, 0, false)) << "remembering takes no lock";
    EXPECT_EQ(table().covers[2].owner.get(), first.get());
    // Unlocking a cover that was only remembered must not touch the real lock, which still belongs
    // to the other owner.
    theirs.unlock(0);
    EXPECT_EQ(table().covers[2].owner.get(), first.get());

    mine.unlock(3000);
    EXPECT_FALSE(mine.locked());
    clock.advance(200);
    EXPECT_FALSE(theirs.lock(at(2), b, 0, true)) << "within the 3,000 ms";
    // With the 200 ms above this makes 200 + 15 * 200 = 3,200 ms, just past the delay. The steps
    // are small because the timing counts at most 200 ms for a frame.
    for (int i = 0; i < 15; ++i)
        clock.advance(200);
    EXPECT_TRUE(theirs.lock(at(2), b, 0, true));

    // The swap takes the new cover and frees the old one in a single call, and the owner carries
    // over.
    EXPECT_TRUE(theirs.swap(at(3)));
    EXPECT_EQ(table().covers[3].owner.get(), second.get());
    EXPECT_EQ(table().covers[2].owner.get(), nullptr);

    // An owner kept out of saves saves as an empty locker.
    second->set_object_flag(object_flag::keep_in_save_base, true);
    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { theirs.save_active(out); });
    ucover::cover_locker loaded;
    const u_archive_ptr in = reader(saved);
    loaded.load_active(*in, 0);
    EXPECT_FALSE(loaded.locked());
    EXPECT_EQ(loaded.owner.get(), nullptr);
    EXPECT_EQ(loaded.reuse_delay, 0);
}

} // namespace cover_cases
