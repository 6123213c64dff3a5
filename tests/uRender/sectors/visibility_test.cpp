// The software visibility against a depth image of the tests' own: boxes
// behind a wall and through a hole in it, the near plane, the disc
// percentage, polygons, the light volumes, and no image at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/lights/rlight.h"
#include "uRender/sectors/visibility_context.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// At 90 degrees the image is 2z wide at depth z, so one of its 16 texels covers z / 8: 1.25 m at
// 10 m and 2.5 m at 20 m.
constexpr s32 size = 16;
constexpr float near_plane = 0.1f, far_plane = 100.0f;

// The camera at the origin looking along +z, 90 degrees.
const _matrix camera = urender::perspective(90.0f, 1.0f, near_plane, far_plane);

// z / w of a point at depth z in front of the camera.
float depth_at(float z) { return far_plane / (far_plane - near_plane) * (1 - near_plane / z); }

// A depth image that starts at 1.0 everywhere, the far plane, which hides nothing.
struct image {
    std::vector<float> texels = std::vector<float>(size * size, 1.0f);

    image& wall(float z)
    {
        // A wall at 5 m is stored as 100 / 99.9 x (1 - 0.1 / 5) = 0.981. Larger values are farther
        // away.
        std::fill(texels.begin(), texels.end(), depth_at(z));
        return *this;
    }
    // Row 0 is the top of the image, so a point above the view axis falls in rows 0 to 7.
    float& at(s32 row, s32 column) { return texels[size_t(row * size + column)]; }

    visibility_context context()
    {
        visibility_context c;
        // A new context starts with the engine camera's matrix, so the test's own camera has to
        // replace it.
        c.set_view_projection(camera);
        c.use_image(texels.data(), size, size, size);
        return c;
    }
};

_aabb3 box(float x, float y, float z, float half) { return {{x - half, y - half, z - half, 0}, {x + half, y + half, z + half, 0}}; }

TEST(visibility, a_box_behind_a_wall_is_hidden_and_a_single_far_texel_shows_it)
{
    image depth;
    depth.wall(5);
    EXPECT_FALSE(depth.context().visible(box(0, 0, 10, 1), camera));
    EXPECT_TRUE(depth.context().visible(box(0, 0, 3, 1), camera)) << "in front of the wall";
    // The box's near face is at z = 9, where its edges project to 8 x (1 - 1/9) = 7.1 and 8.9. It
    // covers texels 7 and 8 both ways, so one open texel at (8, 8) is enough to show it.
    depth.at(8, 8) = 1.0f;
    EXPECT_TRUE(depth.context().visible(box(0, 0, 10, 1), camera));
    // This box lies in the lower left corner, within columns 0 to 2, so the open texel does not
    // count for it.
    EXPECT_FALSE(depth.context().visible(box(-8, -8, 10, 1), camera)) << "its own rectangle has no hole";
}

// A huge or damaged model's box projects to screen positions no integer
// holds: the rectangle is clamped before the conversion (UBSan reports an
// unclamped one).
TEST(visibility, boxes_projecting_beyond_every_integer_are_judged_on_the_image_edge)
{
    image depth;
    depth.wall(5);
    // The right side is close to the largest float, and the projected position is far beyond any
    // 32-bit integer. After clamping, the box is judged by column 15 alone.
    const _aabb3 wide = {{1e37f, -1, 10, 0}, {3e38f, 1, 12, 0}};
    EXPECT_FALSE(depth.context().visible(wide, camera)) << "behind the wall on the right edge";
    depth.at(8, size - 1) = 1.0f;
    EXPECT_TRUE(depth.context().visible(wide, camera)) << "the edge texel open";
    const _aabb3 left = {{-3e38f, -1, 10, 0}, {-1e37f, 1, 12, 0}};
    // The texel opened in column 15 is still open; this box is clamped to column 0, where the wall
    // hides it.
    EXPECT_FALSE(depth.context().visible(left, camera));
}

TEST(visibility, a_box_across_the_near_plane_is_visible_whatever_the_image)
{
    image depth;
    depth.wall(0.2f);
    // The box reaches from z = -0.5 to 0.5, and corners behind the eye have no usable projection.
    // It counts as visible although the wall at 0.2 m is in front of part of it.
    EXPECT_TRUE(depth.context().visible(box(0, 0, 0, 0.5f), camera));
}

TEST(visibility, without_an_image_everything_is_visible)
{
    // No image is given, as before the first depth read-back; the answer must then be the one that
    // hides nothing.
    visibility_context c;
    c.set_view_projection(camera);
    EXPECT_TRUE(c.visible(box(0, 0, 10, 1), camera));
    EXPECT_FLOAT_EQ(c.percentage({0, 0, 10, 1}, 2, camera), 1.0f);
    EXPECT_TRUE(c.visible_sphere_mdl({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 50}}}));
}

TEST(visibility, the_disc_percentage_counts_the_uncovered_weight)
{
    image depth;
    // Only columns 0 to 7 are covered, so a disc on the view axis is half hidden.
    for (s32 row = 0; row < size; ++row)
        for (s32 column = 0; column < size / 2; ++column)
            depth.at(row, column) = depth_at(5);
    const visibility_context c = depth.context();
    const float half = c.percentage({0, 0, 10, 1}, 2, camera);
    // The samples are weighted, so the result is only near one half and the bounds are wide.
    EXPECT_GT(half, 0.3f);
    EXPECT_LT(half, 0.7f);
    EXPECT_FLOAT_EQ(c.percentage({0, 0, -10, 1}, 2, camera), 0.0f) << "behind the camera";
    EXPECT_FLOAT_EQ(c.percentage({100, 0, 10, 1}, 2, camera), 0.0f) << "off the image";
    // The centre projects to column 8 x 1.5 = 12 and the radius to 0.8 texels, so the whole disc
    // lies in the uncovered half.
    EXPECT_FLOAT_EQ(c.percentage({5, 0, 10, 1}, 1, camera), 1.0f) << "in the open half";
}

// A rectangle facing the camera, its corners in order round the outline. A negative `height_half`
// makes it square.
visibility_context::polygon square(float half, float z, float height_half = -1)
{
    const float h = height_half < 0 ? half : height_half;
    visibility_context::polygon p;
    for (const auto& [x, y] : {std::pair{-half, -h}, std::pair{-half, h}, std::pair{half, h}, std::pair{half, -h}})
        (void)p.push_back({x, y, z, 1});
    return p;
}

TEST(visibility, polygons_behind_a_wall_a_sliver_and_too_many_points_are_hidden)
{
    image depth;
    EXPECT_TRUE(depth.context().visible(square(3, 10)));
    depth.wall(5);
    EXPECT_FALSE(depth.context().visible(square(3, 10)));
    depth.at(8, 8) = 1.0f;
    EXPECT_TRUE(depth.context().visible(square(3, 10)));
    // 2 cm high at 10 m is 0.016 of a texel. It is hidden for having no height on the image,
    // although the texel at (8, 8) is still open.
    EXPECT_FALSE(depth.context().visible(square(3, 10, 0.01f))) << "a single texel row";
    visibility_context::polygon many;
    // The circle has the same reach as the square that was just visible and also covers the open
    // texel, so only its number of points can hide it.
    for (int i = 0; i < 17; ++i) {
        const float a = 6.2831853f * float(i) / 17.0f;
        (void)many.push_back({3 * std::cos(a), 3 * std::sin(a), 10, 1});
    }
    EXPECT_FALSE(depth.context().visible(many));
}

// Three rows with the translation in the last column, the transposed layout the light volumes
// take.
matrix_43T placed(float scale, float x, float y, float z)
{
    return {{{scale, 0, 0, x}, {0, scale, 0, y}, {0, 0, scale, z}}};
}

TEST(visibility, light_volumes_behind_a_wall_hide_and_one_around_the_eye_shows)
{
    image depth;
    depth.wall(5);
    const visibility_context c = depth.context();
    // Centred 15 m behind the wall and scaled by 4, these volumes stay behind it as a whole. The
    // ones below, centred at 2 or 3 m, lie in front of it at least in part.
    EXPECT_FALSE(c.visible_sphere_mdl(placed(4, 0, 0, 20)));
    EXPECT_FALSE(c.visible_box_mdl(placed(4, 0, 0, 20)));
    EXPECT_FALSE(c.visible_cone_mdl(placed(4, 0, 0, 20)));
    EXPECT_FALSE(c.visible_sphere_part_mdl(placed(4, 0, 0, 20)));
    EXPECT_TRUE(c.visible_sphere_mdl(placed(4, 0, 0, 3)));
    EXPECT_TRUE(c.visible_box_mdl(placed(4, 0, 0, 3)));
    EXPECT_TRUE(c.visible_cone_mdl(placed(4, 0, 0, 2)));
    EXPECT_TRUE(c.visible_sphere_part_mdl(placed(4, 0, 0, 2)));
    image close;
    // The wall is just 1 cm beyond the near plane, so it would hide nearly anything that does not
    // reach the eye.
    close.wall(0.11f);
    EXPECT_TRUE(close.context().visible_sphere_mdl(placed(4, 0, 0, 0))) << "the eye inside the light's sphere";
}

// The texel rays interpolate between the rectangle's corners, which a
// rectangle one texel wide or high does not have: such a volume is kept.
TEST(visibility, a_light_volume_within_one_texel_is_visible_even_behind_a_wall)
{
    image depth;
    depth.wall(5);
    const visibility_context c = depth.context();
    const matrix_43T small = placed(0.2f, 1.25f, 1.25f, 20); // inside texel (7, 8) of 2.5 m at 20 m
    // The volume is 15 m behind the wall, and its 0.2 m scale is 0.08 of a texel there, so it
    // shows only because its rectangle has no second corner to interpolate to.
    EXPECT_TRUE(c.visible_sphere_mdl(small));
    EXPECT_TRUE(c.visible_box_mdl(small));
    EXPECT_TRUE(c.visible_cone_mdl(small));
    EXPECT_TRUE(c.visible_sphere_part_mdl(small));
}

// After a resize the read-back may still hold the old size: only the rows
// and columns both sizes share are copied, the rest of the image is kept.
TEST(visibility, the_depth_copy_reverses_the_rows_and_copies_only_what_both_sizes_share)
{
    // Read-back rows, the bottom row first: value = 10 x row + column.
    constexpr u32 pitch = 8 * sizeof(float);
    // The rows are 8 floats wide while the cases use at most 3 of them, so a copy that steps by
    // the width instead of the pitch reads wrong values.
    std::vector<float> rows(8 * 4);
    for (u32 r = 0; r < 4; ++r)
        for (u32 column = 0; column < 8; ++column)
            rows[r * 8 + column] = float(10 * r + column);
    // The larger image gets 10, 11 in its first row and 0, 1 in its second, with the last two
    // columns and the third row untouched. The smaller one gets 30, 31, from the last of the four
    // read-back rows, since the rows are counted from the end of the read-back and not of the
    // image.
    const struct {
        const char* name;
        u32 width, height, rows_width, rows_height;
    } cases[] = {{"same size", 3, 2, 3, 2}, {"image larger", 4, 3, 2, 2}, {"image smaller", 2, 1, 3, 4}};
    for (const auto& c : cases) {
        // Filled with -1, which no read-back row contains, so an untouched texel can be told from
        // a copied 0.
        std::vector<float> image(c.width * c.height, -1.0f);
        copy_rows_reversed(image.data(), c.width, c.height, reinterpret_cast<const u8*>(rows.data()), c.rows_width,
                           c.rows_height, pitch);
        for (u32 r = 0; r < c.height; ++r)
            for (u32 column = 0; column < c.width; ++column) {
                const bool shared = r < c.rows_height && column < c.rows_width;
                const float expected = shared ? float(10 * (c.rows_height - 1 - r) + column) : -1.0f;
                EXPECT_EQ(image[r * c.width + column], expected) << c.name << " row " << r << " column " << column;
            }
    }
}

TEST(visibility, debug_pixels_are_blue_where_nothing_was_drawn_and_grey_by_the_fourth_power_elsewhere)
{
    // Each channel is 255 times the fourth power, rounded: 0.99 gives 244.95, so 0xF5. Only
    // exactly 1.0 is blue. The even power makes -1 white, 2 is clamped to 255, and a NaN, which
    // compares false with everything, has to end as 0.
    const struct {
        float depth;
        u32 pixel;
    } cases[] = {{1.0f, 0x0000FF},   {0.0f, 0},        {0.5f, 0x101010}, // 255/16 = 15.9
                 {0.99f, 0xF5F5F5},  {-1.0f, 0xFFFFFF}, {2.0f, 0xFFFFFF}, {std::nanf(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(depth_debug_pixel(c.depth), c.pixel) << c.depth;
}

// The image is drawn a frame late, so by default the tests project with the
// camera of the frame before; "r_zbuffer4x 1" takes the current one.
TEST(visibility, r_zbuffer4x_1_tests_with_the_current_camera_and_0_or_2_with_the_previous)
{
    const _matrix before = urender::perspective(90.0f, 1.0f, near_plane, far_plane);
    const _matrix now = urender::perspective(60.0f, 2.0f, near_plane, far_plane);
    // Each update takes the engine's camera as the current one and moves the last to the previous,
    // so two updates are needed to make the two differ.
    engine.camera().view_projection = before;
    rimpl.update();
    engine.camera().view_projection = now;
    rimpl.update();
    const struct {
        const char* setting;
        const _matrix& expected;
    } cases[] = {{"r_zbuffer4x 1", now}, {"r_zbuffer4x 0", before}, {"r_zbuffer4x 2", before}};
    for (const auto& c : cases) {
        console()->execute("%s", c.setting);
        // The context is built anew for each case because it picks its matrix when constructed; no
        // further update is needed after the setting changes.
        const _matrix m = visibility_context().view_projection();
        // The matrix is taken over unchanged and not computed again, so it can be compared bit by
        // bit.
        EXPECT_EQ(0, std::memcmp(&m, &c.expected, sizeof m)) << c.setting;
    }
}

} // namespace

namespace {

gtl::intrusive_ptr<urender::rlight> light_at(float x, float y, float z, float radius)
{
    gtl::intrusive_ptr<urender::rlight> light(new urender::rlight);
    light->center = {x, y, z};
    light->radius = radius;
    return light;
}

TEST(visibility, lights_hidden_behind_a_wall_leave_the_list_and_the_rest_keep_their_order)
{
    image depth;
    depth.wall(5);
    depth.at(8, 8) = 1.0f;
    // These pointers own the lights; the list below holds plain pointers and must not outlive
    // them.
    const gtl::intrusive_ptr<urender::rlight> front = light_at(0, 0, 3, 1), hidden = light_at(-8, -8, 10, 1),
                                              through_hole = light_at(0, 0, 10, 1), around_eye = light_at(0, 0, 0, 2);
    u_vector<urender::rlight*> lights;
    // The hidden light is in the list twice, first and in the middle, so removal is tested at the
    // start and between lights that stay, and both copies have to go.
    for (urender::rlight* l : {hidden.get(), front.get(), through_hole.get(), hidden.get(), around_eye.get()})
        ASSERT_TRUE(lights.push_back(l));
    // The list is filtered in place. The light at (0, 0, 10) stays because it covers the open
    // texel (8, 8), while the hidden one projects to the lower left corner, where the wall is
    // whole.
    visibility_fetch_lights(depth.context(), lights);
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0], front.get());
    EXPECT_EQ(lights[1], through_hole.get());
    EXPECT_EQ(lights[2], around_eye.get()) << "a sphere across the near plane is visible";
}

} // namespace
