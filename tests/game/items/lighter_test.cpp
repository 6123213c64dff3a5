// The lighter's wick, the lighter and the shield without the engine: the
// records (the light offset kept within 0.9), the flame's lean (standing,
// carried, toward a way point, a long frame that must not overshoot, the
// 15-degree screen limit, a camera without axes), the light's place; the
// lighter's tags, milestone and left-hand states, and the shield's; the
// flame lit by the weapon's left-hand motion before the lighter shows its
// view model.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/left_hand/lighter.h"
#include "game/items/left_hand/lighters_wick.h"
#include "game/items/left_hand/shield.h"
#include "game/items/light_maker.h"
#include "game_data/device_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "uRender/lights/light.h"
#include "vEdiroz/level/igame_level.h"

namespace lighter_cases {

// The reader gets a pointer and a size, so the bytes must stay alive for as long as the archive is
// read.
u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// ---- the records ----

TEST(lighter_record, reads_to_its_end_and_keeps_the_light_offset_within_reach)
{
    // The last row uses these to show that the limit also holds for values far out of range and
    // for one that compares with nothing: a NaN becomes 0, not 0.9.
    constexpr float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float written[3], kept[3];
    } cases[] = {
        {{0, 0.1f, 0}, {0, 0.1f, 0}},
        {{2, -3, 0.5f}, {0.9f, -0.9f, 0.5f}},
        {{huge, -huge, nan}, {0.9f, -0.9f, 0}},
    };
    // Each component is limited on its own: 2 becomes 0.9 and -3 becomes -0.9, while 0.5 passes
    // unchanged, so the direction of the offset may change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written[0]);
        vfx::lighter_record r;
        std::copy(std::begin(c.written), std::end(c.written), r.wick.wick_light_offset);
        const vfx::bytes data = vfx::lighter_static_data(r, false);
        u_archive_ptr in = archive_of(data);
        // The version stands first in the data and both loads need it. The item's record follows
        // and then the view's, and the view takes the model that the first load found.
        const u16 version = in->r_u16(0, "version");
        lighter::static_params params;
        params.load(*in, version);
        lighter_hud_item::static_params view;
        view.load(*in, params.hud_model, version);
        EXPECT_FALSE(in->failed());
        // Nothing unread together with no failure shows that the two loads consumed exactly what
        // was written, neither too little nor too much.
        EXPECT_EQ(in->unread(), 0);
        EXPECT_STREQ(params.start_wick.c_str(), "start_wick");
        EXPECT_EQ(view.wick.wick_bone, lighters_wick::no_bone) << "no skeleton, no bone";
        EXPECT_EQ(view.wick.wick_light_offset.x, c.kept[0]);
        EXPECT_EQ(view.wick.wick_light_offset.y, c.kept[1]);
        EXPECT_EQ(view.wick.wick_light_offset.z, c.kept[2]);
        EXPECT_EQ(view.wick.wick_light_scurve, 32);
    }
}

TEST(shield_record, reads_to_its_end_and_leaves_the_idle_tag_empty)
{
    vfx::shield_record r;
    r.device_no_hud = "shield_idle";
    const vfx::bytes data = vfx::shield_static_data(r, false);
    u_archive_ptr in = archive_of(data);
    const u16 version = in->r_u16(0, "version");
    shield::static_params params;
    params.load(*in, version);
    shield_hud_item::static_params view;
    view.load(*in, params.hud_model, version);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0);
    // The name is read into device_no_hud while no_hud_idle stays empty. That is why the state
    // test further down brings the shield to idle with an empty tag.
    EXPECT_STREQ(params.device_no_hud.name.c_str(), "shield_idle");
    EXPECT_EQ(params.no_hud_idle.size(), 0u);
}

// ---- the flame ----

class test_wick final : public lighters_wick {
public:
    // Without a model and with an identity transform the wick adds no turn or shift of its own, so
    // the position and the offset given by the tests show up directly in the results.
    urender::model* lighter_model() const override { return nullptr; }
    _matrix lighter_transform() const override { return m4f_identity; }
};

class wick_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two lean angles differ, 0.5 for a way point and 0.6 for movement, so a result tells
        // which of them was applied.
        record.wick_dev_way_angle = 0.5f;
        record.wick_dev_move_angle = 0.6f;
        record.wick_dev_max_move = 2;
        record.wick_light_brightness = 1;
        record.wick_light_offset = {0.1f, 0.2f, 0.3f};
        wick.current_params(record);
        // No renderer is installed here, so the light is made by hand; the tests of its place and
        // its switching need one.
        wick.light = new urender::light;
        wick.light->data.flags |= urender::light_flags::enabled;
    }
    // Steps with the camera level (x right, y up, z forward); the flame
    // moves by `velocity` a second.
    void run(int steps, float dt, _vector velocity = {0, 0, 0, 0})
    {
        // The position moves before the step, so the wick meets a change of place from the first
        // step on. At a velocity of 3 and a dt of 0.02 it moves 0.06 a step, from which the speed
        // of 3 follows again.
        for (int i = 0; i < steps; ++i) {
            at = {at.x + velocity.x * dt, at.y + velocity.y * dt, at.z + velocity.z * dt, 1};
            wick.steer({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, at, dt});
        }
    }
    // The angle holds for a vector of length 1. The clamp keeps a y that rounding has pushed just
    // above 1 from turning the arc cosine into a NaN.
    static float from_vertical(const _vector& v) { return std::acos(std::clamp(v.y, -1.0f, 1.0f)); }

    lighters_wick::static_params record;
    test_wick wick;
    _vector at = {0, 0, 0, 1};
};

TEST_F(wick_fixture, a_still_flame_stands_up_and_a_carried_one_leans_back_by_the_move_angle)
{
    // The start is tilted but still of length 1 (0.36 + 0.64), and the 200 steps give the flame 4
    // seconds to rise.
    wick.flame_dir = {0.6f, 0.8f, 0, 0};
    run(200, 0.02f);
    EXPECT_NEAR(wick.flame_dir.y, 1.0f, 1e-4f) << "converges on world up";
    EXPECT_NEAR(wick.wick_xform.j.y, 1.0f, 1e-4f) << "the frame's flame axis is the direction";

    // The speed of 3 lies above wick_dev_max_move, 2, so the lean is capped at the full 0.6 and
    // does not grow with the extra speed.
    run(300, 0.02f, {3, 0, 0, 0});
    EXPECT_LT(wick.flame_dir.x, 0.0f) << "backward from the way of travel";
    EXPECT_NEAR(from_vertical(wick.flame_dir), 0.6f, 1e-3f) << "at or above the top speed: the full lean";

    // This speed is also above the limit, so the upright flame shows that the vertical part is
    // left out of the speed.
    run(300, 0.02f, {0, 5, 0, 0});
    EXPECT_NEAR(wick.flame_dir.y, 1.0f, 1e-4f) << "vertical motion gives no lean";
}

TEST_F(wick_fixture, a_way_point_leans_the_flame_by_half_the_way_angles_tangent)
{
    wick.way_valid = true;
    // The length of 5 is deliberately not 1: the lean must depend on the direction alone.
    wick.way_dir = {0, 0, 5, 0};
    run(300, 0.02f);
    EXPECT_GT(wick.flame_dir.z, 0.0f);
    // With the way angle of 0.5 the tangent is about 0.546, half of it 0.273, and the lean
    // therefore about 0.267, a little more than half the angle.
    EXPECT_NEAR(from_vertical(wick.flame_dir), std::atan(std::tan(0.5f) / 2), 1e-3f);
    // A zero direction cannot be brought to length 1, so it has to count as no way point even
    // though way_valid is still set.
    wick.way_dir = {0, 0, 0, 0};
    run(300, 0.02f);
    EXPECT_NEAR(wick.flame_dir.y, 1.0f, 1e-4f) << "a way point of no length leans nothing";
}

TEST_F(wick_fixture, a_long_frame_reaches_the_target_without_overshooting)
{
    // The flame lies flat along x, a quarter turn from its target. If the step grew with dt
    // without a limit, half a second could carry it past upright and make x negative.
    wick.flame_dir = {1, 0, 0, 0};
    run(1, 0.5f);
    EXPECT_NEAR(wick.flame_dir.x, 0.0f, 1e-5f);
    EXPECT_NEAR(wick.flame_dir.y, 1.0f, 1e-5f);
}

TEST_F(wick_fixture, the_flame_rises_at_least_fifteen_degrees_on_screen)
{
    // Looking straight down: world up points back at the viewer's head,
    // flat on the screen, and is lifted to 15 degrees.
    const _vector right = {1, 0, 0, 0}, up = {0, 0, 1, 0}, forward = {0, -1, 0, 0};
    // Fifty steps of 0.02 make one second, enough for the flame to come within the tolerance of
    // its limited direction.
    for (int i = 0; i < 50; ++i)
        wick.steer({right, up, forward, at, 0.02f});
    // This is the flame's share along the camera's up axis, here world z. World up alone would
    // give 0; the limit raises it to sin(15 degrees), about 0.259.
    const float on_up = wick.flame_dir.x * up.x + wick.flame_dir.y * up.y + wick.flame_dir.z * up.z;
    EXPECT_NEAR(on_up, std::sin(0.2617994f), 1e-3f);
    // Both outputs start at 1, so the expected 0 must have been written by the call. The vector
    // has length 2, which must not affect the angles.
    float heading = 1, pitch = 1;
    lighters_wick::heading_pitch({0, 2, 0, 0}, heading, pitch);
    EXPECT_EQ(heading, 0.0f);
    EXPECT_FLOAT_EQ(pitch, -1.5707964f) << "straight up: heading 0, pitch -pi/2";
}

TEST_F(wick_fixture, a_camera_without_axes_keeps_the_last_direction_and_the_light_sits_at_the_offset)
{
    run(10, 0.02f);
    const _vector before = wick.flame_dir;
    // Axes of zero length cannot be normalized. The step has to keep the previous direction, as a
    // division by their length would spread NaN into the frame and the light, which the finite
    // checks would catch.
    wick.steer({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, at, 0.02f});
    EXPECT_EQ(wick.flame_dir.x, before.x);
    EXPECT_EQ(wick.flame_dir.y, before.y);
    EXPECT_TRUE(std::isfinite(wick.wick_xform.j.y));
    EXPECT_TRUE(std::isfinite(wick.light->data.position.x));

    // The jump of the flame leans it, yet the light's place is simply the position plus the
    // offset: 1 + 0.1, 2 + 0.2 and 3 + 0.3.
    at = {1, 2, 3, 1};
    run(1, 0.02f);
    EXPECT_FLOAT_EQ(wick.light->data.position.x, 1.1f);
    EXPECT_FLOAT_EQ(wick.light->data.position.y, 2.2f);
    EXPECT_FLOAT_EQ(wick.light->data.position.z, 3.3f);
    EXPECT_FLOAT_EQ(wick.light->data.direction.y, 0.47942555f);
}

TEST_F(wick_fixture, lighting_and_putting_out_switch_the_light)
{
    // Putting out a flame that is not lit has to be harmless.
    wick.stop_wick_particles();
    EXPECT_FALSE(wick.burning());
    wick.start_wick_particles();
    // The second start changes nothing and is not counted: the single stop below is enough to put
    // the flame out.
    wick.start_wick_particles();
    EXPECT_TRUE(wick.burning());
    hud_renderstate state;
    wick.hud_render(state);
    EXPECT_EQ(state.model_count, 0u) << "no particle models without a renderer";
    wick.stop_wick_particles();
    EXPECT_FALSE(wick.burning());
}

// ---- the lighter and the shield ----

using lighter_kind = object_manager_hud<lighter, lighter_hud_item, 0>;
using lighter_object = lighter_kind::records::object_type;
using shield_kind = object_manager_hud<shield, shield_hud_item, 0>;
using shield_object = shield_kind::records::object_type;
constexpr u32 lighter_class = 0x1C4A2E31u, shield_class = 0x1C4A2E32u;

class holder : public cplayer {
public:
    holder() { health = 1; }
};
using holder_object = uobject_t<holder, 0, 25>;

class holder_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return hero; }
    uobject* player() const override { return hero; }
    dialog_mode& dialog() override { return m_dialog; }
    // The level does not own the player; the fixture keeps it alive and sets this pointer in
    // SetUp().
    uobject* hero = nullptr;

private:
    support::quiet_dialog m_dialog;
};

class left_hand_fixture : public ::testing::Test {
protected:
    left_hand_fixture() : lighters(lighter_class), shields(shield_class) {}
    void SetUp() override
    {
        // The hero and the level must be in place before a test attaches anything to the hero. The
        // former level is kept so that TearDown() can put it back.
        level.hero = hero.get();
        previous_level = g_level;
        g_level = &level;
    }
    void TearDown() override
    {
        // The items leave the hero while the test's level is still installed; the former level
        // comes back after that.
        for (auto& object : objects)
            (void)object->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
        g_level = previous_level;
    }
    template <class Object, class Kind>
    Object* attach(Kind& kind, u32 class_id, const vfx::bytes& data)
    {
        // The counter is static and grows across the tests, so every call uses a new key and the
        // cache cannot answer with the data of an earlier item.
        static u32 next_id = 1;
        static_params_base* params = kind.cache().load_static_data({class_id, next_id++}, archive_of(data));
        // The casts are unchecked: Object has to be the type that the given manager creates.
        auto* made = static_cast<Object*>(kind.set_static_data(kind.cache().create_object(), params));
        (void)made->set_parent(gtl::weak_ptr<uobject>(hero.get()), parent_context{});
        // The list holds a counted reference, so the plain pointer returned to the test stays
        // valid until the fixture goes.
        objects.push_back(made);
        return made;
    }
    static uskeleton::time_tag tag(const char* name)
    {
        uskeleton::time_tag t;
        t.name = str_shared(name);
        return t;
    }

    // Members are destroyed in reverse order, so the list of objects and the hero give up their
    // references before the level and the two managers go.
    lighter_kind lighters;
    shield_kind shields;
    holder_level level;
    igame_level* previous_level = nullptr;
    gtl::intrusive_ptr<holder_object> hero = new holder_object;
    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

TEST_F(left_hand_fixture, the_lighters_tags_light_and_put_out_and_report_the_milestone)
{
    lighter_object* item = attach<lighter_object>(lighters, lighter_class, vfx::lighter_static_data({}, false));
    lighter_hud_item* view = item->lighter_hud();
    ASSERT_NE(view, nullptr);
    // The light is set by hand since no renderer is installed in this test; burning() is then
    // checked after each tag.
    view->light = new urender::light;
    item->on_event(tag("start_wick"), 0, 0);
    EXPECT_TRUE(hero->milestone);
    EXPECT_TRUE(view->burning());
    item->on_event(tag("no_hud_idle"), 0, 0);
    EXPECT_TRUE(view->burning()) << "swallowed";
    item->on_event(tag("stop_wick"), 0, 0);
    EXPECT_FALSE(hero->milestone);
    EXPECT_FALSE(view->burning());

    // This is a second way to light the flame, without the start_wick tag.
    item->on_special_activate();
    EXPECT_TRUE(view->burning());
    // The milestone is raised by hand because stop_wick has just cleared it; otherwise the check
    // after the switch-off would pass without proving anything.
    hero->milestone = true;
    item->smart_deactivate();
    EXPECT_TRUE(item->deactivated_state());
    EXPECT_FALSE(hero->milestone) << "off reports milestone 0";
    EXPECT_TRUE(view->burning()) << "only stop_wick puts the flame out";
    item->on_special_deactivate();
    EXPECT_FALSE(view->burning());
}

// A view model that is merely lent and not active counts as none here. Ask again after an update,
// since update_state() may have given the earlier one back.
const lighter_hud_item* shown_view(lighter& flame)
{
    const auto* view = static_cast<const lighter_hud_item*>(flame.hud_item());
    return view && view->active ? view : nullptr;
}

// The order of a lighting in the left hand: the weapon's "special_on" tag
// lights the flame while the lighter is still hidden (no state yet), on a
// view model lent for it; the lighter's next update gives that one back
// (the manager makes the next one anew); only the left-hand motion's end
// switches the lighter to 4, and the update after shows a view model. The
// flame burns on that one; a frame between the tag and the end, or none,
// makes no difference.
TEST_F(left_hand_fixture, a_flame_lit_before_the_left_hand_motion_ends_burns_on_the_view_model_shown)
{
    // Each view model the lighters' manager makes has its wick's light.
    const item_doubles::light_maker renderer;
    // With 0 frames the lent view model is still there when the lighter is switched on; with 1 or
    // 3 it has been given back, so the flame must be remembered outside it.
    for (int frames_between : {0, 1, 3}) {
        SCOPED_TRACE(frames_between);
        lighter_object* flame = attach<lighter_object>(lighters, lighter_class, vfx::lighter_static_data({}, false));
        ASSERT_TRUE(flame->deactivated_state());
        flame->on_special_activate();
        ASSERT_NE(flame->hud_item(), nullptr) << "lit on a lent view model";
        for (int i = 0; i < frames_between; ++i)
            flame->update_state(33);
        if (frames_between > 0) {
            EXPECT_EQ(flame->hud_item(), nullptr) << "a hidden lighter holds no view model";
        }
        // The switch changes the state alone; the view model comes with the update after it.
        flame->switch2_no_hud_idle();
        flame->update_state(33);
        const lighter_hud_item* view = shown_view(*flame);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->burning());

        // Put out, the flame stays out on the next view model shown.
        flame->on_special_deactivate();
        // The lighter is hidden and shown again so that the next check meets it after its view
        // model was given back: being put out must be remembered just as being lit is.
        flame->smart_deactivate();
        flame->update_state(33);
        EXPECT_EQ(shown_view(*flame), nullptr);
        flame->switch2_no_hud_idle();
        flame->update_state(33);
        ASSERT_NE(shown_view(*flame), nullptr);
        EXPECT_FALSE(shown_view(*flame)->burning());
        // The round ends with the lighter hidden and its view model returned before the next round
        // makes another lighter on the same hero.
        flame->smart_deactivate();
        flame->update_state(33);
    }
}

// Switched off while lit, the lighter gives its view model back; the flame
// still burns when the left hand takes it again (only stop_wick puts it
// out), on whatever view model shows it.
TEST_F(left_hand_fixture, a_lit_flame_burns_again_when_the_left_hand_takes_the_lighter_back)
{
    // The renderer double has to be there before the first update, as a view model gets its wick's
    // light when it is made.
    const item_doubles::light_maker renderer;
    lighter_object* flame = attach<lighter_object>(lighters, lighter_class, vfx::lighter_static_data({}, false));
    flame->switch2_no_hud_idle();
    flame->update_state(33);
    // Here the flame is lit on a view model already shown, in contrast to the test before, where
    // it was lit on a lent one.
    flame->on_special_activate();
    ASSERT_NE(shown_view(*flame), nullptr);
    flame->smart_deactivate();
    flame->update_state(33);
    EXPECT_EQ(flame->hud_item(), nullptr);
    flame->switch2_no_hud_idle();
    flame->update_state(33);
    ASSERT_NE(shown_view(*flame), nullptr);
    EXPECT_TRUE(shown_view(*flame)->burning());
}

TEST_F(left_hand_fixture, the_left_hand_states_of_the_lighter_and_the_shield)
{
    lighter_object* flame = attach<lighter_object>(lighters, lighter_class, vfx::lighter_static_data({}, false));
    shield_object* guard = attach<shield_object>(shields, shield_class, vfx::shield_static_data({}, false));
    // The two questions differ: activated() is true for the lighter in the idle and prepared
    // states and false in state_activated, while activated_state() is true for the shield in
    // state_activated alone.
    for (u8 state : {device::state_activated, device::state_no_hud_idle, lighter::state_drop_prepared}) {
        SCOPED_TRACE(int(state));
        flame->do_state_switch(state, 1);
        guard->do_state_switch(state, 1);
        EXPECT_EQ(flame->activated(), state != device::state_activated);
        EXPECT_EQ(guard->activated_state(), state == device::state_activated);
    }
    guard->prepare_no_hud_drop();
    EXPECT_EQ(guard->current_state(), shield::state_drop_prepared);
    // The shield has no flame, so neither the special tags nor the smart switch may disturb a drop
    // that is already prepared.
    guard->on_special_activate();
    guard->on_special_deactivate();
    guard->smart_deactivate();
    EXPECT_EQ(guard->current_state(), shield::state_drop_prepared) << "special tags and the smart switch change nothing";
    // The shield's idle tag is empty in its record, so a tag without a name matches it and leads
    // from the prepared drop back to idle.
    guard->on_event(tag(""), 0, 0);
    EXPECT_EQ(guard->current_state(), device::state_no_hud_idle) << "the empty idle tag";
    // The drop also works from the idle state that the empty tag has just set, and it ends with
    // the shield deactivated.
    guard->no_hud_drop();
    EXPECT_TRUE(guard->deactivated_state());
    EXPECT_FALSE(flame->need_LH_end());
    EXPECT_FALSE(guard->need_LH_end());
}

} // namespace lighter_cases
