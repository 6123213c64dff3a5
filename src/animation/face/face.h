#pragma once
// face: our small facial-animation layer. An actor is a list of master
// bones (names and a reference pose) and groups of named animations, each
// animation a set of key tracks on those bones; an actor instance plays
// animations as events on its own clock and gives, after each tick, every
// master bone's position, rotation, scale and weight. The facial control
// (fx_control.h) and the loaded actor (fx_value.h) are its only callers.
//
// Axes are the layer's own: z up, rotations stored (w, x, y, z); the
// engine's side converts them (fx_value::fx2eng).
//
// Memory. Every allocation of the layer goes through the memory policy
// given to startup (the engine's pools, fx_memory.h); nothing is allocated
// before startup, and allocations fail (an actor does not load, an
// instance is not made) while the layer is down.
//
// Threads. The layer has no lock: its callers hold the engine's fx_lock
// around every call that changes an actor or an instance. A loaded actor
// is read-only and may be read from any thread.
//
// The actor file ("<language folder>\<actor>.facefx_ingame"),
// little-endian, every field packed:
//   u32 magic "VFA1", u32 version 1
//   u16 bone count; per bone: stringz name, 3 f32 reference position,
//       4 f32 reference rotation w x y z
//   u16 group count; per group: stringz name, u16 animation count; per
//       animation: stringz name, f32 start, f32 end (end above start),
//       u16 track count; per track: u16 bone (below the bone count),
//       u16 key count (at least 1), then the keys
//       {f32 time, 3 f32 position, 4 f32 rotation w x y z, 3 f32 scale,
//       f32 weight}, ascending in time
// Every value is finite and every rotation has a length; a file that
// breaks any of this, or ends early, or has bytes left over, is refused as
// a whole.
//
// Playing. An event plays one animation. It starts at the instance's first
// tick after it was played, runs the animation from its
// start time on (a negative start leads the sound it goes with), and ends
// at the first tick at or after tick time + end − start. Between keys a
// track is linear (rotations sign-aligned and normalised); before its
// first key and after its last the end keys hold. Of two events driving
// one bone the one played later wins; a bone no event drives gives its
// reference pose with weight 0.

#include <cassert>

#include "core/types.h"

namespace face {

struct memory_policy {
    void* (*allocate)(unsigned size);
    void* (*allocate_debug)(unsigned size, const char* file);
    void (*release)(void* p, unsigned size);
};

// Starts the layer with its memory; false when it runs already.
bool startup(const memory_policy& policy);
void shutdown();
bool started();

struct vec3 {
    float x, y, z;
};

// (w, x, y, z).
struct quat {
    float w, x, y, z;
};

struct bone_pose {
    vec3 position;
    quat rotation;
    vec3 scale;
    float weight;
};

struct key {
    float time;
    bone_pose pose;
};

struct track {
    u16 bone;
    u16 key_count;
    const key* keys;
};

class animation {
public:
    const char* name() const { return m_name; }
    // Seconds; the start is negative when the animation leads its sound.
    float start_time() const { return m_start; }
    float end_time() const { return m_end; }
    u32 track_count() const { return m_track_count; }
    const track& track_at(u32 i) const { return m_tracks[i]; }

private:
    friend class actor_loader;
    const char* m_name;
    float m_start, m_end;
    u32 m_track_count;
    const track* m_tracks;
};

class group {
public:
    const char* name() const { return m_name; }
    u32 animation_count() const { return m_animation_count; }
    const animation& animation_at(u32 i) const { return m_animations[i]; }
    // The animation of that name, or null.
    const animation* find_animation(const char* name) const;

private:
    friend class actor_loader;
    const char* m_name;
    u32 m_animation_count;
    const animation* m_animations;
};

struct master_bone {
    const char* name;
    bone_pose reference;  // scale 1, weight 0
    u16 client_index;     // the caller's bone; 0xFFFF for none
};

class actor {
public:
    actor() = default;
    ~actor();
    actor(const actor&) = delete;
    actor& operator=(const actor&) = delete;

    // Loads the actor file's bytes; on failure the actor stays empty and
    // `why` (when given) says what was wrong.
    bool load(const void* data, u32 size, const char** why = nullptr);

    u32 bone_count() const { return m_bone_count; }
    const master_bone& bone(u32 i) const { return m_bones[i]; }
    // The caller's id of master bone i, read back in the same order.
    void set_bone_client_index(u32 i, u16 client) { m_bones[i].client_index = client; }

    u32 group_count() const { return m_group_count; }
    // The group's index, or -1.
    int find_group(const char* name) const;
    const group& group_at(u32 i) const { return m_groups[i]; }

private:
    void release();

    void* m_block = nullptr;
    u32 m_block_size = 0;
    u32 m_bone_count = 0;
    master_bone* m_bones = nullptr;
    u32 m_group_count = 0;
    group* m_groups = nullptr;
};

// An actor made, and destroyed, with the layer's memory; null without it.
actor* create_actor();
void destroy(actor* a);

inline constexpr u32 no_event = 0xFFFFFFFF;

class actor_instance;

// A playing event, as the caller may look at it.
class event {
public:
    const char* group_name() const { return m_group->name(); }
    const char* animation_name() const { return m_animation->name(); }

private:
    friend class actor_instance;
    const group* m_group = nullptr;
    const animation* m_animation = nullptr;
    u32 m_order = 0;         // play order: the later wins
    float m_tick_time = 0;   // instance time of its first tick
    bool m_ticked = false;   // false until that tick
    bool m_live = false;
};

class actor_instance {
public:
    // Room for `capacity` events at once.
    actor_instance(const actor& a, u32 capacity, event* events, bone_pose* bones);

    const actor& source() const { return m_actor; }
    u32 capacity() const { return m_capacity; }

    // Plays the named animation as a new event; its id, or no_event when
    // the actor lacks it or every event slot is taken.
    u32 play(const char* group_name, const char* animation_name);
    // Ends the event now (`time`, the instance time, is when).
    void stop(u32 id, float time);
    // The live event of that id, or null (never played, stopped or ended).
    const event* find(u32 id) const;
    u32 event_count() const;
    // How long the event has played at the last tick: the instance time
    // since its first tick (0 before it). A tick to now minus this time
    // starts a replayed event where the saved one was.
    float event_tick_time(u32 id) const;

    // Moves the clock to `time` seconds and computes every bone.
    void tick(float time);
    // Moves the clock without computing bones.
    void pseudo_tick(float time);
    // No event plays after the last tick.
    bool idle() const { return m_idle; }
    float time() const { return m_time; }

    // Bracket the reading of bones.
    void begin_frame() { m_reading = true; }
    void end_frame() { m_reading = false; }
    const bone_pose& bone(u32 i) const
    {
        assert(m_reading);
        return m_bones[i];
    }

    static u32 bytes_for(const actor& a, u32 capacity);

private:
    void advance(float time);
    void compute_bones();

    const actor& m_actor;
    u32 m_capacity;
    event* m_events;
    bone_pose* m_bones;
    u32 m_next_order = 1;
    float m_time = 0;
    bool m_idle = true;
    bool m_reading = false;
};

// An instance of the actor with room for `capacity` events, in one block of
// the layer's memory; null without it. destroy frees it.
actor_instance* create_instance(const actor& a, u32 capacity);
void destroy(actor_instance* instance);

// The pose of a track at `time` (animation seconds).
bone_pose sample(const track& t, float time);

} // namespace face
