/*
 * Collects mouse buttons, motion and wheel steps from an SDL event watch into a fixed ring, which
 * the caller empties one element at a time with pull. A successful init turns on SDL's relative
 * mouse mode and registers the watch; from then on each event passes through take, which splits it
 * into element and value pairs, and push, which stores them. deinit undoes both steps and discards
 * what was not pulled.
 */
#include "vEdiroz/input/hid_mouse.h"

#include <SDL.h>

#include <climits>

#include "core/log/log.h"
#include "core/types.h"

namespace {

constexpr u32 queue_depth = 256;
constexpr u8 unknown_element = 0xFF;

struct element_range {
    int min;
    int max;
};

// Indexed by element number, so the rows must keep the order of the elements: buttons report 0 or
// 1, the motion axes and the wheel are unbounded.
constexpr element_range ranges[ihid_mouse::element_count] = {
    {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MAX},
};

// SDL numbers the buttons left, middle, right, X1, X2; the raw elements go
// primary, secondary, middle.
u8 button_element(u8 sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return ihid_mouse::button1;
    case SDL_BUTTON_RIGHT: return ihid_mouse::button2;
    case SDL_BUTTON_MIDDLE: return ihid_mouse::button3;
    case SDL_BUTTON_X1: return ihid_mouse::button4;
    case SDL_BUTTON_X2: return ihid_mouse::button5;
    default: return unknown_element;
    }
}

class hid_mouse final : public ihid_mouse {
public:
    ~hid_mouse() override { deinit(); }

    bool init() override;
    void deinit() override;
    bool pull(eelement& element, int& value, int& min, int& max) override;

private:
    struct event {
        u8 element;
        int value;
    };

    static int SDLCALL on_sdl_event(void* self, SDL_Event* event);
    void take(const SDL_Event& event);
    void push(u8 element, int value);

    event m_queue[queue_depth] = {};
    // Oldest entry; the next free slot is m_head + m_count, wrapped at queue_depth.
    u32 m_head = 0;
    u32 m_count = 0;
    bool m_connected = false;
};

bool hid_mouse::init()
{
    if (m_connected)
        return true;
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
        rlog("* raw mouse not available (%s); the cursor's motion is used", SDL_GetError());
        return false;
    }
    SDL_AddEventWatch(on_sdl_event, this);
    m_connected = true;
    return true;
}

void hid_mouse::deinit()
{
    if (!m_connected)
        return;
    // SDL finds the watch by the callback and pointer pair, so both must match those given in
    // init. A watch left behind would call into a destroyed object.
    SDL_DelEventWatch(on_sdl_event, this);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    m_head = 0;
    m_count = 0;
    m_connected = false;
}

bool hid_mouse::pull(eelement& element, int& value, int& min, int& max)
{
    if (m_count == 0)
        return false;
    const event next = m_queue[m_head];
    m_head = (m_head + 1) % queue_depth;
    --m_count;
    if (next.element == unknown_element)
        return false;
    element = eelement(next.element);
    value = next.value;
    min = ranges[next.element].min;
    max = ranges[next.element].max;
    return true;
}

int SDLCALL hid_mouse::on_sdl_event(void* self, SDL_Event* event)
{
    static_cast<hid_mouse*>(self)->take(*event);
    // SDL ignores the result of an event watch; the event still reaches the normal queue.
    return 1;
}

// Touch screens also move SDL's mouse; a raw mouse does not see them.
void hid_mouse::take(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID)
            push(button_element(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        // One motion event can give two entries, x before y; an axis that did not move gives none.
        if (event.motion.xrel)
            push(axisx, event.motion.xrel);
        if (event.motion.yrel)
            push(axisy, event.motion.yrel);
        break;
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        // A flipped wheel reports the opposite sign, so y = -1 becomes 1 here.
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches)
            push(scroll, notches);
        break;
    }
    default: break;
    }
}

void hid_mouse::push(u8 element, int value)
{
    // A full ring keeps its older entries and drops the new one.
    if (m_count == queue_depth)
        return;
    // With m_head 250 and m_count 10 the entry goes to slot 260 % 256 = 4.
    m_queue[(m_head + m_count) % queue_depth] = {element, value};
    ++m_count;
}

} // namespace

ihid_mouse* create_hid_mouse()
{
    return new hid_mouse;
}

void destroy_hid_mouse(ihid_mouse*& mouse)
{
    // The destructor runs deinit, and a null pointer is accepted.
    delete mouse;
    mouse = nullptr;
}
