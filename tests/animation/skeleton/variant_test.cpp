// The tagged parameter value: copies and their counted references,
// comparison by kind, and the saved form of every kind in both archive
// layouts.

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/ucover.h"
#include "animation/skeleton/variant.h"
#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_hvector.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "models/sequence_writer.h"
#include "objects/base/uobject.h"

namespace {

using uskeleton::variant;

std::vector<u8> saved(const variant& v, u8 options)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, options);
        v.save(*out);
    }
    // The copy is taken after the inner block has released the archive, so whatever the archive
    // writes up to its release is in the result.
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// Loads the bytes into `into` (kept as it was for kinds without fields).
void load_into(variant& into, const std::vector<u8>& bytes)
{
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    // ASSERT_TRUE returns from this helper only: the calling test goes on, with `into` still
    // holding its earlier value.
    ASSERT_TRUE(in);
    into.load(*in);
    EXPECT_FALSE(in->failed());
}

TEST(variant_value, every_kind_with_fields_saves_and_loads_back_equal_in_both_layouts)
{
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        for (const variant& v : vfx::every_variant_kind()) {
            SCOPED_TRACE(testing::Message() << "kind " << int(v.kind()) << " options " << int(options));
            const std::vector<u8> bytes = saved(v, options);
            // The preset 77 shows whether load touched the value. Kinds without fields must leave
            // it, and the others must replace both the kind and the content.
            variant loaded = variant::uint32(77);
            load_into(loaded, bytes);
            if (v.kind() == uskeleton::variant_empty || v.kind() == uskeleton::variant_pointer ||
                v.kind() == uskeleton::variant_plain) {
                EXPECT_EQ(loaded, variant::uint32(77)) << "a kind without fields leaves the value";
                continue;
            }
            EXPECT_EQ(loaded, v);
            // Equality of floats has a tolerance, so a slightly changed number could still pass
            // the check above. Comparing the bytes of a second save catches that.
            EXPECT_EQ(saved(loaded, options), bytes) << "saves byte-identically again";
        }
    }
}

TEST(variant_value, the_writers_records_match_what_the_value_saves)
{
    for (const variant& v : vfx::every_variant_kind())
        EXPECT_EQ(saved(v, 0), vfx::variant_record(v)) << "kind " << int(v.kind());
}

TEST(variant_value, comparison_follows_the_kind)
{
    // The tolerance lies between these two cases: a difference of 0.000005 still counts as equal,
    // one of 0.00002 does not.
    EXPECT_EQ(variant::number(1.0f), variant::number(1.000005f));
    EXPECT_NE(variant::number(1.0f), variant::number(1.00002f));
    // 0x3F800000 is the bit pattern of 1.0f, so these two values differ in their kind alone.
    EXPECT_NE(variant::number(1.0f), variant::uint32(0x3F800000)) << "kinds differ";
    uskeleton::variant_packed_record a{1, 2, 3, 4, 0.5f};
    uskeleton::variant_packed_record b = a;
    // Floats just above 0.5 are about 0.00000006 apart, so this sum rounds to the next float. The
    // records then differ in their bits and are equal only through the tolerance.
    b.vfp32 += 0.00000005f;
    EXPECT_EQ(variant::packed(a), variant::packed(b));
    b.v8_ext = 9;
    EXPECT_NE(variant::packed(a), variant::packed(b));
    EXPECT_EQ(variant::string(str_shared("a")), variant::string(str_shared("a")));
    EXPECT_NE(variant::string(str_shared("a")), variant::string(str_shared("b")));
    EXPECT_EQ(variant(), variant());
    u8 bytes[24] = {1, 2, 3};
    const variant plain = variant::plain(bytes);
    // Only the last byte changes, so a comparison that stops early would miss it. `plain` was
    // built before the change and must hold its own copy of the array, or both sides would show
    // the new byte.
    bytes[23] = 1;
    EXPECT_NE(plain, variant::plain(bytes)) << "plain values compare all 24 bytes";
}

TEST(variant_value, copies_count_the_string_and_self_assignment_keeps_it)
{
    variant v = variant::string(str_shared("variant_test_string"));
    variant& same = v;
    // Source and target are one object here. An assignment that dropped the old string before
    // taking the new one could lose the text.
    v = same;
    EXPECT_STREQ(v.string().c_str(), "variant_test_string");
    {
        variant copy = v;
        variant attp = variant::attp(3, 4, v.string());
        // This drops the reference held by `v`; the copy and the attach point must each keep the
        // text alive through their own.
        v = variant::number(2);
        EXPECT_STREQ(copy.string().c_str(), "variant_test_string") << "the copy holds its own reference";
        EXPECT_STREQ(attp.name().c_str(), "variant_test_string");
    }
    EXPECT_EQ(v.kind(), uskeleton::variant_fp32);
}

TEST(variant_value, a_pointer_saves_its_kind_only_and_loading_it_keeps_the_value)
{
    int object = 0;
    // The record is as long as that of an empty variant, so the address is not stored and loading
    // has nothing to restore a pointer from.
    const std::vector<u8> bytes = saved(variant::pointer(&object), 0);
    EXPECT_EQ(bytes.size(), saved(variant(), 0).size()) << "the kind byte only";
    variant kept = variant::string(str_shared("kept"));
    load_into(kept, bytes);
    EXPECT_STREQ(kept.string().c_str(), "kept");
}

TEST(variant_value, references_to_gone_objects_save_as_no_id_and_load_empty_of_their_kind)
{
    variant entity;
    // A default reference points at no object, which stands in for an entity that is gone.
    entity.assign(variant::entity_ref());
    variant loaded;
    load_into(loaded, saved(entity, archive_def::debug_info));
    EXPECT_EQ(loaded.kind(), uskeleton::variant_entity);
    EXPECT_EQ(loaded.entity().get(), nullptr);

    // The manager is shared state outside this test, so its covers are cleared before use and
    // again before the last load.
    ucover_manager->covers.clear();
    ASSERT_TRUE(ucover_manager->covers.resize(3));
    // The id equals the index, so find(2) and the load below both have to arrive at covers[2].
    ucover_manager->covers[2].cover_id = 2;
    variant cover;
    cover.assign(ucover_manager->find(2));
    ASSERT_NE(cover.cover().get(), nullptr);
    const std::vector<u8> bytes = saved(cover, 0);
    // `loaded` still holds an entity reference from above, so this load also has to change the
    // kind.
    load_into(loaded, bytes);
    EXPECT_EQ(loaded.cover().get(), &ucover_manager->covers[2]);
    ucover_manager->covers.clear();
    // The same bytes found a cover a moment ago. With the list empty the lookup yields null, yet
    // the kind still becomes cover and does not stay as it was or turn empty.
    load_into(loaded, bytes);
    EXPECT_EQ(loaded.kind(), uskeleton::variant_cover);
    EXPECT_EQ(loaded.cover().get(), nullptr) << "the cover is gone";
}

TEST(variant_value, an_attach_point_without_a_name_saves_all_ones)
{
    const std::vector<u8> bytes = saved(variant::attp(5, 6, str_shared()), 0);
    // Without this check, `end() - 4` on a shorter vector would point before its start.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<u8>(bytes.end() - 4, bytes.end()), std::vector<u8>(4, 0xFF));
    variant loaded;
    load_into(loaded, bytes);
    EXPECT_EQ(loaded.kind(), uskeleton::variant_attp);
    EXPECT_EQ(loaded.name().size(), 0u);
    // The first argument of attp comes back, so the missing name does not disturb the fields saved
    // ahead of it.
    EXPECT_EQ(loaded.v16(), 5);
}

TEST(variant_value, a_damaged_record_leaves_the_value_as_it_was)
{
    std::vector<u8> bytes = saved(variant::string(str_shared("long enough text")), 0);
    // The cut takes the end of the record, so the load starts on a string and runs out of data
    // before it is complete.
    bytes.resize(bytes.size() - 6);
    variant kept = variant::number(4);
    // The archive is opened by hand because load_into expects one that has not failed after the
    // load.
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    ASSERT_TRUE(in);
    kept.load(*in);
    EXPECT_EQ(kept, variant::number(4));
}

TEST(variant_value, arrays_stay_inline_up_to_eight_and_new_values_are_empty)
{
    u_hvector<variant, 8> values;
    ASSERT_TRUE(values.resize(3));
    for (variant& v : values)
        v = variant::string(str_shared("held"));
    // While the elements are inline their address stays the same: growing to 8 must not move them,
    // growing to 10 must.
    const variant* inline_at = values.begin();
    ASSERT_TRUE(values.resize(8));
    EXPECT_EQ(values.begin(), inline_at);
    ASSERT_TRUE(values.resize(10));
    EXPECT_NE(values.begin(), inline_at);
    // Elements 3 to 7 were added inside the inline space, 8 and 9 by the step that moved the
    // array. Both ways must give empty variants.
    for (u32 i = 3; i < 10; ++i)
        EXPECT_EQ(values[i].kind(), uskeleton::variant_empty);
    EXPECT_STREQ(values[2].string().c_str(), "held");
    values.release();
    EXPECT_EQ(values.size(), 0u);
}

} // namespace
