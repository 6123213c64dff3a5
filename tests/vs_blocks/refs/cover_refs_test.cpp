// Cover reference blocks against a cover table: by index and by name, the
// index they save, damaged records, and the editor's list of named covers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/cover_refs.h"

namespace
{

// Builds the bytes through the content writer rather than the block's own save, so a test that
// compares the two checks the format from both sides.
vfx::bytes index_record(u16 index)
{
    return ref_test::block_record(vfx::cover_ref_block(index));
}

vfx::bytes name_record(const char* name)
{
    return ref_test::block_record(vfx::cover_name_block(name));
}

// Gives a block of type T that has read `data`. The block is never added to a graph, which is why
// its messages name the script as [unknown].
template <class T>
std::unique_ptr<T> loaded(const vfx::bytes& data)
{
    auto made = std::make_unique<T>();
    made->load_dynamic(*ref_test::reader_of(data), 20);
    return made;
}

TEST(cover_refs, a_name_finds_the_first_entry_of_that_name)
{
    ref_test::cover_table covers(4, {{"door", 3}, {"door", 1}, {"gone", 0xFFFF}, {"gone", 2}, {"far", 9}});
    struct row {
        const char* name;
        const ucover::cover* expected;
    };
    // The first entry of a name decides, even when it leads nowhere. "door" gives cover 3 although
    // a later entry says 1; "gone" stops at 0xFFFF and never reaches its second entry, 2. "far"
    // has id 9, past the four covers, so it finds nothing.
    const row rows[] = {{"door", &covers[3]}, {"gone", nullptr}, {"far", nullptr}, {"none", nullptr}, {"", nullptr}};
    for (const row& each : rows)
        EXPECT_EQ(loaded<vs::cover_name>(name_record(each.name))->target_cover().get(), each.expected) << each.name;
    // A block that has loaded no record has no cover either.
    EXPECT_EQ(vs::cover_name().target_cover().get(), nullptr);
}

TEST(cover_refs, an_index_finds_its_cover_and_saves_none_when_there_is_none)
{
    ref_test::cover_table covers(2, {});
    struct row {
        u16 index;
        const ucover::cover* expected;
        u16 saved;
    };
    // With two covers the valid indices are 0 and 1. Index 2 is loaded as given but finds nothing,
    // so it is saved as 0xFFFF and the stale number is lost.
    const row rows[] = {{1, &covers[1], 1}, {2, nullptr, 0xFFFF}, {0xFFFF, nullptr, 0xFFFF}};
    for (const row& each : rows) {
        auto item = loaded<vs::cover_ref>(index_record(each.index));
        item->link();
        EXPECT_EQ(item->target_cover().get(), each.expected) << each.index;
        EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { item->save_dynamic(out); }), index_record(each.saved));
    }
}

TEST(cover_refs, a_link_takes_the_current_index_of_its_cover)
{
    ref_test::cover_table covers(3, {});
    auto item = loaded<vs::cover_ref>(index_record(1));
    EXPECT_EQ(item->target_cover().get(), &covers[1]);
    // The cover keeps its place, 1, in the table and only its id changes. The save then writes 2,
    // so it takes the id from the cover that was found and not the index that was loaded.
    covers[1].cover_id = 2;
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { item->save_dynamic(out); }), index_record(2));
}

TEST(cover_refs, damaged_records_keep_the_defaults)
{
    // Cover 1 and the name "door" both exist, so an empty result below can only come from the
    // rejected record.
    ref_test::cover_table covers(2, {{"door", 1}});
    vfx::bytes short_index = index_record(1);
    short_index.pop_back();
    vfx::bytes unended_name = name_record("door");
    unended_name.pop_back();
    support::log_capture log;
    EXPECT_EQ(loaded<vs::cover_ref>(short_index)->target_cover().get(), nullptr);
    EXPECT_EQ(loaded<vs::cover_name>(unended_name)->target_cover().get(), nullptr);
    EXPECT_TRUE(log.has("!G script [unknown]: damaged cover reference"));
    EXPECT_TRUE(log.has("!G script [unknown]: damaged cover name reference"));
}

TEST(cover_refs, the_editor_is_offered_the_named_covers_in_table_order)
{
    ref_test::cover_table covers(3, {});
    covers[0].allowed_actions = ucover::cover::named_flag;
    // 0x7F sets the seven low bits, yet this cover is not offered: the list has two items for
    // three covers. The named flag must therefore lie outside those bits, and other actions do not
    // stand in for it.
    covers[1].allowed_actions = 0x7F;
    covers[2].allowed_actions = ucover::cover::named_flag | 0x01;
    u_vector<choose::item> items;
    vs::fill_named_covers_cb(nullptr, items);
    ASSERT_EQ(items.size(), 2u);
    for (const choose::item& each : items) {
        EXPECT_EQ(each.value, covers[0].debug_name());
        EXPECT_EQ(each.caption, covers[0].debug_name());
        EXPECT_EQ(each.flags, choose::item::default_flags);
    }
}

} // namespace
