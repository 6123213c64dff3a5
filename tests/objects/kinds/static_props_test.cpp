// Static props: the form parameters of every data version, the form rule,
// saving without a form, and the single update. Breakable props: hits,
// breaking into the die model, removal and their level data.

#include <gtest/gtest.h>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "level/entity_list_writer.h"
#include "objects/base/object_doubles.h"
#include "physics_doubles.h"
#include "objects/kinds/uobject_static.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_test::test_model;
using physics_test::static_form;

// Fixture for both prop kinds. It puts a model server in g_render for the length of a test, so the
// model names in the level data are looked up there, and installs a physics double whose counters
// tell how many forms were made.
class static_props : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old pointer is kept and put back in TearDown, so g_render never outlives the test
        // pointing at `models`, which is a member of the fixture.
        previous = g_render;
        g_render = &models;
    }
    void TearDown() override { g_render = previous; }

    template <class Write>
    u_archive_ptr round_trip(Write write, u8 options = 0x10)
    {
        return object_test::round_trip(storage, write, options);
    }
    // A prop's level data as the entity-list writer lays it out.
    u_archive_ptr prop_data(const vfx::static_prop_fields& fields, bool with_model = true)
    {
        return round_trip([&](u_archive& out) {
            // A breakable prop's data starts with its health, ahead of the common object fields. A
            // plain prop has no such field, so its data starts with the object itself.
            if (fields.breakable)
                out.w_fp32(0, "health", "fp32", fields.health);
            // An empty visual name gives a prop without a model, the case in which no form can be
            // made.
            vfx::write_object_spawn(out, {.name = "prop", .visual = with_model ? "crate" : ""});
            vfx::write_static_prop_spawn(out, fields);
        });
    }
    u_archive_ptr prop_data(u8 flags, u8 group, bool with_model = true)
    {
        return prop_data({.flags = flags, .collision_group = group}, with_model);
    }
    gtl::intrusive_ptr<uobject_static> prop() { return new uobject_static; }

    object_test::model_server models;
    urender::server* previous = nullptr;
    physics_test::installed physics;
    gtl::intrusive_ptr<vfs::istorage> storage;
};

// Bit 0x01 is raycast in each version here. Bit 0x04 concerns taking the group from the model:
// version 23 reads a set bit as yes, version 24 reads it as no. The stored group counts from
// version 16 on, so 9 gives group 0 in version 15 and group 9 in version 16. The row with flags
// 0x00 and the default group 4 still gets a form, because in version 24 a clear bit means the
// group comes from the model.
TEST_F(static_props, flags_of_every_version_give_the_form)
{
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
        // This must stop the test, because the parameters read next are those of the form.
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

// A form needs a model and at least one reason: raycast, a group other than the default 4, or a
// group taken from the model. The first row has a model but none of the reasons. The second has
// two reasons, raycast and group 9, but no model.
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
    // The null pointers above would also be seen if a form had been made and dropped again. The
    // counter spans both rows and rules that out.
    EXPECT_EQ(physics.forms.static_forms, 0);
}

TEST_F(static_props, saving_round_trips_and_a_formless_prop_writes_the_defaults)
{
    gtl::intrusive_ptr<uobject_static> object = prop();
    // Flags 0x03 set raycast and the fixed sector. Bit 0x04 is clear, which in version 24 means
    // the group comes from the model.
    u_archive_ptr in = prop_data(0x03, 7); // raycast, fixed sector, group from the model
    object->load_dynamic(*in, 24);
    EXPECT_EQ(object->sector, 0);
    EXPECT_TRUE(object->object_flags & object_flag::sector_frozen);
    EXPECT_TRUE(object->query_flags() & query_flag::fixed_sector);

    // Saving has to write bit 0x04 in its inverted sense, since the copy is read as version 24.
    // Written the old way, the group-from-model setting would come back as false.
    u_archive_ptr again = round_trip([&](u_archive& out) { object->save_dynamic(out); });
    gtl::intrusive_ptr<uobject_static> copy = prop();
    copy->load_dynamic(*again, 24);
    const uobject_static::form_params params = copy->cform_params();
    EXPECT_TRUE(params.raycast);
    EXPECT_EQ(params.group, 7);
    EXPECT_TRUE(params.group_from_model);
    EXPECT_TRUE(copy->object_flags & uobject_static::fixed_sector);

    static_form* form = static_cast<static_form*>(object->cform.get());
    // Unloading drops the prop's own reference to the form. This second one keeps the form alive
    // so that its `destroyed` counter can still be read afterwards.
    gtl::intrusive_ptr<icform> keep(form);
    object->unload_dynamic();
    EXPECT_EQ(form->destroyed, 1);
    EXPECT_EQ(object->cform, nullptr);
    EXPECT_FALSE(object->object_flags & object_flag::collidable);

    // With the form gone there are no parameters to save, so defaults are written. A flags byte of
    // zero would not do as a default: version 24 reads it as group from model, and that is a
    // reason to make a form.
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
    // One call is enough to bring the count to 7.
    EXPECT_EQ(object->still_count(), 7u);
}

using breakable_ptr = gtl::intrusive_ptr<uobject_static_breakable>;

hit_info hit_of(float power, u32 flags = 0)
{
    hit_info h;
    h.power = power;
    h.flags = flags;
    return h;
}

class breakable_props : public static_props {
protected:
    // Builds a prop by hand instead of loading it. The form gets raycast and group 6, values that
    // differ from the defaults, so a test can tell whether a later form took them over. Making it
    // already counts as one static form.
    breakable_ptr breakable(float health, bool with_die_model)
    {
        breakable_ptr made(new uobject_static_breakable);
        made->health = health;
        made->name(str_shared("vase"));
        made->model = new test_model("vase");
        // Whether a die model is set decides what die() does: break into it, or have the prop
        // removed.
        if (with_die_model)
            made->die_model = new test_model("vase_broken");
        made->create_cform({.raycast = true, .group = 6, .group_from_model = false});
        made->collidable(true);
        return made;
    }

    support::level_session level;
};

// A hit takes its power off the health: 10 - 3 = 7. A power of 0.04 is ignored unless the hit is
// forced, which gives 10 - 0.04 = 9.96. Health 1000 loses nothing even to a power of 5000. A hit
// of 30 on 10 would end at -20, but the health stops at 0.01, so the prop still counts as alive
// until die() runs.
TEST_F(breakable_props, hits_reduce_health_and_queue_the_death)
{
    const struct {
        float health;
        hit_info h;
        float left;
    } cases[] = {
        {10, hit_of(0.04f), 10},                      // too weak
        {10, hit_of(0.04f, hit_info::forced), 9.96f}, // weak but forced
        {10, hit_of(3), 7},
        {1000, hit_of(5000), 1000}, // immune
        {10, hit_of(30), 0.01f},    // condemned until the death pass
    };
    for (const auto& c : cases) {
        breakable_ptr object = breakable(c.health, false);
        hit_info h = c.h;
        object->hit(h);
        EXPECT_FLOAT_EQ(object->health, c.left) << c.health << " " << c.h.power;
        EXPECT_TRUE(object->is_alive());
    }
}

TEST_F(breakable_props, death_breaks_into_the_die_model_or_removes_the_prop)
{
    // Here die() is called directly, without a hit before it. It sets the health to -1, which is
    // what makes is_alive() false.
    breakable_ptr broken = breakable(10, true);
    broken->die(hit_of(30));
    EXPECT_FLOAT_EQ(broken->health, -1.0f);
    EXPECT_FALSE(broken->is_alive());
    EXPECT_EQ(broken->model->name(), str_shared("vase_broken"));
    ASSERT_NE(broken->cform, nullptr);
    EXPECT_TRUE(broken->cform_params().raycast);
    // The broken prop's form carries the parameters of the form it replaces, here raycast and
    // group 6 from the helper.
    EXPECT_EQ(broken->cform_params().group, 6);
    EXPECT_TRUE(broken->object_flags & object_flag::collidable);
    // One form was made by the helper and one for the die model.
    EXPECT_EQ(physics.forms.static_forms, 2);
    EXPECT_TRUE(level.game.destroy_list.empty());
    EXPECT_FALSE(broken->object_flags & object_flag::destroy_requested);

    breakable_ptr removed = breakable(10, false);
    removed->die(hit_of(30));
    ASSERT_EQ(level.game.destroy_list.size(), 1u);
    EXPECT_EQ(level.game.destroy_list[0].get(), removed.get());
    level.game.destroy_list.clear();

    // Without a game the registry destroys what is left.
    g_game = nullptr;
    breakable_ptr orphan = breakable(10, false);
    orphan->die(hit_of(30));
    // The session's game goes back before the session itself is torn down at the end of the test.
    g_game = &level.game;
    EXPECT_TRUE(orphan->object_flags & object_flag::destroy_requested);
}

// In place and with every field's tags (a debug save): the die sound's and
// particles' own tags come before their strings, and reading them as plain
// strings put every later field out of place.
TEST_F(breakable_props, level_data_round_trips_with_and_without_field_tags)
{
    for (const u8 options : {u8(0x10), u8(0x11)}) {
        SCOPED_TRACE(options);
        breakable_ptr object = breakable(25, true);
        object->die_sound = "glass_break";
        object->die_sound_type = 3;
        object->die_particles = "shards";
        object->die_particles_ignore_rotation = true;
        object->block_ai_los(1);
        u_archive_ptr in = round_trip([&](u_archive& out) { object->save_dynamic(out); }, options);

        // Set to zero after the save, so that the count checked below comes from loading the copy
        // alone.
        physics.forms.cached_forms = 0;
        breakable_ptr copy(new uobject_static_breakable);
        copy->load_dynamic(*in, 24);
        EXPECT_FLOAT_EQ(copy->health, 25);
        ASSERT_NE(copy->die_model, nullptr);
        EXPECT_EQ(copy->die_model->name(), str_shared("vase_broken"));
        EXPECT_EQ(physics.forms.cached_forms, 1) << "a die model of a prop with a form is prepared at once";
        EXPECT_EQ(copy->die_sound, str_shared("glass_break"));
        EXPECT_EQ(copy->die_sound_type, 3u);
        EXPECT_EQ(copy->die_particles, str_shared("shards"));
        EXPECT_TRUE(copy->die_particles_ignore_rotation);
        EXPECT_TRUE(copy->query_flags() & query_flag::block_ai_los);
        // The saved prop had no script entries, so loading makes no record for them.
        EXPECT_EQ(copy->common_vs, nullptr);
        copy->unload_dynamic();
        object->unload_dynamic();
    }
}

// The data comes from the entity-list writer and not from save_dynamic, so this checks that the
// writer and the loader agree on the layout. A save and load of the same class could share a
// mistake and still pass.
TEST_F(breakable_props, written_level_data_loads)
{
    u_archive_ptr in = prop_data({.flags = 0x01,
                                  .collision_group = 4,
                                  .breakable = true,
                                  .health = 5,
                                  .die_model = "vase_broken",
                                  .die_sound = "glass",
                                  .die_sound_type = 2,
                                  .die_particles = "shards",
                                  .block_ai_los = true});
    breakable_ptr object(new uobject_static_breakable);
    object->load_dynamic(*in, 24);
    EXPECT_FALSE(in->failed());
    EXPECT_FLOAT_EQ(object->health, 5);
    EXPECT_EQ(object->name(), str_shared("prop"));
    EXPECT_TRUE(object->cform_params().raycast);
    ASSERT_NE(object->die_model, nullptr);
    EXPECT_EQ(object->die_sound, str_shared("glass"));
    EXPECT_EQ(object->die_sound_type, 2u);
    EXPECT_TRUE(object->query_flags() & query_flag::block_ai_los);
    object->unload_dynamic();
}

// The record is made with the first entry and released with the last. Removal goes by position:
// after entry 0 is removed the remaining one moves to 0, so the same index is used twice.
TEST_F(breakable_props, the_common_script_record_lives_while_a_list_has_entries)
{
    breakable_ptr object = breakable(10, false);
    object->on_add_common_vs(0, 0);
    object->on_add_common_vs(0, 0);
    ASSERT_NE(object->common_vs, nullptr);
    object->on_remove_common_vs(5, 0);
    EXPECT_EQ(object->common_vs->commons.size(), 2u) << "an index past the list changes nothing";
    object->on_remove_common_vs(0, 0);
    object->on_remove_common_vs(0, 0);
    EXPECT_EQ(object->common_vs, nullptr);
}

} // namespace
