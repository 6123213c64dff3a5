#pragma once
// Doubles around the level's sound events: a sound system that hands over the events and end callbacks a test queues (and
// records the listener updates), a game with one range per sound type, and
// objects that hear.

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "game/level/level_sound_events.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/physics_world.h"
#include "sound/sound_event.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace sound_test {

struct listener_update {
    _vec3<float> position, direction, up;
};

class queued_sounds final : public support::recording_sound {
public:
    void update_end_sync(u_vector<usound::event>* events, u_vector<serializable_callback>* callbacks) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (events)
            std::swap(*events, m_events);
        if (callbacks)
            std::swap(*callbacks, m_callbacks);
        m_events.clear();
        m_callbacks.clear();
    }
    void update_begin(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up,
                      bool) override
    {
        updates.push_back({position, direction, up});
    }
    float virtual_distance_approximate(u16 from, u16 to, const _vec3<float>& a, const _vec3<float>& b, float max,
                                       float factor, bool flag) override
    {
        if (sector_distance < 0)
            return support::recording_sound::virtual_distance_approximate(from, to, a, b, max, factor, flag);
        sector_paths.emplace_back(from, to);
        return sector_distance;
    }

    // The event reaches the level at its next sound step.
    void report(const usound::event& event)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        EXPECT_TRUE(m_events.push_back(event));
    }
    void report_end(const serializable_callback& callback)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        EXPECT_TRUE(m_callbacks.push_back(callback));
    }

    std::vector<listener_update> updates;
    std::vector<std::pair<u16, u16>> sector_paths;
    // Below 0: the straight distance.
    float sector_distance = -1;

private:
    std::mutex m_lock;
    u_vector<usound::event> m_events;
    u_vector<serializable_callback> m_callbacks;
};

// The range of sound type t is ranges[t].
class ranged_game final : public support::game_double {
public:
    float sound_range(u32 position) const override { return position < ranges.size() ? ranges[position] : 0; }
    std::vector<float> ranges;
};

struct heard {
    float loudness, distance;
    u32 type;
};

// Hears sounds (query bit 0x400) and records them.
class hearer_kind : public uobject, public sound_receiver {
public:
    sound_receiver* dcast_sound_receiver() override { return this; }
    bool is_alive() const override { return alive; }
    void sound_receiver_event(const usound::event& event, float loudness, float distance) override
    {
        const auto* record = static_cast<const sound_game_data*>(event.data->game_data());
        std::lock_guard<std::mutex> hold(lock);
        heard_list.push_back({loudness, distance, record->ai_type()});
    }
    std::vector<heard> heard_list;
    std::mutex lock;
    bool alive = true;
};
using hearer = uobject_t<hearer_kind, 0, 25>;

// An object that does not hear (a holder of hearers, say).
class deaf_kind : public uobject {};
using deaf = uobject_t<deaf_kind, 0, 25>;

// Puts the object at the point with a small sphere, hearing when it has the
// bit.
inline void place(uobject& object, float x, float y, float z, bool hearing = true)
{
    object.xform.c = {x, y, z, 1};
    uspatial::entity& entry = object;
    entry.center = {x, y, z};
    entry.radius = 0.5f;
    if (hearing)
        object.type_flags.fetch_or(u16(level_sound_events::hearing_mask), std::memory_order_relaxed);
}

inline usound::event point_event(u32 type, const _vec3<float>& at, u32 due = 0)
{
    usound::event event;
    event.data = create_game_data(nullptr, at, nullptr, type, "sound test", 5000);
    event.p0 = event.p1 = at;
    event.time = due;
    return event;
}

} // namespace sound_test
