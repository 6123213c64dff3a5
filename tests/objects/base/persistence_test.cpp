// The world object's spawn data and state against the entity-list writer,
// and entering and leaving the world around them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/archive/archive_fixtures.h"
#include "core/math/constants.h"
#include "level/entity_list_writer.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/level/igame_level.h"
#include "object_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/motion/root_mover.h"
#include "objects/spawning/uobject_t.h"
#include "physics/forms/cform.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using archive_test::bytes;
using archive_test::reading;
using archive_test::write_archive;
using object_test::counting_database;
using object_test::model_server;
using object_test::quiet_dialog;
using object_test::test_skeleton;
using support::log_capture;

// A kind that may refuse scaling, and names a replacement model.
class placed_kind : public uobject {
public:
    bool scale_allowed() const override { return scalable; }
    // A non-empty name here takes the place of the model named in the spawn data. The setter below
    // is the other direction: loading reports the data's visual through it, and `given` keeps what
    // was reported.
    const str_shared& dlc_model_name() const override { return replacement; }
    void dlc_model_name(const str_shared& name) override { given = name; }

    // Read during loading, so a test has to set it before it calls spawn(). The same goes for the
    // replacement name.
    bool scalable = true;
    str_shared replacement;
    str_shared given;
};

using placed = uobject_t<placed_kind, 1, 25>;
using placed_ptr = gtl::intrusive_ptr<placed>;

// Keeps the controlled and viewed objects as plain pointers, as a level does.
class pointer_level : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    // The level holds no reference to either object. An object that leaves the world while still
    // controlled or viewed has to be cleared through the setters, or these pointers would dangle.
    uobject* controlled_entity() const override { return controlled; }
    uobject* viewed_entity() const override { return viewed; }
    void control_entity(uobject* object) override { controlled = object; }
    void view_entity(uobject* object) override { viewed = object; }
    dialog_mode& dialog() override { return m_dialog; }

    uobject* controlled = nullptr;
    uobject* viewed = nullptr;

private:
    quiet_dialog m_dialog;
};

// Puts a test render server and a counting spatial database behind the globals, and moves objects
// through the real load and save calls. The bytes come from the entity-list writer, so a mismatch
// between writer and object shows up as a failed read or as differing bytes.
class persistence : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_render = g_render;
        previous_database = g_spatial_space;
        g_render = &render;
        g_spatial_space = &database;
    }
    // The test body's objects are already released when this runs, so they still leave through the
    // test server and database and not through the restored globals.
    void TearDown() override
    {
        g_render = previous_render;
        g_spatial_space = previous_database;
        // A level installed by a test is a local of its body and is gone by now, so the global is
        // cleared to keep it from dangling.
        g_level = nullptr;
        g_entity_scheduler.destroy();
    }
    // The default argument is evaluated on each call, so spawns without an object of their own do
    // not share one. A test passes its own object when something has to be set before loading.
    placed_ptr spawn(const vfx::object_spawn_fields& fields, placed_ptr object = new placed)
    {
        reading in(vfx::object_spawn_data(fields));
        object->load_dynamic(*in, 30);
        EXPECT_FALSE(in->failed());
        return object;
    }
    static bytes spawn_data_of(uobject& object)
    {
        return write_archive(0, [&](u_archive& out) { object.save_dynamic(out); });
    }
    static bytes state_of(uobject& object)
    {
        return write_archive(0, [&](u_archive& out) { object.save_active(out); });
    }
    // The state goes on top of an object that has already been spawned; this does not load any
    // spawn data itself.
    static void load_state(uobject& object, const vfx::object_state_fields& fields)
    {
        reading in(vfx::object_state_data(fields));
        object.load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    // Both values are 16 bits wide, 0 to 65535, and share one 64-bit word: the current value
    // starts at bit 8 and the target at bit 28. Masking before the shift keeps the neighbouring
    // bits out.
    static u32 dao_current(const uobject& o) { return u32((o.render_word0 & renderable::dao_current_bits) >> 8); }
    static u32 dao_target(const uobject& o) { return u32((o.render_word0 & renderable::dao_target_bits) >> 28); }

    model_server render;
    counting_database database;
    urender::server* previous_render = nullptr;
    uSpatialDB* previous_database = nullptr;
};

TEST_F(persistence, the_flag_bytes_set_their_bits)
{
    // An `on` mask lists bits that must be set together and an `off` mask bits that must be clear.
    // A bit in neither mask is not checked, and a mask of 0 checks nothing.
    struct row {
        u8 oflags, sflags;
        u16 query_on, query_off;
        u32 object_on, object_off;
        u64 render_on, render_off;
    };
    const u64 option0 = u64(1) << 47, option1 = u64(1) << 48, dao = u64(1) << 24;
    const row rows[] = {
        {0, 0, query_flag::no_shadow, query_flag::ghost | query_flag::fixed_sector, 0,
         object_flag::never_sleeps | object_flag::force_realtime | object_flag::net_relevant |
             object_flag::keep_in_save_base,
         0, option0 | option1 | dao},
        {vfx::oflag::render_option0 | vfx::oflag::casts_shadow, 0, 0, query_flag::no_shadow, 0, 0, option0,
         option1},
        {vfx::oflag::render_option1 | vfx::oflag::ghost | vfx::oflag::dao, vfx::sflag::net_relevant,
         query_flag::ghost | query_flag::no_shadow, 0, object_flag::net_relevant, object_flag::keep_in_save_base,
         option1 | dao, option0},
        {vfx::oflag::fixed_sector | vfx::oflag::never_sleeps | vfx::oflag::force_realtime,
         vfx::sflag::keep_in_save_base, query_flag::fixed_sector, 0,
         object_flag::never_sleeps | object_flag::force_realtime | object_flag::keep_in_save_base,
         object_flag::net_relevant, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.oflags));
        const placed_ptr object = spawn({.name = "crate", .oflags = r.oflags, .sflags = r.sflags});
        EXPECT_EQ(object->query_flags() & r.query_on, r.query_on);
        EXPECT_EQ(object->query_flags() & r.query_off, 0);
        EXPECT_EQ(object->object_flags & r.object_on, r.object_on);
        EXPECT_EQ(object->object_flags & r.object_off, 0u);
        EXPECT_EQ(object->render_word0 & r.render_on, r.render_on);
        EXPECT_EQ(object->render_word0 & r.render_off, 0u);
        // The request bit is expected in every row, with or without the dao flag in the data.
        EXPECT_TRUE(object->render_word0 & renderable::dao_request);
        object->unload_dynamic();
    }
}

TEST_F(persistence, spawn_data_saves_back_to_the_bytes_it_was_read_from)
{
    // The poses cover the default one, a quarter turn with a position, and unequal scales of 2, 3
    // and 0.5, which must come back from the object's transform with nothing lost.
    const vfx::object_spawn_fields cases[] = {
        {.name = "crate", .visual = "crate"},
        {.name = "lamp", .oflags = vfx::oflag::ghost | vfx::oflag::never_sleeps, .sflags = 3,
         .pose = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, -2, 7.5f}}, .dao_val = 0},
        {.name = "barrel", .oflags = 0xFF, .pose = {{2, 0, 0}, {0, 3, 0}, {0, 0, 0.5f}, {1, 2, 3}},
         .visual = "barrel", .dao_val = 50},
        {.name = "", .oflags = vfx::oflag::fixed_sector, .dao_val = 37},
    };
    for (const vfx::object_spawn_fields& fields : cases) {
        SCOPED_TRACE(fields.name);
        const placed_ptr object = spawn(fields);
        // Comparing whole records also catches a changed field order or width, which comparing
        // single values would miss.
        EXPECT_EQ(spawn_data_of(*object), vfx::object_spawn_data(fields));
        object->unload_dynamic();
    }
}

TEST_F(persistence, a_name_given_before_loading_stays)
{
    placed_ptr named(new placed);
    // Set before loading, so the name in the data must not replace it. The unnamed object in the
    // last check shows that the data's name is used when there is none yet.
    named->name(str_shared("from_the_record"));
    spawn({.name = "from_the_data"}, named);
    EXPECT_EQ(named->name(), str_shared("from_the_record"));
    EXPECT_EQ(spawn({.name = "from_the_data"})->name(), str_shared("from_the_data"));
}

TEST_F(persistence, the_pose_decides_the_scale)
{
    struct row {
        const char* what;
        float pose[3][3];
        bool scalable;
        _vec3<float> scale;
        _vec3<float> row_lengths;
    };
    // The squared lengths are 1.005 and 0.995, close enough to 1 to count as unscaled. The scale
    // reads 1 while the rows keep their lengths of about 1.0025 and 0.9975.
    const float r1 = std::sqrt(1.005f), r2 = std::sqrt(0.995f);
    const row rows[] = {
        {"near unit rows stay as read", {{r1, 0, 0}, {0, r2, 0}, {0, 0, 1}}, true, {1, 1, 1}, {r1, r2, 1}},
        {"scaled rows keep the scale", {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, true, {2, 3, 4}, {2, 3, 4}},
        {"a kind without scaling is normalised", {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, false, {1, 1, 1}, {1, 1, 1}},
        {"a degenerate row normalises", {{0, 0, 0}, {0, 3, 0}, {0, 0, 1}}, true, {1, 1, 1}, {1, 1, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vfx::object_spawn_fields fields{.name = "posed"};
        for (u32 i = 0; i < 3; ++i)
            for (u32 k = 0; k < 3; ++k)
                fields.pose[i][k] = r.pose[i][k];
        // The position has to survive whatever is done to the axis rows, so it is given a value
        // and checked in each case.
        fields.pose[3][0] = 4;
        placed_ptr object(new placed);
        object->scalable = r.scalable;
        spawn(fields, object);
        EXPECT_FLOAT_EQ(object->scale.x, r.scale.x);
        EXPECT_FLOAT_EQ(object->scale.y, r.scale.y);
        EXPECT_FLOAT_EQ(object->scale.z, r.scale.z);
        // The i row is measured by its full length because the degenerate pose has a zero row
        // there, and the direction it gets instead is not part of the test. The j and k rows are
        // on their axes, so one component is enough.
        EXPECT_NEAR(std::sqrt(object->xform.i.x * object->xform.i.x + object->xform.i.y * object->xform.i.y +
                              object->xform.i.z * object->xform.i.z),
                    r.row_lengths.x, 1e-5f);
        EXPECT_NEAR(object->xform.j.y, r.row_lengths.y, 1e-5f);
        EXPECT_NEAR(object->xform.k.z, r.row_lengths.z, 1e-5f);
        EXPECT_FLOAT_EQ(object->xform.c.x, 4);
        EXPECT_EQ(object->saved_radius, std::numeric_limits<float>::max());
    }
}

TEST_F(persistence, a_pose_or_aux_value_that_is_not_finite_becomes_a_default)
{
    log_capture log;
    vfx::object_spawn_fields fields{.name = "broken"};
    // One bad number in the axes and one in the position. A single one is enough to discard the
    // pose, and the identity replaces it as a whole: j.y reads 1 and c.z reads 0.
    fields.pose[1][1] = std::numeric_limits<float>::quiet_NaN();
    fields.pose[3][2] = std::numeric_limits<float>::infinity();
    fields.aux[0] = std::numeric_limits<float>::quiet_NaN();
    const placed_ptr object = spawn(fields);
    EXPECT_EQ(object->aux_values().x, 0.0f);
    EXPECT_TRUE(log.has("! broken: the placed transform is not finite"));
    EXPECT_EQ(object->xform.j.y, 1.0f);
    EXPECT_EQ(object->xform.c.z, 0.0f);
    // A NaN compares false with everything, so a centre that held one could not be placed or found
    // by comparisons in the spatial database.
    EXPECT_TRUE(std::isfinite(object->entry().center.x) && std::isfinite(object->entry().center.z));
}

TEST_F(persistence, the_model_is_made_with_the_scale_option_or_replaced)
{
    const placed_ptr plain = spawn({.name = "a", .visual = "crate"});
    ASSERT_TRUE(plain->model);
    EXPECT_EQ(render.last_flags, 1u);
    EXPECT_EQ(plain->model->name(), str_shared("crate"));

    // One row of length 1.5 makes the object scaled, which adds the value 2 to the creation flags:
    // 1 becomes 3.
    spawn({.name = "b", .pose = {{1.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, .visual = "crate"});
    EXPECT_EQ(render.last_flags, 3u);

    placed_ptr replaced(new placed);
    replaced->replacement = str_shared("stand_in");
    // The data names no visual here, so the replacement alone is enough to get a model.
    spawn({.name = "c"}, replaced);
    ASSERT_TRUE(replaced->model);
    EXPECT_EQ(replaced->model->name(), str_shared("stand_in"));

    placed_ptr told(new placed);
    spawn({.name = "d", .visual = "barrel"}, told);
    EXPECT_EQ(told->given, str_shared("barrel"));

    const placed_ptr bare = spawn({.name = "e"});
    EXPECT_FALSE(bare->model);
    // With no model to measure, the box falls back to half a unit each way. The fallback fills the
    // fourth component too, as min.w shows.
    EXPECT_FLOAT_EQ(bare->bounding_box.max.x, 0.5f);
    EXPECT_FLOAT_EQ(bare->bounding_box.min.w, -0.5f);
}

TEST_F(persistence, dao_and_aux_values_are_packed)
{
    const placed_ptr half = spawn({.name = "half", .dao_val = 50, .aux = {1.5f, -2000, 3000}});
    // 50 percent of 65535 is 32767.5, and the fraction is cut off. Loading sets the current value
    // straight to the target, so nothing has to fade in.
    EXPECT_EQ(dao_current(*half), 32767u);
    EXPECT_EQ(dao_target(*half), 32767u);
    const _vec3<float> aux = half->aux_values();
    EXPECT_NEAR(aux.x, 1.5f, 0.001f);
    // The aux values are held to the range -1024 to 1024, so -2000 and 3000 end at its limits.
    // Within the range they are packed with a small loss, hence the tolerance of 0.001 for 1.5.
    EXPECT_FLOAT_EQ(aux.y, -1024);
    EXPECT_FLOAT_EQ(aux.z, 1024);

    reading saved(spawn_data_of(*half));
    // The archive is read in sequence, so the fields before dao_val have to be taken out in their
    // saved order to reach it.
    saved->r_str(0, "name");
    saved->r_bool8(0, "oflags");
    saved->r_bool8(0, "sflags");
    saved->r_pose(0, "");
    saved->r_str(0, "visual");
    // 32767 of 65535 is 49.999 percent, so saving has to round to the nearest whole number;
    // cutting the fraction off would turn 50 into 49 on each save.
    EXPECT_EQ(saved->r_u16(0, "dao_val"), 50);
    const _vec4<float> written = saved->r_color_vec4f(0, "render_aux_val");
    EXPECT_NEAR(written.x, 1.5f, 0.001f);
    EXPECT_EQ(written.w, 0.0f);

    // 900 is beyond 100 percent and stops at the full 16-bit value, so it does not spill into the
    // bits above.
    EXPECT_EQ(dao_target(*spawn({.name = "over", .dao_val = 900})), 65535u);
}

TEST_F(persistence, a_known_sector_is_kept_and_saving_forgets_it)
{
    const placed_ptr known = spawn({.name = "a", .spatial_sector = 7});
    // A sector in the data is taken over as it is. Without one the dirty bit stays set, which
    // marks the sector as still to be found.
    EXPECT_EQ(known->entry().sector, 7);
    EXPECT_EQ(known->query_flags() & query_flag::sector_dirty, 0);
    const placed_ptr unknown = spawn({.name = "b"});
    EXPECT_NE(unknown->query_flags() & query_flag::sector_dirty, 0);
    // The expected record is built without a sector, so the 7 that was loaded must not appear in
    // the saved bytes.
    EXPECT_EQ(spawn_data_of(*known), vfx::object_spawn_data({.name = "a"}));
}

TEST_F(persistence, loading_brings_the_object_into_the_world_and_unloading_takes_it_out)
{
    pointer_level level;
    g_level = &level;
    const placed_ptr parent = spawn({.name = "parent", .visual = "crate"});
    const placed_ptr object = spawn({.name = "object", .visual = "crate"});
    // Each load enters its object into the spatial database exactly once.
    EXPECT_EQ(database.inserts, 2);
    EXPECT_TRUE(object->sched_registered.load());
    EXPECT_TRUE(object->sched_rt_request.load());
    EXPECT_FLOAT_EQ(object->bounding_box.max.x, 0.5f);
    EXPECT_EQ(object->query_flags() & query_flag::transient, 0);

    // Gives the object a parent and both roles in the level, so that unloading has three outside
    // links to undo as well as its own state.
    object->set_parent(uobject::object_ref(parent.get()), parent_context{});
    level.controlled = object.get();
    level.viewed = object.get();
    object->unload_dynamic();
    EXPECT_TRUE(parent->children.empty());
    EXPECT_EQ(object->parent.get(), nullptr);
    EXPECT_FALSE(object->model);
    EXPECT_FALSE(object->sched_registered.load());
    EXPECT_FALSE(object->registered());
    // Name and transform go back to their initial values too. Since a name set before loading wins
    // over the data, a name left behind would stick to the object if it were loaded again.
    EXPECT_EQ(object->name().size(), 0u);
    EXPECT_EQ(object->xform.c.x, m4f_identity.c.x);
    EXPECT_EQ(level.controlled, nullptr);
    EXPECT_EQ(level.viewed, nullptr);
}

TEST_F(persistence, the_state_keeps_the_id_and_saves_back_to_its_bytes)
{
    const placed_ptr object = spawn({.name = "crate"});
    object->id = 12;
    // Mixes bits that loading keeps with two it must drop, net_registered and collidable. Those
    // two depend on the running world and not on the saved record. A still count of 5 is packed in
    // beside them.
    const u32 flags = object_flag::never_sleeps | object_flag::net_relevant | object_flag::net_registered |
                      object_flag::collidable | (5u << object_flag::still_count_shift);
    load_state(*object, {.id = 999, .base_id = 40, .object_flags = flags});
    // The id stays the object's own 12 and not the record's 999, while base_id is taken from the
    // record.
    EXPECT_EQ(object->id, 12);
    EXPECT_EQ(object->base_id, 40);
    EXPECT_EQ(object->object_flags & object_flag::net_registered, 0u);
    EXPECT_EQ(object->object_flags & object_flag::collidable, 0u);
    EXPECT_EQ(object->still_count(), 5u);

    // The still count survives loading but is not written back, so the saved flags lack it as well
    // as the two dropped bits.
    const u32 kept = flags & ~(object_flag::net_registered | object_flag::collidable | object_flag::still_count);
    EXPECT_EQ(state_of(*object), vfx::object_state_data({.id = 12, .base_id = 40, .object_flags = kept}));
}

// A collision form that answers nothing: what an object holds when it
// has a form.
class empty_form final : public icform {
public:
    // The form refers to its owner weakly. The object holds the form, so a strong reference back
    // would keep both alive for good.
    explicit empty_form(const gtl::weak_ptr<uobject>& owner) : icform(owner) {}
    void destroy(bool) override {}
    bool _ray_query(const uspatial::ray_defs&, const ray_receiver&) override { return false; }
    void _box_query(const uspatial::box_defs&, const ray_receiver&) override {}
    void _overlap_query(const overlap_receiver&) const override {}
    bool valid() override { return true; }
    void setup_as_dynamic(bool) override {}
    bool is_not_empty() const override { return true; }
    void save_active(u_archive&) const override {}
};

// An object is collidable while it has a form and lies in the world; a
// carried one that keeps its form for when it is dropped is not, and its
// state loads back so (a carried trip mine came back collidable).
TEST_F(persistence, the_state_makes_an_object_with_a_form_collidable_only_where_it_lies_free)
{
    const placed_ptr holder = spawn({.name = "holder"});
    struct row {
        bool carried;
        u32 saved_flags;
        bool collidable;
    };
    // In the first row the saved bit is clear and the object still becomes collidable; in the last
    // it is set and the object does not. The form and the parent decide, not the saved bit.
    for (const row& r : {row{false, 0, true}, row{true, 0, false}, row{true, object_flag::collidable, false}}) {
        const placed_ptr object = spawn({.name = "mine"});
        // The form and the parent have to be in place before the state is loaded, because that is
        // when the collidable bit is worked out.
        object->cform = new empty_form(gtl::weak_ptr<uobject>(object.get()));
        if (r.carried)
            object->set_parent(uobject::object_ref(holder.get()), parent_context{});
        load_state(*object, {.object_flags = r.saved_flags});
        EXPECT_EQ((object->object_flags & object_flag::collidable) != 0, r.collidable) << "carried " << r.carried;
    }
}

TEST_F(persistence, the_control_state_makes_or_drops_the_root_mover_and_the_fx)
{
    const placed_ptr object = spawn({.name = "npc", .visual = "npc"});
    test_skeleton* control = static_cast<test_skeleton*>(object->skeleton());
    ASSERT_NE(control, nullptr);
    // The saved state asks for facial animation, and a skeleton that does not allow it could not
    // read that part.
    control->fx_allowed = true;
    const u8 animated_with_mover = 0x01 | 0x08 | 0x10 | 0x04;
    load_state(*object,
               {.has_control = true, .control_type = animated_with_mover, .game_mtl_override = 9, .mover_flags = 1});
    ASSERT_NE(object->root_mover, nullptr);
    EXPECT_TRUE(object->root_mover->root_movement());
    EXPECT_TRUE(control->fx);
    EXPECT_EQ(control->game_mtl_override, 9);
    EXPECT_EQ(object->still_count(), 0u);
    // The expected record takes its id and flags from the object itself, so what this compares is
    // the control part: type, material override and mover flags.
    EXPECT_EQ(state_of(*object), vfx::object_state_data({.id = object->id,
                                                         .base_id = object->base_id,
                                                         .object_flags = object->object_flags,
                                                         .has_control = true,
                                                         .control_type = animated_with_mover,
                                                         .game_mtl_override = 9,
                                                         .mover_flags = 1}));

    // The new control type lacks the mover's bits, so loading has to remove the mover made by the
    // first state and not merely leave it idle.
    load_state(*object, {.has_control = true, .control_type = 0x01});
    EXPECT_EQ(object->root_mover, nullptr);
}

// Facial animation whose state is one u32, so that state has bytes to misread.
class counted_fx final : public uskeleton::fx {
public:
    // Keeps the value it read, while saving writes a fixed non-zero number. A reader that went on
    // past a state it cannot handle would pick those bytes up as some other field.
    void load_active(u_archive& in, u16) override { loaded = in.r_u32(0, "fx_state"); }
    void save_active(u_archive& out) override { out.w_u32(0, "fx_state", "u32", 0xF00D); }
    u32 loaded = 0;
};

// The players a skeleton has, and whether it can make facial animation.
struct players {
    bool animated, scripted, fx, fx_allowed;
};

void give_players(test_skeleton& control, const players& p, counted_fx& fx)
{
    control.animated = p.animated;
    control.scripted = p.scripted;
    control.fx = p.fx;
    control.fx_allowed = p.fx_allowed;
    // The skeleton gets a plain pointer to a player owned by the caller, so the player has to
    // outlive the skeleton's use of it. The loop below declares the players before the objects,
    // which are therefore released first.
    control.fx_player = &fx;
    control.script.loaded = 0x5EED;
}

// A state the loading control cannot read has no length to step over it
// by: the record stops there, and what the object's kind saved after it
// reads as defaults rather than from that state's bytes.
TEST_F(persistence, a_saved_control_state_the_skeleton_cannot_read_ends_the_record_instead_of_misreading_it)
{
    struct row {
        const char* what;
        players saver, loader;
        bool fits;
    };
    // Only the first pair can read what was saved. In the last row both controls are animated, and
    // the mismatch lies in the facial animation alone, which the loader may not make.
    const row rows[] = {
        {"the same players", {false, true, false, false}, {false, true, false, false}, true},
        {"a scripted control into an animated one", {false, true, false, false}, {true, false, false, false}, false},
        {"an animated control into a scripted one", {true, false, false, false}, {false, true, false, false}, false},
        {"fx into a control that cannot make them", {true, false, true, true}, {true, false, false, false}, false},
    };
    // Not zero, so that a value really read can be told from the default a failed archive gives.
    constexpr u32 after_the_object = 77;
    for (const row& r : rows) {
        counted_fx saved_fx, loaded_fx;
        const placed_ptr saver = spawn({.name = "npc", .visual = "npc"});
        give_players(*static_cast<test_skeleton*>(saver->skeleton()), r.saver, saved_fx);
        const bytes state = write_archive(0, [&](u_archive& out) {
            // Written straight after the object's own state, as a derived kind would add its
            // fields. This is the value that would be misread if loading went on from the wrong
            // place.
            saver->save_active(out);
            out.w_u32(0, "kind_state", "u32", after_the_object);
        });

        const placed_ptr loader = spawn({.name = "npc", .visual = "npc"});
        give_players(*static_cast<test_skeleton*>(loader->skeleton()), r.loader, loaded_fx);
        log_capture log;
        reading in(state);
        loader->load_active(*in, 30);
        // Read from the same archive after load_active has returned. If the control state did not
        // fit, the archive has already failed, and this gives 0 without consuming the unread state
        // as if it were this field.
        const u32 after = in->r_u32(0, "kind_state");
        EXPECT_EQ(in->failed(), !r.fits) << r.what;
        EXPECT_EQ(after, r.fits ? after_the_object : 0u) << r.what;
        EXPECT_EQ(log.has("the rest reads as defaults"), !r.fits) << r.what;
    }
}

} // namespace
