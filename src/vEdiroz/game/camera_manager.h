#pragma once
// The camera side of the game that the engine shell uses: the camera tracks
// (scripted camera paths, such as a level's benchmark flight) and the
// colour-animation library. The view camera itself is the engine's
// (vEdiroz/engine/engine_camera.h).
//
// Until the player and camera subsystem exists, there are no tracks: every
// track asked for is missing. The track-event listeners are here already:
// a track passing a named event posts it, and the manager's update hands
// every event posted since the last update to every listener.
//
// Threads: main thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/game/icamera_track.h"

class serializable_callback;
class u_archive;
class uobject;

// Hears the named events of the camera tracks being played.
class itrack_event_listener {
public:
    virtual void on_track_event(const str_shared& name) = 0;

protected:
    ~itrack_event_listener() = default;
};

// The game's camera manager: the game object owns one (igame::cameras);
// the track library is process-wide.
class camera_manager {
public:
    // Start-up: the tracks of the content; shut-down: the loaded tracks go.
    static void load_tracks();
    static void clear_cache();
    // Loads the named track ahead of use.
    static void precache_track(const str_shared& name, bool looped);
    // Plays the named track; null when no track has that name.
    static icamera_track* play_track(const str_shared& name, bool exclusive, float blend,
                                     const gtl::weak_ptr<uobject>& target, u32 flags, float duration);

    // Stops every track being played.
    void stop_tracks() {}
    // The tracks' state in a saved game (nothing while there are no tracks).
    void load_active(u_archive& archive, u16 version) { (void)archive, (void)version; }
    void save_active(u_archive& archive) const { (void)archive; }

    // ---- track events; listeners are raw pointers and leave before they go ----
    // False when the list is full.
    [[nodiscard]] bool add_track_listener(itrack_event_listener* listener);
    // Removes every entry of the listener, moving the last entry into each
    // freed place.
    void remove_track_listener(const itrack_event_listener* listener);
    u32 track_listener_count() const { return m_track_listeners.size(); }
    // A track passed the named event; false when the queue is full.
    [[nodiscard]] bool post_track_event(const str_shared& name);
    // Delivers the events posted since the last update, in order, to every
    // listener of a copy of the list taken first: one that joins during the
    // delivery hears the next update's events. A listener that leaves
    // during the delivery is not called again: it may be gone.
    void update();

private:
    bool listening(const itrack_event_listener* listener) const;

    u_vector<itrack_event_listener*> m_track_listeners;
    u_vector<str_shared> m_track_events;
};

// The colour-animation library, reached through canim_lib, which is never
// null: the renderer's start-up loads it and the engine's shut-down unloads
// it. The library itself is the game's (it reads the animations from the
// content and installs itself in canim_lib); until it does, this one stands
// in and holds no animation.
class coloranim_library {
public:
    virtual ~coloranim_library() = default;
    virtual void load() {}
    virtual void unload() {}
};

extern coloranim_library* canim_lib;
