// The level's cheat render overlays: drawn while their time lasts and their
// object is in view, refreshed only to a later expiry, one per (key, model,
// object), fading from the start to the end scale.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/constants.h"
#include "game/level/level_overlays.h"
#include "graphics/naming_render.h"
#include "core/math/object_math.h"
#include "objects/entities/registry_fixture.h"
#include "support/test_clock.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using overlay_owner = registry_test::object_ptr;
using cheat_render = level_overlays::cheat_render;
using object_math::axis_lengths;

// One add_model call, cut down to the values that fading changes; k_length is the length of the
// transform's z axis, so it shows the scale that was drawn.
struct drawn {
    const urender::model* model;
    float k_length;
    u16 fade;
    bool faded;
};

// Stands in for the renderer and notes each model handed over. The two flag checks run on every
// call, so each drawing test also proves that overlays go out with all planes and without the hud
// mark.
class drawing_render final : public urender::server {
public:
    void add_model(gather_context&, const matrix_43T& transform, const gtl::intrusive_ptr<urender::model>& m,
                   bool all_planes, bool hud_mark, const urender::model_fade& fade) override
    {
        EXPECT_TRUE(all_planes);
        EXPECT_FALSE(hud_mark);
        draws.push_back({m.get(), axis_lengths(urender::from_43T(transform)).z, fade.value[0], fade.enabled});
    }
    std::vector<drawn> draws;
};

class overlays_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real pointer is put back in TearDown, since g_render outlives the fixture and would
        // otherwise point at a destroyed double.
        previous = g_render;
        g_render = &render;
        model = new vfx::named_model(str_shared("ray"));
        model->bounding_box = {{-1, -1, -1, 0}, {1, 1, 1, 0}};
        other_model = new vfx::named_model(str_shared("beam"));
        owner = overlay_owner(new registry_test::object);
    }
    void TearDown() override
    {
        g_render = previous;
        // One test adds a plane to the shared engine camera. Resetting and publishing it here
        // keeps that plane from hiding overlays in the tests that follow.
        engine.camera() = engine_camera();
        engine.publish_frame_view();
    }
    uobject::object_ref ref() const { return uobject::object_ref(owner.get()); }
    // One forward pass; how many overlays it drew.
    size_t draw()
    {
        // Clearing first makes the returned size the count of this pass alone, and leaves draws[0]
        // as the first overlay of this pass.
        render.draws.clear();
        overlays.render(*context());
        return render.draws.size();
    }
    static gather_context* context()
    {
        // The double never looks inside the context.
        alignas(16) static char storage[16];
        return reinterpret_cast<gather_context*>(storage);
    }
    // Object and model are fixed, so the key alone decides whether a call refreshes an overlay or
    // makes another; a different x does not make a new one.
    void add(float x, u32 duration, u32 key = 1, bool fade = false)
    {
        overlays.add_cheat_render(ref(), model, _vector{x, 0, 0, 1}, m4f_identity, 1.0f, duration, key, fade);
    }
    // Zero stands for an overlay that was not found.
    u32 expiry_of(u32 key = 1)
    {
        cheat_render found;
        return overlays.find(ref(), model, key, found) ? found.expiry : 0;
    }

    level_test::manual_clock clock;
    drawing_render render;
    urender::server* previous = nullptr;
    gtl::intrusive_ptr<vfx::named_model> model, other_model;
    overlay_owner owner;
    level_overlays overlays;
};

TEST_F(overlays_test, an_overlay_is_drawn_while_its_time_lasts)
{
    add(0, 100);
    EXPECT_EQ(draw(), 1u);
    clock.advance(50);
    EXPECT_EQ(draw(), 1u);
    clock.advance(49);
    EXPECT_EQ(draw(), 1u);
    // The draws at 0, 50 and 99 ms still show the overlay. At exactly 100 ms it has expired, so
    // the expiry moment itself is outside its life.
    clock.advance(1);
    EXPECT_EQ(draw(), 0u);
    EXPECT_EQ(overlays.live_count(), 0u);
    EXPECT_EQ(draw(), 0u);
}

TEST_F(overlays_test, one_entry_per_key_model_and_object_refreshed_only_to_a_later_expiry)
{
    const u32 start = engine.timing().engine_time();
    add(0, 100);
    add(0, 200);
    EXPECT_EQ(overlays.live_count(), 1u);
    EXPECT_EQ(expiry_of(), start + 200);
    add(0, 50);  // shorter: unchanged
    EXPECT_EQ(expiry_of(), start + 200);

    // Changing one part of the identity is enough for a new entry: key 2 with the first model,
    // then key 1 with the other model, which makes three.
    add(0, 100, 2);
    overlays.add_cheat_render(ref(), other_model, _vector{0, 0, 0, 1}, m4f_identity, 1.0f, 100, 1, false);
    EXPECT_EQ(overlays.live_count(), 3u);

    overlays.remove_cheat_render(ref(), 7);  // no such key
    EXPECT_EQ(draw(), 3u);
    // Removal names the object and the key but no model. Key 2 had one entry, so the two entries
    // under key 1 are left.
    overlays.remove_cheat_render(ref(), 2);
    EXPECT_EQ(draw(), 2u);
}

TEST_F(overlays_test, an_overlay_out_of_view_is_dropped_at_the_next_draw)
{
    // Everything beyond x = 10 is out of view.
    engine.camera().view._add(_plane{{1, 0, 0}, -10});
    // The plane measures x - 10: a point at x = 20 gives 10, on the hidden side, and one at x = 0
    // gives -10, in view.
    engine.publish_frame_view();
    add(0, 1000);
    add(20, 1000, 2);  // out of view: never made
    EXPECT_EQ(overlays.live_count(), 1u);
    // Key 1 already exists and 2000 is a later expiry, so the refresh is accepted and moves the
    // overlay to x = 20. The view is checked again at the draw, which drops it.
    add(20, 2000);  // the overlay moved out of view: dropped though time is left
    EXPECT_EQ(draw(), 0u);
    EXPECT_EQ(overlays.live_count(), 0u);
}

TEST_F(overlays_test, an_overlay_of_a_gone_object_is_neither_made_nor_drawn)
{
    add(0, 1000);
    // Taken while the object still lives. Calling ref() after the release would build a reference
    // from a null pointer and test an empty reference rather than one to a gone object.
    const uobject::object_ref kept = ref();
    owner = nullptr;
    EXPECT_EQ(draw(), 0u);
    overlays.add_cheat_render(kept, model, _vector{0, 0, 0, 1}, m4f_identity, 1.0f, 100, 1, false);
    EXPECT_EQ(overlays.live_count(), 0u);
}

TEST_F(overlays_test, a_fading_overlay_shrinks_to_its_end_scale_as_its_fade_value_falls)
{
    // The scale runs from (1, 1, 1) to (1, 1, 0) over 100 ms, so only the z axis shrinks, and
    // k_length follows the share of time that is left.
    overlays.add_cheat_render(ref(), model, _vector{0, 0, 0, 1}, m4f_identity, {1, 1, 1}, {1, 1, 0}, 100, 1, true);
    cheat_render set;
    ASSERT_TRUE(overlays.find(ref(), model, 1, set));
    EXPECT_EQ(set.fade.value[0], 65535);
    EXPECT_TRUE(set.fade.enabled);
    EXPECT_FLOAT_EQ(axis_lengths(urender::from_43T(set.transform)).z, 1.0f);

    struct step {
        // Milliseconds since the previous row, not since the start: the rows draw at 0, 50, 75 and
        // 95 ms.
        u32 ms;
        float k_length;
        u16 fade;
    };
    // Drawn with the values of the last add; each draw adds it again.
    const step steps[] = {{0, 1.0f, 65535}, {50, 1.0f, 65535}, {25, 0.5f, 32767}, {20, 0.25f, 16383}};
    // A draw shows the values stored by the draw before it. At 75 ms it shows what was computed at
    // 50 ms, 1 - 50/100 = 0.5 and 65535 * 0.5 cut to 32767; at 95 ms it shows the 0.25 computed at
    // 75 ms.
    for (const step& s : steps) {
        clock.advance(s.ms);
        ASSERT_EQ(draw(), 1u);
        EXPECT_NEAR(render.draws[0].k_length, s.k_length, 1e-4f);
        EXPECT_NEAR(render.draws[0].fade, s.fade, 1);
        EXPECT_TRUE(render.draws[0].faded);
    }
    // The stored entry is one step ahead of the last picture. The draw at 95 ms has left 5 of 100
    // ms in it, so z is 0.05 and the fade value about 65535 * 0.05 = 3276.
    ASSERT_TRUE(overlays.find(ref(), model, 1, set));
    EXPECT_NEAR(axis_lengths(urender::from_43T(set.transform)).z, 0.05f, 1e-4f);
    EXPECT_NEAR(set.fade.value[0], 3276, 1);
    EXPECT_FLOAT_EQ(axis_lengths(urender::from_43T(set.transform)).x, 1.0f);
}

} // namespace
