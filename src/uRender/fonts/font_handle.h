#pragma once
// font_handle: one loaded bitmap font: its glyph table, texture and the
// three shaders (one per texture width), and the font_renderer all its
// callers share (created on the first request, font_library.h).
//
// Sources of a glyph table:
//   load_bin  a "descriptions" element of a language's font file: "texture",
//             "inv_scale", "line_height", "tcmap" (records "rec_%04d" of x,
//             y, width, height, xoffset, yoffset, xadvance, u16 each)
//   load_fnt  a BMFont binary file, "content\textures\<name>.fnt"
//   load_cfg  a fixed grid of 256 glyphs described by an archive
// Every source is outside data: sizes and counts are checked against the
// bytes there, and a damaged source leaves a table that never indexes past
// itself.
//
// Threads: loaded on the main thread (start-up, a language change); the
// table is read by the font's renderer on the main thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/front/font.h"
#include "uRender/front/shader.h"
#include "uRender/front/texture.h"

class u_archive;

namespace urender {

class font_renderer;

class font_handle : public gtl::intrusive_base {
public:
    // 14 bytes: a glyph's top-left texel and size in the texture, its place
    // relative to the pen and the pen's advance.
    struct char_info {
        u16 x = 0, y = 0;
        u16 width = 0, height = 0;
        s16 xoffset = 0, yoffset = 0;
        s16 xadvance = 0;
    };
    static_assert(sizeof(char_info) == 14, "the glyph record's size");

    font_handle(const str_shared& name, const str_shared& lang) : m_name(name), m_lang(lang) {}
    ~font_handle();

    // A font of another language first makes sure the font library's own
    // string table (localization::g_stable_ext) holds that language; then
    // load_bin, the texture and the shaders.
    void load(u_archive& in);
    void load_bin(u_archive& in);
    // The two steps of load around load_bin: the string table of the
    // font's language, and the texture with the shaders.
    void prepare_table();
    void load_resources();
    // `localized`: glyph slots are positions in the character map of the
    // string table in use instead of the characters themselves.
    void load_fnt(const char* name, bool localized);
    void load_fnt(const u8* data, u32 size, bool localized);
    void load_cfg(u_archive& in);

    // The glyph of a table index, or null when it has none to draw.
    const char_info* glyph(u32 index) const
    {
        return index < m_glyphs.size() && m_glyphs[index].width != 0 ? &m_glyphs[index] : nullptr;
    }
    const u_vector<char_info>& glyphs() const { return m_glyphs; }
    const str_shared& name() const { return m_name; }
    const str_shared& lang() const { return m_lang; }
    void set_lang(const str_shared& lang) { m_lang = lang; }
    const str_shared& texture_name() const { return m_texture_name; }
    float inv_u() const { return m_inv_u; }
    float inv_v() const { return m_inv_v; }
    float line_height() const { return m_line_height; }
    // The shader for the texture's width: 2048 and 1024 their own, any
    // other the 512 one.
    shader* font_shader() const;
    texture* font_texture() const { return m_texture.get(); }

    // The renderer every caller of this font shares; made on first use.
    font_renderer* shared_renderer();
    // Lets the renderer go (the library's tear-down).
    void drop_renderer();

private:
    bool read_fnt_common(const u8* at, u32 size);
    bool read_fnt_chars(const u8* at, u32 size, bool localized);

    u_vector<char_info> m_glyphs;
    str_shared m_name;
    str_shared m_lang;
    str_shared m_texture_name;
    float m_inv_u = 0;
    float m_inv_v = 0;
    float m_line_height = 0;
    shader_ptr m_shaders[3];
    texture_ptr m_texture;
    // Held as its interface: font_renderer is not complete here.
    gtl::intrusive_ptr<font> m_renderer;
};

using font_handle_ptr = gtl::intrusive_ptr<font_handle>;

// The glyph index at `text` and the bytes it takes (0 at the text's end).
// With `two_byte`, a byte of 224 or more and the next one form one index;
// such a lead byte without a second byte ends the text.
struct glyph_step {
    u32 index;
    u32 bytes;
};
inline glyph_step next_glyph(const char* text, bool two_byte)
{
    const u8 b0 = u8(text[0]);
    if (b0 == 0)
        return {0, 0};
    if (!two_byte || b0 < 224)
        return {b0, 1};
    const u8 b1 = u8(text[1]);
    if (b1 == 0)
        return {0, 0};
    return {u32(b0) * 255 + b1 - 56897, 2};
}

} // namespace urender
