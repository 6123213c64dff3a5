/*
 * Holds the installed subtitle and owner hooks, the locked fields of play_feedback and the
 * operations of the sound handle. Without a sink, subtitles go to a silent one, while owners() can
 * return null. Stopping a handle asks its feedback to stop and then drops the reference.
 */
#include "sound/sound.h"

#include <utility>
#include "sound/subtitle_sink.h"

namespace usound {

namespace {

owner_interface* installed_owners = nullptr;

class no_subtitles final : public subtitle_sink {
public:
    void show(const str_shared&) override {}
    void hide(const str_shared&) override {}
};

no_subtitles silent_subtitles;
subtitle_sink* installed_subtitles = nullptr;

} // namespace

void install_subtitles(subtitle_sink* sink)
{
    installed_subtitles = sink;
}

subtitle_sink& subtitles()
{
    return installed_subtitles ? *installed_subtitles : silent_subtitles;
}

void install_owners(owner_interface* owners)
{
    installed_owners = owners;
}

owner_interface* owners()
{
    return installed_owners;
}

user_data_ref play_feedback::game_data() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_game_data;
}

void play_feedback::game_data(const user_data_ref& data)
{
    // Copied before locking; after the swap it holds the old record, whose release may run the
    // game's destroy_me.
    user_data_ref replaced = data;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        std::swap(replaced, m_game_data);
    }
    // The old record goes back to the game's pool outside the lock.
}

serializable_callback play_feedback::end_callback()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_end;
}

void play_feedback::end_callback(const serializable_callback& callback)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    m_end = callback;
}

serializable_callback play_feedback::take_end_callback()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    // Copy and clear share one lock hold, so of two concurrent takers only one gets the callback.
    const serializable_callback taken = m_end;
    m_end = serializable_callback();
    return taken;
}

void play_feedback::serialize_callback(u_archive& out)
{
    // The getter locks only while copying, so the archive is written with the spin lock free.
    const serializable_callback callback = end_callback();
    serializable_callback::serialize(out, "end_cb", &callback);
}

void play_feedback::deserialize_callback(u_archive& in)
{
    // The key names the field and is not stored: saves written under the
    // older key "on_end" read the same.
    serializable_callback callback;
    serializable_callback::deserialize(in, "end_cb", &callback);
    end_callback(callback);
}

bool sound::live()
{
    if (feedback && feedback->finished())
        feedback.reset();
    return feedback.get() != nullptr;
}

bool sound::same_sound(const sound& other) const
{
    const handle_def* mine = definition.get();
    return mine && mine == other.definition.get();
}

const str_shared& sound::name() const
{
    // The result refers to the definition's own string, so it is valid only while that definition
    // lives.
    const handle_def* bound = definition.get();
    return bound ? bound->name : str_shared::empty;
}

void sound::stop()
{
    if (feedback && !feedback->finished())
        feedback->stop();
    feedback.reset();
}

void sound::stop_deferred(float seconds)
{
    // In the base feedback, 0 seconds stores request_stop, while 0.5 stores request_fade unless a
    // request is already set.
    if (feedback && !feedback->finished())
        feedback->stop_deferred(seconds);
    feedback.reset();
}

void sound::destroy()
{
    if (feedback && !feedback->finished()) {
        feedback->stop();
        feedback->end_callback(serializable_callback());
        definition.reset();
        id = 0;
    }
    feedback.reset();
}

} // namespace usound
