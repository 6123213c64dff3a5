#pragma once
// The raw mouse: unaccelerated relative motion, buttons and wheel notches,
// delivered one event at a time.
//
// The input manager prefers it to the cursor's motion; when init() fails the
// manager drops it and reads the cursor's relative motion instead. Here the
// raw device is SDL's relative mouse mode: init() switches it on, which fails
// where the video driver has none (the offscreen driver, or no video at all).
// While connected the mouse collects SDL's mouse events through an event
// watch, so it sees exactly what the event pump (or SDL_PushEvent) delivers,
// into a queue of 256 events; events beyond that wait are dropped.
//
// Threads: the main thread, which also pumps SDL's events.

class ihid_mouse {
public:
    enum eelement {
        button1,  // primary (left)
        button2,  // secondary (right)
        button3,  // middle
        button4,
        button5,
        axisx,
        axisy,
        scroll,  // wheel notches, positive away from the user
        element_count
    };

    virtual ~ihid_mouse() = default;
    // Connects; true when already connected.
    virtual bool init() = 0;
    // Disconnects and forgets every queued event.
    virtual void deinit() = 0;
    // Takes the next queued event without waiting. False when none is
    // queued, and for an event of a control the mouse does not know (it is
    // consumed all the same, which ends the caller's loop for this update).
    virtual bool pull(eelement& element, int& value, int& min, int& max) = 0;
};

// A new raw mouse, not yet connected.
ihid_mouse* create_hid_mouse();
// Deletes the mouse (null allowed) and clears the pointer.
void destroy_hid_mouse(ihid_mouse*& mouse);
