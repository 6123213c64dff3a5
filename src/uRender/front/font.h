#pragma once
// A font of the renderer: text is queued line by line at a cursor and drawn
// in one batch by render(). Made by urender::server::create_font and held
// through counted handles.
//
// Only what the engine shell uses is declared so far; the render front
// fills in the rest. Render thread (the console draws in the renderer's
// console pass).

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

namespace urender {

enum h_alignment : int {
    h_left = 0,
    h_center = 1,
    h_right = 2,
};

enum v_alignment : int {
    v_top = 0,
    v_center = 1,
    v_bottom = 2,
};

class font : public gtl::intrusive_base {
public:
    // How the queued text is drawn; the console draws with mode 2.
    enum rendermode : int {};

    virtual ~font() = default;

    // A 32-bit colour, 0xAARRGGBB.
    virtual void set_color(u32 color) = 0;
    virtual u32 get_color() const { return 0xFFFFFFFF; }
    virtual void reset_size() = 0;
    // The line height in pixels.
    virtual float get_size(bool scaled) const = 0;
    virtual void set_h_alignment(h_alignment alignment) = 0;
    // Places the cursor.
    virtual void out_set(float x, float y) = 0;
    // Queues one line at the cursor and moves the cursor one line up; false
    // when no room is left above.
    virtual bool out_prev(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // Queues one line at the cursor and moves the cursor one line down;
    // false when no room is left below. A font without it queues nothing.
    virtual bool out_next(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        (void)format;
        return false;
    }
    // Draws the queued text.
    virtual void render(rendermode mode, int flags) = 0;

    // The loading screen's and the subtitles' calls; a font without them
    // keeps its size and alignment and queues nothing. The sizes are in
    // design units (set_sizep, 768 the screen's height) or a fraction of
    // the screen's height (set_sizei); with `large_text` the engine's
    // large-text setting applies (1.2 times while it is on).
    virtual void set_sizep(float size, bool large_text) { (void)size, (void)large_text; }
    virtual void set_sizei(float size, bool large_text) { (void)size, (void)large_text; }
    virtual void set_v_alignment(v_alignment alignment) { (void)alignment; }
    // The pen at a normalised position (-1..1 each way).
    virtual void out_seti(float x, float y) { (void)x, (void)y; }
    // Queues a text at a normalised position.
    virtual void outi(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)))
    {
        (void)x, (void)y, (void)format;
    }
    // Loads the font's pages now; is_ready once they are in.
    virtual void force_load() {}
    virtual bool is_ready() { return true; }
};

} // namespace urender
