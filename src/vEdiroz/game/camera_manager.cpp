/*
 * Collects named track events and hands them to the registered listeners at the next update, in
 * posting order, each event going to all listeners before the next one. Listeners are held as
 * plain pointers, so one must be removed before it is destroyed.
 */
#include "vEdiroz/game/camera_manager.h"

namespace {
coloranim_library no_coloranims;
} // namespace

coloranim_library* canim_lib = &no_coloranims;

void camera_manager::load_tracks() {}
void camera_manager::clear_cache() {}
void camera_manager::precache_track(const str_shared&, bool) {}

icamera_track* camera_manager::play_track(const str_shared&, bool, float, const gtl::weak_ptr<uobject>&, u32, float)
{
    return nullptr;
}

bool camera_manager::add_track_listener(itrack_event_listener* listener)
{
    return m_track_listeners.push_back(listener);
}

void camera_manager::remove_track_listener(const itrack_event_listener* listener)
{
    m_track_listeners.erase_fast_every(listener);
}

bool camera_manager::post_track_event(const str_shared& name)
{
    return m_track_events.push_back(name);
}

void camera_manager::update()
{
    if (m_track_events.empty())
        return;
    // Taken out first, so an event posted by a listener joins the member queue and not the batch
    // being walked.
    u_vector<str_shared> events = std::move(m_track_events);
    // A copy, since a listener may add or remove listeners while it is called.
    u_vector<itrack_event_listener*> listeners;
    if (!listeners.assign(m_track_listeners.begin(), m_track_listeners.end()))
        return;
    // The copy can name a listener that an earlier call removed, so each is looked up again, by
    // address alone, before it is called.
    for (const str_shared& name : events)
        for (itrack_event_listener* listener : listeners)
            if (listening(listener))
                listener->on_track_event(name);
}

bool camera_manager::listening(const itrack_event_listener* listener) const
{
    for (const itrack_event_listener* each : m_track_listeners)
        if (each == listener)
            return true;
    return false;
}
