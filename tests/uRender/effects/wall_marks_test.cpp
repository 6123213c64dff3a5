// The wall marks: which marks are refused (overlap, the list's limit, no
// size, no model), where an aligned mark lands on its grid, the ageing in
// and out of sight with the crowding factor, the screen-size score, the
// static vertices, adds racing a quick load's emptying, and adds racing
// the level's unload, which destroys the server. The dynamic marks need a
// skinned body: the renderer's engine tests add them to the demo ragdoll.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "uRender/effects/wall_marks.h"
#include "uRender/effects/wmark_slot.h"
#include "vEdiroz/game/game_material.h"

namespace {

using urender::wmark_server;
using urender::wmark_view;

const gtl::weak_ptr<uobject> no_target;
constexpr float pi = 3.14159265f;

// Restores the console variables a test changes.
struct wmark_settings {
    s32 limit = urender::r_wmark_limit;
    float lifetime = urender::r_wmark_lifetime;
    float shift = urender::r_wmark_geom_shift;
    ~wmark_settings()
    {
        urender::r_wmark_limit = limit;
        urender::r_wmark_lifetime = lifetime;
        urender::r_wmark_geom_shift = shift;
    }
};

// A frustum that holds everything, and one that holds nothing.
frustum everything()
{
    frustum f;
    f._finalize();
    return f;
}

frustum nothing()
{
    frustum f;
    f._add(_plane{{0, 1, 0}, 1000});
    f._finalize();
    return f;
}

float length(const _vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void add_floor_mark(wmark_server& server, float x, float z, float size = 0.1f)
{
    server.add_bulletmark(0, {x, 0, z, 1}, {0, 1, 0, 0}, size, false, no_target, 0xFFFF, pi / 12, {0, 0, 0, 0});
}

TEST(wall_marks, an_overlapping_static_mark_is_dropped_and_the_old_one_stays)
{
    wmark_server server;
    add_floor_mark(server, 0, 0);
    const _vec3<float> first = server.static_mark(0).centre;
    // The largest two radii of size 0.1 sum to 0.115: 0.05 apart overlaps.
    add_floor_mark(server, 0.05f, 0);
    ASSERT_EQ(server.static_count(), 1u);
    EXPECT_EQ(server.static_mark(0).centre.x, first.x);
    add_floor_mark(server, 0.2f, 0);
    EXPECT_EQ(server.static_count(), 2u);
    // The rule as the add operations apply it.
    EXPECT_FALSE(server._bmark_canbe_added({0.1f, 0, 0}, 0.06f));
    EXPECT_TRUE(server._bmark_canbe_added({0.1f, 0, 1}, 0.06f));
}

TEST(wall_marks, the_static_list_stops_one_past_its_limit_for_static_and_aligned_marks)
{
    wmark_settings keep;
    urender::r_wmark_limit = 32;
    wmark_server server;
    for (u32 i = 0; i < 40; ++i)
        add_floor_mark(server, float(i), 0);
    EXPECT_EQ(server.static_count(), 33u);
    server.add_bulletmark(0, {0, 0, 50, 1}, {0, 1, 0, 0}, 0.5f, true, no_target, 0xFFFF, 0, {0, 0, 0, 0});
    EXPECT_EQ(server.static_count(), 33u);
}

TEST(wall_marks, a_mark_of_no_size_is_not_added)
{
    wmark_server server;
    for (float size : {0.0f, -1.0f, NAN}) {
        add_floor_mark(server, 0, 0, size);
        server.add_bulletmark(0, {0, 0, 0, 1}, {0, 1, 0, 0}, size, true, no_target, 0xFFFF, 0, {0, 0, 0, 0});
    }
    EXPECT_EQ(server.static_count(), 0u);
}

TEST(wall_marks, an_aligned_mark_on_a_wall_facing_x_sits_on_the_half_metre_grid)
{
    wmark_server server;
    const float shift = urender::r_wmark_geom_shift;
    server.add_bulletmark(0, {1.23f, 2.71f, 5.05f, 1}, {1, 0, 0, 0}, 0.5f, true, no_target, 0xFFFF, 0, {0, 0, 0, 0});
    ASSERT_EQ(server.static_count(), 1u);
    const wmark_server::bmark& mark = server.static_mark(0);
    EXPECT_NEAR(mark.centre.x, 1.23f + 2 * shift, 1e-5f);
    EXPECT_NEAR(mark.centre.y, 2.75f, 1e-5f);
    EXPECT_NEAR(mark.centre.z, 5.25f, 1e-5f);
    EXPECT_FLOAT_EQ(mark.radius, 0.25f);
    // A quarter turn in the wall's plane.
    EXPECT_NEAR(mark.tangent.x, 0, 1e-6f);
    EXPECT_NEAR(length(mark.tangent), 1, 1e-5f);
    EXPECT_EQ(mark.extra.x, 0);
}

TEST(wall_marks, an_aligned_mark_on_a_flat_target_frame_falls_back_to_the_world_grid)
{
    wmark_server server;
    const _matrix flat = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    server.add_aligned_mark(0, {1.23f, 2.71f, 5.05f, 1}, {1, 0, 0, 0}, 0.5f, flat);
    ASSERT_EQ(server.static_count(), 1u);
    EXPECT_NEAR(server.static_mark(0).centre.y, 2.75f, 1e-5f);
}

TEST(wall_marks, a_static_mark_lies_in_the_surface_moved_out_along_its_normal)
{
    wmark_server server;
    const _vector normal = {0, 0, -2, 0};
    server.add_bulletmark(0, {1, 2, 3, 1}, normal, 0.2f, false, no_target, 0xFFFF, pi / 12, {0, 0, 0, 0});
    ASSERT_EQ(server.static_count(), 1u);
    const wmark_server::bmark& mark = server.static_mark(0);
    EXPECT_NEAR(mark.centre.z, 3 - 2 * urender::r_wmark_geom_shift, 1e-5f);
    EXPECT_NEAR(mark.normal.z, -1, 1e-6f);
    EXPECT_NEAR(mark.tangent.z, 0, 1e-5f);
    EXPECT_NEAR(length(mark.tangent), 1, 1e-5f);
    // 0.7 to 1.15 of half the size.
    EXPECT_GE(mark.radius, 0.07f - 1e-6f);
    EXPECT_LE(mark.radius, 0.115f + 1e-6f);
}

TEST(wall_marks, out_of_sight_a_mark_lives_its_lifetime_over_the_crowding_and_in_sight_ten_times_as_long)
{
    struct row {
        frustum sight;
        float seconds;
    };
    const float crowding = 1 + 2.0f / float(urender::r_wmark_limit);
    const row rows[] = {{nothing(), 90 / crowding}, {everything(), 900 / crowding}};
    for (const row& r : rows) {
        wmark_server server;
        add_floor_mark(server, 0, 5);
        wmark_view view;
        view.eye = {0, 1, 0, 1};
        view.dt = 0.5f;
        view.threshold = 1e9f;
        u16 listed[4];
        u32 passes = 0;
        while (server.static_count() == 1 && passes < 10000) {
            server.cull_static(view, r.sight, listed, 4);
            ++passes;
        }
        // Removed in the first pass in which the life falls below zero.
        EXPECT_NEAR(float(passes) * view.dt, r.seconds, 2 * view.dt);
    }
}

TEST(wall_marks, only_marks_large_enough_on_screen_and_facing_the_eye_are_listed)
{
    wmark_server server;
    add_floor_mark(server, 0, 2);
    add_floor_mark(server, 10, 2);
    const frustum sight = everything();
    wmark_view view;
    // The near mark scores at least 4e-4, the far one at most 2e-5.
    view.eye = {0, 1, 0, 1};
    view.threshold = 1e-4f;
    u16 listed[4];
    ASSERT_EQ(server.cull_static(view, sight, listed, 4), 1u);
    EXPECT_EQ(listed[0], 0);
    // Both seen edge-on from the floor's plane: they score 0.
    view.eye = {10, server.static_mark(1).centre.y, 0, 1};
    view.threshold = 1e-9f;
    EXPECT_EQ(server.cull_static(view, sight, listed, 4), 0u);
    view.threshold = 0;
    EXPECT_EQ(server.cull_static(view, sight, listed, 4), 2u);
    // The list stops at its capacity.
    EXPECT_EQ(server.cull_static(view, sight, listed, 1), 1u);
}

// Eleven marks, their ids in the extra vector, some spent: the pass works
// four marks at a time and must age, remove and list exactly as one at a
// time would, the last mark moving into a spent one's place and being
// looked at next (also when it is spent itself, or the spent mark is last).
TEST(wall_marks, the_cull_removes_spent_marks_and_lists_the_rest_in_list_order)
{
    struct row {
        const char* name;
        std::vector<u32> spent;
    };
    const row rows[] = {{"none", {}},
                        {"first of a four", {0}},
                        {"two in a row", {1, 2}},
                        {"the one moved in is spent too", {3, 10}},
                        {"the last", {10}},
                        {"a whole four", {4, 5, 6, 7}},
                        {"all", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wmark_server server;
        for (u32 i = 0; i < 11; ++i)
            server.add_static_mark(0, {float(i), 0, 5, 1}, {0, 1, 0, 0}, 0.2f, 0, {float(i), 0, 0, 0});
        ASSERT_EQ(server.static_count(), 11u);
        // The one-at-a-time removal, on the ids.
        std::vector<u32> expected;
        for (u32 i = 0; i < 11; ++i)
            expected.push_back(i);
        for (u32 i = 0; i < expected.size();) {
            if (std::find(r.spent.begin(), r.spent.end(), expected[i]) == r.spent.end()) {
                ++i;
                continue;
            }
            expected[i] = expected.back();
            expected.pop_back();
        }
        for (u32 id : r.spent)
            server.static_mark(id).life = 1e-3f;
        // Marks 7 to 10 lie beyond the plane x = 6.5, out of sight.
        frustum sight;
        sight._add(_plane{{1, 0, 0}, -6.5f});
        sight._finalize();
        wmark_view view;
        view.eye = {5, 3, 5, 1};
        view.dt = 0.1f;
        const float crowding = 1 + 2 * 11.0f / float(urender::r_wmark_limit);
        u16 listed[16];
        const u32 count = server.cull_static(view, sight, listed, 16);
        ASSERT_EQ(server.static_count(), expected.size());
        std::vector<u16> seen;
        for (u32 i = 0; i < expected.size(); ++i) {
            const wmark_server::bmark& mark = server.static_mark(i);
            EXPECT_EQ(mark.extra.x, float(expected[i]));
            const bool in_sight = expected[i] <= 6;
            const float rate = in_sight ? urender::r_wmark_fade_visible : urender::r_wmark_fade_hidden;
            EXPECT_FLOAT_EQ(mark.life, urender::r_wmark_lifetime - view.dt * rate * crowding);
            if (in_sight)
                seen.push_back(u16(i));
        }
        EXPECT_EQ(std::vector<u16>(listed, listed + count), seen);
    }
}

// The pass fills eight marks at a time, then one at a time: the same
// vertices as fill_four_vertices, also past an index beyond the list
// (emptied since the cull), which gets an empty quad.
TEST(wall_marks, the_passs_fill_writes_what_fill_four_vertices_writes)
{
    wmark_server server;
    for (u32 i = 0; i < 6; ++i)
        server.add_static_mark(u16(i * 0x0101), {float(i), 0.1f * float(i), 5, 1},
                               {0.3f * float(i), 1, -0.2f, 0}, 0.2f + 0.05f * float(i), 0.3f, {float(i), 0, 0, 0});
    ASSERT_EQ(server.static_count(), 6u);
    server.static_mark(2).life = 30;
    struct row {
        const char* name;
        std::vector<u16> listed;
    };
    const row rows[] = {{"eight and a tail", {5, 0, 3, 2, 1, 4, 0, 5, 3, 40, 1}},
                        {"beyond the list within the eight", {5, 0, 3, 2, 40, 4, 0, 5, 3, 1}},
                        {"sixteen", {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0, 2, 2, 4, 4}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const u32 count = u32(r.listed.size());
        std::vector<vformat::v_level> one(4 * count), batch(4 * count, vformat::v_level{1, 1, 1, 1, 1, 1, 1, 1, {1, 1}});
        vformat::v_level* out = one.data();
        for (u16 index : r.listed) {
            if (index < server.static_count()) {
                server.fill_four_vertices(out, server.static_mark(index));
            } else {
                std::fill_n(out, 4, vformat::v_level{});
                out += 4;
            }
        }
        server.fill_static_vertices(batch.data(), r.listed.data(), count);
        EXPECT_EQ(std::memcmp(one.data(), batch.data(), one.size() * sizeof(vformat::v_level)), 0);
    }
}

TEST(wall_marks, static_vertices_carry_the_square_the_packed_normal_and_the_remaining_life)
{
    wmark_settings keep;
    urender::r_wmark_lifetime = 90;
    wmark_server server;
    server.add_static_mark(0x0201, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.2f, 0, {7.9f, 0, 0, 0});
    ASSERT_EQ(server.static_count(), 1u);
    wmark_server::bmark& mark = server.static_mark(0);
    mark.life = 45;
    mark.tangent = {1, 0, 0, 0};
    mark.radius = 0.5f;
    vformat::v_level vertices[4];
    vformat::v_level* out = vertices;
    server.fill_four_vertices(out, mark);
    EXPECT_EQ(out, vertices + 4);
    // b = tangent × normal = (1,0,0) × (0,1,0) = (0,0,1).
    const float corners[4][3] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(vertices[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(vertices[i].z, corners[i][2]);
        // Alpha ⌊127.5 + 0.5⌋, red and blue 0.5 → 128, green 1 → 255.
        EXPECT_EQ(vertices[i].normal, 0x8080FF80u);
        EXPECT_EQ(vertices[i].extra, 7u);
        EXPECT_EQ(vertices[i].zero, 0u);
    }
    // While the atlas's size is unknown (here a texture without its
    // description, 1 x 1) one cell covers it: cell (1, 2) starts past the
    // texture's edge and every coordinate saturates.
    EXPECT_EQ(server.cell_width(), 1.0f);
    EXPECT_EQ(server.cell_height(), 1.0f);
    EXPECT_EQ(vertices[1].u, 32767);
    EXPECT_EQ(vertices[1].v, 32767);
    // Red from the normal's x, blue from its z: 0.5 → 128, 0.98 → 250,
    // 0.64 → 163.
    mark.normal = {0, 0.96f, 0.28f, 0};
    out = vertices;
    server.fill_four_vertices(out, mark);
    EXPECT_EQ(vertices[0].normal, 0x8080FAA3u);
}

TEST(wall_marks, orthonormalize_makes_b_a_unit_axis_across_a)
{
    _vector a = {2, 0, 0, 0}, b = {3, 4, 0, 0};
    const _vector& made = urender::orthonormalize(a, b);
    EXPECT_EQ(&made, &b);
    EXPECT_FLOAT_EQ(a.x, 1);
    EXPECT_NEAR(b.x, 0, 1e-6f);
    EXPECT_FLOAT_EQ(b.y, 1);
}

TEST(wall_marks, a_dynamic_mark_needs_a_live_target_with_a_skinned_model)
{
    wmark_server server;
    server.add_dynamic_mark(0, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.1f, no_target, 0, {0, 0, 0, 0});
    EXPECT_EQ(server.dynamic_count(), 0u);
    EXPECT_EQ(server.static_count(), 0u);
}

TEST(wall_marks, adds_from_many_threads_meet_the_emptying_of_a_quick_load_safely)
{
    wmark_server server;
    std::vector<std::thread> threads;
    for (u32 t = 0; t < 4; ++t)
        threads.emplace_back([&server, t] {
            for (u32 i = 0; i < 300; ++i)
                add_floor_mark(server, float(i % 40), float(t) * 10 + float(i / 40));
        });
    for (u32 i = 0; i < 50; ++i)
        server.unload_static();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(server.static_count(), u32(urender::r_wmark_limit) + 1);
    server.unload_static();
    EXPECT_EQ(server.static_count(), 0u);
}

// Bullet jobs keep adding while levels load and unload: no add reaches a
// server that is gone (the sanitizers catch one that does), an add without
// a level adds nothing, and each level starts with no marks.
TEST(wall_marks, adds_from_many_threads_meet_the_levels_load_and_unload_safely)
{
    urender::wmark_slot slot;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (u32 t = 0; t < 4; ++t)
        threads.emplace_back([&slot, &stop, t] {
            for (u32 i = 0; !stop.load(); i = (i + 1) % 400)
                slot.add_bulletmark(0, {float(i % 40), 0, float(t) * 10 + float(i / 40), 1}, {0, 1, 0, 0}, 0.1f, false,
                                    no_target, 0xFFFF, pi / 12, {0, 0, 0, 0});
        });
    for (u32 level = 0; level < 20; ++level) {
        slot.make();
        std::this_thread::yield();
        slot.unload_static();
        slot.drop();
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(slot.server(), nullptr);
    slot.add_bulletmark(0, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.1f, false, no_target, 0xFFFF, 0, {0, 0, 0, 0});
    EXPECT_EQ(slot.server(), nullptr) << "no level, no marks";
    slot.make();
    ASSERT_NE(slot.server(), nullptr);
    EXPECT_EQ(slot.server()->static_count(), 0u) << "a new level starts with no marks";
}

} // namespace
