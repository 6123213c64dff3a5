/*
 * Fills a font's glyph table, line height and inverse texture size from one of three sources: an
 * archive of ready glyph records, a binary BMFont description, or a fixed grid worked out from a
 * few numbers. The archive and grid paths also read the texture name, which must be set before the
 * texture and its three shaders are created. The BMFont path touches neither. It looks characters
 * up in a string table, so a font in another language needs prepare_table first. Drawing code then
 * takes the shader that fits the texture's width and a renderer made on first use.
 */
#include "uRender/fonts/font_handle.h"

#include <cmath>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "uRender/fonts/font_renderer.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/stable.h"

namespace urender {

namespace {

// font_shader indexes this by texture width, so the order must stay 512, 1024, 2048.
constexpr const char* shader_names[3] = {"font/tsize=512", "font/tsize=1024", "font/tsize=2048"};

// A glyph measure from a description that may be damaged: NaN and
// negatives give 0, anything too large 65535.
u16 texels(float value)
{
    // Written as a negation because a comparison with NaN is false; value <= 0 would let NaN
    // through to the cast.
    if (!(value > 0))
        return 0;
    return value >= 65535.0f ? u16(65535) : u16(value);
}

// A zero size gives 0 instead of infinity; 512 gives 0.001953125.
float inverse(float size) { return size > 0 ? 1.0f / size : 0.0f; }

// Built byte by byte, so the source needs no alignment: bytes 34 12 (hex) give 0x1234.
u16 le16(const u8* at) { return u16(at[0] | (at[1] << 8)); }
u32 le32(const u8* at) { return u32(at[0]) | (u32(at[1]) << 8) | (u32(at[2]) << 16) | (u32(at[3]) << 24); }

// The string table whose character map a localized import indexes: the
// font's own language table when it has another language, else the main one.
const localization::stable* table_for(const str_shared& lang)
{
    if (lang.size() != 0 && lang != engine.language() && localization::g_stable_ext)
        return localization::g_stable_ext;
    return localization::g_stable;
}

// The position in the character map is the glyph's index: with a map of A, B, Z, id 90 (Z) gives
// 2. The first match wins, and -1 means no table or no such character.
s32 cmap_position(const localization::stable* table, u32 id)
{
    if (!table)
        return -1;
    const u_vector<wchar_t>& map = table->cmap();
    for (u32 i = 0; i < map.size(); ++i)
        if (u32(map[i]) == id)
            return s32(i);
    return -1;
}

void log_missing_symbol(u32 id) { rlog("Symbol %d not found in localization table. Maybe need full rebuild?", s32(id)); }

// Makes sure the font library's own string table holds `lang`.
void use_extra_table(const str_shared& lang)
{
    using localization::g_stable_ext;
    // One extra table is shared by all fonts, so loading a second language replaces the first
    // one's contents.
    if (g_stable_ext && g_stable_ext->language() == lang)
        return;
    if (!g_stable_ext)
        g_stable_ext = new localization::stable;
    else
        g_stable_ext->unload();
    g_stable_ext->load(lang.c_str());
}

} // namespace

font_handle::~font_handle() = default;

void font_handle::load(u_archive& in)
{
    // Reads m_lang, which nothing in load sets, so the language must be in place before the call.
    prepare_table();
    load_bin(in);
    load_resources();
}

void font_handle::prepare_table()
{
    if (m_lang.size() != 0 && m_lang != engine.language())
        use_extra_table(m_lang);
}

void font_handle::load_bin(u_archive& in)
{
    m_texture_name = in.r_str(0, "texture");
    // Already inverted in the archive, unlike base_size in load_cfg.
    const _vec2<float> scale = in.r_vec2f(0, "inv_scale");
    m_inv_u = scale.x;
    m_inv_v = scale.y;
    m_line_height = in.r_fp32(0, "line_height");
    m_glyphs.clear();
    auto records = in.r_array(0, "tcmap", "rec_%04d");
    if (!records)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        u_archive& r = **record;
        char_info glyph;
        glyph.x = r.r_u16(0, "x");
        glyph.y = r.r_u16(0, "y");
        glyph.width = r.r_u16(0, "width");
        glyph.height = r.r_u16(0, "height");
        // Signed values travel as unsigned 16-bit ones: 65535 comes back as -1.
        glyph.xoffset = s16(r.r_u16(0, "xoffset"));
        glyph.yoffset = s16(r.r_u16(0, "yoffset"));
        glyph.xadvance = s16(r.r_u16(0, "xadvance"));
        if (!m_glyphs.push_back(glyph)) {
            rlog("! [font] '%s' keeps its first %u glyphs", m_name.c_str(), m_glyphs.size());
            return;
        }
    }
}

void font_handle::load_resources()
{
    // Without a renderer the glyph measures still load; only the texture and shaders are left
    // alone.
    if (!g_render)
        return;
    create_as_file(m_texture, m_texture_name.c_str());
    for (u32 i = 0; i < 3; ++i)
        create_shader(m_shaders[i], shader_names[i], m_texture_name.c_str(), nullptr, new_variation, "unknown");
}

shader* font_handle::font_shader() const
{
    u32 width = 0, height = 0, resident = 0;
    if (m_texture)
        m_texture->get_bounds(width, height, resident);
    // Only the exact widths 2048 and 1024 pick their own shader; any other, including 0 for no
    // texture, falls back to the first.
    return m_shaders[width == 2048 ? 2 : width == 1024 ? 1 : 0].get();
}

font_renderer* font_handle::shared_renderer()
{
    if (!m_renderer)
        m_renderer = new font_renderer(this);
    return static_cast<font_renderer*>(m_renderer.get());
}

void font_handle::drop_renderer() { m_renderer.reset(); }

// ---- BMFont -----------------------------------------------------------------------

void font_handle::load_fnt(const char* name, bool localized)
{
    char path[512];
    sz_printf(path, sizeof(path), "content\\textures\\%s.fnt", name);
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(path);
    // A file that can't be opened leaves the present glyphs untouched, while one that opens has
    // them cleared before it is parsed.
    if (!file)
        return;
    load_fnt(file->data(), u32(file->size()), localized);
}

// A 4-byte header, then blocks of a type byte and a u32 size. A block that
// claims more bytes than the file holds ends the import.
void font_handle::load_fnt(const u8* data, u32 size, bool localized)
{
    constexpr u32 header = 4, block_head = 5;
    const localization::stable* table = table_for(m_lang);
    // A localized font gets one slot per character of the map, another font one for each code from
    // 0 to 255.
    const u32 count = localized ? (table ? table->cmap().size() : 0) : 256;
    m_glyphs.clear();
    if (!m_glyphs.resize(count)) {
        rlog("! [font] no memory for the %u glyphs of '%s'", count, m_name.c_str());
        return;
    }
    // Starting at no more than size keeps the unsigned size - at from wrapping on a file shorter
    // than the header.
    for (u32 at = size < header ? size : header; size - at >= block_head;) {
        const u8 type = data[at];
        const u32 length = le32(data + at + 1);
        at += block_head;
        // Compared with the bytes left, because at + length could overflow 32 bits.
        if (length > size - at) {
            rlog("! [font] '%s': a block of %u bytes runs past the end of the file", m_name.c_str(), length);
            return;
        }
        if (type == 2 && !read_fnt_common(data + at, length))
            return;
        if (type == 4 && !read_fnt_chars(data + at, length, localized))
            return;
        at += length;
    }
}

bool font_handle::read_fnt_common(const u8* at, u32 size)
{
    // The fields used end at byte 8: line height at 0, texture width at 4 and height at 6.
    if (size < 8) {
        rlog("! [font] '%s': the common block is short", m_name.c_str());
        return false;
    }
    m_line_height = float(le16(at));
    m_inv_u = inverse(float(le16(at + 4)));
    m_inv_v = inverse(float(le16(at + 6)));
    return true;
}

// False when the import must end (a symbol the character map lacks).
bool font_handle::read_fnt_chars(const u8* at, u32 size, bool localized)
{
    constexpr u32 record = 20;
    const localization::stable* table = table_for(m_lang);
    // Leftover bytes short of a whole record are ignored: 50 bytes hold two records.
    for (u32 i = 0; i < size / record; ++i, at += record) {
        const u32 id = le32(at);
        const s32 slot = localized ? cmap_position(table, id) : (id < m_glyphs.size() ? s32(id) : -1);
        if (slot < 0 || u32(slot) >= m_glyphs.size()) {
            log_missing_symbol(id);
            // An unlocalized import only skips the symbol, such as id 300 with its 256 slots.
            if (localized)
                return false;
            continue;
        }
        char_info& glyph = m_glyphs[u32(slot)];
        const u16 x = le16(at + 4), y = le16(at + 6), width = le16(at + 8), height = le16(at + 10);
        // One texel more on every side; a glyph at the texture's edge
        // stays there.
        glyph.x = x ? u16(x - 1) : 0;
        glyph.y = y ? u16(y - 1) : 0;
        // 65535 is kept, since one more would wrap to 0. An x of 10 and width of 8 become 9 and 9,
        // covering texels 9 to 17.
        glyph.width = width < 65535 ? u16(width + 1) : width;
        glyph.height = height < 65535 ? u16(height + 1) : height;
        glyph.xoffset = s16(le16(at + 12));
        glyph.yoffset = s16(le16(at + 14));
        glyph.xadvance = s16(le16(at + 16));
    }
    return true;
}

// ---- the fixed grid -----------------------------------------------------------------

void font_handle::load_cfg(u_archive& in)
{
    m_texture_name = in.r_str(0, "texture");
    load_resources();
    const float height = in.r_fp32(0, "height");
    const float width = in.r_fp32(0, "width");
    const s32 per_line = in.r_s32(0, "cpl");
    const _vec2<float> interval = in.r_vec2f(0, "interval");
    const _vec2<float> base = in.r_vec2f(0, "base_size");
    m_line_height = height;
    m_inv_u = inverse(base.x);
    m_inv_v = inverse(base.y);
    m_glyphs.clear();
    // Checked before the loop, which divides by this count; a refused grid leaves the font without
    // glyphs.
    if (per_line <= 0) {
        rlog("! [font] '%s': a grid of %d characters a line", m_name.c_str(), per_line);
        return;
    }
    if (!m_glyphs.resize(256)) {
        rlog("! [font] no memory for the glyphs of '%s'", m_name.c_str());
        return;
    }
    for (u32 i = 0; i < 256; ++i) {
        char_info& glyph = m_glyphs[i];
        // With 16 characters a line and 32 by 32 cells, code 65 is column 1, row 4, so x is 32 and
        // y is 128. Rounding down after the multiplication keeps fractional cell sizes from
        // drifting: column 3 at 10.5 starts at 31.
        glyph.x = texels(std::floor(float(i % u32(per_line)) * width));
        glyph.y = texels(std::floor(float(i / u32(per_line)) * height));
        // The interval is a share of the cell: 0.5 of a 32-texel cell gives a glyph 16 wide, while
        // the cells stay 32 apart.
        glyph.width = texels(std::floor(interval.x * width));
        glyph.height = texels(std::floor(height * interval.y));
        glyph.xadvance = s16(glyph.width);
    }
}

} // namespace urender
