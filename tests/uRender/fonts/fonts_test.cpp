// The fonts without a device: glyph tables from each source (the language
// file, BMFont, the grid) and their damaged forms, the library's handles,
// sizes and measures, the queue and its string records, and the quads a
// render records (on a device that writes its calls down).

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "graphics/font_writer.h"
#include "graphics/typeface_writer.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/fonts/font_library.h"
#include "uRender/fonts/font_renderer.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/window/window.h"

namespace {

using urender::font_handle;
using urender::font_renderer;
using urender::font_string;
using urender::font_vertex;

// A window a host supplies, so no SDL window is made: the size stands.
void window_of(u32 width, u32 height)
{
    // Static, so the address handed to the window as its native handle stays valid after this
    // function returns; its value is never set here.
    static int native = 0;
    engine.window().initialize(width, height, true, &native, &native);
    // Sets the size once more through the resize path, the same call with which SetUp puts the
    // size back between tests.
    engine.window().on_resized(width, height);
}

// The reader is given just a pointer and a size, so the callers hold the bytes in a named variable
// for as long as they read the archive. The result can be null for damaged data: load asserts on
// it and the damaged-description test skips it.
u_archive_ptr archive_over(const vfx::bytes& data)
{
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
    return create_u_archive_stream(reader);
}

// The baseline the tests alter: a 256 by 256 texture, a line height of 16 and glyphs whose letters
// advance 11. Sizes and widths expected below follow from these, so at size 32 a letter takes 11 *
// 32 / 16 = 22 pixels.
vfx::font_record plain_font(const std::string& name)
{
    return {"", name, "fonts\\block", 1.0f / 256, 1.0f / 256, 16, vfx::block_font_glyphs()};
}

// Copies a written record field by field into the library's form, so a test can compare what it
// wrote with what was read back.
font_handle::char_info info(const vfx::glyph_record& g)
{
    return {g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance};
}

// Compares raw bytes, so it relies on char_info having no padding between or after its fields. A
// field added there is compared too, without a change here.
bool same(const font_handle::char_info& a, const font_handle::char_info& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The fixture owns one library and the bytes it was loaded from. A test first calls load, then
// create_font, and often casts the font to font_renderer to look at the queue and the cursor.
class fonts : public ::testing::Test {
protected:
    // The window is made once for the whole suite; sizes, cursor checks and layouts below are
    // worked out for 1024 by 768.
    static void SetUpTestSuite() { window_of(1024, 768); }
    // Some tests resize the window, so each test gets the common size back whatever ran before it.
    void SetUp() override { engine.window().on_resized(1024, 768); }

    // A library holding the fonts of `records`, read as load reads a file.
    void load(const std::vector<vfx::font_record>& records, u8 options = 0)
    {
        // Kept in a member, so the bytes outlive this call and not just the archive read from
        // them.
        m_bytes = vfx::font_file(records, options);
        u_archive_ptr in = archive_over(m_bytes);
        // An ASSERT in a helper returns from the helper alone: the test goes on with a library
        // that lacks the fonts, and its own checks fail next.
        ASSERT_NE(in, nullptr);
        library.load_descriptions(*in);
    }
    // Runs before the members are destroyed, and so empties the library while m_bytes still
    // exists.
    void TearDown() override { library.release_all(); }

    urender::font_library library;

private:
    vfx::bytes m_bytes;
};

// ---- glyph tables ----------------------------------------------------------------

TEST_F(fonts, a_description_gives_exactly_its_glyphs_with_signed_offsets)
{
    vfx::font_record record = plain_font("console");
    record.glyphs.resize(3);
    // The offsets -2 and -3 must come back negative; read as unsigned they would place the glyph
    // far off its pen. The expected value goes through the same struct, so all seven fields are
    // checked at once.
    record.glyphs[1] = {10, 20, 7, 9, -2, -3, 8};
    // The same record is read from an archive written without and with debug information, and both
    // must give the same glyphs. The library is emptied at the start of each pass so that the
    // count of 1 belongs to this pass alone.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        library.release_all();
        load({record}, options);
        ASSERT_EQ(library.fonts().size(), 1u);
        const font_handle& font = *library.fonts()[0];
        EXPECT_EQ(font.glyphs().size(), 3u);
        EXPECT_TRUE(same(font.glyphs()[1], info(record.glyphs[1])));
        EXPECT_EQ(font.texture_name(), str_shared("fonts\\block"));
        EXPECT_FLOAT_EQ(font.line_height(), 16);
        EXPECT_FLOAT_EQ(font.inv_u(), 1.0f / 256);
        EXPECT_EQ(font.glyph(0), nullptr) << "a glyph of width 0 is not drawn";
        // Index 3 is the first one past a table of three glyphs, and it gives null in place of a
        // read beyond the end.
        EXPECT_EQ(font.glyph(3), nullptr);
    }
}

TEST_F(fonts, every_font_loaded_is_logged_and_shares_one_renderer)
{
    support::log_capture log;
    load({plain_font("console"), plain_font("menu")});
    EXPECT_TRUE(log.has("* font: console"));
    EXPECT_TRUE(log.has("* font: menu"));
    // Two requests for one name must return the same object, so a colour, size or alignment set
    // through one handle is seen through the other.
    gtl::intrusive_ptr<urender::font> a = library.create_font(str_shared("menu"));
    gtl::intrusive_ptr<urender::font> b = library.create_font(str_shared("menu"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->name(), str_shared("menu"));
    EXPECT_EQ(library.create_font(str_shared("absent")), nullptr) << "a font the library lacks: an empty handle";
}

// Nothing is set between create_font and the checks, so these are the values a caller gets by
// leaving the font alone.
TEST_F(fonts, a_new_renderer_starts_from_the_fonts_defaults)
{
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    EXPECT_EQ(f->get_color(), 0u);
    EXPECT_FLOAT_EQ(f->current_height(), 16) << "the size is the font's line height";
    EXPECT_EQ(f->get_h_alignment(), urender::h_left);
    EXPECT_EQ(f->get_v_alignment(), urender::v_top);
    EXPECT_TRUE(f->pixel_alignment());
}

TEST_F(fonts, a_damaged_description_keeps_the_glyphs_read_and_never_more)
{
    const vfx::bytes whole = vfx::font_file({plain_font("console")});
    // The cuts cover an empty file, one that ends within its first bytes, one cut in the middle
    // and one that lacks just its last 3 bytes.
    for (size_t size : {size_t(0), size_t(5), whole.size() / 2, whole.size() - 3}) {
        const vfx::bytes cut = vfx::truncated(whole, size);
        urender::font_library damaged;
        // A cut can be too short to open as an archive at all. Then nothing is loaded, and the
        // loop over the fonts has nothing to check.
        if (u_archive_ptr in = archive_over(cut))
            damaged.load_descriptions(*in);
        for (const urender::font_handle_ptr& font : damaged.fonts())
            EXPECT_LE(font->glyphs().size(), 256u);
        damaged.release_all();
    }
}

// A BMFont file of two characters, the first at the texture's corner.
vfx::bytes two_chars(u32 second_id)
{
    // The line height is 20 and the texture 512 by 256. A character is written as id, x, y, width,
    // height, x offset, y offset and advance, so the first is 'A' (65) at 0, 0 with a size of 8 by
    // 12.
    return vfx::bmfont_file(20, 512, 256, {{65, 0, 0, 8, 12, 1, -2, 9}, {second_id, 30, 40, 6, 7, 0, 0, 7}},
                            {{1, {1, 2, 3}}});
}

// The import grows each glyph by a texel: x and y move back by one and width and height gain one.
// The second character, 6 by 7 at 30, 40, becomes 7 by 8 at 29, 39. At the corner there is no
// texel before 0, so only the size grows, from 8 by 12 to 9 by 13.
TEST_F(fonts, a_bmfont_file_widens_each_glyph_and_keeps_the_corner_at_zero)
{
    font_handle font(str_shared("fnt"), str_shared::empty);
    const vfx::bytes file = two_chars(66);
    font.load_fnt(file.data(), u32(file.size()), false);
    // Without localization the table has 256 entries indexed by character id, however few
    // characters the file holds.
    ASSERT_EQ(font.glyphs().size(), 256u);
    EXPECT_FLOAT_EQ(font.line_height(), 20);
    EXPECT_FLOAT_EQ(font.inv_u(), 1.0f / 512);
    EXPECT_FLOAT_EQ(font.inv_v(), 1.0f / 256);
    EXPECT_TRUE(same(font.glyphs()[65], {0, 0, 9, 13, 1, -2, 9})) << "x and y 0 stay 0";
    EXPECT_TRUE(same(font.glyphs()[66], {29, 39, 7, 8, 0, 0, 7}));
}

// An id is used as an index into the 256 entries, so 70000 must be turned away before the table is
// touched. The import reports it and keeps what it has read.
TEST_F(fonts, a_bmfont_id_past_the_table_is_skipped_with_its_line)
{
    support::log_capture log;
    font_handle font(str_shared("fnt"), str_shared::empty);
    const vfx::bytes file = two_chars(70000);
    font.load_fnt(file.data(), u32(file.size()), false);
    EXPECT_TRUE(log.has("Symbol 70000 not found in localization table. Maybe need full rebuild?"));
    EXPECT_NE(font.glyph(65), nullptr) << "the other glyphs stay";
    EXPECT_EQ(font.glyphs().size(), 256u);
}

TEST_F(fonts, a_bmfont_block_longer_than_the_file_ends_the_import)
{
    support::log_capture log;
    vfx::bytes file = two_chars(66);
    // The characters end the file, each in 20 bytes, with the 4-byte size of their block just
    // before them. Stepping back over two records and that field finds the size to damage; a
    // change to the characters in two_chars must change this count too.
    const size_t chars_size_at = file.size() - 2 * 20 - 4;
    // Still positive as a signed number but far larger than the file, so a loader that believed it
    // would read past the end of the buffer.
    vfx::put_u32_at(file, chars_size_at, 0x7FFFFFF0);
    font_handle font(str_shared("fnt"), str_shared::empty);
    font.load_fnt(file.data(), u32(file.size()), false);
    // The size is checked before the block is read, so even 'A', whose bytes are all present, is
    // not imported.
    EXPECT_EQ(font.glyph(65), nullptr);
    EXPECT_TRUE(log.has_error("runs past the end"));
    // Tries every shorter length of an undamaged file, so a cut falls inside each header, size
    // field and record once. The import has to return each time with a table no larger than its
    // limit.
    for (size_t size = 0; size < file.size(); ++size) {
        const vfx::bytes cut = vfx::truncated(two_chars(66), size);
        font_handle piece(str_shared("fnt"), str_shared::empty);
        piece.load_fnt(cut.data(), u32(cut.size()), false);
        EXPECT_LE(piece.glyphs().size(), 256u);
    }
}

// With localization on, a character's place in the table is its index in the string table's map
// and not its code. The map x, B, A puts 'B' at 1 and 'A' at 2.
TEST_F(fonts, a_localized_bmfont_places_glyphs_by_the_character_map)
{
    // The loader finds the string table through this global. The test points it at a local table
    // and must put the old pointer back before that table goes out of scope.
    localization::stable* saved = localization::g_stable;
    localization::stable table;
    u_vector<wchar_t> map;
    for (wchar_t c : {L'x', L'B', L'A'})
        ASSERT_TRUE(map.push_back(c));
    table.assign_cmap(map);
    localization::g_stable = &table;
    support::log_capture log;
    font_handle font(str_shared("fnt"), str_shared::empty);
    const vfx::bytes file = two_chars(66);
    font.load_fnt(file.data(), u32(file.size()), true);
    // The table is as long as the map, three entries here, in place of the 256 of a plain import.
    EXPECT_EQ(font.glyphs().size(), 3u);
    EXPECT_EQ(font.glyphs()[2].width, 9) << "'A' is the map's third character";
    EXPECT_EQ(font.glyphs()[1].width, 7);

    // 67 is 'C', which the map lacks. The second import goes into the same font, so the width of 0
    // found below also shows that it cleared the glyphs of the first.
    const vfx::bytes unknown = two_chars(67);
    font.load_fnt(unknown.data(), u32(unknown.size()), true);
    EXPECT_TRUE(log.has("Symbol 67 not found in localization table."));
    EXPECT_EQ(font.glyphs()[1].width, 0) << "the import ended at the unknown symbol";
    localization::g_stable = saved;
}

// Cell 23 with 10 cells a line is column 3 of row 2. Its x is 3 * 12.5 = 37.5, cut to 37, and its
// y is 2 * 20 = 40. The intervals scale the cell to the glyph: 12.5 * 0.5 = 6.25, cut to 6, and 20
// * 0.75 = 15. The advance equals the width.
TEST_F(fonts, a_grid_font_cuts_its_256_cells_and_refuses_a_zero_line)
{
    vfx::grid_font_record grid;
    grid.width = 12.5f;
    grid.height = 20;
    grid.per_line = 10;
    grid.interval_x = 0.5f;
    grid.interval_y = 0.75f;
    const vfx::bytes data = vfx::grid_font_archive(grid);
    font_handle font(str_shared("grid"), str_shared::empty);
    font.load_cfg(*archive_over(data));
    ASSERT_EQ(font.glyphs().size(), 256u);
    EXPECT_TRUE(same(font.glyphs()[23], {37, 40, 6, 15, 0, 0, 6}));
    EXPECT_FLOAT_EQ(font.inv_u(), 1.0f / 256);

    // The characters per line divide an index into row and column, so 0 cannot give a grid; the
    // load reports it and leaves the table empty.
    grid.per_line = 0;
    const vfx::bytes zero = vfx::grid_font_archive(grid);
    font_handle bad(str_shared("grid"), str_shared::empty);
    support::log_capture log;
    bad.load_cfg(*archive_over(zero));
    EXPECT_TRUE(bad.glyphs().empty());
    EXPECT_TRUE(log.has_error("a grid of 0 characters"));
}

TEST(font_text, a_two_byte_index_needs_its_second_byte)
{
    // Holds a complete pair, a plain letter, and a lead byte with the terminator right behind it.
    // The casts are needed because values above 127 may not fit a plain char.
    const char text[] = {char(0xE1), char(0x02), 'a', char(0xE0), 0};
    urender::glyph_step step = urender::next_glyph(text, true);
    // The pair becomes 57375 + 2 - 56897 = 480, an index no single byte can hold.
    EXPECT_EQ(step.index, 225u * 255 + 2 - 56897);
    EXPECT_EQ(step.bytes, 2u);
    step = urender::next_glyph(text + 2, true);
    EXPECT_EQ(step.index, u32('a'));
    step = urender::next_glyph(text + 3, true);
    // Taking the terminator as a second byte would carry a caller past the end of the text. A step
    // of 0 bytes tells it to stop.
    EXPECT_EQ(step.bytes, 0u) << "a lead byte that ends the text ends it";
    EXPECT_EQ(urender::next_glyph(text + 3, false).index, 0xE0u) << "one byte a glyph without a lang";
}

// ---- sizes and measures --------------------------------------------------------------

TEST_F(fonts, sizes_follow_the_screen_height)
{
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    // Twice the 768 lines that design sizes refer to, so a design size of 20 is 40 pixels while
    // get_size still answers 20.
    engine.window().on_resized(2048, 1536);
    f->set_sizep(20, false);
    EXPECT_FLOAT_EQ(f->current_height(), 40);
    EXPECT_FLOAT_EQ(f->get_size(false), 20);
    EXPECT_FLOAT_EQ(f->current_height_rel(), 20);
    f->set_sizei(0.5f, true);
    // This size is a share of the screen height, with a further factor of 1.2 here: 1536 * 0.5 *
    // 1.2 = 921.6 pixels.
    EXPECT_FLOAT_EQ(f->current_height(), 1536 * 0.5f * 1.2f);
    f->set_size_scale(2);
    // A scale multiplies the font's own line height, 16 * 2, and does not depend on the screen.
    EXPECT_FLOAT_EQ(f->current_height(), 32);
    f->reset_size();
    EXPECT_FLOAT_EQ(f->current_height(), 16);
}

TEST_F(fonts, measures_sum_advances_and_take_the_tallest_glyph)
{
    vfx::font_record record = plain_font("console");
    // Makes 'i' the tallest letter, so that the height of "hi" must come from its second glyph: 20
    // * 8 / 16 = 10.
    record.glyphs['i'].height = 20;
    load({record});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    EXPECT_FLOAT_EQ(f->size_of("abc", 32), 3 * 11 * 2);
    // Without a size the measure is taken at the font's current one, 16, where a letter is 11
    // wide.
    EXPECT_FLOAT_EQ(f->size_of("abc"), 3 * 11);
    EXPECT_FLOAT_EQ(f->size_of(""), 0);
    EXPECT_FLOAT_EQ(f->size_of(nullptr, 16), 0);
    EXPECT_FLOAT_EQ(f->height_of("hi", 8), 10);
    EXPECT_FLOAT_EQ(f->height_of(""), 0);
    // The last argument picks the question. With false the result is how many glyphs fit below the
    // limit, with true how many must go before the rest does. In both cases the width has to stay
    // under the limit, not reach it.
    EXPECT_EQ(f->calc_render_sym("abcdef", 16, 0.0005f, false), 0u);
    EXPECT_EQ(f->calc_render_sym("abcdef", 16, 34, false), 3u) << "33 fits, 44 does not";
    EXPECT_EQ(f->calc_render_sym("abcdef", 16, 33, false), 2u) << "the glyph that reaches the limit is left out";
    EXPECT_EQ(f->calc_render_sym("abcdef", 16, 30, true), 4u) << "66 wide: drop 4 to leave 22";
}

TEST_F(fonts, the_cursor_moves_by_lines_and_says_when_it_leaves_the_screen)
{
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    // The cursor and the queue belong to the renderer and not to the font interface, hence the
    // cast.
    auto* r = static_cast<font_renderer*>(f.get());
    f->out_seti(0.001f, -1);
    // Normalised coordinates run from -1 to 1, so 0.001 is 1.001 * 512 = 512.512 pixels, and -1 is
    // the top edge.
    EXPECT_FLOAT_EQ(r->cursor_x(), 512) << "floored to whole pixels";
    EXPECT_FLOAT_EQ(r->cursor_y(), 0);
    f->out_set(10, 760);
    // Half a line of 16 moves the cursor from 760 to 768, which still counts as on the screen; the
    // whole line after it moves to 784 and does not.
    EXPECT_TRUE(f->out_skip(0.5f));
    EXPECT_FALSE(f->out_skip(1));
    f->out_set(10, -10);
    // From -10 a line of 16 reaches down to 6, so part of it is visible and it is queued.
    EXPECT_TRUE(f->out_next("%s", "a")) << "a line partly above the screen still shows";
    // From -17 the line ends at -1, wholly above the screen. It is not queued, which leaves the
    // count below at 1, yet the cursor steps back by 16 to -33.
    f->out_set(10, -17);
    EXPECT_FALSE(f->out_prev("%s", "a"));
    EXPECT_FLOAT_EQ(r->cursor_y(), -33) << "the cursor moves anyway";
    EXPECT_EQ(r->queued(), 1u);
    f->clear();
}

// ---- queueing -----------------------------------------------------------------------

TEST_F(fonts, a_record_keeps_124_formatted_or_125_added_characters)
{
    // A record holds its text in a buffer of fixed size, so longer text is cut and not refused.
    // The formatted path keeps one character less than the plain one.
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    auto* r = static_cast<font_renderer*>(f.get());
    const std::string long_text(200, 'x');
    f->out(1, 2, "%s", long_text.c_str());
    f->add(3, 4, long_text.c_str(), 0xFF00FF00, 32);
    f->out(5, 6, "%s", "");
    f->add(5, 6, "", 0, 0);
    ASSERT_EQ(r->queued(), 2u) << "empty texts are given back";
    EXPECT_EQ(std::strlen(r->queued(0).text), 124u);
    EXPECT_EQ(std::strlen(r->queued(1).text), 125u);
    EXPECT_EQ(r->queued(1).color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(r->queued(1).size, 32);
    f->clear();
    EXPECT_EQ(r->queued(), 0u);
}

// A batch takes whole strings from a start index while their glyphs stay below 341. batch_end
// returns the index after the last string taken and writes the glyph total through its second
// argument.
TEST_F(fonts, strings_form_batches_below_341_glyphs)
{
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    auto* r = static_cast<font_renderer*>(f.get());
    const std::string s125(125, 'a'), s90(90, 'b');
    for (const std::string* s : {&s125, &s125, &s90})
        f->add(0, 0, s->c_str(), 0, 16);
    u32 glyphs = 0;
    // 125 + 125 + 90 = 340, the largest total a batch accepts.
    EXPECT_EQ(r->batch_end(0, glyphs), 3u);
    EXPECT_EQ(glyphs, 340u);
    f->add(0, 0, "c", 0, 16);
    EXPECT_EQ(r->batch_end(0, glyphs), 3u) << "341 is not below 341";
    // The string left out starts the next batch, so passing each result as the next start walks
    // the whole queue.
    EXPECT_EQ(r->batch_end(3, glyphs), 4u);
    EXPECT_EQ(glyphs, 1u);
    f->clear();
    for (int i = 0; i < 3; ++i)
        f->add(0, 0, s125.c_str(), 0, 16);
    // A third string would bring the total to 375. It is left out whole, as a string is not split
    // between batches.
    EXPECT_EQ(r->batch_end(0, glyphs), 2u);
    EXPECT_EQ(glyphs, 250u);
    f->clear();
}

TEST_F(fonts, a_glyph_is_a_quad_at_the_pen_placed_by_its_alignment)
{
    vfx::font_record record = plain_font("console");
    // Each value differs from its neighbours, so a swapped field shows in the corners checked
    // below. At size 32 on a line height of 16 all of them are doubled.
    record.glyphs['A'] = {32, 64, 10, 14, 1, 2, 11};
    load({record});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    auto* r = static_cast<font_renderer*>(f.get());
    f->set_h_alignment(urender::h_center);
    f->set_v_alignment(urender::v_bottom);
    f->add(100.7f, 50.2f, "AA", 0x80FF0000, 32);
    // The first two values shift u and v by part of a texel; the flags are a texture still
    // streaming in and stereo, in that order.
    const font_renderer::fill_params params{0.5f / 256, 0.25f / 256, false, false};
    font_vertex v[8];
    // Two glyphs of four corners each. In a quad, corner 0 is the bottom left, 1 the top left and
    // 2 lies on the right edge; corner 5 is therefore the second glyph's top left.
    ASSERT_EQ(r->fill_string(r->queued(0), params, v), 8u);
    // Pen: (100, 50); centred: 44 wide, -22; bottom: -32.
    EXPECT_FLOAT_EQ(v[1].x, 78 + 2);
    EXPECT_FLOAT_EQ(v[1].y, 18 + 4);
    EXPECT_FLOAT_EQ(v[0].y, 18 + 4 + 28);
    EXPECT_FLOAT_EQ(v[2].x, 80 + 20);
    EXPECT_FLOAT_EQ(v[5].x, 80 + 22) << "the pen moved by the advance";
    EXPECT_FLOAT_EQ(v[1].u, 32.0f / 256 + 0.5f / 256);
    // The bottom edge in the texture is y plus height, 64 + 14 = 78.
    EXPECT_FLOAT_EQ(v[0].v, 78.0f / 256 + 0.25f / 256);
    EXPECT_EQ(v[0].color, 0x80FF0000u);

    const font_renderer::fill_params stereo{0, 0, false, true};
    ASSERT_EQ(r->fill_string(r->queued(0), stereo, v), 8u);
    // Only the alpha changes: 0x80 is 128, three quarters of it is 96, which is 0x60.
    EXPECT_EQ(v[0].color, 0x60FF0000u) << "stereo: three quarters of the alpha";
    const font_renderer::fill_params streaming{0, 0, true, false};
    ASSERT_EQ(r->fill_string(r->queued(0), streaming, v), 8u);
    EXPECT_EQ(v[0].color, 0u) << "a texture still streaming in draws nothing visible";
    f->clear();
}

TEST_F(fonts, a_glyph_without_an_entry_is_logged_and_takes_no_room)
{
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    auto* r = static_cast<font_renderer*>(f.get());
    // The literal is split because a hex escape takes every hex digit that follows: joined,
    // "\x01a" would be the single character 0x1A.
    f->add(0, 0, "a\x01" "a", 0xFFFFFFFF, 16);
    support::log_capture log;
    // Room for three quads although two are expected, so a quad drawn for the missing glyph would
    // show in the count and not overrun the array.
    font_vertex v[12];
    ASSERT_EQ(r->fill_string(r->queued(0), {0, 0, false, false}, v), 8u);
    EXPECT_TRUE(log.has("! Cannot get char info for index = 1, char = "));
    EXPECT_FLOAT_EQ(v[4].x, 11) << "the second 'a' follows the first";
    f->clear();
}

TEST_F(fonts, a_render_draws_each_batch_once_and_frees_strings_past_their_time)
{
    // Life times are measured on this clock, so the test moves time by hand and does not wait.
    level_test::manual_clock clock;
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    auto* r = static_cast<font_renderer*>(f.get());
    test_backend::recorder_on_double on;
    f->out(0, 0, "%s", "now");
    // The life time applies to strings queued after it is set: "now" keeps 0 and "later" gets 3000
    // ms.
    f->set_life_time(3000);
    f->out(0, 20, "%s", "later");
    f->render(urender::font::rm_fullrgb, 0);
    // The device's calls are looked at only after a kickoff, which plays what the render recorded.
    backend_mt.kickoff(false);
    EXPECT_EQ(r->queued(), 1u) << "life time 0: drawn once, then freed";
    EXPECT_STREQ(r->queued(0).text, "later");
    int draws = 0;
    // A prefix match, as the rest of the call's text does not matter here. "now" and "later" have
    // 3 + 5 = 8 glyphs, which gives 32 vertices and 16 triangles.
    for (const std::string& call : on.device.calls)
        draws += call.rfind("draw_indexed 4 0 32 0 16", 0) == 0 ? 1 : 0;
    EXPECT_EQ(draws, 1) << "both strings in one draw of 8 glyphs";

    clock.advance(200);
    on.device.clear();
    f->render(urender::font::rm_fullrgb, 0);
    backend_mt.kickoff(false);
    EXPECT_EQ(r->queued(), 1u);
    // Brings the total to 4200 ms, past the life time of 3000.
    for (int i = 0; i < 20; ++i)
        clock.advance(200);
    f->render(urender::font::rm_fullrgb, 0);
    // Checked before the kickoff: the render itself frees the strings whose time is over.
    EXPECT_EQ(r->queued(), 0u) << "3 seconds later it is freed";
    backend_mt.kickoff(false);
    // Drops the calls of the earlier renders, so an empty list below speaks for the last one
    // alone.
    on.device.clear();
    f->render(urender::font::rm_fullrgb, 0);
    backend_mt.kickoff(false);
    EXPECT_TRUE(on.device.calls.empty()) << "nothing queued, not forced: nothing recorded";
}

TEST_F(fonts, nothing_is_queued_before_the_window_exists)
{
    load({plain_font("console")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("console"));
    auto* r = static_cast<font_renderer*>(f.get());
    engine.window().destroy();
    f->out(0, 0, "%s", "hidden");
    EXPECT_EQ(r->queued(), 0u);
    // The window is shared by the suite and SetUp only resizes it, so it has to be made again here
    // for the tests that follow.
    window_of(1024, 768);
}

// ---- text layout ---------------------------------------------------------------------

// Words are as wide as the font draws them: "WWW" takes 60 pixels, "iii"
// 12 and a space 6, so in a rectangle 100 pixels wide the first two words
// share a line (78 pixels) and the third wraps.
TEST_F(fonts, the_layout_places_words_by_the_glyphs_advances)
{
    vfx::font_record record = plain_font("regular");
    record.glyphs['W'].xadvance = 20;
    record.glyphs['i'].xadvance = 4;
    record.glyphs[' '].xadvance = 6;
    load({record});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("regular"));
    f->reset_size();
    // Takes x, y, width and height in design units of 1024 by 768 and returns them normalised; the
    // lambda below turns a normalised x back into pixels.
    const _vec4<float> rect = subtitle_manager::get_irect({0, 0, 100, 768});
    const auto pixels = [](float normalised) { return (normalised + 1) * 1024 / 2; };
    const struct {
        int h_align;
        float x[3];
        u32 line[3];
        float widest;
    } cases[] = {{urender::h_left, {0, 66, 0}, {0, 0, 1}, 78}, {urender::h_right, {22, 88, 40}, {0, 0, 1}, 78}};
    for (const auto& c : cases) {
        subtitle_manager::text_units units;
        const _vec2<float> block =
            subtitle_manager::get_hint_units(str_shared("WWW iii WWW"), f.get(), rect, 0, c.h_align, 0, units);
        ASSERT_EQ(units.size(), 3u) << c.h_align;
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_NEAR(pixels(units[i].x), c.x[i], 1e-3f) << c.h_align << " word " << i;
            EXPECT_EQ(units[i].line, c.line[i]) << c.h_align << " word " << i;
        }
        // A block is an extent and not a position, so it is scaled by half the screen without the
        // offset of 1 used for x.
        EXPECT_NEAR(block.x * 1024 / 2, c.widest, 1e-3f) << "the widest line stays inside the rectangle";
    }
}

// A unit's y places its text inside its line whichever way its font aligns
// text to the y it is drawn at: a bottom-aligned font (the hints') draws
// above its y, so the first line's y is the rectangle's top plus the font's
// height, never the top itself (which drew the line above the rectangle).
TEST_F(fonts, the_layout_keeps_each_line_inside_the_rectangle_whatever_the_fonts_vertical_alignment)
{
    load({plain_font("regular")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("regular"));
    f->reset_size();
    constexpr float spacing = 4;
    const _vec4<float> rect = subtitle_manager::get_irect({0, 100, 1024, 300});
    const auto design_y = [](float normalised) { return (normalised + 1) * 768 / 2; };
    const float h = f->get_size(false);
    const struct {
        urender::v_alignment alignment;
        float first_line;  // design y of the first line's unit
    } cases[] = {{urender::v_bottom, 100 + h}, {urender::v_center, 100 + (h + spacing) / 2}, {urender::v_top, 100 + spacing}};
    for (const auto& c : cases) {
        f->set_v_alignment(c.alignment);
        subtitle_manager::text_units units;
        subtitle_manager::get_hint_units(str_shared("one\ntwo"), f.get(), rect, spacing, urender::h_left,
                                         urender::v_top, units);
        ASSERT_EQ(units.size(), 2u) << c.alignment;
        EXPECT_NEAR(design_y(units[0].y), c.first_line, 1e-2f) << c.alignment;
        // The alignment moves both lines alike, so the step between them stays 16 + 4 = 20.
        EXPECT_NEAR(design_y(units[1].y) - design_y(units[0].y), h + spacing, 1e-2f) << c.alignment;
    }
}

// A subtitle layout (the map's page, the loading screen's labels, the trade
// screen's descriptions) flows down from its rectangle's top, however tall
// the rectangle: its callers place what follows below the block it
// reports (the page's next text, a label's rectangle cut to its text).
TEST_F(fonts, a_subtitle_layout_starts_at_its_rectangles_top)
{
    load({plain_font("regular")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("regular"));
    f->reset_size();
    // Bottom-aligned text is drawn above its y, so with a height of 16 the two units sit at 116
    // and 132.
    f->set_v_alignment(urender::v_bottom);
    const auto design_y = [](float normalised) { return (normalised + 1) * 768 / 2; };
    const float h = f->get_size(false);
    // Only the rectangle's height changes from pass to pass while the expected values stay the
    // same, so a layout that centred the block or aligned it to the bottom would fail.
    for (float height : {100.0f, 300.0f, 600.0f}) {
        subtitle_manager::text_units units;
        u32 lines = 0;
        const _vec2<float> block = subtitle_manager::get_subt_units(
            str_shared("one\ntwo"), f.get(), subtitle_manager::get_irect({0, 100, 1024, height}), 0, units, 0, &lines);
        ASSERT_EQ(units.size(), 2u) << height;
        EXPECT_EQ(lines, 2u) << height;
        EXPECT_NEAR(design_y(units[0].y), 100 + h, 1e-2f) << "the first line at the top, rectangle height " << height;
        EXPECT_NEAR(design_y(units[1].y), 100 + 2 * h, 1e-2f) << height;
        EXPECT_NEAR(block.y * 768 / 2, 2 * h, 1e-2f) << height;
    }
}

// A stored text holds indices of the string table's character map: its
// spaces and line breaks are the map's, and byte 32 is whatever character
// the map holds there (here 'm', with the space at index 3). "Wm" takes 30
// pixels and a space 6, so in 100 pixels two words share a line and in 60
// the second wraps.
TEST_F(fonts, the_layout_splits_a_stored_text_at_its_maps_spaces)
{
    // The order gives the indices the test relies on: W is 1, i is 2, the space 3 and the line
    // break 4. The filler then runs up to index 31, so that 'm' lands on 32.
    std::vector<wchar_t> map = {0, L'W', L'i', L' ', L'\n'};
    for (wchar_t c = L'A'; map.size() < 32; ++c)
        map.push_back(c);
    map.push_back(L'm');
    // The old table is put back at the end, since the local one is gone once the test returns.
    localization::stable* saved = localization::g_stable;
    localization::stable table;
    u_vector<wchar_t> cmap;
    for (wchar_t c : map)
        ASSERT_TRUE(cmap.push_back(c));
    table.assign_cmap(cmap);
    localization::g_stable = &table;

    vfx::font_record record = plain_font("regular");
    // The glyph table follows the same map, so the advances below are set by index and not by
    // character code.
    record.glyphs = vfx::block_font_glyphs(map);
    record.glyphs[1].xadvance = 20;  // W
    record.glyphs[32].xadvance = 10; // m
    record.glyphs[3].xadvance = 6;   // the space
    record.glyphs[2].xadvance = 4;   // i
    load({record});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("regular"));
    f->reset_size();
    const str_shared text = table.encode(L"Wm Wm\nWi");
    // Guards the point of the test: if 'm' were stored as another byte, a layout that wrongly
    // split at byte 32 would still pass.
    ASSERT_EQ(u8(text.c_str()[1]), 32) << "the fixture stores 'm' as byte 32";
    const auto pixels = [](float normalised) { return (normalised + 1) * 1024 / 2; };
    // Two words need 30 + 6 + 30 = 66 pixels: they fit in 100, the second starting at 36, and not
    // in 60. The line break sends "Wi" to a new line in both cases.
    const struct {
        float width;
        float x[3];
        u32 line[3];
    } cases[] = {{100, {0, 36, 0}, {0, 0, 1}}, {60, {0, 0, 0}, {0, 1, 2}}};
    for (const auto& c : cases) {
        subtitle_manager::text_units units;
        const _vec4<float> rect = subtitle_manager::get_irect({0, 0, c.width, 768});
        subtitle_manager::get_hint_units(text, f.get(), rect, 0, urender::h_left, 0, units);
        ASSERT_EQ(units.size(), 3u) << c.width;
        const wchar_t* words[] = {L"Wm", L"Wm", L"Wi"};
        for (u32 i = 0; i < 3; ++i) {
            wchar_t decoded[8];
            // The units hold stored indices like the text they came from, so they are decoded
            // before they are compared.
            table.decode(units[i].text, decoded, 8);
            EXPECT_STREQ(decoded, words[i]) << c.width << " word " << i;
            EXPECT_NEAR(pixels(units[i].x), c.x[i], 1e-3f) << c.width << " word " << i;
            EXPECT_EQ(units[i].line, c.line[i]) << c.width << " word " << i;
        }
    }
    localization::g_stable = saved;
}

// The layout's cases, with "W" 20 pixels, "i" 4 and a space 6 (the font's
// line is 16 design units): a rectangle narrower than a word takes one
// word a line, overflowing; centre and right place a line by its width; a
// leading break leaves the first line empty; vertical centring leaves as
// much space above the block as below.
TEST_F(fonts, the_layout_breaks_aligns_and_counts_its_lines)
{
    vfx::font_record record = plain_font("regular");
    // "WWW" is 60 wide and "iii" 12. Centred in 100, "WWW" starts at (100 - 60) / 2 = 20; aligned
    // right, the line of 78 starts at 22 and its second word at 88.
    record.glyphs['W'].xadvance = 20;
    record.glyphs['i'].xadvance = 4;
    record.glyphs[' '].xadvance = 6;
    load({record});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("regular"));
    f->reset_size();
    f->set_v_alignment(urender::v_top);
    const auto px = [](float normalised) { return (normalised + 1) * 1024 / 2; };
    const auto py = [](float normalised) { return (normalised + 1) * 768 / 2; };
    const float h = f->get_size(false);
    const struct {
        const char* text;
        float width;
        int h_align;
        int v_align;
        u32 lines;
        std::vector<float> x;      // design x of each unit
        std::vector<u32> line;     // its line
    } cases[] = {
        {"WWW WWW", 30, urender::h_left, urender::v_top, 2, {0, 0}, {0, 1}},
        {"WWW", 100, urender::h_center, urender::v_top, 1, {20}, {0}},
        {"WWW iii", 100, urender::h_right, urender::v_top, 1, {22, 88}, {0, 0}},
        {"<br>WWW", 100, urender::h_left, urender::v_top, 2, {0}, {1}},
        {"WWW<br>iii", 100, urender::h_left, urender::v_top, 2, {0, 0}, {0, 1}},
    };
    for (const auto& c : cases) {
        subtitle_manager::text_units units;
        // Starts at a count no case expects, so a call that left it unwritten would fail.
        u32 lines = 99;
        const _vec2<float> block = subtitle_manager::get_hint_units(
            str_shared(c.text), f.get(), subtitle_manager::get_irect({0, 0, c.width, 768}), 0, c.h_align,
            c.v_align, units, &lines);
        EXPECT_EQ(lines, c.lines) << c.text;
        // The lambda adds 1 for a position, so the -1 cancels that and the block's height is
        // converted as an extent.
        EXPECT_NEAR(py(-1 + block.y), float(c.lines) * h, 1e-2f) << c.text;
        // Stops here on a wrong count, since the loop below reads the expected arrays by the index
        // of the unit.
        ASSERT_EQ(units.size(), c.x.size()) << c.text;
        for (u32 i = 0; i < units.size(); ++i) {
            EXPECT_NEAR(px(units[i].x), c.x[i], 1e-3f) << c.text << " unit " << i;
            EXPECT_EQ(units[i].line, c.line[i]) << c.text << " unit " << i;
        }
    }
    // Centred vertically, two lines in 300 design units: as much above as below.
    subtitle_manager::text_units units;
    subtitle_manager::get_hint_units(str_shared("WWW<br>WWW"), f.get(), subtitle_manager::get_irect({0, 100, 100, 300}),
                                     0, urender::h_left, urender::v_center, units);
    ASSERT_EQ(units.size(), 2u);
    // The block is two lines of 16, so 300 - 32 = 268 units are left over and 134 belong on each
    // side.
    const float above = py(units[0].y) - 100;  // a top-aligned font draws below its y
    const float below = 400 - (py(units[1].y) + h);
    EXPECT_NEAR(above, below, 1e-2f);
    // Nothing to lay out: no units, no lines, no size.
    u32 lines = 99;
    // The list still holds the two units of the call above, so finding it empty shows that a
    // layout clears its output even when there is no text.
    const _vec2<float> none = subtitle_manager::get_hint_units(str_shared(""), f.get(), {0, 0, 1, 1}, 0, 0, 0, units,
                                                               &lines);
    EXPECT_TRUE(units.empty());
    EXPECT_EQ(lines, 0u);
    EXPECT_EQ(none.x, 0.0f);
}

// A subtitle's units are timed by its markers: before the first they show
// from the start, after "time=" 3000 once the video has played 3000 ms and
// until the next marker's group starts; align_units lays out only the
// units active at the time it is given.
TEST_F(fonts, a_subtitles_units_show_in_their_time_windows)
{
    load({plain_font("regular")});
    gtl::intrusive_ptr<urender::font> f = library.create_font(str_shared("regular"));
    f->reset_size();
    constexpr u32 now = 10000;
    subtitle_manager::text_units units;
    // The rectangle is the whole screen in normalised units, 2 wide and 2 high from the corner at
    // -1, -1, so all three words would fit on one line.
    subtitle_manager::get_subt_units(str_shared("one <time=3000>two <time=5000>three"), f.get(), {-1, -1, 2, 2}, 0,
                                     units, now);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].start, now);
    EXPECT_EQ(units[1].start, now + 3000);
    EXPECT_EQ(units[2].start, now + 5000);
    // The second pass needs the starts set by get_subt_units. A unit lasts until the next group
    // starts and the last until the end given here: 3000 - 0, 5000 - 3000 and 8000 - 5000.
    subtitle_manager::align_ttl(units, now + 8000);
    EXPECT_EQ(units[0].duration, 3000u);
    EXPECT_EQ(units[1].duration, 2000u);
    EXPECT_EQ(units[2].duration, 3000u);
    // Time 0 means no time at all and shows everything. Both ends of a window count, so at 5000
    // "two", which ends then, and "three", which starts then, show together.
    const struct {
        u32 time;
        bool shown[3];
    } cases[] = {
        {0, {true, true, true}},
        {now + 1000, {true, false, false}},
        {now + 3500, {false, true, false}},
        {now + 5000, {false, true, true}},
        {now + 9000, {false, false, false}},
    };
    for (const auto& c : cases)
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(subtitle_manager::unit_active(units[i], c.time), c.shown[i]) << c.time << " unit " << i;
    // At 13500 only "two" takes part: it stands alone at the left edge.
    units[1].x = 0.5f;
    u32 lines = 0;
    subtitle_manager::align_units(units, {-1, -1, 2, 2}, 0, urender::h_left, urender::v_top, &lines, now + 3500);
    EXPECT_EQ(lines, 1u);
    EXPECT_FLOAT_EQ(units[1].x, -1.0f);
    // Without markers nothing is timed: every unit shows for the whole subtitle.
    subtitle_manager::get_subt_units(str_shared("one two"), f.get(), {-1, -1, 2, 2}, 0, units, now);
    // Without markers the units share one start, so none ends another and each lasts the full 4000
    // ms; 3999 lies just inside.
    subtitle_manager::align_ttl(units, now + 4000);
    for (const auto& unit : units)
        EXPECT_TRUE(subtitle_manager::unit_active(unit, now + 3999));
}

// ---- the demo's typeface ----------------------------------------------------------------

TEST(typeface, glyphs_are_proportional_white_coverage_inside_the_texture)
{
    // Out of order, with 'A' twice and a control code, so that sorting, removing repeats and
    // filtering all have something to do.
    const std::vector<u32> codes = {' ', 'i', 'W', 'g', 'A', 'A', 7};
    // The test reads a typeface installed on the system, so it needs DejaVu Sans at this path.
    const auto atlas = vfx::rasterize_typeface("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, codes);
    ASSERT_TRUE(atlas.has_value());
    EXPECT_EQ(atlas->codes, (std::vector<u32>{' ', 'A', 'W', 'g', 'i'})) << "sorted, once each, printable only";
    EXPECT_GT(atlas->line_height, 16);
    EXPECT_LT(atlas->glyph('i').xadvance, atlas->glyph('W').xadvance);
    EXPECT_GT(atlas->glyph(' ').xadvance, 0);
    EXPECT_EQ(atlas->glyph(' ').width, atlas->glyph(' ').xadvance) << "a transparent row: a width of 0 reads as missing";
    EXPECT_EQ(atlas->glyph(7).xadvance, 0) << "a control code draws nothing";
    // Offset plus height is a glyph's bottom edge measured downwards, so the larger sum reaches
    // lower.
    EXPECT_GT(atlas->glyph('g').yoffset + atlas->glyph('g').height, atlas->glyph('A').yoffset + atlas->glyph('A').height)
        << "the descender reaches below the baseline";
    const vfx::rgba_image& image = atlas->image;
    u32 covered = 0;
    for (u32 code : atlas->codes) {
        const vfx::glyph_record g = atlas->glyph(code);
        // These two are ASSERTs because the loops below index the pixels by the glyph's rectangle,
        // and one outside the image would read past the buffer.
        ASSERT_LE(g.x + g.width, image.width);
        ASSERT_LE(g.y + g.height, image.height);
        for (u32 y = g.y; y < u32(g.y + g.height); ++y)
            for (u32 x = g.x; x < u32(g.x + g.width); ++x) {
                const u8* texel = &image.pixels[(size_t(y) * image.width + x) * 4];
                // The AND is 0xFF only if red, green and blue all are, so one check covers the
                // three; the shape itself is in the alpha.
                EXPECT_EQ(texel[0] & texel[1] & texel[2], 0xFF);
                // Counts the texels that are more than half covered, so an atlas of empty
                // rectangles cannot pass.
                covered += texel[3] > 128;
            }
    }
    EXPECT_GT(covered, 40u);
    EXPECT_EQ(image.pixels[3], 0) << "the ground is transparent";
}

TEST(typeface, a_file_that_is_no_typeface_gives_nothing)
{
    // 64 equal bytes make a file that opens and reads but has no typeface in it; the path with a
    // suffix covers a file that does not exist.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "not_a_typeface.ttf";
    ASSERT_TRUE(vfx::write_file(file, vfx::bytes(64, 0x5A)));
    EXPECT_FALSE(vfx::rasterize_typeface(file, 16, {'a'}).has_value());
    EXPECT_FALSE(vfx::rasterize_typeface(file.string() + ".missing", 16, {'a'}).has_value());
    std::filesystem::remove(file);
}

} // namespace
