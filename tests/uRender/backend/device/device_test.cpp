// The device-independent half: transforms, pixel formats, the quad index
// buffer, texture level sizes and the constant block table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/log_capture.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/device/pformat.h"
#include "uRender/backend/textures/ogl_tex.h"

namespace {

using namespace urender;

// Adds nothing, so the tests exercise the base class implementations themselves.
class plain_device final : public cbackend_base {};

// Fills the matrix through its first float as 16 consecutive values. Indices 0, 5, 10 and 15 are
// the diagonal; the extra 4 moves it into 1 to 7 while the rest stays within -3 to 3. The same
// seed gives the same matrix, so tests can rebuild an operand instead of keeping it.
_matrix sample(float seed)
{
    _matrix m;
    float* f = &m.i.x;
    for (int i = 0; i < 16; ++i)
        f[i] = std::sin(seed + float(i) * 1.7f) * 3.0f + (i % 5 == 0 ? 4.0f : 0.0f);
    return m;
}

void expect_near(const _matrix& a, const _matrix& b, float tolerance)
{
    const float* x = &a.i.x;
    const float* y = &b.i.x;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(x[i], y[i], tolerance) << "element " << i;
}

// Element (i, j) is row i of a times column j of b. With row vectors this applies a first, which
// is why world times view is written as (w, v).
_matrix reference_mul(const _matrix& a, const _matrix& b)
{
    _matrix r;
    const float* x = &a.i.x;
    const float* y = &b.i.x;
    float* out = &r.i.x;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += x[i * 4 + k] * y[k * 4 + j];
            out[i * 4 + j] = sum;
        }
    return r;
}

TEST(render_device, products_and_inverses_agree_with_plain_arithmetic)
{
    for (float seed : {0.1f, 1.3f, 2.9f, 7.0f}) {
        const _matrix a = sample(seed), b = sample(seed + 0.5f);
        expect_near(mul(a, b), reference_mul(a, b), 1e-4f);
        // The inverse is checked on the right for a and on the left for b; the tolerance is wider
        // than for the product because inversion adds rounding.
        expect_near(mul(a, inverse(a)), identity(), 1e-3f);
        expect_near(mul(inverse(b), b), identity(), 1e-3f);
    }
}

TEST(render_device, the_world_transform_in_4x3_form_puts_the_translation_in_the_fourth_row)
{
    plain_device device;
    // The translation sits in the fourth column of the three input rows. The stored matrix has it
    // in c, and its fourth column is filled in as 0, 0, 0, 1.
    const matrix_43T rows = {{{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}}};
    device.set_w(rows);
    const _matrix& w = device.w();
    EXPECT_EQ(w.c.x, 5);
    EXPECT_EQ(w.c.y, 6);
    EXPECT_EQ(w.c.z, 7);
    EXPECT_EQ(w.c.w, 1);
    EXPECT_EQ(w.i.w, 0);
    EXPECT_EQ(w.j.w, 0);
    EXPECT_EQ(w.k.w, 0);
    expect_near(device.inv_w(), inverse(w), 1e-6f);
}

TEST(render_device, every_setter_keeps_the_products_current)
{
    plain_device device;
    device.set_w(sample(1));
    device.set_v(sample(2));
    // Kept by value, because set_p() follows and the zero tolerance below proves that the
    // projection leaves world times view exactly as it was.
    const _matrix wv = device.wv();
    expect_near(wv, reference_mul(sample(1), sample(2)), 1e-3f);
    device.set_p(sample(3));
    expect_near(device.wv(), wv, 0);
    expect_near(device.wvp(), reference_mul(wv, sample(3)), 1e-2f);
    expect_near(device.vp(), reference_mul(sample(2), sample(3)), 1e-3f);
    expect_near(mul(device.inv_p(), sample(3)), identity(), 1e-3f);
}

TEST(render_device, pixel_format_tables)
{
    plain_device device;
    EXPECT_EQ(device.pformat_translate(0), 0x83F1u);
    EXPECT_EQ(device.pformat_translate(4), 0x822Bu);  // GL_RG8
    EXPECT_EQ(device.pformat_translate(16), 0x822Eu); // GL_R32F
    // Format 20 is expected to answer 0 here and for its byte size below, so 0 stands for no
    // translation and no size.
    EXPECT_EQ(device.pformat_translate(20), 0u);
    EXPECT_EQ(device.pformat_bytesize(1), 0u);
    EXPECT_EQ(device.pformat_bytesize(9), 8u);
    EXPECT_EQ(device.pformat_bytesize(10), 8u);
    EXPECT_EQ(device.pformat_bytesize(20), 0u);
    EXPECT_TRUE(pformat::compressed(1));
    EXPECT_FALSE(pformat::compressed(2));
    EXPECT_TRUE(device.is_lockable_pformat(16));
    EXPECT_FALSE(device.is_lockable_pformat(2));
    EXPECT_EQ(device.pixel_offset(), 0.5f);
    EXPECT_FALSE(device.lmblur_support());
}

TEST(render_device, the_quad_indices_cover_2048_quads)
{
    // 2048 quads of 6 two-byte indices make 24,576 bytes, the 0x6000 checked at the end.
    static u16 indices[cbackend_base::quad_count * 6];
    cbackend_base::fill_quad_indices(indices);
    const u16 first[6] = {0, 1, 2, 3, 2, 1};
    // Quad q adds 4q to the first pattern. The last, q = 2047, starts at vertex 8188 and at index
    // 2047 * 6 = 12282; its highest vertex, 8191, fits a u16.
    const u16 last[6] = {8188, 8189, 8190, 8191, 8190, 8189};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(indices[i], first[i]);
        EXPECT_EQ(indices[12282 + i], last[i]);
    }
    EXPECT_EQ(cbackend_base::quad_index_bytes, 0x6000u);
}

TEST(render_textures, level_sizes_and_chains)
{
    struct entry {
        u32 format, width, height, size;
    };
    // Format 0 is counted in 4x4 blocks of 8 bytes: 256x256 is 64 * 64 * 8 = 32768, and 2x2 still
    // takes one whole block. Format 2 is counted per pixel, 3 * 5 * 4 = 60. Formats 9 and 18 are
    // expected to give 0 here, although format 9 has a byte size of 8 above.
    for (const entry e : {entry{0, 256, 256, 32768}, entry{0, 2, 2, 8}, entry{1, 1, 1, 16}, entry{2, 3, 5, 60},
                          entry{4, 3, 3, 18}, entry{11, 7, 1, 7}, entry{9, 4, 4, 0}, entry{18, 4, 4, 0}})
        EXPECT_EQ(ogl_tex::level_size(e.format, e.width, e.height), e.size) << e.format;
    EXPECT_EQ(ogl_tex::full_chain(256, 256), 9u);
    // The longer side sets the chain: 128 halves down to 1 in 8 levels, the first included.
    EXPECT_EQ(ogl_tex::full_chain(128, 64), 8u);
    EXPECT_EQ(ogl_tex::full_chain(1, 1), 1u);
}

class constant_blocks : public ::testing::Test {
protected:
    // The block table has to be built before handles resolve. Each test gets its own manager, so
    // the dirty masks below contain just the blocks that the test wrote.
    void SetUp() override { blocks.construct(false); }
    cbuffer_manager blocks;
};

TEST_F(constant_blocks, handles_number_rows_across_all_blocks)
{
    EXPECT_EQ(blocks.rows_used(), 622u);
    EXPECT_EQ(blocks.get_handle("m_WVP"), 9u);
    // A handle carries the block in its upper 16 bits and the row in the lower 16. Rows count on
    // through the blocks, so block 1 is at row 31 here and does not start again from 0.
    EXPECT_EQ(blocks.get_handle("m_iVP"), (1u << 16) | 31);
    EXPECT_EQ(blocks.get_handle("clipplanes"), (4u << 16) | 66);
    EXPECT_EQ(blocks.get_handle("sbones_array_prev"), (13u << 16) | 382);
    EXPECT_EQ(blocks.get_handle("nothing"), 0u);
    EXPECT_EQ(blocks.block_first_row(8), 104u);
    // Block 8 covers rows 104 to 344.
    EXPECT_EQ(blocks.block_size(8), 241u);
    EXPECT_EQ(blocks.index_handle(20), blocks.get_handle("g_color"));
    EXPECT_EQ(blocks.index_handle(60), 0u);
}

TEST_F(constant_blocks, setters_write_transposed_rows_and_mark_their_block)
{
    _matrix m;
    float* f = &m.i.x;
    for (int i = 0; i < 16; ++i)
        f[i] = float(i);
    // The source holds 0 to 15 in row order, so after transposition the first stored row is 0, 4,
    // 8, 12 and the third is 2, 6, 10, 14. Writing a fourth row would put 3 into row 9, where
    // "m_WVP" begins.
    blocks.set_matrix(blocks.get_handle("m_WV"), m);
    const _vector* row = blocks.row(6);
    EXPECT_EQ(row[0].x, 0);
    EXPECT_EQ(row[0].y, 4);
    EXPECT_EQ(row[2].w, 14);
    EXPECT_EQ(row[3].x, 0);  // "m_WVP" untouched: "m_WV" has three rows
    blocks.set_matrix(blocks.get_handle("m_WVP"), m);
    EXPECT_EQ(blocks.row(9)[3].w, 15);
    // Both matrices live in block 0, so the two writes set the same bit.
    EXPECT_EQ(blocks.dirty_mask(), 1u);

    blocks.cvar_set_int(57, 5);
    u32 lanes[4];
    // The integer is stored as its bit pattern in the float lanes, so it is copied out as u32 and
    // not converted. The mask strips the block number and leaves the row.
    std::memcpy(lanes, blocks.row(blocks.get_handle("particles_flags") & 0xFFFF), sizeof(lanes));
    EXPECT_EQ(lanes[0], 5u);
    EXPECT_EQ(lanes[3], 5u);
    EXPECT_EQ(blocks.dirty_mask(), 1u | 1u << 10);
}

TEST_F(constant_blocks, arrays_are_cut_to_their_constant)
{
    _vector rows[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = {float(i), 0, 0, 0};
    // The fourth input row has x = 3, so a copy running past "sph_r" would show in the row checked
    // last.
    blocks.cvar_set_array(4, rows, 8);  // "sph_r" has 3 rows
    const u32 first = blocks.get_handle("sph_r") & 0xFFFF;
    EXPECT_EQ(blocks.row(first)[2].x, 2);
    EXPECT_EQ(blocks.row(first)[3].x, 0);  // the first row of "sph_g"
}

TEST_F(constant_blocks, an_index_without_a_constant_is_ignored_with_one_report)
{
    support::log_capture log;
    // An unknown name resolves to 0, which also encodes row 0 of block 0. Comparing that row shows
    // that the ignored write did not land there.
    const _vector before = *blocks.row(0);
    blocks.cvar_set_vector(200, {9, 9, 9, 9});
    blocks.cvar_set_vector(200, {9, 9, 9, 9});
    EXPECT_EQ(blocks.row(0)->x, before.x);
    EXPECT_EQ(blocks.dirty_mask(), 0u);
    int reports = 0;
    for (const std::string& line : log.lines())
        reports += line.find("!P") == 0 ? 1 : 0;
    // Two writes to the same unknown index must leave a single line starting with "!P".
    EXPECT_EQ(reports, 1);
}

} // namespace
