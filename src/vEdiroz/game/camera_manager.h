#pragma once
// camera_manager: plays the camera tracks and mixes them into the view.
//
// The game object owns one (igame::cameras) for as long as the game runs;
// scripts, weapons, items, the player, hit effects and menus start and
// stop tracks through it by name. The records of every track are read once
// at start-up from "content\anims\anims.bin" into a class-wide cache keyed
// by the CRC-32 of the name (load_tracks), and freed at shut-down
// (clear_cache).
//
// Each frame the player's camera hands its view to update_external, and
// the game's frame-end work calls update once: it steps every playing
// track, mixes their camera motion, post-process, HUD, aspect, slow-motion,
// force-feedback and volume channels into the engine's view camera, drops
// the finished tracks, hands the track events to the receivers and calls
// the end callbacks. A track is exclusive when its record is neither
// relative nor affected by relative tracks: while one plays the player's
// view is not committed.
//
// The operations live in the game (game/camera/camera_manager.cpp), which
// knows the track records and kinds; the shell and the object model call
// them through this header.
//
// Threads: the frame-end work (a task-pool job) calls update_external and
// update while other game code plays and stops tracks. `m_lock`, a spin
// lock that is not re-entrant, guards the playing list, the view frame
// (`_position` .. `_aspect`) and the pending events; track updates (and
// through them on_event) run under it. Event delivery and end callbacks run
// after it is released, so they may play or stop tracks. The cache is
// written at start-up and shut-down on the main thread and only read
// between.

#include <atomic>

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/game/icamera_track.h"

class camera_track_data;
class u_archive;
namespace vfs {
class ireader;
}
class uobject;

// Hears the named events of the playing tracks (the player and the
// camera-event trigger of the scripts).
class itrack_event_listener {
public:
    virtual void on_track_event(const str_shared& name) = 0;

protected:
    ~itrack_event_listener() = default;
};

class camera_manager {
public:
    // One cached record: the CRC-32 of its name and the record.
    struct cache_entry {
        u32 code;
        camera_track_data* record;
    };
    // The most records the cache holds.
    static constexpr u32 max_cached = 0xFFFF;

    camera_manager();
    camera_manager(const camera_manager&) = delete;
    camera_manager& operator=(const camera_manager&) = delete;
    ~camera_manager();

    // ---- the cache (main thread; start-up and shut-down) ----
    // Reads "content\anims\anims.bin" into the cache.
    static void load_tracks();
    // Reads a tracks file into the cache (`source` names it in log lines).
    // A short or damaged file keeps the tracks read before the damage;
    // tracks out of ascending order of their codes are sorted, with a line.
    static void load_tracks(const gtl::intrusive_ptr<vfs::ireader>& file, const char* source);
    static void clear_cache();
    static const u_vector16<cache_entry>& cache() { return _camera_track_datas; }
    // The cache entry of the name's code, or the cache's end.
    static const cache_entry* find_track_data(const str_shared& name);
    static bool find_in_cache(const str_shared& name, const camera_track_data** record);
    // True when the named track's record is in the cache (read from the
    // tracks file at start-up, so nothing more is loaded); false for an
    // empty or unknown name.
    static bool precache_track(const str_shared& name, bool flag);

    // ---- playing ----
    // Plays the named track; with `reuse` a track of that name already
    // playing is returned (revived when it fades out and 0 <= fade_in <=
    // 1000). Null for an empty or unknown name. fade_in is in seconds,
    // start_position a fraction of the track's time range.
    icamera_track* play_track(const str_shared& name, bool reuse, float start_position,
                              const gtl::weak_ptr<uobject>& owner, u32 flags, float fade_in);
    // Starts a track the caller made and hands it to the manager.
    icamera_track* play_track(icamera_track* track, float fade_in, float start_position,
                              const gtl::weak_ptr<uobject>& owner);
    icamera_track* find_track(const str_shared& name);
    icamera_track* find_track(u32 mask);
    // Drops every track at once.
    void stop_tracks();
    // Stop the tracks of the name, the owner or sharing a group bit with the
    // mask; the progress of the last one stopped, or 1 when none was.
    float stop_tracks(const str_shared& name, float fade);
    float stop_tracks(const gtl::weak_ptr<uobject>& owner, float fade);
    float stop_tracks(u32 mask, float fade);
    // Every playing track ending with this callback ends with none.
    void remove_callbacks(const serializable_callback& callback);
    u32 playing_count() const { return m_playing.size(); }

    // ---- queries of the player and the HUD ----
    bool has_exclusive_track();
    bool allow_player_rotate_the_camera();
    bool allow_player_move_the_camera();
    bool enable_gasmask_effect() const;

    // ---- the frame ----
    // The player's view: kept, and committed unless an exclusive track
    // plays.
    void update_external(const _vector& position, const _vector& direction, const _vector& normal,
                         const _vec3<float>& stealth_light, const _vec3<float>& stealth_direction);
    // Once a frame, after update_external.
    void update();

    // ---- saved games ----
    void load_active(u_archive& archive, u16 version);
    void save_active(u_archive& archive) const;

    // ---- track events; listeners are raw pointers and leave before they go ----
    // False when the list is full.
    [[nodiscard]] bool add_track_listener(itrack_event_listener* listener);
    // Removes every entry of the listener, moving the last entry into each
    // freed place.
    void remove_track_listener(const itrack_event_listener* listener);
    u32 track_listener_count() const { return m_receivers.size(); }
    // A track passed the named event; false when the queue is full. Events
    // stay queued while no listener is registered.
    [[nodiscard]] bool post_track_event(const str_shared& name);

    // The view frame kept between frames.
    _vector _position = {0, 0, 0, 1};
    _vector _direction = {0, 0, 1, 0};
    _vector _normal = {0, 1, 0, 0};
    _vector _right = {1, 0, 0, 0};
    float _yfov;
    float _aspect = -1;
    // Saved and loaded; nothing else reads it.
    float _slowmo = 1;
    // While set the frame does nothing (only a loaded state sets it).
    u8 _lock = 0;

private:
    class lock_holder;

    // The delegate of every started track.
    void on_event(const uskeleton::time_tag& tag, float time, float lateness);
    // The caller holds the lock.
    float stop_track(u32 index, float fade);
    static void stop_track_internal(icamera_track* track);
    void drop_all_locked();
    bool exclusive_locked() const;
    bool update_now_playing(bool exclusive);
    void deliver_events();
    bool listening(const itrack_event_listener* listener) const;

    static u_vector16<cache_entry> _camera_track_datas;

    std::atomic<s32> m_lock{0};
    u_vector16<itrack_event_listener*> m_receivers;
    u_vector16<icamera_track*> m_playing;
    u_vector16<str_shared> m_pending_events;
};
