// Restrictors: the shapes of each level-data layout and the form they make,
// "flags0", the step material and its fallback, dynamic modes, the obstacle
// switch, the form's own state, and save round trips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/storage.h"
#include "level/entity_list_writer.h"
#include "objects/base/material_doubles.h"
#include "objects/base/object_doubles.h"
#include "physics_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/kinds/uobject_restrictor.h"
#include "support/log_capture.h"

namespace {

using physics_test::trigger_form;
using shape_def = icform_shape::shape_def;

// A restrictor that counts how often it was asked to forget what is inside.
class counting_restrictor final : public uobject_restrictor {
public:
    // Replaces the base behaviour instead of extending it, so a test sees only that the call was
    // made.
    void clear_touching_ents() override { ++cleared; }
    int cleared = 0;
};

using restrictor_ptr = gtl::intrusive_ptr<counting_restrictor>;

// Each test gets a fresh fixture, so the form counters start at zero. Restrictors held by a test
// body are released before the fixture puts the physics globals back.
class restrictors : public ::testing::Test {
protected:
    template <class Write>
    u_archive_ptr round_trip(Write write)
    {
        return object_test::round_trip(storage, write);
    }
    // The object's own fields go first and the restrictor's after them, the order in which
    // load_dynamic has to read them.
    u_archive_ptr level_data(const vfx::restrictor_fields& fields)
    {
        return round_trip([&](u_archive& out) {
            vfx::write_object_spawn(out, {.name = "volume"});
            vfx::write_restrictor_spawn(out, fields);
        });
    }
    // The version tells the reader which layout to expect, while fields.layout tells the writer
    // which one to produce; a test that changes one must change the other. The check for unread
    // data catches a loader that skips a field at the end.
    restrictor_ptr loaded(const vfx::restrictor_fields& fields, u16 version = 30)
    {
        restrictor_ptr object(new counting_restrictor);
        u_archive_ptr in = level_data(fields);
        object->load_dynamic(*in, version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0) << "the level data was read to its end";
        return object;
    }
    // Saved data is read back as version 30, whatever version the source was loaded with.
    restrictor_ptr reloaded(uobject_restrictor& object)
    {
        u_archive_ptr in = round_trip([&](u_archive& out) { object.save_dynamic(out); });
        restrictor_ptr copy(new counting_restrictor);
        copy->load_dynamic(*in, 30);
        EXPECT_EQ(in->unread(), 0) << "what was saved was read to its end";
        return copy;
    }
    // The cast holds because test_forms answers create_trigger_form with nothing but trigger_form
    // objects. A missing form comes through as null, which callers rely on.
    static trigger_form* form_of(const uobject& object) { return static_cast<trigger_form*>(object.cform.get()); }
    // Asks the restrictor rather than the form, so it also works when there is no form.
    static std::vector<shape_def> shapes_of(const uobject_restrictor& object)
    {
        icform_shape::shape_list list;
        object.enum_orig_shapes(list);
        return std::vector<shape_def>(list.begin(), list.end());
    }

    physics_test::installed physics;
    object_test::installed_materials materials;
    support::log_capture log;
    gtl::intrusive_ptr<vfs::istorage> storage;
};

vfx::restrictor_shape sphere(float x, float y, float z, float radius)
{
    return {.type = 0, .center = {x, y, z}, .radius = radius};
}

// The pose is a quarter turn about z, not the identity, so a loader that drops or transposes the
// rotation gives a different matrix.
vfx::restrictor_shape box(float x, float y, float z, float hx, float hy, float hz)
{
    return {.type = 1, .pose = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {x, y, z}}, .half_size = {hx, hy, hz}};
}

// Exact comparison is enough, since the values are small whole numbers that should pass through
// unchanged.
bool same_vec(const _vec3<float>& a, const _vec3<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(restrictors, every_layout_gives_its_shapes)
{
    // The two named shapes carry both a half size and a radius, but only the one that fits the
    // type may survive: the sphere ends with radius 2 and center 0, the box with center (2, 2, 2)
    // and radius 0.
    const vfx::restrictor_shape named_sphere = {.type = 0, .half_size = {2, 2, 2}, .radius = 2};
    const vfx::restrictor_shape named_box = {.type = 1, .half_size = {2, 2, 2}, .radius = 2};
    const vfx::restrictor_shape unknown = {.type = 7};
    const struct {
        u16 version;
        std::vector<vfx::restrictor_shape> written;
        std::vector<shape_def> expected;
    } cases[] = {
        // One shape by name, before the array.
        {1, {named_sphere}, {{.center = {0, 0, 0}, .radius = 2, .kind = shape_def::sphere}}},
        {0, {named_box}, {{.pose = m4f_identity, .center = {2, 2, 2}, .kind = shape_def::box}}},
        // The array: records of an unknown type are skipped, order is kept.
        {2,
         {sphere(1, 2, 3, 4), unknown, box(5, 6, 7, 1, 2, 3)},
         {{.center = {1, 2, 3}, .radius = 4, .kind = shape_def::sphere},
          {.pose = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}},
           .center = {1, 2, 3},
           .kind = shape_def::box}}},
    };
    for (const auto& c : cases) {
        // The same number goes to the writer as layout and to the reader as version.
        restrictor_ptr object = loaded({.layout = c.version, .shapes = c.written}, c.version);
        ASSERT_NE(form_of(*object), nullptr) << c.version;
        const std::vector<shape_def> shapes = shapes_of(*object);
        ASSERT_EQ(shapes.size(), c.expected.size()) << c.version;
        for (size_t i = 0; i < shapes.size(); ++i) {
            EXPECT_EQ(shapes[i].kind, c.expected[i].kind) << c.version << " " << i;
            EXPECT_TRUE(same_vec(shapes[i].center, c.expected[i].center)) << c.version << " " << i;
            EXPECT_EQ(shapes[i].radius, c.expected[i].kind == shape_def::sphere ? c.expected[i].radius : 0.0f);
            if (shapes[i].kind == shape_def::box) {
                // Compares all sixteen floats, including the fourth column that the level data
                // doesn't hold. Sphere poses are left out, as the table states none for them.
                EXPECT_EQ(std::memcmp(&shapes[i].pose, &c.expected[i].pose, sizeof(_matrix)), 0) << c.version;
            }
        }
        trigger_form* form = form_of(*object);
        // A second reference keeps the form alive through unload_dynamic; without it the destroyed
        // counter below might be read from freed memory.
        const gtl::intrusive_ptr<icform> keep(form);
        EXPECT_TRUE(form->active);
        EXPECT_EQ(form->forced_updates, 1) << "set up once";
        object->unload_dynamic();
        EXPECT_EQ(form->destroyed, 1);
        EXPECT_EQ(object->cform, nullptr);
    }
}

TEST_F(restrictors, without_shapes_there_is_no_form_and_nothing_to_switch)
{
    const vfx::restrictor_shape unknown = {.type = 9};
    // Both an empty list and a list with only an unknown record must end without a form. Mode 2
    // would make a form dynamic during loading, so loading itself has to cope with the null.
    for (const auto& written : {std::vector<vfx::restrictor_shape>{}, std::vector<vfx::restrictor_shape>{unknown}}) {
        restrictor_ptr object = loaded({.shapes = written, .flags0 = 1, .dynamic_mode = 2});
        EXPECT_EQ(object->cform, nullptr);
        // Zero means the server was never asked, not that it refused.
        EXPECT_EQ(physics.forms.trigger_forms, 0);
        EXPECT_FLOAT_EQ(object->radius(), uobject_restrictor::no_form_radius);
        EXPECT_FALSE(object->contacts({{0, 0, 0}, 100}));
        EXPECT_TRUE(shapes_of(*object).empty());
        object->set_obstacle(true);
        // With a form the same call clears once, so the clearing depends on having a form.
        EXPECT_EQ(object->cleared, 0);
        // No result to compare: the call only has to get through with a null form.
        object->update_shape(true);
        EXPECT_TRUE(reloaded(*object)->cform == nullptr);
    }
}

TEST_F(restrictors, the_form_answers_radius_and_contacts)
{
    restrictor_ptr object = loaded({.shapes = {sphere(0, 0, 0, 2)}});
    // The sphere's box runs from -2 to 2 on each axis, so its diagonal is 4√3 and the radius about
    // 3.46, not the sphere's own 2.
    EXPECT_NEAR(object->radius(), 2.0f * std::sqrt(3.0f), 1e-5f) << "half the diagonal of the form's box";
    // The near edge is at 3 - 1.5 = 1.5, inside the box's limit of 2; in the next check it is at 5
    // - 1 = 4, outside.
    EXPECT_TRUE(object->contacts({{3, 0, 0}, 1.5f}));
    EXPECT_FALSE(object->contacts({{5, 0, 0}, 1}));
    EXPECT_FALSE(object->scale_allowed());
    EXPECT_EQ(object->dcast_uobject_restrictor(), object.get());
}

TEST_F(restrictors, saving_keeps_shapes_label_flags_material_and_mode)
{
    restrictor_ptr object = loaded({.label = "door",
                                    .shapes = {sphere(1, 0, 0, 1), box(0, 2, 0, 1, 1, 1), sphere(0, 0, 3, 2)},
                                    .flags0 = 0x03,
                                    .step_material = "metal",
                                    .dynamic_mode = 1});
    // The dynamic mode is stored as a number shifted into the same word as the single bits, so
    // mode 1 adds 1 << dynamic_mode_shift.
    EXPECT_EQ(object->restrictor_flags, 1u | uobject_restrictor::obstacle_bit | uobject_restrictor::flags0_bit1 |
                                            (1u << uobject_restrictor::dynamic_mode_shift));
    // Loading must also pass the obstacle setting on to the form, not just store the bit.
    EXPECT_TRUE(form_of(*object)->obstacle);

    restrictor_ptr copy = reloaded(*object);
    EXPECT_EQ(copy->label(), str_shared("door"));
    EXPECT_EQ(copy->restrictor_flags, object->restrictor_flags);
    const std::vector<shape_def> before = shapes_of(*object), after = shapes_of(*copy);
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].kind, before[i].kind);
        EXPECT_TRUE(same_vec(after[i].center, before[i].center));
        EXPECT_EQ(after[i].radius, before[i].radius);
        // Unlike the layout test, this compares sphere poses too, so a pose the sphere doesn't use
        // must still come back byte for byte.
        EXPECT_EQ(std::memcmp(&after[i].pose, &before[i].pose, sizeof(_matrix)), 0);
    }
}

TEST_F(restrictors, a_missing_step_material_falls_back_to_the_default)
{
    // index is the material's position in library: "metal" is 1 in the first row, and
    // "default_object" is 1 in the second. The fallback is found under the name "default_object"
    // only, so a library with just "default" gives 0xFFFF.
    const struct {
        std::vector<const char*> library;
        const char* asked;
        u16 index;
        bool logged;
        const char* saved;
    } cases[] = {
        {{"default", "metal"}, "metal", 1, false, "metal"},
        {{"metal", "default_object"}, "gold", 1, true, "default_object"},
        // The engine material factory's fallback is not the library's.
        {{"default", "metal"}, "gold", 0xFFFF, true, ""},
        // Not even a default: nothing is stored, and nothing is named on save.
        {{"metal"}, "gold", 0xFFFF, true, ""},
    };
    for (const auto& c : cases) {
        // Takes the place of the fixture's materials for this one case.
        object_test::installed_materials library(c.library);
        log.clear();
        restrictor_ptr object = loaded({.step_material = c.asked});
        EXPECT_EQ(object->step_material(), c.index) << c.asked;
        // The first row asks for "metal" and finds it, so the line about "gold" must be absent
        // there.
        EXPECT_EQ(log.has("!!G: Cannot find obstacle's step material [gold], default material usage.."), c.logged);

        // What was saved names the material again, or nothing at all.
        log.clear();
        // In the second row the save names "default_object" instead of "gold", so the reload finds
        // it and logs nothing. Where no material was stored, the reload fails to find one again
        // and says so.
        restrictor_ptr copy = reloaded(*object);
        EXPECT_EQ(copy->step_material(), c.index) << c.asked;
        const std::string line = std::string("step material [") + c.saved + "]";
        EXPECT_EQ(log.has(line.c_str()), c.index == 0xFFFF) << c.asked;
    }
}

TEST_F(restrictors, dynamic_modes_decide_how_the_form_follows)
{
    // Mode 0 never makes the form dynamic, mode 1 does so only while attached, and mode 2 does so
    // from loading on. The last column is the number of unforced updates that one move causes.
    const struct {
        u8 mode;
        bool dynamic_at_load;
        bool dynamic_attached;
        int moved_updates;
    } cases[] = {
        {0, false, false, 0},
        {1, false, true, 1},
        {2, true, true, 1},
    };
    for (const auto& c : cases) {
        restrictor_ptr object = loaded({.dynamic_mode = c.mode});
        trigger_form* form = form_of(*object);
        EXPECT_EQ(form->dynamic, c.dynamic_at_load) << int(c.mode);
        _matrix out = m4f_identity;
        object->update_xform(0, out);
        EXPECT_EQ(form->moved_updates, c.moved_updates) << int(c.mode);

        // Counts from here on are compared with this value, which leaves out the updates made
        // while loading.
        const int forced = form->forced_updates;
        object->on_after_attach({}, parent_context{});
        EXPECT_EQ(form->dynamic, c.dynamic_attached) << int(c.mode);
        EXPECT_EQ(form->forced_updates, forced + (c.mode == 1 ? 1 : 0)) << "set up again when it became dynamic";
        object->on_after_detach({}, parent_context{});
        EXPECT_EQ(form->dynamic, c.dynamic_at_load) << int(c.mode);

        object->force_transform(m4f_identity, 0);
        // For mode 1 the two are the attach and this call, so the detach in between must not force
        // an update. The other modes count this call alone.
        EXPECT_EQ(form->forced_updates, forced + (c.mode == 1 ? 2 : 1));
        object->update_shape(false);
        // One unforced update came from update_xform and one from update_shape(false), so modes 1
        // and 2 reach 2. Mode 0 stays at 0 because it ignores both.
        EXPECT_EQ(form->moved_updates, c.moved_updates * 2);
    }
}

TEST_F(restrictors, becoming_an_obstacle_first_forgets_the_objects_inside)
{
    // The default fields already include a shape; a restrictor without a form has to ask for an
    // empty list.
    restrictor_ptr object = loaded({});
    trigger_form* form = form_of(*object);
    // Switching off must not clear anything; only switching on does.
    object->set_obstacle(false);
    EXPECT_EQ(object->cleared, 0);
    EXPECT_FALSE(form->obstacle);
    object->set_obstacle(true);
    EXPECT_EQ(object->cleared, 1);
    EXPECT_TRUE(form->obstacle);
    EXPECT_EQ(object->restrictor_flags & uobject_restrictor::obstacle_bit, 0u) << "the caller keeps the bit";
}

TEST_F(restrictors, the_form_keeps_its_own_state_in_the_save)
{
    restrictor_ptr object = loaded({});
    // Any value but the initial 0 would do: it shows that the copy's state came from the save.
    form_of(*object)->state = 77;
    restrictor_ptr copy = loaded({});
    restrictor_ptr bare = loaded({.shapes = {}});
    const struct {
        uobject_restrictor* saved;
        uobject_restrictor* loading;
        bool fails;
    } cases[] = {
        {object.get(), copy.get(), false},
        // A form's state for a restrictor that has none: a line, and the load fails.
        {object.get(), bare.get(), true},
        // Without a form nothing follows the flag.
        {bare.get(), bare.get(), false},
    };
    // copy takes the state in the first case. The later cases load into bare, which has no form,
    // so form_of gives null and the state check is skipped.
    for (const auto& c : cases) {
        log.clear();
        u_archive_ptr in = round_trip([&](u_archive& out) { c.saved->save_active(out); });
        c.loading->load_active(*in, 30);
        EXPECT_EQ(in->failed(), c.fails);
        EXPECT_EQ(log.has_error("collision form it does not have"), c.fails);
        if (trigger_form* form = form_of(*c.loading)) {
            EXPECT_EQ(form->state, 77u);
        }
    }
}

TEST_F(restrictors, a_restrictor_without_a_model_leaves_the_scheduler_after_one_update)
{
    restrictor_ptr object = loaded({});
    EXPECT_TRUE(object->sched_registered.load());
    // One update with no time elapsed is enough, so leaving doesn't depend on the clock.
    object->update_state(0);
    EXPECT_FALSE(object->sched_registered.load());
}

TEST_F(restrictors, static_data_clears_the_flags)
{
    // Sets flags and a mode first, so that the zero below shows a real clearing and not just the
    // starting value. The mode bits must go as well.
    restrictor_ptr object = loaded({.flags0 = 3, .step_material = "wood", .dynamic_mode = 2});
    object->on_load_static_data();
    EXPECT_EQ(object->restrictor_flags, 0u);
}

} // namespace
