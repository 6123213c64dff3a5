// Static props: the form parameters of every data version, the form rule,
// saving without a form, and the single update.

#include <gtest/gtest.h>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "object_doubles.h"
#include "physics_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/objects/uobject_static.h"

namespace {

using object_test::test_model;
using physics_test::static_form;

class static_props : public ::testing::Test {
protected:
    // The render server is a process-wide pointer, so the one found here is kept and TearDown puts
    // it back. Props made in a test body are released before that happens.
    void SetUp() override
    {
        previous = g_render;
        g_render = &models;
    }
    void TearDown() override { g_render = previous; }

    // Runs the callback on a fresh storage and hands back an archive that reads the same bytes.
    // The inner scope lets go of the writing stream before the storage's start and size are taken.
    template <class Write>
    u_archive_ptr round_trip(Write write)
    {
        storage = new vfs::istorage;
        {
            u_archive_ptr out = create_u_archive_stream(storage, 0x10);
            write(*out);
        }
        // The reader gets a pointer into storage, which is a member so that the bytes outlive this
        // call. The next round_trip replaces it, so an archive has to be read before another one
        // is made.
        return create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    }
    // A prop's level data: the shared object fields, then its own.
    u_archive_ptr prop_data(u8 flags, u8 group, bool with_model = true)
    {
        return round_trip([&](u_archive& out) {
            uobject writer;
            if (with_model)
                writer.model = new test_model("crate");
            // The qualified call writes the shared fields only. Flags and group follow in this
            // order because load_dynamic takes them after the shared part.
            writer.uobject::save_dynamic(out);
            out.w_bool8_bits(0, "flags", "bool8", flags);
            out.w_u8(0, "collision_group", "u8", group);
        });
    }
    gtl::intrusive_ptr<uobject_static> prop() { return new uobject_static; }

    object_test::model_server models;
    urender::server* previous = nullptr;
    physics_test::installed physics;
    gtl::intrusive_ptr<vfs::istorage> storage;
};

TEST_F(static_props, flags_of_every_version_give_the_form)
{
    // The rows stand on both sides of two version steps. With group 9 stored, version 15 ends up
    // with group 0 and version 16 with 9. With flags 0x04, version 23 takes the group from the
    // model and version 24 does not, while 0x00 in version 24 does.
    const struct {
        u16 version;
        u8 flags;
        u8 group;
        bool raycast;
        u16 used_group;
        bool from_model;
    } cases[] = {
        {23, 0x04, 9, false, 9, true},                                 // the bit as stored
        {24, 0x04, 9, false, 9, false},                                // the bit inverted
        {24, 0x00, 4, false, 4, true},  {15, 0x01, 9, true, 0, false}, // the group is read but not used
        {16, 0x01, 9, true, 9, false},
    };
    for (const auto& c : cases) {
        gtl::intrusive_ptr<uobject_static> object = prop();
        u_archive_ptr in = prop_data(c.flags, c.group);
        object->load_dynamic(*in, c.version);
        // Every row has a reason for a form: the raycast bit 0x01, a group taken from the model,
        // or a group other than the default 4.
        ASSERT_NE(object->cform, nullptr) << c.version;
        const uobject_static::form_params params = object->cform_params();
        EXPECT_EQ(params.raycast, c.raycast) << c.version;
        EXPECT_EQ(params.group, c.used_group) << c.version;
        EXPECT_EQ(params.group_from_model, c.from_model) << c.version;
        EXPECT_TRUE(object->object_flags & object_flag::collidable);
        EXPECT_TRUE(object->object_flags & object_flag::visible);
        object->unload_dynamic();
    }
}

TEST_F(static_props, no_form_without_a_reason_or_a_model)
{
    const struct {
        bool model;
        u8 flags;
        u8 group;
    } cases[] = {
        {true, 0x04, 4},  // no raycast, default group, group not from the model
        {false, 0x01, 9}, // nothing to make a form of
    };
    for (const auto& c : cases) {
        gtl::intrusive_ptr<uobject_static> object = prop();
        u_archive_ptr in = prop_data(c.flags, c.group, c.model);
        object->load_dynamic(*in, 24);
        EXPECT_EQ(object->cform, nullptr);
        EXPECT_FALSE(object->object_flags & object_flag::collidable);
    }
    // Checked once after both rows, because the count belongs to the fixture and not to a prop.
    EXPECT_EQ(physics.forms.static_forms, 0);
}

TEST_F(static_props, saving_round_trips_and_a_formless_prop_writes_the_defaults)
{
    gtl::intrusive_ptr<uobject_static> object = prop();
    // 0x03 is 0x01 for raycast plus 0x02 for the fixed sector. Bit 0x04 is clear, which in version
    // 24 means that the group comes from the model.
    u_archive_ptr in = prop_data(0x03, 7); // raycast, fixed sector, group from the model
    object->load_dynamic(*in, 24);
    EXPECT_EQ(object->sector, 0);
    EXPECT_TRUE(object->object_flags & object_flag::sector_frozen);
    EXPECT_TRUE(object->query_flags() & query_flag::fixed_sector);

    // Reading the result as version 24 settles what save_dynamic must write: the group-from-model
    // bit has to go out inverted.
    u_archive_ptr again = round_trip([&](u_archive& out) { object->save_dynamic(out); });
    gtl::intrusive_ptr<uobject_static> copy = prop();
    copy->load_dynamic(*again, 24);
    const uobject_static::form_params params = copy->cform_params();
    EXPECT_TRUE(params.raycast);
    EXPECT_EQ(params.group, 7);
    EXPECT_TRUE(params.group_from_model);
    EXPECT_TRUE(copy->object_flags & uobject_static::fixed_sector);

    static_form* form = static_cast<static_form*>(object->cform.get());
    // The extra reference keeps the form alive after unload_dynamic drops the prop's own. Without
    // it the next check could read a freed object.
    gtl::intrusive_ptr<icform> keep(form);
    object->unload_dynamic();
    EXPECT_EQ(form->destroyed, 1);
    EXPECT_EQ(object->cform, nullptr);
    EXPECT_FALSE(object->object_flags & object_flag::collidable);

    // The same prop is saved again, now with no form to take raycast and group from.
    u_archive_ptr bare = round_trip([&](u_archive& out) { object->save_dynamic(out); });
    gtl::intrusive_ptr<uobject_static> reloaded = prop();
    reloaded->load_dynamic(*bare, 24);
    EXPECT_EQ(reloaded->cform, nullptr) << "the defaults make no form";
    copy->unload_dynamic();
}

TEST_F(static_props, the_first_update_puts_the_prop_to_sleep)
{
    gtl::intrusive_ptr<uobject_static> object = prop();
    object->update_state(0);
    // The prop is new and has loaded nothing, so the whole count comes from this one call.
    EXPECT_EQ(object->still_count(), 7u);
}

} // namespace
