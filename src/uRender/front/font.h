#pragma once
// A font of the renderer: strings are queued at pixel positions (or at a
// cursor that moves a line at a time) and drawn in batches by render().
// Made by urender::server::create_font and held through counted handles;
// every caller of one font name shares one font (fonts/font_renderer.h).
//
// Positions are pixels of the window, y growing downwards; sizes are the
// line height on screen in pixels. Text is the stored form of the string
// tables (one byte a glyph, or a lead byte of 224 or more and a second
// byte for a font of another language's table).
//
// Threads: a font's queue and settings are not locked: the queueing calls
// and render of one font run on one thread at a time (the main thread in
// the frame). The records a string takes come from a pool shared by every
// font, which is locked.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/engine/message_font.h"

namespace urender {

enum h_alignment : int {
    h_left = 0,
    h_right = 1,
    h_center = 2,
};

enum v_alignment : int {
    v_bottom = 0,
    v_top = 1,
    v_center = 2,
};

class font : public ushell::message_font {
public:
    // The technique a render draws with: "normal", "normal_z", "fullrgb",
    // "fullrgb_z", "plain", "plain_z", "glow"; any other value the
    // shader's first technique. The console draws with fullrgb.
    enum rendermode : int {
        rm_normal = 0,
        rm_normal_z = 1,
        rm_fullrgb = 2,
        rm_fullrgb_z = 3,
        rm_plain = 4,
        rm_plain_z = 5,
        rm_glow = 6,
    };

    // The operations in slot order. The ones with bodies are those a font
    // may lack (a test's stand-in): it keeps its size and alignment,
    // measures nothing and queues nothing.
    virtual ~font() = default;

    // A 32-bit colour, 0xAARRGGBB, stored as given.
    virtual void set_color(u32 color) = 0;
    virtual u32 get_color() const { return 0xFFFFFFFF; }
    // The size as a fraction of the screen's height (set_sizei) or in
    // lines of a 768-line screen (set_sizep); `large_text` makes it 1.2
    // times larger.
    virtual void set_sizei(float size, bool large_text) { (void)size, (void)large_text; }
    virtual void set_sizep(float size, bool large_text) { (void)size, (void)large_text; }
    // The size as a multiple of the font's own line height.
    virtual void set_size_scale(float scale) { (void)scale; }
    // The font's own line height.
    virtual void reset_size() = 0;
    // The size in lines of a 768-line screen (set_sizep's unit).
    virtual float get_size(bool large_text) const = 0;
    virtual void set_z(float z) { (void)z; }
    virtual void set_h_alignment(h_alignment alignment) = 0;
    virtual void set_v_alignment(v_alignment alignment) { (void)alignment; }
    // Queues `text` (at most 125 characters) with its own colour and size.
    virtual void add(float x, float y, const char* text, u32 color, float size)
    {
        (void)x, (void)y, (void)text, (void)color, (void)size;
    }
    // The width of a text in pixels at a size (or the current one).
    virtual float size_of(const char* text, float size)
    {
        (void)text, (void)size;
        return 0;
    }
    virtual float size_of(const char* text)
    {
        (void)text;
        return 0;
    }
    // size_of in pixels of a 768-line screen.
    virtual float size_of_rel(const char* text)
    {
        (void)text;
        return 0;
    }
    // The tallest glyph of a text in pixels at a size (or the current one).
    virtual float height_of(const char* text, float size)
    {
        (void)text, (void)size;
        return 0;
    }
    virtual float height_of(const char* text)
    {
        (void)text;
        return 0;
    }
    virtual float current_height() { return 0; }
    virtual float current_height_rel() { return 0; }
    // Glyphs of `text` that fit in `limit` pixels at `size`, or, with
    // `from_end`, the leading glyphs to drop so that the rest fits.
    virtual u32 calc_render_sym(const char* text, float size, float limit, bool from_end)
    {
        (void)text, (void)size, (void)limit, (void)from_end;
        return 0;
    }
    // The cursor at a normalised position (-1..1 each way).
    virtual void out_seti(float x, float y) { (void)x, (void)y; }
    // The cursor in pixels.
    virtual void out_set(float x, float y) = 0;
    virtual void out_shift(float dx, float dy) { (void)dx, (void)dy; }
    // Queues one line at the cursor and moves the cursor one line down;
    // false (the cursor still moved) when the cursor is below the screen.
    virtual bool out_next(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        (void)format;
        return false;
    }
    // Queues one line at the cursor and moves the cursor one line up; false
    // (the cursor still moved) when the cursor is above the screen.
    virtual bool out_prev(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // Queues a text at a normalised position (the cursor stays).
    virtual void outi(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)))
    {
        (void)x, (void)y, (void)format;
    }
    // Queues a text at a pixel position.
    virtual void out(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)))
    {
        (void)x, (void)y, (void)format;
    }
    // Moves the cursor n lines (columns) of the current size; true when the
    // new line (column) is on screen.
    virtual bool out_skip(float lines)
    {
        (void)lines;
        return false;
    }
    virtual bool out_skip_col(float columns)
    {
        (void)columns;
        return false;
    }
    // Draws the queued strings; with `force` the shader is set even when
    // nothing is queued. A string is freed once drawn after its life time.
    virtual void render(rendermode mode, int force) = 0;
    // Frees every queued string.
    virtual void clear() {}
    // How long a string stays queued, in milliseconds of engine time.
    virtual void set_life_time(u32 ms) { (void)ms; }
    virtual void pixel_alignment(bool on) { (void)on; }
    virtual bool pixel_alignment() { return false; }
    virtual void use_aspect(bool on) { (void)on; }
    // The window's aspect correction while use_aspect is on, else 1.
    virtual float aspect() { return 1; }
    // Loaded: no texture, or its texture wholly resident.
    virtual bool is_ready() { return true; }
    // Loads the font's texture first.
    virtual void force_load() {}
    virtual const str_shared& name() const { return str_shared::empty; }
    // The language of the font's own string table; empty for the current one.
    virtual const str_shared& lang() const { return str_shared::empty; }
    virtual h_alignment get_h_alignment() const { return h_left; }
    virtual v_alignment get_v_alignment() const { return v_top; }
};

} // namespace urender
