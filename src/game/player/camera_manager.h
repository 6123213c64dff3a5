#pragma once
// The camera side of the game that the engine shell uses: the camera tracks
// (scripted camera paths, such as a level's benchmark flight) and the
// colour-animation library. The view camera itself is the engine's
// (vEdiroz/engine/engine_camera.h).
//
// Until the player and camera subsystem exists, there are no tracks: every
// track asked for is missing.
//
// Threads: main thread.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class serializable_callback;
class u_archive;
class uobject;

// A camera track being played.
class icamera_track {
public:
    // Called when the track reaches its end.
    virtual void on_end_cb(const serializable_callback& callback) = 0;

protected:
    ~icamera_track() = default;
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
};

class coloranim_library {
public:
    void unload() {}
};

extern coloranim_library canim_lib;
