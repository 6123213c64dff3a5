// The charges and the grenade's view model without a level: where a sticky
// charge and a remote charge sit on the surface they hit (the vertical
// branch of the first, the normal of the second, and its side axis along
// the normal, which would make the pose NaN), the remote charge's empty
// fuse, the blank throw's and the detonator's records read back as written,
// the keepsakes an inventory remembers per slot, and the view model's
// throw start point and flame axes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/matrix4.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/throwables/grenades/c4.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "game/throwables/grenades/sticky_dynamite.h"
#include "game_data/throwable_writer.h"
#include "objects/spawning/uobject_t.h"

namespace charges_test {

float dot(const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const _vector& v) { return std::sqrt(dot(v, v)); }

void expect_frame(const _matrix& m)
{
    for (const _vector* axis : {&m.i, &m.j, &m.k}) {
        EXPECT_TRUE(std::isfinite(axis->x) && std::isfinite(axis->y) && std::isfinite(axis->z));
        EXPECT_NEAR(length(*axis), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(dot(m.i, m.j), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(m.j, m.k), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(m.i, m.k), 0.0f, 1e-4f);
}

// The sticky charge keeps its forward axis; its side axis is level,
// (-y, x, 0) within 1e-5 of vertical and (z, 0, -x) otherwise.
TEST(sticky_charge, sits_at_the_point_of_impact_with_its_own_forward_axis)
{
    const float tilt_01 = 0.1f * float(M_PI) / 180.0f, tilt_03 = 0.3f * float(M_PI) / 180.0f;
    struct row {
        const char* name;
        _vector forward;
        bool vertical_branch;
    };
    const row rows[] = {
        {"straight up", {0, 1, 0, 0}, true},
        {"0.1 degree off", {std::sin(tilt_01), std::cos(tilt_01), 0, 0}, true},
        {"0.3 degree off", {std::sin(tilt_03), std::cos(tilt_03), 0, 0}, false},
        {"level", {0.6f, 0, 0.8f, 0}, false},
    };
    const _vector at = {1, 2, 3, 1};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const _matrix m = sticky_dynamite::placed_on(r.forward, at);
        const _vector f = r.forward;
        const float l = r.vertical_branch ? std::sqrt(f.x * f.x + f.y * f.y) : std::sqrt(f.x * f.x + f.z * f.z);
        const _vector s = r.vertical_branch ? _vector{-f.y / l, f.x / l, 0, 0} : _vector{f.z / l, 0, -f.x / l, 0};
        EXPECT_NEAR(m.i.x, s.x, 1e-4f);
        EXPECT_NEAR(m.i.y, s.y, 1e-4f);
        EXPECT_NEAR(m.i.z, s.z, 1e-4f);
        EXPECT_NEAR(dot(m.k, f), 1.0f, 1e-4f) << "its own forward axis";
        EXPECT_EQ(m.c.x, 1);
        EXPECT_EQ(m.c.y, 2);
        EXPECT_EQ(m.c.z, 3);
    }
}

// The remote charge lies flat: up along the normal, at the point of impact;
// a side axis along the normal takes the forward axis laid into the surface
// (any axis of it when that vanishes too) instead of making NaN.
TEST(remote_charge, lies_flat_on_the_surface_normal_and_never_turns_nan)
{
    struct row {
        const char* name;
        _vector side, forward, normal;
    };
    const row rows[] = {
        {"a wall facing +x", {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"the floor", {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}},
        {"side along the normal", {1, 0, 0, 0}, {0, 0.6f, 0.8f, 0}, {1, 0, 0, 0}},
        {"side and forward along the normal", {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},
    };
    const _vector at = {4, 0.5f, -2, 1};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const _matrix m = c4::laid_on(r.side, r.forward, r.normal, at);
        expect_frame(m);
        EXPECT_NEAR(dot(m.j, r.normal), 1.0f, 1e-5f) << "up along the normal";
        EXPECT_NEAR(dot(m.k, r.normal), 0.0f, 1e-5f) << "forward within the surface";
        EXPECT_EQ(m.c.x, at.x);
        EXPECT_EQ(m.c.y, at.y);
        EXPECT_EQ(m.c.z, at.z);
    }
    // The side axis along the normal: forward is the old forward laid flat.
    const _matrix laid = c4::laid_on({1, 0, 0, 0}, {0, 0.6f, 0.8f, 0}, {1, 0, 0, 0}, at);
    EXPECT_NEAR(laid.k.y, 0.6f, 1e-4f);
    EXPECT_NEAR(laid.k.z, 0.8f, 1e-4f);
}

using charge = uobject_t<c4, 1, 25>;

TEST(remote_charge, lighting_sets_no_fuse_and_it_sticks_everywhere)
{
    c4::static_params record;
    gtl::intrusive_ptr<charge> placed(new charge);
    placed->uobject::params = &record;
    placed->on_load_static_data();
    placed->activate_timer(nullptr, {});
    EXPECT_EQ(placed->explode_time(), dynamite::no_time);
    EXPECT_TRUE(placed->allow_non_penetrable(nullptr));
    EXPECT_EQ(placed->placed_charge(), nullptr) << "no holder: nothing placed";
    placed->on_special_activate();
    EXPECT_FALSE(placed->exploded) << "nothing to set off";
}

// Both charges' records: the grenade's, then their own keys, saved back in
// the same order.
TEST(charges, their_records_read_back_as_written)
{
    for (u8 kind : {vfx::charge_sticky, vfx::charge_remote}) {
        SCOPED_TRACE(int(kind));
        vfx::grenade_record record;
        record.charge.kind = kind;
        record.charge.event_blank_throw = "leave";
        record.charge.on_explode = "boom";
        const vfx::bytes data = vfx::grenade_record_bytes(record, true);
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
        ASSERT_TRUE(in);
        const u16 version = in->r_u16(0, "version");
        c4::static_params params;
        if (kind == vfx::charge_remote)
            params.load(*in, version);
        else
            params.sticky_dynamite::static_params::load(*in, version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(params.event_blank_throw, str_shared("leave"));
        if (kind == vfx::charge_remote) {
            EXPECT_EQ(params.on_explode, str_shared("boom"));
        }
    }
}

// ---- keepsakes ------------------------------------------------------------------------------------

// A world object that is its own inventory item.
struct kept_item final : public uobject, public inventory_item {
    kept_item(u32 limit, u32 slot) : limit(limit), kept_slot(slot) {}
    uobject* item_object() override { return this; }
    inventory_item* dcast_inventory_item() override { return this; }
    bool can_take() const override { return true; }
    u32 item_slot() const override { return kept_slot; }
    using inventory_item::units;
    u32 units() const override { return 1; }
    u32 keepsakes_count() const override { return limit; }
    void on_keepsakes_max() override { ++*pushed_out; }
    u32 limit;
    u32 kept_slot;
    int* pushed_out = nullptr;
};

TEST(keepsakes, a_slot_remembers_up_to_its_count_and_the_oldest_goes_first)
{
    inventory kept;
    int told[6] = {};
    gtl::intrusive_ptr<kept_item> never(new kept_item(0, 3));
    never->pushed_out = &told[4];
    kept.keepsakes_process(never.get());
    EXPECT_EQ(kept.find_keepsakes(3), nullptr) << "a count of 0 is never remembered";

    gtl::intrusive_ptr<kept_item> other(new kept_item(3, 14));
    other->pushed_out = &told[5];
    kept.keepsakes_process(other.get());
    std::vector<gtl::intrusive_ptr<kept_item>> items;
    for (int i = 0; i < 4; ++i) {
        items.emplace_back(new kept_item(3, 18));
        items.back()->pushed_out = &told[i];
        kept.keepsakes_process(items.back().get());
    }
    EXPECT_EQ(kept.keepsake_count(), 4u) << "three of slot 18 and one of slot 14";
    EXPECT_EQ(told[0], 1) << "the fourth pushed the first out";
    EXPECT_EQ(told[5], 0) << "the other slot's item does not count";
    EXPECT_EQ(kept.find_keepsakes(3), nullptr) << "other slots keep nothing";

    kept.destroy_keepsakes(18);
    EXPECT_EQ(kept.keepsake_count(), 3u) << "one slot: the first forgotten, not told";
    EXPECT_EQ(told[1] + told[2] + told[3], 0);
    items[3].reset();
    items.emplace_back(new kept_item(3, 18));
    items.back()->pushed_out = &told[4];
    kept.keepsakes_process(items.back().get());
    EXPECT_EQ(kept.keepsake_count(), 3u) << "a gone object is dropped before counting";
    kept.destroy_keepsakes(255);
    EXPECT_EQ(kept.find_keepsakes(18), nullptr);
    EXPECT_EQ(kept.keepsake_count(), 0u);
    EXPECT_EQ(told[1] + told[2] + told[4] + told[5], 3) << "every slot: each told";
}

// ---- the view model -----------------------------------------------------------------------------

TEST(grenade_view_model, the_throw_is_pulled_back_below_1_7_m_and_flames_turn_x_to_z)
{
    const _vector at = {1, 1.5f, 2, 1};
    const _vector view = {0, 0, 1, 0};
    const _vector near = dynamite_hud_item::pulled_back(at, view, 0.5f);
    EXPECT_NEAR(near.z, 2 - 1.2f, 1e-5f) << "1.2 m back at 0.5 m";
    for (float d : {1.7f, 3.0f}) {
        const _vector far = dynamite_hud_item::pulled_back(at, view, d);
        EXPECT_EQ(far.z, at.z) << d;
    }
    const _matrix m = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}};
    const _matrix turned = matrix4::mul(_matrix::x2z(), m);
    EXPECT_EQ(turned.i.x, 4);
    EXPECT_EQ(turned.j.x, 7);
    EXPECT_EQ(turned.k.x, 1);
    EXPECT_EQ(turned.c.x, 10);
}

// A pair enters the render state only when both lists have room: the
// fifteenth transform is never overwritten by a flame whose model is
// skipped.
TEST(grenade_view_model, a_full_render_state_takes_no_flame)
{
    hud_renderstate state;
    const matrix_43T t = matrix4::to_43T(matrix4::identity());
    for (u32 i = 0; i < hud_renderstate::max_extra; ++i)
        ASSERT_TRUE(state.add_extra(nullptr, t));
    EXPECT_FALSE(state.add_extra(nullptr, t));
    EXPECT_EQ(state.transform_count, hud_renderstate::max_extra);
    EXPECT_EQ(state.model_count, hud_renderstate::max_extra);
}

} // namespace charges_test
