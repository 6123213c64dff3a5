#pragma once
// The game's sound handle and what travels with a playing sound.
//
// A handle is bound to a named sound definition by the sound manager
// (g_sound->create) and played through it (g_sound->play); an empty handle
// (id 0, no definition) plays nothing. Playing gives the handle a counted
// reference to the sound's play feedback: the playing instance, which tells
// the sound's state, times and volume, carries the end callback the sound
// system calls when the sound ends, and holds the game's user data of the
// sound (for AI hearing).
//
// A sound is live while its handle holds a feedback that has not finished;
// live() drops a finished feedback from the handle. A handle that dies
// leaves its sound playing on to its end: owners stop their sounds first.
//
// Threads: the handle belongs to its owner's thread. A feedback is shared
// with the sound system, which finishes it and calls its end callback from
// its own processing: the end callback is read and written only under the
// feedback's spin lock; counts are atomic.

#include <atomic>

#include "core/archive/serializable_callback.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class u_archive;
class uobject;
class sound_handle_def;

namespace usound {

using filter_type = u32;

// Bits of play_params::flags.
namespace play_flag {
inline constexpr u32 looped = 0x01;
// Non-positional, at the listener: the owner is the player; no owner, no
// position. A stereo source always plays so.
inline constexpr u32 at_listener = 0x02;
// Set on every sound of the object model: runs on game time.
inline constexpr u32 object = 0x04;
// The file is read past the small-file cache.
inline constexpr u32 past_file_cache = 0x08;
inline constexpr u32 music = 0x10;
// Time-scaled script sounds and free sounds.
inline constexpr u32 time_scaled = 0x20;
inline constexpr u32 ignore_occlusion = 0x40;
// The played time is the voice's; the first decode is not re-synchronised.
inline constexpr u32 exact_start = 0x80;
// Echo: position and sector given.
inline constexpr u32 echo = 0x100;
// The position is the listener's.
inline constexpr u32 listener_position = 0x200;
// The sound survives unload_dynamic.
inline constexpr u32 keep_on_unload = 0x400;
// Position given: a sound not bound to a voice takes it from the parameters.
inline constexpr u32 positioned = 0x800;
} // namespace play_flag

inline constexpr u32 default_bus = 255;

// The kinds of sound definitions.
enum handle_type : u32 {
    handle_source = 0,
    handle_bank = 1,
    handle_mask = 2,
    handle_voice_set = 3,
    handle_voice = 4,
    handle_mix = 5,
    handle_type_count = 6,
};

// A sound definition as the engine sees it: its name and kind. The sound
// library's definitions (sound/defs/) derive from it and go back to the
// manager that made them when their last reference goes; a plain one (a
// test's) is deleted.
class handle_def : public gtl::intrusive_base {
public:
    handle_def() = default;
    handle_def(handle_type kind, const str_shared& name) : name(name), type(kind) {}
    virtual ~handle_def() = default;

    // The death step of the counted base: the definition's maker takes it.
    virtual void on_last_release() { delete this; }
    // The sound library's definition behind it, or null.
    virtual sound_handle_def* cast_handle_def() { return nullptr; }

    str_shared name;
    handle_type type = handle_source;
};

// The game's data on a playing sound. The sound system holds it counted and
// calls destroy_me when the last reference goes, so the game can give the
// record back to its own pool.
class user_data : public gtl::intrusive_base {
public:
    template <class T>
    static void _release(T* object)
    {
        object->destroy_me();
    }

    virtual void destroy_me() = 0;
    virtual ~user_data() = default;
    virtual u32 event_pulse() const = 0;
    // The listener hears the sound without occlusion.
    virtual bool ignore_occlusion() const = 0;
    virtual const void* game_data() const = 0;
};

using user_data_ref = gtl::intrusive_ptr<user_data, user_data>;

// The parameters of one play.
struct play_params {
    u32 flags = 0;
    float volume = 1.0f;
    // The sound's weight when voices are scarce.
    float priority = 1.0f;
    // Milliseconds before the sound starts.
    u32 delay = 0;
    // Seconds; below 0.001 the sound starts at full level.
    float fade_in = 0;
    // Microseconds into the sound: where it starts, and how long it plays
    // at most (-1: to the sound's end).
    u32 start_offset = 0;
    s32 end_offset = -1;
    s32 value = -1;
    // When not empty: exactly this source definition plays, unselected.
    str_shared speech;
    // The speaker's voice, for voice definitions.
    str_shared voice;
    _vec3<float> position = {0, 0, 0};
    // The object the sound follows, or null.
    uobject* owner = nullptr;
    u16 sector = 0xFFFF;
    u32 bus = default_bus;
    // The voice filter: 0 none, 1 gas mask, 2 radio, 5 horn, 6 intercom,
    // 7 closed door.
    u32 filter = 0;
};

// The object model's side of attaching sounds to objects (sound stands
// below the objects): it watches an object weakly and answers its world
// transform while it lives. Installed at start-up; without it a sound
// attaches to nothing and keeps its position.
class owner_interface {
public:
    virtual ~owner_interface() = default;
    virtual gtl::weak_ptr<uobject> watch(uobject* object) = 0;
    // The object's world transform (its shoot_xform); false once it is gone.
    // The sound manager calls it with none of its locks held: the object
    // model may take the object's own lock, which the object's update
    // holds while it plays sounds.
    virtual bool world_xform(const gtl::weak_ptr<uobject>& object, _matrix& out) = 0;
};

void install_owners(owner_interface* owners);
owner_interface* owners();

// The playing instance of a sound: the caller steers it (volume, stop,
// fade-out, position, attachment), the sound system moves it on (state,
// times) and hands its end callback back when it ends. The sound
// library's feedback (sound/manager/) derives from it; this base only sets
// the fields and the request.
class play_feedback : public gtl::intrusive_base {
public:
    // The state: playing, fading out, stopping, finished.
    static constexpr u32 state_playing = 0;
    static constexpr u32 state_fading = 1;
    static constexpr u32 state_stopping = 2;
    static constexpr u32 state_finished = 3;
    // The request: none, stop with a fade, stop now.
    static constexpr u32 request_none = 0;
    static constexpr u32 request_fade = 1;
    static constexpr u32 request_stop = 2;

    explicit play_feedback(const play_params& params)
        : m_flags(params.flags), m_volume(params.volume), m_filter(params.filter), m_bus(params.bus),
          m_position(params.position)
    {
    }
    virtual ~play_feedback() = default;

    virtual void volume(float value) { m_volume = value; }
    // The pitch the sound plays at (1 its own), read by its emitter.
    void frequency(float value) { m_frequency = value; }
    // Stops the sound: fading out over `fade_seconds` when above 0, at once
    // otherwise. A fade asked after a stop changes nothing.
    virtual void stop(float fade_seconds)
    {
        if (!(fade_seconds > 0)) {
            m_request.store(request_stop, std::memory_order_release);
            return;
        }
        if (request() >= request_fade)
            return;
        m_stop_fade = fade_seconds;
        m_request.store(request_fade, std::memory_order_release);
    }
    // Stops at once.
    void stop() { stop(0.0f); }
    // Fades out over `seconds`, then stops.
    void stop_deferred(float seconds) { stop(seconds); }
    // The sound library's feedback, or null.
    virtual play_feedback* cast_feedback() { return nullptr; }
    // Seconds: the length of the source (0 without one).
    virtual float time_total() const { return m_total.load(std::memory_order_relaxed); }
    // The file name of the source; empty without one.
    virtual const str_shared& source_name() const { return m_source; }
    // Moves the sound (a speech follows its speaker's mouth).
    virtual void position(float x, float y, float z)
    {
        m_position = {x, y, z};
        m_position_set = true;
    }
    // Attaches the sound to the object (none detaches), keeping its place
    // in the object's frame.
    virtual void object_xform(uobject* object) { (void)object; }
    // The position from the listener or the living owner.
    virtual void apply_xform() {}
    // The end callback at the archive's position ("end_cb").
    virtual void serialize_callback(u_archive& out);
    virtual void deserialize_callback(u_archive& in);

    u32 state() const { return m_state.load(std::memory_order_acquire); }
    u32 request() const { return m_request.load(std::memory_order_acquire); }
    bool finished() const { return state() == state_finished; }
    // The sound system's side. The request becomes the state when it is
    // higher (the state only rises: a fade after a stop changes nothing).
    void take_request()
    {
        const u32 asked = request();
        if (asked > state())
            m_state.store(asked, std::memory_order_release);
    }
    // Marks the instance finished; the end callback is the sound system's
    // to hand over (take_end_callback).
    void finish() { m_state.store(state_finished, std::memory_order_release); }

    u32 play_flags() const { return m_flags; }
    float volume() const { return m_volume; }
    float frequency() const { return m_frequency; }
    // Seconds of the fade stop_deferred asked for.
    float stop_fade_time() const { return m_stop_fade; }
    u32 filter() const { return m_filter; }
    u32 bus() const { return m_bus; }
    const _vec3<float>& position() const { return m_position; }
    bool position_set() const { return m_position_set; }
    void source_name(const str_shared& name) { m_source = name; }
    // Seconds (the current time negative while the start delay runs). The
    // sound system moves them on as it plays; any thread (the video thread
    // pacing its pictures) reads them.
    float time_current() const { return m_current.load(std::memory_order_relaxed); }
    void times(float current, float total)
    {
        m_current.store(current, std::memory_order_relaxed);
        m_total.store(total, std::memory_order_relaxed);
    }

    // The end callback, under the feedback's lock.
    serializable_callback end_callback();
    void end_callback(const serializable_callback& callback);
    // Empties the end callback and answers what it held: whoever takes it
    // runs it, so it never runs twice.
    serializable_callback take_end_callback();

    // The game's data, under the feedback's lock: the game sets it just
    // after the play while the sound update may read it.
    user_data_ref game_data() const;
    void game_data(const user_data_ref& data);

protected:
    std::atomic<u32> m_state{state_playing};
    std::atomic<u32> m_request{request_none};
    u32 m_flags;
    float m_volume;
    float m_frequency = 1.0f;
    float m_stop_fade = 0.5f;
    u32 m_filter;
    u32 m_bus;
    _vec3<float> m_position;
    bool m_position_set = false;
    str_shared m_source;
    std::atomic<float> m_current{0};
    std::atomic<float> m_total{0};

private:
    mutable threading::spin_lock m_lock;
    serializable_callback m_end;
    user_data_ref m_game_data;
};

using feedback_ref = gtl::intrusive_ptr<play_feedback>;

class sound {
public:
    // The selection state: which items of the definition's choosers the
    // handle has played in the current round (0 for a new handle).
    u32 id = 0;
    // Empty when the handle is not bound to a definition.
    gtl::weak_ptr<handle_def> definition;
    // The playing instance; null before a play and after letting go.
    feedback_ref feedback;

    // Has a feedback that has not finished; a finished one is dropped.
    bool live();
    // Both refer to one definition (two unbound handles are not the same).
    bool same_sound(const sound& other) const;
    // The definition's name; empty without one.
    const str_shared& name() const;

    // Stop the sound (at once, or fading) and let the feedback go; the
    // definition and the selection state stay.
    void stop();
    void stop_deferred(float seconds);
    // Stops the sound at once, with its end callback cleared so that it
    // never runs, and lets go of the definition, the state and the
    // feedback. Letting the handle die instead leaves its sound playing
    // to its end.
    void destroy();
};

} // namespace usound
