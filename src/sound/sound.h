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
// live() drops a finished feedback from the handle.
//
// Threads: the handle belongs to its owner's thread. A feedback is shared
// with the sound system, which finishes it and calls its end callback from
// its own processing: the end callback is read and written only under the
// feedback's spin lock; counts are atomic.

#include <atomic>

#include "core/archive/serializable_callback.h"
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
// Played at the listener: the owner is the player; no owner, no position.
inline constexpr u32 at_listener = 0x02;
// Set on every sound of the object model.
inline constexpr u32 object = 0x04;
inline constexpr u32 music = 0x10;
// Time-scaled script sounds and free sounds.
inline constexpr u32 time_scaled = 0x20;
// Echo: position and sector given.
inline constexpr u32 echo = 0x100;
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
    // Milliseconds before the sound starts.
    u32 delay = 0;
    // Seconds.
    float fade_in = 0;
    // Microseconds into the sound: where it starts, and where it ends (-1:
    // at the sound's end).
    u32 start_offset = 0;
    s32 end_offset = -1;
    s32 value = -1;
    str_shared speech;
    str_shared voice;
    _vec3<float> position = {0, 0, 0};
    // The object the sound follows, or null.
    uobject* owner = nullptr;
    u16 sector = 0xFFFF;
    u32 bus = default_bus;
    u32 filter = 0;
};

// The playing instance of a sound.
class play_feedback : public gtl::intrusive_base {
public:
    static constexpr u32 state_finished = 3;

    explicit play_feedback(const play_params& params)
        : m_flags(params.flags), m_volume(params.volume), m_filter(params.filter), m_bus(params.bus),
          m_position(params.position)
    {
    }
    virtual ~play_feedback() = default;

    // The sound system's operations on the instance. Stops it, fading for
    // `fade_seconds` when above 0 (at once otherwise).
    virtual void stop(float fade_seconds);
    virtual void volume(float value) { m_volume = value; }
    // Moves the sound (a speech follows its speaker's mouth).
    virtual void position(float x, float y, float z) { m_position = {x, y, z}; }

    u32 state() const { return m_state.load(std::memory_order_acquire); }
    bool finished() const { return state() == state_finished; }
    // The sound system marks the instance finished; the end callback is
    // its to call (take_end_callback).
    void finish() { m_state.store(state_finished, std::memory_order_release); }

    u32 play_flags() const { return m_flags; }
    float volume() const { return m_volume; }
    u32 filter() const { return m_filter; }
    u32 bus() const { return m_bus; }
    const _vec3<float>& position() const { return m_position; }
    // The name of the sound file playing, as the sound manager resolved it;
    // empty when it did not say.
    const str_shared& source_name() const { return m_source; }
    void source_name(const str_shared& name) { m_source = name; }
    // Seconds. The sound system moves them on as it plays; any thread
    // (the video thread pacing its pictures) reads them.
    float time_total() const { return m_total.load(std::memory_order_relaxed); }
    float time_current() const { return m_current.load(std::memory_order_relaxed); }
    void times(float current, float total)
    {
        m_current.store(current, std::memory_order_relaxed);
        m_total.store(total, std::memory_order_relaxed);
    }

    // The end callback, under the feedback's lock.
    serializable_callback end_callback();
    void end_callback(const serializable_callback& callback);
    // Empties the end callback and answers what it held.
    serializable_callback take_end_callback();
    // The end callback at the archive's position ("on_end").
    void serialize_callback(u_archive& out);
    void deserialize_callback(u_archive& in);

    const user_data_ref& game_data() const { return m_game_data; }
    void game_data(const user_data_ref& data) { m_game_data = data; }

private:
    std::atomic<u32> m_state{0};
    u32 m_flags;
    float m_volume;
    u32 m_filter;
    u32 m_bus;
    _vec3<float> m_position;
    str_shared m_source;
    std::atomic<float> m_current{0};
    std::atomic<float> m_total{0};
    threading::spin_lock m_lock;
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

    void stop();
    void stop_deferred(float seconds);
    // Stops at once and lets the feedback go.
    void destroy();
};

} // namespace usound
