#pragma once
// uskeleton::update_events: the event step shared by everything that fires
// timed items along a clock: the direct player's motion tags, and a camera
// track's tags, sounds and particles.
//
// The caller keeps, per item list, the index of the next item to fire and
// the clock time at which it fires (`next_time`; no_event_time once a list
// that does not loop is spent). Items are sorted by their `time` member,
// seconds on the list's own timeline. Each call fires, in list order, every
// item whose firing time the clock `now` has reached, handing `fire` the
// item, its firing time and the lateness (now - firing time). A looped list
// starts again after its last item, the firing time moving on by the gap
// to the first item across the loop end. Several items may fire in one
// call; items of equal times fire in list order; the clock runs forward
// only, so a backward jump fires nothing.
//
// Header only, no allocation, no lock: it runs on whatever thread runs the
// caller's update.

#include <cmath>

#include "core/types.h"

namespace uskeleton {

// The firing time of a spent list.
inline constexpr float no_event_time = 3.4028235e38f;

// Two items this close across the loop end of a looped list count as one
// moment: the firing time moves on by a whole loop.
inline constexpr float same_event_time = 1e-5f;

// The whole rounds a looped list fires in one call at the most.
inline constexpr u32 max_event_rounds = 64;

// `Items` offers size() and operator[] with items that have a float `time`;
// `Fire` is called as fire(item, event_time, late).
template <class Items, class Fire>
void update_events(float now, float& next_time, u32& index, const Items& items, int looped, float loop_length,
                   Fire&& fire)
{
    const u32 count = u32(items.size());
    if (!(now >= next_time) || count == 0)
        return;
    if (index >= count)
        index = 0;
    // The firing time when the list last started over: a loop that does not
    // move it on (no loop length, or a clock so large that the float cannot
    // grow by one loop) would fire for ever, so the list is spent then.
    float cycle_start = next_time;
    u32 rounds = 0;
    while (now >= next_time) {
        fire(items[index], next_time, now - next_time);
        const u32 prev = index;
        bool wrapped = false;
        if (++index == count) {
            if (!looped) {
                next_time = no_event_time;
                return;
            }
            index = 0;
            wrapped = true;
        }
        const float prev_time = items[prev].time;
        const float time = items[index].time;
        if (index == prev || (wrapped && std::fabs(prev_time - time) < same_event_time)) {
            next_time += loop_length;
        } else {
            float gap = time - prev_time;
            if (gap < 0)
                gap = time + (loop_length - prev_time);
            next_time += gap;
        }
        if (wrapped) {
            if (!(next_time > cycle_start)) {
                next_time = no_event_time;
                return;
            }
            // A loop shorter than one moment moves the firing time on by
            // so little that the list would fire round after round: one
            // round per call, the rest at the next.
            if (loop_length < same_event_time)
                return;
            // A clock many loops ahead (a long pause, a damaged time)
            // fires the list max_event_rounds times in one call, not once
            // for every loop it missed: the firing time skips the rest of
            // the missed loops whole.
            const float behind = now - next_time;
            if (++rounds == max_event_rounds && behind >= loop_length)
                next_time += std::floor(behind / loop_length) * loop_length;
            cycle_start = next_time;
        }
    }
}

} // namespace uskeleton
