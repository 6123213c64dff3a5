#pragma once
// What a step of the graph collects besides poses: the events its motions
// fired (anim_event_set, the update context's `events`), the timed signals
// of its transitions (timed_signal, the elements of `timed_signals`) and the
// end callbacks of requests that the step completed (request_callbacks, the
// context's `callbacks`, called by the control after the step). All belong
// to the control that runs the step and are touched only by the thread that
// runs it.

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace as {

struct anim_event {
    str_shared name;
    // Where the event lies in its motion, 0 to 1.
    float progress = 0;
    // Milliseconds from the start of the step in which it fired.
    u32 offset = 0;
    // The motion's time tag: its time in seconds and its value.
    float tag_time = 0;
    u32 tag_value = 0;
    // The play time at which it fired and how far past it the step's end
    // lay, in seconds (what the receiver's on_event takes).
    float fired_at = 0;
    float late = 0;
};

// The events of one step. Motions append; readers first call make_valid,
// which puts the set in order (name handle, then progress) and drops
// repeats (same name, progress within 0.001) once, until the next append.
class anim_event_set {
public:
    // False when the set cannot grow (the event is lost).
    bool add(const anim_event& event);
    void clear();
    void make_valid();
    bool empty() const { return m_events.empty(); }
    u32 size() const { return m_events.size(); }
    const anim_event& operator[](u32 index) const { return m_events[index]; }
    // The first event of that name in the set's order, or null.
    const anim_event* find(const str_shared& name) const;

private:
    u_vector<anim_event> m_events;
    bool m_valid = true;
};

// A signal that a transition asks to be sent at an engine time.
struct timed_signal {
    str_shared name;
    u32 time = 0;
};

// The timed signals of a step, in the order they were asked for.
struct timed_signal_list {
    // False when the list cannot grow (the signal is lost).
    bool add(const str_shared& name, u32 time) { return items.push_back({name, time}); }

    u_vector<timed_signal> items;
};

// The signals raised at once in a step (a transition's start and stop), in
// order.
struct signal_names {
    // False when the list cannot grow (the signal is lost).
    bool add(const str_shared& name) { return items.push_back(name); }

    u_vector<str_shared> items;
};

// The end callbacks a step queued, each with the request it ends, in the
// order they were queued.
struct request_callbacks {
    struct entry {
        serializable_callback callback;
        str_shared name;
    };

    // False when the queue cannot grow (the callback is lost).
    bool add(const serializable_callback& callback, const str_shared& name)
    {
        return callback.empty() || queued.push_back({callback, name});
    }

    u_vector<entry> queued;
};

} // namespace as
