#pragma once
// The pixels of the next frame the window presents, read from the back
// buffer by the device's present hook (after the game-UI pass), for engine
// tests on the OpenGL device's thread.
//
//   support::presented_frames_scope hook;   // installs the hook
//   ASSERT_TRUE(support::capture_presented());
//   const u8* rgba = support::presented.at(x, y);

#include <vector>

#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "demo/demo_frames.h"
#include "support/engine_frames.h"
#include "uRender/backend/device/backend_OGL.h"

namespace support {

// Rows from the bottom, RGBA.
struct presented_pixels {
    bool wanted = false;
    u32 width = 0, height = 0;
    std::vector<u8> rgba;

    void read()
    {
        if (!wanted)
            return;
        wanted = false;
        vfx::window_pixels window;
        vfx::read_window_pixels(window);
        width = window.width;
        height = window.height;
        rgba = std::move(window.rgba);
    }
    // The pixel at (x, y) pixels from the top left.
    const u8* at(float x, float y) const
    {
        const u32 px = u32(x), py = height - 1 - u32(y);
        return &rgba[(size_t(py) * width + px) * 4];
    }
    // The sum of the mean red, green and blue over a design rectangle
    // (1024 x 768 units stretched over the window) and the mean red and
    // green alone.
    struct mean_rgb {
        float r = 0, g = 0, b = 0;
        float sum() const { return r + g + b; }
    };
    mean_rgb mean(float x, float y, float w, float h) const
    {
        const float sx = float(width) / 1024, sy = float(height) / 768;
        mean_rgb m;
        u32 n = 0;
        for (u32 py = u32(y * sy); py < u32((y + h) * sy) && py < height; ++py)
            for (u32 px = u32(x * sx); px < u32((x + w) * sx) && px < width; ++px, ++n) {
                const u8* p = &rgba[(size_t(height - 1 - py) * width + px) * 4];
                m.r += p[0], m.g += p[1], m.b += p[2];
            }
        const float count = float(n ? n : 1);
        return {m.r / count, m.g / count, m.b / count};
    }
};

inline presented_pixels presented;

class presented_frames_scope {
public:
    presented_frames_scope()
    {
        backend_OGL.set_present_hook(fastdelegate::FastDelegate<void()>::bind<&presented_pixels::read>(&presented));
    }
    ~presented_frames_scope() { backend_OGL.set_present_hook({}); }
    presented_frames_scope(const presented_frames_scope&) = delete;
    presented_frames_scope& operator=(const presented_frames_scope&) = delete;
};

// Runs frames until one is presented and read, calling `before` ahead of
// each.
template <class Before>
bool capture_presented(Before before)
{
    presented.wanted = true;
    presented.rgba.clear();
    return frames_until([&before] {
        if (presented.rgba.empty())
            before();
        return !presented.rgba.empty();
    }, 20);
}
inline bool capture_presented()
{
    return capture_presented([] {});
}

} // namespace support
