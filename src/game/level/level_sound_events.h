#pragma once
// level_sound_events: the level's delivery of sound events to the objects
// that hear them (NPC hearing).
//
// Once per game frame, on the secondary thread, wait() runs the level's
// sound step:
//   1. the notices gathered since the last step are delivered to their
//      receivers, looked up now: objects that died meanwhile are skipped;
//   2. the sound system hands over the events and end callbacks of the
//      frame (update_end_sync);
//   3. events not yet due wait in the deferred list, frame after frame;
//      every due event goes to a task-pool worker (register_event);
//   4. the end callbacks run, and the sound system's next listener update
//      starts at the engine's view.
// A worker finds the objects near the sound with a box query of the spatial
// database, estimates the loudness at each (straight distance, the sector
// graph, the sound zones' suppression) and appends at most 64 notices per
// event under the mutex "level::soundevents". So an event reported in
// frame N reaches its hearers at the start of frame N + 1.
//
// Threads: wait() and dispatch() on the secondary thread; register_event
// on task-pool workers, many at once. The workers read the positions of
// the objects they find, which the objects' own updates write: each job
// holds a share of the entity registry's serial-job claim, so the frame's
// object updates, which wait those shares out first, start after them. The pending-sound spin lock guards
// the deferred and gathered lists while wait() classifies them; the mutex
// guards the notice list. No lock is held while another is taken. The
// records handed to workers stay in place until the next wait(), which the
// engine calls only after it drained the task pool.

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "sound/sound_event.h"

class uobject;
namespace level_environment {
class sound;
}

class level_sound_events {
public:
    static constexpr u32 max_hearers = 64;
    static constexpr float min_range = 0.1f;
    static constexpr float max_range = 256.0f;
    // The spatial type of the objects that may hear.
    static constexpr u32 hearing_mask = 0x400;

    // One object's notice of one event.
    struct notice {
        gtl::weak_ptr<uobject> receiver;
        usound::event event;
        float loudness = 0;
        float distance = 0;
    };

    // The level's sound step (see above); jobs go to `pool`.
    void wait(threading::taskpool& pool);
    // Delivers the notices gathered since the last call to the receivers
    // that still live and hear.
    void dispatch();
    // The notices of one event, appended to the level's list. Any thread.
    void register_event(const usound::event& event);

    // The level's sound zones (null: no suppression).
    const level_environment::sound* zones = nullptr;

    u32 notices_waiting();
    u32 events_deferred();

private:
    // The task-pool job of one event (the record lies in the gathered
    // list): registers it with the level of the moment, none without one.
    struct usound_event_handler {
        const usound::event* event;
        void handle_me();
    };

    // Moves the deferred events behind the gathered ones and picks the due
    // events (into m_handlers) and the early ones (back into m_deferred).
    void classify(u32 now);
    void run_end_callbacks();

    threading::spin_lock m_pending_lock;
    u_vector<usound::event> m_deferred;
    u_vector<usound::event> m_gathered;
    u_vector<usound_event_handler> m_handlers;
    u_vector<serializable_callback> m_end_callbacks;

    threading::mutex m_notice_lock{"level::soundevents"};
    u_vector<notice> m_notices;
    // The notices being delivered; kept to keep its room.
    u_vector<notice> m_delivering;
};
