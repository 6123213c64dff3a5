#pragma once
// font_renderer: the urender::font every caller of one font name shares.
// Strings are queued as fixed-size records (font_string) from one pool
// that every font shares; render() draws the queue in batches of whole
// strings, each batch one indexed draw of quads from the recorder's
// dynamic vertex stream, and frees the strings whose life time is over.
//
// Threads: a renderer's settings and queue are not locked (one thread at
// a time, the main thread in the frame); the record pool is, so records
// may be taken and given back on any thread.

#include <cstdarg>

#include "core/containers/u_vector.h"
#include "core/memory/segregated_storage.h"
#include "core/threading/mutex.h"
#include "uRender/fonts/font_handle.h"
#include "uRender/front/font.h"
#include "uRender/rmem_alloc.h"

namespace urender {

// One queued string.
struct font_string {
    static constexpr u32 text_size = 126;
    float x = 0, y = 0;
    float z = 0;
    float size = 0;
    u32 color = 0;
    // Engine time (ms) at which the string is freed once drawn.
    u32 expires = 0;
    s32 h_align = h_left;
    s32 v_align = v_top;
    char text[text_size] = {};
};

// The pool every font takes its records from, made on first use.
segregated_storage<font_string, 128, threading::spin_lock>& string_storage();

// The vertex of a glyph's quad (vertex declaration XYZCT, 24 bytes).
struct font_vertex {
    float x, y, z;
    u32 color;
    float u, v;
};
static_assert(sizeof(font_vertex) == 24, "the declaration's stride");

class font_renderer final : public font {
public:
    // A batch stays below this many glyphs: the shared quad index buffer's
    // reach.
    static constexpr u32 batch_glyph_limit = 341;

    explicit font_renderer(font_handle* handle);
    ~font_renderer() override;

    void set_color(u32 color) override { m_color = color; }
    u32 get_color() const override { return m_color; }
    void set_sizei(float size, bool large_text) override;
    void set_sizep(float size, bool large_text) override;
    void set_size_scale(float scale) override;
    void reset_size() override;
    float get_size(bool large_text) const override;
    void set_z(float z) override { m_z = z; }
    void set_h_alignment(h_alignment alignment) override { m_h_align = alignment; }
    void set_v_alignment(v_alignment alignment) override { m_v_align = alignment; }
    void add(float x, float y, const char* text, u32 color, float size) override;
    float size_of(const char* text, float size) override { return width_of(text, size); }
    float size_of(const char* text) override { return width_of(text, m_size); }
    float size_of_rel(const char* text) override;
    float height_of(const char* text, float size) override;
    float height_of(const char* text) override { return height_of(text, m_size); }
    float current_height() override { return m_size; }
    float current_height_rel() override;
    u32 calc_render_sym(const char* text, float size, float limit, bool from_end) override;
    void out_seti(float x, float y) override;
    void out_set(float x, float y) override;
    void out_shift(float dx, float dy) override;
    bool out_next(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool out_prev(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void outi(float x, float y, const char* format, ...) override __attribute__((format(printf, 4, 5)));
    void out(float x, float y, const char* format, ...) override __attribute__((format(printf, 4, 5)));
    bool out_skip(float lines) override;
    bool out_skip_col(float columns) override;
    void render(rendermode mode, int force) override;
    void clear() override;
    void set_life_time(u32 ms) override { m_life_time = ms; }
    void pixel_alignment(bool on) override { m_pixel_alignment = on; }
    bool pixel_alignment() override { return m_pixel_alignment; }
    void use_aspect(bool on) override { m_use_aspect = on; }
    float aspect() override { return aspect_value(); }
    bool is_ready() override;
    void force_load() override;
    const str_shared& name() const override { return m_handle->name(); }
    const str_shared& lang() const override { return m_handle->lang(); }
    h_alignment get_h_alignment() const override { return h_alignment(m_h_align); }
    v_alignment get_v_alignment() const override { return v_alignment(m_v_align); }

    // ---- what the drawing is made of (tests and the benchmark) ----
    const font_handle& handle() const { return *m_handle; }
    u32 queued() const { return m_queue.size(); }
    const font_string& queued(u32 i) const { return *m_queue[i]; }
    float cursor_x() const { return m_cursor_x; }
    float cursor_y() const { return m_cursor_y; }
    // The glyphs a text counts for drawing: two-byte indices for a font
    // with a lang, bytes otherwise.
    u32 draw_glyphs(const char* text) const;
    // The end (exclusive) of the batch that starts at queue index `first`,
    // and its glyph count.
    u32 batch_end(u32 first, u32& glyphs) const;
    // Writes one string's quads; returns the vertices written (4 for each
    // glyph with an entry).
    struct fill_params {
        float texel_u, texel_v;  // the texel offsets g and f
        bool transparent;        // the texture is still streaming in
        bool stereo;
    };
    u32 fill_string(const font_string& s, const fill_params& params, font_vertex* out) const;

private:
    // The window's size in pixels: the space positions are given in.
    static float screen_width();
    static float screen_height();
    // A record filled with this font's settings, or null (no window, no
    // memory).
    font_string* take_record(float x, float y);
    void queue_record(font_string* record);
    static void free_record(font_string* record);
    void queue_formatted(float x, float y, const char* format, va_list args);
    void render_internal();
    void draw_batch(u32 first, u32 end, u32 glyphs, const fill_params& params);
    float measure_scale(float size) const;
    float aspect_value() const;
    float width_of(const char* text, float size) const;

    u32 m_color = 0;
    float m_size = 0;
    float m_cursor_x = 0, m_cursor_y = 0;
    float m_z = 0;
    u32 m_life_time = 0;
    s32 m_h_align = h_left;
    s32 m_v_align = v_top;
    bool m_use_aspect = true;
    bool m_pixel_alignment = true;
    font_handle_ptr m_handle;
    u_vector<font_string*, rmem_alloc> m_queue;
};

} // namespace urender
