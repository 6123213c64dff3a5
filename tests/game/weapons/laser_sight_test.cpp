// The laser sight's view model without an engine: its record in both
// archive layouts, refused "light_pos" counts, the per-firearm offsets, the
// light kinds and ranges, the two lights init makes, where update_light puts
// them (at "loc_laser" or the root bone, plain and while aiming), deinit,
// and its active data.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/npc/human/net_human.h"
#include "game/weapons/weapon.h"
#include "game/weapons/attachments/weapon_item_laser.h"
#include "game/world/lamp.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "vEdiroz/engine/cengine.h"
#include "objects/base/object_doubles.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/level/igame_level.h"
#include "uRender/front/server.h"
#include "game_data/weapon_data_writer.h"

namespace laser_sight_test {

using laser_params = weapon_item_laser_hud_item::static_params;
using object_test::test_model;
using object_test::test_skeleton;
namespace flags = urender::light_flags;

constexpr float pi = 3.14159265f;

// Makes light proxies as the light server does, and plain models by name.
class light_render final : public urender::server {
public:
    // The proxy comes back bare and init fills in its data, so the tests read the result straight
    // from light->data.
    gtl::intrusive_ptr<urender::light_proxy> create_light() override { return new urender::light_proxy; }
    // Returns a model for whatever name is asked and ignores the reader, so a named ray model
    // needs no file behind it. The checks on beam.ray and backlight.ray rest on this.
    gtl::intrusive_ptr<urender::model> model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32) override
    {
        return new test_model(name.c_str());
    }
};

// The level controls the player's body.
using support::controlling_level;

// Values are picked so that a wrong step shows in the result: colour 0.5 times brightness 2 gives
// 1, radius 700 is beyond what the light accepts and becomes 100, and the aim angle is a quarter
// turn that moves one axis onto another. Fields not set here keep the defaults of
// laser_hud_fields.
vfx::laser_hud_fields abzac_laser()
{
    vfx::laser_hud_fields fields;
    // Each entry is a firearm key, its plain offset and its aim offset. Key 7 appears twice, and
    // the second entry holds only nines, so a lookup that took the last match instead of the first
    // would be noticed.
    fields.light_pos = {{7, {0, 0, 0.5f}, {0.1f, 0, 0}}, {7, {9, 9, 9}, {9, 9, 9}}, {3, {1, 2, 3}, {4, 5, 6}}};
    fields.radius = 700;
    fields.brightness = 2;
    fields.color[0] = 0.5f;
    fields.aim_angles[1] = pi / 2;
    fields.size[0] = 3;
    fields.far_size[1] = 4;
    fields.backlight_ray = "laser_ray";
    return fields;
}

// The defaults describe a failed read, so a test that looks at the result without a completed load
// does not pass by accident.
struct loaded {
    laser_params params;
    bool failed = true;
    s32 unread = -1;
};

// Reads one record with a null model and version 0. The failed flag and the unread count are taken
// after the load, as they describe what the load left behind in the archive.
void load(loaded& out, const vfx::bytes& data)
{
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
    out.params.load(*in, gtl::intrusive_ptr<urender::model>(), 0);
    out.failed = in->failed();
    out.unread = in->unread();
}

bool finite3(const _vec3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The tolerance is absolute and applies to each component. The comparisons are strict "less than",
// so a NaN in either vector makes the result false rather than slipping through.
bool near3(const _vec3<float>& a, const _vec3<float>& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

TEST(laser_sight, the_record_reads_in_file_order_and_saves_back_in_both_layouts)
{
    // The options value selects the archive layout. It is streamed as int below because a u8 would
    // print as a character.
    for (u8 options : {u8(0), u8(1)}) {
        const vfx::bytes data = vfx::laser_hud_record(abzac_laser(), options);
        loaded r;
        load(r, data);
        ASSERT_FALSE(r.failed) << int(options);
        EXPECT_EQ(r.unread, 0) << "every byte read";
        const laser_params& p = r.params;
        ASSERT_EQ(p.light_pos.size(), 3u);
        // Floats are compared exactly here and below because the record carries them through
        // without any arithmetic.
        EXPECT_EQ(p.laser_light_radius, 700.0f);
        EXPECT_EQ(p.laser_light_aim_angles.y, pi / 2);
        // abzac_laser does not set this name, so it is the writer's default that must come back,
        // as with the 50 of the last field.
        EXPECT_EQ(p.laser_light_proj_map, str_shared("laser_dot"));
        EXPECT_EQ(p.laser_light_far_size.y, 4.0f);
        EXPECT_EQ(p.laser_backlight_ray, str_shared("laser_ray"));
        EXPECT_EQ(p.laser_backlight_dist_max, 50.0f) << "the last field";
        // Comparing whole records also covers the fields not checked one by one. The duplicate
        // entry for key 7 has to survive too: dropping it on load would shorten the saved array.
        const vfx::bytes again = vfx::archive_bytes(options, [&](u_archive& out) { p.save(out); });
        EXPECT_EQ(again, data) << int(options);
    }
}

TEST(laser_sight, the_attachment_record_reads_the_world_laser_after_the_attachment_part)
{
    vfx::laser_world_fields world;
    world.light_range = 7;
    world.backlight_color[1] = 0.5f;
    world.dist_max = 80;
    world.flares_name = "laser_flare";
    vfx::attachment_record_fields attachment;
    attachment.kinds = {2};
    for (u8 options : {u8(0), u8(1)}) {
        const vfx::bytes data = vfx::archive_bytes(options, [&](u_archive& out) {
            // The version goes in front of the attachment part and the world part. The reader must
            // take them in the same order, since a skipped or swapped part would shift what
            // follows.
            out.w_u16(0, "version", "u16", 1);
            vfx::write_attachment_part(out, attachment);
            vfx::write_laser_world_part(out, world);
        });
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
        weapon_item_laser::static_params p;
        // The version is an argument of load, so it is consumed from the archive before load
        // starts on the attachment part.
        p.load(*in, in->r_u16(0, "version"));
        ASSERT_FALSE(in->failed()) << int(options);
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(p.single_kind(), 2u);
        EXPECT_EQ(p.world.thrd_light_range, 7.0f);
        EXPECT_EQ(p.world.thrd_backlight_color.y, 0.5f);
        EXPECT_EQ(p.world.thrd_backlight_dist_max, 80.0f);
        EXPECT_EQ(p.world.thrd_laser_flares_name, str_shared("laser_flare"));
        // save does not write the version itself, so it is written here first; otherwise the bytes
        // could not match the original.
        const vfx::bytes again = vfx::archive_bytes(options, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", 1);
            p.save(out);
        });
        EXPECT_EQ(again, data) << int(options);
    }
}

TEST(laser_sight, light_pos_counts_beyond_the_data_are_refused_and_later_fields_read)
{
    // The record really holds three entries while its count claims far more, up to the largest
    // 32-bit value. The array must end up empty, not partly filled.
    for (const s64 claimed : {s64(1000), s64(1000000), s64(0xFFFFFFFF)}) {
        vfx::laser_hud_fields fields = abzac_laser();
        fields.claimed_positions = claimed;
        support::log_capture log;
        loaded r;
        load(r, vfx::laser_hud_record(fields, 1));
        EXPECT_TRUE(r.params.light_pos.empty()) << claimed;
        // Either outcome is accepted: the archive may be marked as failed, or reading may go on.
        // Only in the second case must the radius behind the array be right.
        if (!r.failed) {
            EXPECT_EQ(r.params.laser_light_radius, 700.0f) << "the fields after the array are read";
        }
        EXPECT_TRUE(log.has("!")) << claimed;
    }
}

TEST(laser_sight, offsets_come_from_the_firearms_first_record_or_are_zero)
{
    loaded r;
    load(r, vfx::laser_hud_record(abzac_laser()));
    const laser_params& p = r.params;
    EXPECT_TRUE(near3(p.laser_light_offset(7), {0, 0, 0.5f})) << "the first of two records";
    EXPECT_TRUE(near3(p.laser_light_aim_offset(7), {0.1f, 0, 0}));
    EXPECT_TRUE(near3(p.laser_light_offset(3), {1, 2, 3}));
    // Key 4 lies between the two stored keys and the other is the largest u32. Neither is in the
    // table, so both offsets must be zero and not those of a neighbouring entry.
    for (u32 other : {4u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(near3(p.laser_light_offset(other), {0, 0, 0}));
        EXPECT_TRUE(near3(p.laser_light_aim_offset(other), {0, 0, 0}));
    }
}

TEST(laser_sight, light_kinds_and_range_limits)
{
    // The four results add up from two independent parts: 4 as the base, 8 more when the first
    // argument is false and 1 more when the second is. Both false gives 4 + 8 + 1 = 13.
    EXPECT_EQ(laser_sight::light_kind(true, true), 4u);
    EXPECT_EQ(laser_sight::light_kind(true, false), 5u);
    EXPECT_EQ(laser_sight::light_kind(false, true), 12u);
    EXPECT_EQ(laser_sight::light_kind(false, false), 13u);
    struct row {
        float radius;
        u32 kind;
        float range;
    };
    // The low end depends on the kind: zero or negative radii give 0.01 for kinds 4 and 12, while
    // kinds 5 and 13 give 0.11, which is the 0.1 passed in plus 0.01. At the high end 600 is kept
    // for kind 5, but 650 for kind 13 and 700 for kind 4 both give 100. A radius of 50 passes
    // unchanged.
    for (const row& r : {row{700, 4, 100}, row{0, 4, 0.01f}, row{0, 5, 0.11f}, row{0.1f, 13, 0.11f},
                         row{50, 4, 50}, row{600, 5, 600}, row{650, 13, 100}, row{-3, 12, 0.01f}}) {
        EXPECT_NEAR(laser_sight::light_range(r.radius, r.kind, 0.1f), r.range, 1e-6f) << r.radius << " " << r.kind;
    }
}

class laser_view : public ::testing::Test {
protected:
    // The renderer double has to be in g_render before a test calls init, because init takes its
    // lights from there. The old pointer is kept for TearDown.
    void SetUp() override
    {
        previous = g_render;
        g_render = &render;
        load(record, vfx::laser_hud_record(abzac_laser()));
        auto skeleton = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"},
                                                        std::initializer_list<const char*>{"loc_laser"});
        // The id must be fetched before the skeleton is moved into the model below, since the
        // unique_ptr is empty after that.
        laser_point = skeleton->model->skeleton->attp_id(str_shared("loc_laser"));
        // The matrices are three rows of four with the translation in the last column, so the
        // locator sits at (0, 1, 0). The root bone gets (0, 0, 2) instead, which lets a test tell
        // from the position which of the two was used.
        skeleton->points[laser_point] = {{{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}}};
        skeleton->points[0] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 2}}};
        view = new weapon_item_laser_hud_item(new test_model("laser_hud", std::move(skeleton)));
        // The view points into the fixture's record. Members are destroyed in reverse order of
        // declaration, so the view, declared last, goes before the record it refers to; keep that
        // order.
        view->params = &record.params;
        view->transform.c = {10, 0, 0, 1};
    }
    void TearDown() override { g_render = previous; }

    light_render render;
    urender::server* previous = nullptr;
    loaded record;
    u16 laser_point = 0xFFFF;
    gtl::intrusive_ptr<weapon_item_laser_hud_item> view;
};

TEST_F(laser_view, init_makes_two_lit_lights_from_the_record)
{
    view->init();
    ASSERT_TRUE(view->light_near);
    ASSERT_TRUE(view->light_far);
    // References into the proxies, valid as long as the view holds its lights; nothing below calls
    // deinit.
    const urender::light_data& near = view->light_near->data;
    const urender::light_data& far = view->light_far->data;
    EXPECT_EQ(near.type(), 4u) << "spot without shadows";
    EXPECT_EQ(near.flags & flags::gather_flag, 0u);
    EXPECT_NE(near.flags & flags::enabled, 0u);
    EXPECT_NE(near.flags & weapon_item_laser_hud_item::laser_light_mark, 0u);
    // The value is packed into the flags word, so it has to be masked out and shifted down before
    // it can be compared.
    EXPECT_EQ((near.flags & flags::scurve_mask) >> flags::scurve_shift, 32u);
    // The light has kind 4, for which the range rule turns 700 into 100.
    EXPECT_EQ(near.range, 100.0f) << "a radius of 700";
    EXPECT_EQ(near.color.x, 1.0f) << "colour times brightness";
    EXPECT_EQ(near.color.w, 2.0f);
    EXPECT_EQ(near.cone, 0.1f);
    EXPECT_EQ(near.quad_sizes.x, 3.0f);
    EXPECT_EQ(near.texture, str_shared("laser_dot"));
    EXPECT_EQ(far.type(), 4u);
    EXPECT_NE(far.flags & flags::enabled, 0u);
    EXPECT_EQ(far.range, 20.0f);
    EXPECT_EQ(far.color.x, 0.25f);
    EXPECT_EQ(far.cone, 0.05f);
    EXPECT_EQ(far.quad_sizes.y, 4.0f);
    EXPECT_EQ(far.texture, str_shared()) << "no projected texture";
}

TEST_F(laser_view, the_lights_sit_at_loc_laser_with_the_firearms_offset_and_turn_while_aiming)
{
    view->init();
    view->activate_light(7);
    for (urender::light_proxy* light : {view->light_near.get(), view->light_far.get()}) {
        // The view at (10, 0, 0), the locator at (0, 1, 0) and the first offset for key 7, (0, 0,
        // 0.5), add up to (10, 1, 0.5).
        EXPECT_TRUE(near3(light->data.position, {10, 1, 0.5f}));
        EXPECT_TRUE(near3(light->data.direction, {0, 0, 1}));
        EXPECT_TRUE(near3(light->data.axis, {1, 0, 0}));
    }
    // aiming sets the state, and update_hud_state is called after it so that the lights are placed
    // again before they are checked.
    view->aiming(true);
    view->update_hud_state();
    for (urender::light_proxy* light : {view->light_near.get(), view->light_far.get()}) {
        // The aim offset replaces the plain one, so z returns to 0 and x becomes 10 + 0.1. The
        // offset is not turned by the aim angles: only the direction and the axis make the quarter
        // turn about y.
        EXPECT_TRUE(near3(light->data.position, {10.1f, 1, 0})) << "the aim offset";
        EXPECT_TRUE(near3(light->data.direction, {1, 0, 0})) << "the aim angles";
        EXPECT_TRUE(near3(light->data.axis, {0, 0, -1}));
    }
    // Aiming is still on here, so the zero offset for an unknown firearm holds for the aim offset
    // as well.
    view->activate_light(4);
    EXPECT_TRUE(near3(view->light_near->data.position, {10, 1, 0})) << "another firearm: the locator itself";
}

TEST_F(laser_view, without_loc_laser_the_lights_sit_at_the_root_bone)
{
    auto skeleton = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"});
    skeleton->points[0] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 2}}};
    // The model is swapped before init, and this skeleton has no attachment point. The position is
    // then the view's (10, 0, 0) plus the root bone's (0, 0, 2), as firearm 4 adds no offset.
    view->hud_model = new test_model("plain_hud", std::move(skeleton));
    view->init();
    view->activate_light(4);
    EXPECT_TRUE(near3(view->light_near->data.position, {10, 0, 2}));
}

TEST_F(laser_view, lights_switched_off_come_on_again_and_deinit_lets_lit_ones_go)
{
    view->init();
    // These extra references keep both proxies alive after the view lets go of them, so their
    // flags can still be read after deinit.
    gtl::intrusive_ptr<urender::light_proxy> near = view->light_near, far = view->light_far;
    near->data.flags &= ~flags::enabled;
    far->data.flags &= ~flags::enabled;
    view->update_light();
    EXPECT_NE(near->data.flags & flags::enabled, 0u);
    EXPECT_NE(far->data.flags & flags::enabled, 0u);

    // Only the far light is switched off, so that deinit meets one lit and one dark light and
    // shows that it treats them differently.
    far->data.flags &= ~flags::enabled;
    view->deinit();
    EXPECT_FALSE(view->light_near) << "a lit light is let go";
    EXPECT_EQ(near->data.flags & flags::enabled, 0u) << "switched off first";
    EXPECT_EQ(view->light_far.get(), far.get()) << "one already off stays until the destructor";
    // The near light is gone by now while the far one is still held. update_light needs both and
    // must leave the remaining one dark.
    view->update_light();
    EXPECT_EQ(far->data.flags & flags::enabled, 0u) << "nothing is switched while a light is missing";
}

TEST_F(laser_view, no_renderer_makes_no_lights_and_nothing_is_placed)
{
    g_render = nullptr;
    view->init();
    EXPECT_FALSE(view->light_near);
    // The firearm key is stored even when there is no light to place.
    view->activate_light(7);
    EXPECT_EQ(view->weapon_key, 7u);
}

TEST_F(laser_view, aiming_is_kept_in_the_active_data)
{
    view->aiming(true);
    const vfx::bytes data = vfx::archive_bytes(0x10, [&](u_archive& out) { view->save_active(out); });
    // The second view starts without a model and with aiming off by default, so the flag it
    // reports afterwards can only come from the loaded data.
    gtl::intrusive_ptr<weapon_item_laser_hud_item> other = new weapon_item_laser_hud_item(nullptr);
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
    other->load_active(*in, 0);
    EXPECT_TRUE(other->aiming());
    EXPECT_FALSE(in->failed());
}

// ---- the attachment and its world laser ----

// A firearm that takes the laser (kind 2).
class laser_firearm : public weapon {
public:
    u64 attach_flags() const override { return 0x100; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
};

// A human whose brain state a test sets.
class alert_human : public net_human {
public:
    u32 brain_anim_state() const override { return state; }
    // The tests use 0 for a human at rest, and 1 or 2 for one whose world laser shows.
    u32 state = 0;
};

using laser_kind = object_manager_hud<weapon_item_laser, weapon_item_laser_hud_item, 0>::object_hud;
using laser_object = uobject_t<laser_kind, 0, 25>;
using firearm_object = uobject_t<laser_firearm, 0, 25>;
// Updated on the game thread: the beam is queued on the task pool.
using holder_object = uobject_t<alert_human, 0, 25>;

class laser_attachment : public ::testing::Test {
protected:
    // Builds the chain the laser asks about: the sight, the firearm that carries it and the human
    // who holds the firearm. The sight is not attached yet; adopt does that, so a test can also
    // look at it alone.
    void SetUp() override
    {
        previous = g_render;
        g_render = &render;
        previous_level = g_level;
        g_level = &level;
        (void)record.kinds.id.push_back(2);
        record.world.thrd_light_range = 5;
        record.world.thrd_light_angle = 0.2f;
        record.world.thrd_light_brightness = 2;
        record.world.thrd_light_color = {0, 1, 0, 1};
        record.world.thrd_backlight_range = 30;
        record.hud_model = new test_model("laser_hud");
        // This id must come out later as the view's weapon_key.
        firearm_params.info.static_id = 7;
        gun = new firearm_object;
        gun->params = &firearm_params;
        gun->health = 1;
        holder = new holder_object;
        holder->health = 1;
        gun->set_parent(holder.get(), parent_context{});
        gun->do_hack_state(0); // drawn: taking it in hand hid it
        sight = new laser_object;
        sight->params = &record;
        // The record has to be filled before this call, because loading the level data is what
        // makes the lights from it.
        load_level_data();
        auto skeleton = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"},
                                                        std::initializer_list<const char*>{"loc_laser"});
        const u16 point = skeleton->model->skeleton->attp_id(str_shared("loc_laser"));
        // With the sight at (0, 2, 0), this locator puts the world lights at (0, 2, 3).
        skeleton->points[point] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 3}}};
        sight->model = new test_model("laser", std::move(skeleton));
        sight->xform.c = {0, 2, 0, 1};
    }
    void TearDown() override
    {
        // A test may already have released the sight. If it is still there, it is unloaded and
        // released while the renderer and level doubles are in place, before the globals are
        // restored.
        if (sight)
            sight->unload_dynamic();
        sight.reset();
        g_render = previous;
        g_level = previous_level;
    }
    // Saves the sight's own state and loads it straight back. A test that changes a record field
    // used at load time, such as the ray's name, must call this again for it to take effect.
    void load_level_data()
    {
        const vfx::bytes data = vfx::archive_bytes(0x10, [&](u_archive& out) { sight->save_dynamic(out); });
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
        sight->load_dynamic(*in, 0);
    }
    // Adopted by the firearm and switched on, with no view model.
    void adopt()
    {
        // The link is set directly instead of going through the firearm's attach, so only the
        // sight knows of it. The state switch then makes the sight active.
        sight->attacher = gun.get();
        sight->do_state_switch(weapon_item::state_active, 1);
    }

    light_render render;
    urender::server* previous = nullptr;
    controlling_level level;
    igame_level* previous_level = nullptr;
    // Both records are declared before the objects that point to them, so they are destroyed after
    // those objects.
    laser_kind::static_params record;
    weapon::static_params firearm_params;
    gtl::intrusive_ptr<holder_object> holder;
    gtl::intrusive_ptr<firearm_object> gun;
    gtl::intrusive_ptr<laser_object> sight;
};

TEST_F(laser_attachment, the_world_laser_shows_for_an_alert_human_unless_forced_otherwise)
{
    EXPECT_FALSE(sight->laser_active()) << "a prototype";
    // Forcing wins over the other conditions: the sight has no attacher at this point and is still
    // active.
    sight->force(true);
    EXPECT_TRUE(sight->laser_active()) << "forced on, even hidden";
    sight->release_force();
    adopt();
    EXPECT_FALSE(sight->laser_active()) << "a human at rest";
    holder->state = 2;
    EXPECT_TRUE(sight->laser_active());
    sight->force(false);
    EXPECT_FALSE(sight->laser_active()) << "forced off";
    sight->release_force();
    gun->set_parent({}, parent_context{});
    EXPECT_FALSE(sight->laser_active()) << "nobody holds the firearm";
    // Taking the firearm in hand hides it again, so the state has to be set back to 0 as in SetUp.
    // The assertion that follows confirms the laser is on again, which leaves the view model as
    // the only cause of the change after it.
    gun->set_parent(holder.get(), parent_context{});
    gun->do_hack_state(0);
    ASSERT_TRUE(sight->laser_active());
    (void)sight->create_hud_item(0);
    EXPECT_FALSE(sight->laser_active()) << "the first-person sight is shown instead";
}

TEST_F(laser_attachment, held_by_the_controlled_object_the_world_laser_is_off_unless_forced)
{
    adopt();
    // The human is alert, so being the controlled object is the only thing that keeps the laser
    // off.
    holder->state = 2;
    level.controlled = holder.get();
    EXPECT_FALSE(sight->laser_active()) << "the player's own firearm";
    sight->force(true);
    EXPECT_TRUE(sight->laser_active());
}

TEST_F(laser_attachment, the_beam_is_traced_on_the_task_pool_to_its_full_length_when_nothing_is_hit)
{
    record.world.thrd_backlight_ray = str_shared("laser_ray");
    record.world.thrd_backlight_dist_max = 40;
    record.world.thrd_backlight_range_cut = 2;
    record.world.thrd_backlight_inertion = 0.5f;
    // Loading again makes the ray model from the new name and leaves the length at -1, which means
    // not traced yet.
    load_level_data();
    ASSERT_TRUE(sight->beam.ray) << "the ray model";
    EXPECT_EQ(sight->beam.length, -1.0f);
    adopt();
    holder->state = 1;
    sight->update_state(16);
    EXPECT_EQ(sight->beam.length, -1.0f) << "queued, not traced yet";
    // Without workers the job waits until this thread runs it. help returns false once nothing is
    // left, so the loop drains the queue.
    while (engine.pool().help()) {
    }
    // The first trace takes the full value, 40 - 2 = 38, with no smoothing from the -1.
    EXPECT_FLOAT_EQ(sight->beam.length, 38.0f) << "the distance less the cut";

    // The distance is changed without loading again and still counts on the next update. The new
    // target is 20 - 2 = 18, and inertion 0.5 moves the length half of the way: 38 to 28.
    record.world.thrd_backlight_dist_max = 20;
    sight->update_state(16);
    while (engine.pool().help()) {
    }
    EXPECT_FLOAT_EQ(sight->beam.length, 28.0f) << "half of the way to 18";
}

TEST_F(laser_attachment, beams_traced_by_workers_while_the_game_thread_moves_the_lights)
{
    record.world.thrd_backlight_ray = str_shared("laser_ray");
    record.world.thrd_backlight_dist_max = 40;
    load_level_data();
    adopt();
    holder->state = 1;
    // From here on jobs can run at the same time as update_state, so the position written in the
    // loop changes while traces are under way.
    engine.pool().spawnworkers(6);
    for (int frame = 0; frame < 200; ++frame) {
        sight->xform.c.x = float(frame);
        sight->update_state(16);
    }
    // The sight is unloaded while the workers still run, and the length is read only after they
    // have left, so nothing writes to it then. The workers must also be gone for the other tests,
    // which count on a job staying queued until help is called.
    sight->unload_dynamic();
    engine.pool().exitworkers();
    // No cut is set in this test, so the full 40 is expected. A length of -1 would mean that no
    // trace had finished.
    EXPECT_FLOAT_EQ(sight->beam.length, 40.0f);
}

TEST_F(laser_attachment, its_level_data_makes_the_lights_off_and_clears_the_forcing)
{
    // Forcing is switched on first so that the zeros below show a reset by the load and not just
    // the initial values.
    sight->force(true);
    load_level_data();
    EXPECT_EQ(sight->laser_forced, 0);
    EXPECT_EQ(sight->laser_forced_on, 0);
    ASSERT_TRUE(sight->light);
    ASSERT_TRUE(sight->backlight);
    EXPECT_FALSE(sight->lights_on());
    EXPECT_EQ(sight->light->data.range, 5.0f);
    EXPECT_EQ(sight->light->data.color.y, 2.0f) << "colour times brightness";
    EXPECT_EQ(sight->backlight->data.range, 30.0f);
}

TEST_F(laser_attachment, updates_switch_and_place_the_world_lights_at_loc_laser)
{
    adopt();
    holder->state = 1;
    sight->update_state(16);
    ASSERT_TRUE(sight->lights_on());
    EXPECT_NE(sight->backlight->data.flags & flags::enabled, 0u);
    const _vec3<float>& at = sight->light->data.position;
    EXPECT_TRUE(near3(at, {0, 2, 3})) << at.x << " " << at.y << " " << at.z;
    EXPECT_TRUE(near3(sight->light->data.direction, {0, 0, 1}));
    EXPECT_EQ(sight->laser_was_on, 1);

    holder->state = 0;
    sight->update_state(16);
    EXPECT_FALSE(sight->lights_on()) << "the human rests";
    EXPECT_EQ(sight->laser_was_on, 0);
    // Runs a beam job that may still be queued, as the pool is shared with the other tests.
    engine.pool().help();
}

TEST_F(laser_attachment, a_queued_beam_job_is_withdrawn_when_the_attachment_goes)
{
    adopt();
    holder->state = 1;
    sight->update_state(16);
    ASSERT_TRUE(engine.pool().queued()) << "the hierarchy updates on the game thread";
    // This drops the last reference, so the destructor runs with the job still in the queue.
    sight.reset();
    // A job left to run would reach freed memory (the sanitizer's report).
    while (engine.pool().help()) {
    }
    EXPECT_FALSE(engine.pool().queued());
}

TEST_F(laser_attachment, aiming_and_the_view_model_follow_the_firearm)
{
    adopt();
    holder->state = 2;
    sight->aiming(true);
    EXPECT_EQ(sight->hud_item(), nullptr) << "an NPC's aim takes no view model";
    EXPECT_TRUE(sight->laser_active()) << "so its world laser shows";
    // The same human now counts as the player, which alone changes what aiming does.
    level.player_object = holder.get();
    sight->aiming(true);
    auto* view = static_cast<weapon_item_laser_hud_item*>(sight->hud_item());
    ASSERT_NE(view, nullptr) << "the player's aim makes the view model";
    EXPECT_TRUE(view->aiming());
    // The ray's name must be in the record before init, where the view makes its ray model.
    record.hud.laser_backlight_ray = str_shared("laser_ray");
    record.hud.laser_backlight_dist_max = 15;
    level.controlled = holder.get();
    view->init();
    ASSERT_TRUE(view->backlight.ray);
    // This hands the firearm's id to the view, places the lights and traces the beam. Nothing is
    // hit, so the length is the full 15.
    sight->on_hud_item_init();
    EXPECT_EQ(view->weapon_key, 7u) << "the firearm's static-data id";
    EXPECT_FLOAT_EQ(view->backlight.length, 15.0f) << "the first-person beam is traced";
    ASSERT_TRUE(view->light_near);
    EXPECT_TRUE(finite3(view->light_near->data.position)) << "placed";
    // Ending the aim keeps the view model; only its flag changes, so the pointer is still good.
    sight->aiming(false);
    EXPECT_FALSE(view->aiming());
    view->deinit();
}

// ---- the firearm's laser lamp ----

TEST(laser_lamp, the_lamp_matrix_follows_the_fire_direction_and_a_zero_direction_leaves_it)
{
    struct row {
        _vector fire;
        _vec3<float> i, j, k;
    };
    // The third axis is the fire direction at unit length, so 5 along z gives the same matrix as
    // 1. The second axis is world up for level fire. Straight up that would be parallel to the
    // direction, so z is taken instead. In each row the first axis is the second crossed with the
    // third.
    const row rows[] = {
        {{0, 0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const row& r : rows) {
        _matrix m;
        ASSERT_TRUE(laser_lamp_matrix(r.fire, {4, 5, 6, 1}, m));
        EXPECT_TRUE(near3({m.i.x, m.i.y, m.i.z}, r.i)) << r.fire.x << r.fire.y << r.fire.z;
        EXPECT_TRUE(near3({m.j.x, m.j.y, m.j.z}, r.j));
        EXPECT_TRUE(near3({m.k.x, m.k.y, m.k.z}, r.k));
        EXPECT_TRUE(near3({m.c.x, m.c.y, m.c.z}, {4, 5, 6}));
        EXPECT_EQ(m.c.w, 1.0f);
    }
    // A direction too short to normalise is refused just like zero. The matrix is filled with
    // sevens beforehand so that a write before the refusal would show.
    for (const _vector fire : {_vector{0, 0, 0, 0}, _vector{0, 0, 1e-8f, 0}}) {
        _matrix m = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
        EXPECT_FALSE(laser_lamp_matrix(fire, {4, 5, 6, 1}, m)) << fire.z;
        EXPECT_EQ(m.i.x, 7.0f) << "left as it was";
    }
}

class lamp_player : public cplayer {};
using lamp_object = uobject_t<lamp, 0, 25>;

TEST(laser_lamp, the_players_firearm_turns_the_lamp_at_its_laser_point_along_the_fire_direction)
{
    weapon::static_params params;
    // update_laser finds the lamp through this slot, so the name has to match the point the lamp
    // is attached to below.
    params.attach_points[7] = str_shared("laser_point");
    gtl::intrusive_ptr<firearm_object> gun = new firearm_object;
    gun->params = &params;
    gun->health = 1;
    auto skeleton = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"},
                                                    std::initializer_list<const char*>{"laser_point"});
    gun->model = new test_model("gun", std::move(skeleton));
    gtl::intrusive_ptr<uobject_t<lamp_player, 0, 25>> player = new uobject_t<lamp_player, 0, 25>;
    gtl::intrusive_ptr<lamp_object> torch = new lamp_object;
    torch->health = 1;
    gun->attach(gtl::weak_ptr<uobject>(torch.get()), str_shared("laser_point"), m43f_identity, 0, 0, 0);
    ASSERT_EQ(torch->parent.get(), gun.get());
    const matrix_43T offset = {{{1, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    // A recognisable offset: 0.5 must survive the update without a holder and be gone after the
    // one with a player.
    torch->set_att_offset(offset);
    gun->update_laser();
    EXPECT_EQ(torch->att_offset.m[0][3], 0.5f) << "nobody holds the firearm";

    gun->set_parent(player.get(), parent_context{});
    gun->update_laser();
    const _vector fire = gun->current_fire_direction(1);
    const float length = std::sqrt(fire.x * fire.x + fire.y * fire.y + fire.z * fire.z);
    const matrix_43T& aimed = torch->att_offset;
    // The finite check has to come first: a NaN differs from 0.5 and would pass the last
    // comparison on the old offset.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(std::isfinite(aimed.m[r][c])) << r << c;
    // Stops the test before the division below if the direction is zero, in which case the lamp
    // would not have been turned at all.
    ASSERT_GT(length, 0.5f) << "a firearm without fire locator fires along its own axis";
    // The offset's third axis (the third column of the transposed rows) is
    // the unit fire direction: the firearm and its point are at rest.
    EXPECT_TRUE(near3({aimed.m[0][2], aimed.m[1][2], aimed.m[2][2]},
                      {fire.x / length, fire.y / length, fire.z / length}));
    EXPECT_NE(aimed.m[0][3], 0.5f) << "the lamp keeps its world place, not the old offset";
    torch->set_parent({}, parent_context{});
    gun->set_parent({}, parent_context{});
}

} // namespace laser_sight_test
