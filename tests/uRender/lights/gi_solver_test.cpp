// The global-illumination solver without a device: where the box goes
// (snapped to whole cells), the offsets between ring volumes, the construct
// pattern, and the commands of one frame's passes as a device receives
// them (targets, viewport, constants and one instanced quad over the 32
// slices per pass).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/lights/gi_solver.h"
#include "vEdiroz/engine/engine_camera.h"

namespace {

using urender::gi_box;
using urender::gi_solver;

// The first three components may differ by float rounding, but w has to be exactly 0: box corners,
// extents, cells and offsets are directions or plain triples here, unlike the camera position,
// whose w is 1.
void expect_vector(const _vector& actual, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, x) << what;
    EXPECT_FLOAT_EQ(actual.y, y) << what;
    EXPECT_FLOAT_EQ(actual.z, z) << what;
    EXPECT_EQ(actual.w, 0.0f) << what;
}

// The point to centre on is position + direction x snap x extent. It is floored to a cell on each
// axis and then moved half a cell, so the bounds fall on half cells. For the scaled box, x = 10 in
// cells of 3 m gives cell 3, centre 9 + 1.5 = 10.5 and a minimum of 10.5 - 48 = -37.5.
TEST(gi_place, the_box_is_centred_ahead_and_snapped_to_whole_cells)
{
    struct placement {
        const char* what;
        _vector position, direction;
        float volume, snap;
        float min[3], max[3];
    };
    const placement cases[] = {
        // p = (0, 0, 15.84): centre (0.75, 0.75, 15.75) in cells of 1.5 m.
        {"ahead along z", {0, 0, 0, 1}, {0, 0, 1, 0}, 1, 0.33f, {-23.25f, -11.25f, -8.25f}, {24.75f, 12.75f, 39.75f}},
        // Cells of 3 m; the forward fraction scales each axis by its own size.
        {"scaled box", {10, 3, -5, 1}, {1, 0, 0, 0}, 2, 0, {-37.5f, -19.5f, -52.5f}, {58.5f, 28.5f, 43.5f}},
        {"ahead along x", {0, 0, 0, 1}, {1, 0, 0, 0}, 1, 0.5f, {0.75f, -11.25f, -23.25f}, {48.75f, 12.75f, 24.75f}},
        // Just below zero lies in the cell below: floor, not truncation.
        {"below zero", {-0.1f, -0.1f, 0, 1}, {0, 0, 1, 0}, 1, 0, {-24.75f, -12.75f, -23.25f}, {23.25f, 11.25f, 24.75f}},
    };
    for (const placement& c : cases) {
        const gi_box box = urender::gi_place(c.position, c.direction, c.volume, c.snap);
        expect_vector(box.min, c.min[0], c.min[1], c.min[2], c.what);
        expect_vector(box.max, c.max[0], c.max[1], c.max[2], c.what);
        expect_vector(box.extent, 48 * c.volume, 24 * c.volume, 48 * c.volume, c.what);
        expect_vector(box.cell, 1.5f * c.volume, 1.5f * c.volume, 1.5f * c.volume, c.what);
    }
}

// With the forward shift of 15.84, z runs from 16.14 at the start to 16.44 when nudged, and both
// lie in cell 10 (15 to 16.5). The moved camera gives 14.44, which is cell 9, while x = 1.6 passes
// into cell 1.
TEST(gi_place, a_camera_moving_within_a_cell_keeps_the_box_and_a_cell_step_is_one_texel)
{
    const gi_box start = urender::gi_place({0.1f, 0.2f, 0.3f, 1}, {0, 0, 1, 0}, 1, 0.33f);
    const gi_box nudged = urender::gi_place({1.3f, 1.1f, 0.6f, 1}, {0, 0, 1, 0}, 1, 0.33f);
    expect_vector(nudged.min, start.min.x, start.min.y, start.min.z, "within a cell");
    expect_vector(urender::gi_offset(nudged.min, start.min, start.cell), 0, 0, 0, "same box");

    const gi_box moved = urender::gi_place({1.6f, 0.2f, -1.4f, 1}, {0, 0, 1, 0}, 1, 0.33f);
    // One cell along +x and one back along z since `start`: the older volume
    // is read one texel further along x and one back along z.
    expect_vector(urender::gi_offset(moved.min, start.min, start.cell), 1.0f / 32, 0, -1.0f / 32, "one cell");
}

TEST(gi_variation, the_pattern_fixes_the_variation_or_follows_the_frame)
{
    struct row {
        u32 slot;
        s32 pattern;
        u32 variation;
    };
    // Pattern 0 hands the slot through. A pattern p from 1 to 4 gives p - 1 whatever the slot is,
    // so slots 1 and 2 both get variation 2 from pattern 3.
    const row rows[] = {{0, 0, 0}, {3, 0, 3}, {1, 3, 2}, {2, 3, 2}, {3, 1, 0}, {0, 4, 3}};
    for (const row& r : rows)
        EXPECT_EQ(urender::gi_variation(r.slot, r.pattern), r.variation) << r.slot << " " << r.pattern;
}

// Writes down the calls of the passes, with every row of a constant array.
class pass_device final : public urender::cbackend_base {
public:
    std::vector<std::string> calls;
    // Not owned. It has to be set before a pass binds a target, because name() looks the target up
    // among this solver's volumes.
    const gi_solver* solver = nullptr;

    // Targets are written by their role in the solver instead of by address, so that a whole frame
    // can be compared with a fixed list of lines.
    void set_rtargets(urender::ogl_tex* c0, urender::ogl_tex* c1, urender::ogl_tex* c2, urender::ogl_tex* depth) override
    {
        calls.push_back("targets " + name(c0) + " " + name(c1) + " " + name(c2) + " " + name(depth));
    }
    void set_viewport(s32 x, s32 y, s32 w, s32 h, float least, float most) override
    {
        char line[96];
        std::snprintf(line, sizeof(line), "viewport %d %d %d %d %g %g", x, y, w, h, least, most);
        calls.push_back(line);
    }
    // The base class still receives the matrix. One element is enough to tell which matrix
    // arrived, and std::to_string writes it with six decimals, unlike the %g used for the other
    // calls.
    void set_p(const _matrix& p) override
    {
        cbackend_base::set_p(p);
        calls.push_back("projection " + std::to_string(p.i.x));
    }
    // The row count isn't written separately: it shows as the number of bracketed groups, two for
    // a box and three for the merge's offsets.
    void cvar_set_array(u32 index, const _vector* rows, u32 count) override
    {
        std::string line = "array " + std::to_string(index);
        for (u32 i = 0; i < count; ++i) {
            char row[96];
            std::snprintf(row, sizeof(row), " (%g %g %g %g)", rows[i].x, rows[i].y, rows[i].z, rows[i].w);
            line += row;
        }
        calls.push_back(line);
    }
    void set_geometry(u32 declaration, urender::ogl_buffer*, urender::ogl_buffer*) override
    {
        calls.push_back("geometry " + std::to_string(declaration));
    }
    void draw_instanced(u32 primitive, u32, u32 vertices, u32, u32 triangles, u32 instances, u32, u32, bool) override
    {
        char line[96];
        std::snprintf(line, sizeof(line), "draw %u: %u vertices, %u triangles, %u instances", primitive, vertices,
                      triangles, instances);
        calls.push_back(line);
    }

private:
    // Gives "-" for an unbound slot and "?" for a target that belongs to neither the ring nor the
    // merged volume. The textures are compared at the time of the call, and a volume whose
    // textures aren't there yet is passed over.
    std::string name(const urender::ogl_tex* target) const
    {
        if (!target)
            return "-";
        auto of = [&](const gi_solver::volume& v, const std::string& label) -> std::string {
            if (v.r && v.r->render_target() == target)
                return label + "r";
            if (v.g && v.g->render_target() == target)
                return label + "g";
            if (v.b && v.b->render_target() == target)
                return label + "b";
            return {};
        };
        for (u32 i = 0; i < gi_solver::ring_size; ++i)
            if (std::string found = of(solver->ring(i), "ring" + std::to_string(i) + "."); !found.empty())
                return found;
        const std::string found = of(solver->merged(), "merged.");
        return found.empty() ? "?" : found;
    }
};

// Looks along +z, so the forward shift moves the box on z alone and x and y follow the camera
// position directly.
engine_camera camera_at(float x, float y, float z)
{
    engine_camera camera;
    camera.position = {x, y, z, 1};
    camera.direction = {0, 0, 1, 0};
    return camera;
}

class gi_passes : public ::testing::Test {
protected:
    // The forward fraction is a global setting that the expected boxes depend on (0.33 x 48 m =
    // 15.84 m ahead), so it is pinned for each test and put back in TearDown.
    void SetUp() override
    {
        saved_snap = urender::r_gi_snap_fwd;
        urender::r_gi_snap_fwd = 0.33f;
        device.solver = &solver;
    }
    void TearDown() override { urender::r_gi_snap_fwd = saved_snap; }

    float saved_snap = 0;
    gi_solver solver;
    pass_device device;
};

TEST_F(gi_passes, a_frame_constructs_its_ring_volume_then_merges_with_the_box_left_for_the_combiner)
{
    _matrix sun = urender::identity();
    // A value other than the identity's 1 shows that the sun's matrix is the one that reaches
    // set_p in the construct pass.
    sun.i.x = 0.25f;
    solver.begin(camera_at(0, 0, 0), 6);
    ASSERT_TRUE(solver.initialized());
    // Frame 6 lands in slot 6 mod 4 = 2.
    EXPECT_EQ(solver.ring_slot(), 2u);
    solver.RH_gather(device, sun);

    // Constant 32 is shared: it holds the box for the construct pass, then the three offsets for
    // the merge. The box therefore has to be written again at the end, or whatever reads it next
    // would find offsets.
    const char* const box = " (-23.25 -11.25 -8.25 0) (24.75 12.75 39.75 0)";
    // Volumes 3, 0 and 1 were never built: their offsets lie outside.
    const std::vector<std::string> expected = {
        "targets ring2.r ring2.g ring2.b -",
        "viewport 0 0 32 16 0 1",
        "projection 0.250000",
        std::string("array 32") + box,
        "geometry 8",
        "draw 4: 4 vertices, 2 triangles, 32 instances",
        "targets merged.r merged.g merged.b -",
        "viewport 0 0 32 16 0 1",
        "array 32 (4 4 4 0) (4 4 4 0) (4 4 4 0)",
        "geometry 8",
        "draw 4: 4 vertices, 2 triangles, 32 instances",
        std::string("array 32") + box,
    };
    EXPECT_EQ(device.calls, expected);
}

TEST_F(gi_passes, the_merge_reads_each_built_older_volume_where_the_box_has_moved_since)
{
    const _matrix sun = urender::identity();
    // Frames 0 to 3 along +x, one cell (1.5 m) a frame.
    for (u32 frame = 0; frame < 4; ++frame) {
        // The 0.1 keeps x clear of the cell borders, so rounding can't change the cell: frame 3 is
        // at 4.6, which is 3.07 cells.
        solver.begin(camera_at(0.1f + 1.5f * float(frame), 0, 0), frame);
        // Cleared every frame, so that the index used below counts from the start of the last
        // frame's calls.
        device.calls.clear();
        solver.RH_gather(device, sun);
    }
    // Ring 3 is current; rings 2, 1, 0 lie 1, 2, 3 cells back.
    const std::string offsets = "array 32 (0.03125 0 0 0) (0.0625 0 0 0) (0.09375 0 0 0)";
    // Call 8 is the merge's constant array: six calls of the construct pass come first, then the
    // merge's targets and viewport. The rows run from the newest older volume to the oldest, at
    // 1/32, 2/32 and 3/32.
    EXPECT_EQ(device.calls.at(8), offsets);
    EXPECT_EQ(solver.merged().min.x, solver.ring(3).min.x);
    EXPECT_FLOAT_EQ(solver.ring(3).min.x - solver.ring(0).min.x, 4.5f);
}

// begin() alone places the box, without any pass being drawn. The setting is restored straight
// after it, so the checks read what the solver stored: 48 x 2 = 96 m across and 96 / 32 = 3 m a
// cell. Frame 1 puts the box in ring 1.
TEST_F(gi_passes, the_volume_scale_sizes_the_box_and_its_cells)
{
    const float saved = urender::r_gi_volume;
    urender::r_gi_volume = 2;
    solver.begin(camera_at(0, 0, 0), 1);
    urender::r_gi_volume = saved;
    expect_vector(solver.extent(), 96, 48, 96, "extent");
    expect_vector(solver.cell(), 3, 3, 3, "cell");
    EXPECT_FLOAT_EQ(solver.ring(1).max.x - solver.ring(1).min.x, 96);
}

} // namespace
