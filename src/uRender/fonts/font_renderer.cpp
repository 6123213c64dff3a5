/*
 * Queues strings as pooled records in pixel coordinates and later turns them into textured quads.
 * Queueing copies the current settings into the record, so changing colour, size or alignment
 * afterwards affects only later strings. Rendering binds the font's shader, splits the queue into
 * batches, writes the quads into locked vertex memory and issues one draw for each batch that
 * produced vertices. A queued record belongs to the queue until its life time ends or the queue is
 * cleared, then goes back to the shared pool. Glyph counting and quad writing must decode text
 * alike, since the count sizes the memory the quads go into.
 */
#include "uRender/fonts/font_renderer.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log/log.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/window/window.h"

namespace urender {

namespace {

// set_sizep takes sizes in pixels of a window this high: 16 on a 1080-pixel window gives 1080 * 16
// / 768 = 22.5 pixels.
constexpr float design_height = 768.0f;
constexpr float large_text_scale = 1.2f;
constexpr u32 vertices_per_glyph = 4;
constexpr u32 declaration_xyzct = 11;
constexpr u32 triangle_list = 4;
// What out() formats into a record: 124 characters and the NUL.
constexpr u32 format_limit = 125;
// What add() copies.
constexpr u32 copy_limit = 125;

// Indexed by the numeric value of rendermode, so the order here must follow that enum.
const str_shared technique_names[7] = {str_shared("normal"),    str_shared("normal_z"), str_shared("fullrgb"),
                                       str_shared("fullrgb_z"), str_shared("plain"),    str_shared("plain_z"),
                                       str_shared("glow")};

float large(bool on) { return on ? large_text_scale : 1.0f; }

} // namespace

segregated_storage<font_string, 128, threading::spin_lock>& string_storage()
{
    static segregated_storage<font_string, 128, threading::spin_lock> storage;
    return storage;
}

// The size is copied in pixels, so a line height that a later load brings takes effect only at the
// next reset_size or set_size_scale.
font_renderer::font_renderer(font_handle* handle) : m_handle(handle) { reset_size(); }

font_renderer::~font_renderer()
{
    // The records live in the pool all fonts share; releasing the queue without this would strand
    // them there.
    clear();
    m_queue.release();
}

float font_renderer::screen_width() { return float(engine.window().width()); }
float font_renderer::screen_height() { return float(engine.window().height()); }

// ---- sizes ------------------------------------------------------------------------

void font_renderer::set_sizei(float size, bool large_text) { m_size = screen_height() * size * large(large_text); }

void font_renderer::set_sizep(float size, bool large_text)
{
    m_size = screen_height() * size * large(large_text) / design_height;
}

void font_renderer::set_size_scale(float scale) { m_size = scale * m_handle->line_height(); }

void font_renderer::reset_size() { m_size = m_handle->line_height(); }

// Undoes set_sizep when given the same large_text flag; a window of no height gives 0.
float font_renderer::get_size(bool large_text) const
{
    const float unit = screen_height() * large(large_text) / design_height;
    return unit != 0 ? m_size / unit : 0.0f;
}

float font_renderer::current_height_rel()
{
    const float h = screen_height();
    return h != 0 ? m_size * design_height / h : 0.0f;
}

float font_renderer::aspect_value() const { return m_use_aspect ? engine.window().aspect_ratio() : 1.0f; }

// ---- measures -----------------------------------------------------------------------

// Pixels on screen per texel of the font at `size`.
float font_renderer::measure_scale(float size) const
{
    // A font without a line height, such as one whose table was not loaded, measures 0 instead of
    // dividing by zero.
    const float line = m_handle->line_height();
    return line != 0 ? size / line : 0.0f;
}

float font_renderer::width_of(const char* text, float size) const
{
    if (!text || !*text)
        return 0;
    // The aspect factor applies to widths only; height_of uses the plain scale.
    const float scale = measure_scale(size) * aspect_value();
    float width = 0;
    for (glyph_step step = next_glyph(text, true); step.bytes; text += step.bytes, step = next_glyph(text, true))
        if (const font_handle::char_info* glyph = m_handle->glyph(step.index))
            width += float(glyph->xadvance) * scale;
    return width;
}

float font_renderer::size_of_rel(const char* text)
{
    const float h = screen_height();
    return h != 0 ? size_of(text) * design_height / h : 0.0f;
}

float font_renderer::height_of(const char* text, float size)
{
    if (!text || !*text)
        return 0;
    u16 tallest = 0;
    for (glyph_step step = next_glyph(text, true); step.bytes; text += step.bytes, step = next_glyph(text, true))
        if (const font_handle::char_info* glyph = m_handle->glyph(step.index))
            tallest = glyph->height > tallest ? glyph->height : tallest;
    return measure_scale(size) * float(tallest);
}

// Forward, counts the leading glyphs whose summed width stays below the limit. With from_end,
// counts the leading glyphs to skip so that the rest fits in it. For four glyphs 10 pixels wide
// and a limit of 30, forward gives 2, because the third reaches 30 and the test is strict;
// from_end gives 1, because the remaining 30 is no longer above the limit. The result counts
// glyphs, not bytes.
u32 font_renderer::calc_render_sym(const char* text, float size, float limit, bool from_end)
{
    if (!text || !*text || limit < 0.001f)
        return 0;
    const float scale = measure_scale(size) * aspect_value();
    const float total = from_end ? width_of(text, size) : 0.0f;
    float sum = 0;
    u32 count = 0;
    for (glyph_step step = next_glyph(text, true); step.bytes; text += step.bytes, step = next_glyph(text, true)) {
        const font_handle::char_info* glyph = m_handle->glyph(step.index);
        const float next = sum + (glyph ? float(glyph->xadvance) * scale : 0.0f);
        if (from_end ? !(total - sum > limit) : !(next < limit))
            break;
        sum = next;
        ++count;
    }
    return count;
}

// ---- the cursor -------------------------------------------------------------------

void font_renderer::out_seti(float x, float y)
{
    // Maps -1..1 onto the window: at a width of 1920, x = -1 gives 0, x = 0 gives 960 and x = 1
    // gives 1920.
    m_cursor_x = screen_width() * (x + 1) / 2;
    m_cursor_y = screen_height() * (y + 1) / 2;
    if (m_pixel_alignment) {
        m_cursor_x = std::floor(m_cursor_x);
        m_cursor_y = std::floor(m_cursor_y);
    }
}

void font_renderer::out_set(float x, float y)
{
    m_cursor_x = x;
    m_cursor_y = y;
}

void font_renderer::out_shift(float dx, float dy)
{
    m_cursor_x += dx;
    m_cursor_y += dy;
}

bool font_renderer::out_skip(float lines)
{
    m_cursor_y += lines * m_size;
    // True while a line at the new cursor still touches the window; a line partly above the top
    // edge counts as visible.
    return m_cursor_y <= screen_height() && m_cursor_y + m_size >= 0;
}

bool font_renderer::out_skip_col(float columns)
{
    m_cursor_x += columns * m_size;
    return m_cursor_x <= screen_width() && m_cursor_x + m_size >= 0;
}

// ---- queueing -----------------------------------------------------------------------

font_string* font_renderer::take_record(float x, float y)
{
    if (!engine.window().initialized())
        return nullptr;
    font_string* record = string_storage().create();
    if (!record)
        return nullptr;
    record->x = x;
    record->y = y;
    record->z = m_z;
    record->size = m_size;
    record->color = m_color;
    // With a life time of 0 the string expires at once, yet it is still drawn by the next render,
    // because draw_batch writes it before testing the time.
    record->expires = engine.timing().engine_time() + m_life_time;
    record->h_align = m_h_align;
    record->v_align = m_v_align;
    return record;
}

void font_renderer::free_record(font_string* record) { string_storage().deallocate(record); }

// Takes ownership of the record: an empty text, or a queue that cannot grow, sends it straight
// back to the pool.
void font_renderer::queue_record(font_string* record)
{
    if (!record->text[0] || !m_queue.push_back(record))
        free_record(record);
}

void font_renderer::queue_formatted(float x, float y, const char* format, va_list args)
{
    font_string* record = take_record(x, y);
    if (!record)
        return;
    // Longer output is cut and still ends in a NUL. If the cut splits a two-byte glyph, next_glyph
    // takes the lone lead byte as the end of the text.
    std::vsnprintf(record->text, format_limit, format, args);
    queue_record(record);
}

void font_renderer::add(float x, float y, const char* text, u32 color, float size)
{
    font_string* record = take_record(x, y);
    if (!record)
        return;
    record->color = color;
    record->size = size;
    if (text) {
        // strncpy writes no NUL when the source has 125 characters or more, so the last byte of
        // the 126 is set by hand.
        std::strncpy(record->text, text, copy_limit);
        record->text[copy_limit] = 0;
    }
    queue_record(record);
}

void font_renderer::out(float x, float y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    queue_formatted(x, y, format, args);
    va_end(args);
}

void font_renderer::outi(float x, float y, const char* format, ...)
{
    float px = screen_width() * (x + 1) / 2, py = screen_height() * (y + 1) / 2;
    if (m_pixel_alignment) {
        px = std::floor(px);
        py = std::floor(py);
    }
    va_list args;
    va_start(args, format);
    queue_formatted(px, py, format, args);
    va_end(args);
}

bool font_renderer::out_next(const char* format, ...)
{
    // Below the window nothing is queued, but the cursor still moves, so later lines keep their
    // places.
    if (m_cursor_y > screen_height()) {
        out_skip(1);
        return false;
    }
    va_list args;
    va_start(args, format);
    queue_formatted(m_cursor_x, m_cursor_y, format, args);
    va_end(args);
    out_skip(1);
    return true;
}

bool font_renderer::out_prev(const char* format, ...)
{
    // Counterpart of out_next for text stacked upwards, so the test is against the top edge.
    if (m_cursor_y + m_size < 0) {
        out_skip(-1);
        return false;
    }
    va_list args;
    va_start(args, format);
    queue_formatted(m_cursor_x, m_cursor_y, format, args);
    va_end(args);
    out_skip(-1);
    return true;
}

void font_renderer::clear()
{
    for (font_string* record : m_queue)
        free_record(record);
    m_queue.clear();
}

// ---- the texture ----------------------------------------------------------------------

bool font_renderer::is_ready()
{
    texture* t = m_handle->font_texture();
    // A font without a texture has nothing to wait for and counts as ready.
    if (!t)
        return true;
    u32 width = 0, height = 0, resident = 0;
    t->get_bounds(width, height, resident);
    return resident == width;
}

void font_renderer::force_load()
{
    if (texture* t = m_handle->font_texture())
        t->force_priority(1.0f);
}

// ---- drawing -----------------------------------------------------------------------------

u32 font_renderer::draw_glyphs(const char* text) const
{
    const bool two_byte = m_handle->lang().size() != 0;
    u32 count = 0;
    for (glyph_step step = next_glyph(text, two_byte); step.bytes; text += step.bytes, step = next_glyph(text, two_byte))
        ++count;
    return count;
}

// Adds whole strings until the next one would bring the count to the limit, so a batch of several
// strings holds at most 340 glyphs. The first string is taken without a test: a record holds at
// most 125 characters, which is below the limit, and taking it makes the caller's loop advance.
u32 font_renderer::batch_end(u32 first, u32& glyphs) const
{
    glyphs = draw_glyphs(m_queue[first]->text);
    u32 end = first + 1;
    for (; end < m_queue.size(); ++end) {
        const u32 more = draw_glyphs(m_queue[end]->text);
        if (glyphs + more >= batch_glyph_limit)
            break;
        glyphs += more;
    }
    return end;
}

void font_renderer::render(rendermode mode, int force)
{
    // A nonzero force binds the shader even when there is nothing to draw.
    if (m_queue.empty() && force == 0)
        return;
    const u32 technique = u32(mode);
    backend_mt.set_shader(static_cast<rshader*>(m_handle->font_shader()),
                          technique < 7 ? &technique_names[technique] : nullptr);
    if (!m_queue.empty())
        render_internal();
}

void font_renderer::render_internal()
{
    fill_params params{};
    u32 width = 0, height = 0, resident = 0;
    if (texture* t = m_handle->font_texture())
        t->get_bounds(width, height, resident);
    // Until half the texture's width is resident, strings are drawn with colour 0: at a width of
    // 1024, 256 resident hides them and 512 shows them. Without a texture both values are 0 and
    // the text keeps its colour.
    params.transparent = resident < width / 2;
    params.stereo = g_render && g_render->is_stereo() != 0;
    if (m_handle->lang().size() != 0) {
        params.texel_u = m_handle->inv_u() / 2;
        params.texel_v = m_handle->inv_v() / 2;
    } else {
        params.texel_u = (1 - backend_mt.pixel_offset()) * m_handle->inv_u();
        params.texel_v = (1 - backend_mt.pixel_offset()) * m_handle->inv_v();
    }
    for (u32 first = 0, glyphs = 0; first < m_queue.size();) {
        const u32 end = batch_end(first, glyphs);
        draw_batch(first, end, glyphs, params);
        first = end;
    }
    // Close the gaps of the freed strings, keeping the order.
    u32 kept = 0;
    // draw_batch leaves null in place of a freed record instead of removing it, so that queue
    // indices stay valid until every batch is drawn.
    for (u32 i = 0; i < m_queue.size(); ++i)
        if (m_queue[i])
            m_queue[kept++] = m_queue[i];
    while (m_queue.size() > kept)
        m_queue.pop_back();
}

void font_renderer::draw_batch(u32 first, u32 end, u32 glyphs, const fill_params& params)
{
    u32 base = 0, written = 0;
    // Sized from the glyph count, which is an upper bound: glyphs without an entry write no
    // vertices, and the unlock reports the number really written.
    auto* vertices =
        glyphs ? static_cast<font_vertex*>(backend_mt.vb_lock(glyphs * vertices_per_glyph, sizeof(font_vertex), base))
               : nullptr;
    const u32 now = engine.timing().engine_time();
    for (u32 i = first; i < end; ++i) {
        font_string* s = m_queue[i];
        if (vertices && s->text[0])
            written += fill_string(*s, params, vertices + written);
        // The signed difference survives the clock's wrap: with expires at 0xFFFFFFF0 and now at
        // 0x10 it is 32, so the string is over. The test also runs when the lock failed, so
        // strings do not pile up undrawn.
        if (s32(now - s->expires) >= 0) {
            free_record(s);
            m_queue[i] = nullptr;
        }
    }
    if (!vertices)
        return;
    backend_mt.vb_unlock(written, sizeof(font_vertex));
    if (written == 0)
        return;
    backend_mt.st_geometry(declaration_xyzct, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
    // Four vertices make two triangles, hence written / 2 primitives; base is where the lock
    // placed the batch in the stream.
    backend_mt.dp_indexed(triangle_list, base, written, 0, written / 2);
}

u32 font_renderer::fill_string(const font_string& s, const fill_params& params, font_vertex* out) const
{
    const font_handle& font = *m_handle;
    const bool localized = font.lang().size() != 0;
    const float U = font.inv_u(), V = font.inv_v();
    const float A = aspect_value();
    const float Z = font.line_height() != 0 ? s.size / font.line_height() : 0.0f;
    float x = m_pixel_alignment ? std::floor(s.x) : s.x;
    float y = m_pixel_alignment ? std::floor(s.y) : s.y;
    // Offsets are cut to whole pixels so that an aligned start stays on the pixel grid: a centred
    // width of 101 moves x by 50, not 50.5.
    if (s.h_align == h_right)
        x -= std::trunc(width_of(s.text, s.size));
    else if (s.h_align == h_center)
        x -= std::trunc(width_of(s.text, s.size) / 2);
    if (s.v_align == v_bottom)
        y -= std::trunc(s.size);
    else if (s.v_align == v_center)
        y -= std::trunc(s.size / 2);
    float z = s.z;
    u32 color = params.transparent ? 0 : s.color;
    if (params.stereo) {
        // A depth of -FLT_MAX is a marker that becomes 0 and keeps the colour. At any other depth
        // the colour's top byte drops to three quarters, 255 becoming 191.
        if (z == -FLT_MAX)
            z = 0;
        else
            color = (color & 0x00FFFFFF) | ((((color >> 24) * 3) / 4) << 24);
    }
    const float g = params.texel_u, f = params.texel_v;
    u32 written = 0;
    const char* text = s.text;
    for (glyph_step step = next_glyph(text, localized); step.bytes; text += step.bytes, step = next_glyph(text, localized)) {
        const font_handle::char_info* glyph = font.glyph(step.index);
        // The pen does not move for a missing glyph, which matches width_of and keeps the
        // alignment right. The continue still runs the loop's step to the next glyph.
        if (!glyph) {
            const localization::stable* table = localization::g_stable;
            const u32 code = table && step.index < table->cmap().size() ? u32(table->cmap()[step.index]) : 0;
            rlog("! Cannot get char info for index = %d, char = %d", s32(step.index), s32(code));
            continue;
        }
        const float left = float(glyph->xoffset) * Z * A + x;
        const float right = left + float(glyph->width) * Z * A;
        const float top = float(glyph->yoffset) * Z + y;
        const float bottom = top + float(glyph->height) * Z;
        const float su = float(glyph->x) * U, sv = float(glyph->y) * V;
        // At the texture's left or top edge the half texel added below is cancelled, -U / 2 + U /
        // 2, so sampling starts at exactly 0. The far edges are computed from the unchanged su and
        // sv.
        const float su0 = localized && std::fabs(su) < 0.001f ? -U / 2 : su;
        const float sv0 = localized && std::fabs(sv) < 0.001f ? -V / 2 : sv;
        const float su1 = su + float(glyph->width) * U, sv1 = sv + float(glyph->height) * V;
        // Corners go bottom left, top left, bottom right, top right; the shared quad index buffer
        // depends on this order.
        out[written++] = {left, bottom, z, color, su0 + g, sv1 + f};
        out[written++] = {left, top, z, color, su0 + g, sv0 + f};
        out[written++] = {right, bottom, z, color, su1 + g, sv1 + f};
        out[written++] = {right, top, z, color, su1 + g, sv0 + f};
        x += float(glyph->xadvance) * Z * A;
    }
    return written;
}

} // namespace urender
