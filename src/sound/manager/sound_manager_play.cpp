// Binding and playing sounds, end callbacks, and the frame handshake.

#include "sound/manager/sound_manager_impl.h"
#include "sound/manager/sound_math_local.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vEdiroz/engine/cengine.h"

namespace {

// The largest count whose 4/3 still fits a 16-bit vector.
constexpr u32 max_reserved_after = 49151;

// Room for 4/3 of what a swap just delivered, for the next frame's list.
template <class List>
void reserve_after(List& list, u32 delivered)
{
    if (delivered >= 1 && delivered <= max_reserved_after)
        (void)list.reserve(delivered * 4 / 3);
}

// Matching end callbacks: the same target and function (the words of the
// callback).
bool same_callback(const serializable_callback& a, const serializable_callback& b)
{
    return a == b;
}

} // namespace

void sound_manager::create(usound::sound& sound, const str_shared& name)
{
    sound.id = 0;
    const u32 at = find_index(name);
    if (at != none_found)
        sound.definition = m_def_handles[at];
    else
        sound.definition.reset();
}

void sound_manager::play(usound::sound& sound, const usound::play_params& params)
{
    const gtl::intrusive_ptr<usound::handle_def> bound = sound.definition.lock();
    sound_handle_def* definition = bound ? bound->cast_handle_def() : nullptr;
    if (!definition)
        return;
    sound_source* source = nullptr;
    sound_source* beside = nullptr;
    mix_def* pair = nullptr;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_play_lock);
        if (params.speech.size() != 0) {
            sound_handle_def* named = find_def(params.speech);
            source_def* exact = named ? named->cast_source_def() : nullptr;
            u32 unused = 0;
            source = exact ? exact->select(unused, params.voice, m_language) : nullptr;
        } else {
            source = definition->select(sound.id, params.voice, m_language);
        }
        // Nothing selected: nothing starts, and the handle keeps no feedback.
        if (!source)
            return;
        // A pair's slave plays beside its master, selected with the
        // handle's state and voice as they stand.
        pair = params.speech.size() == 0 ? definition->cast_mix_def() : nullptr;
        u32 state = sound.id;
        beside = pair && pair->slave ? pair->slave->select(state, params.voice, m_language) : nullptr;
    }
    // Made after the play lock: a feedback reads its owner's transform,
    // under the owner's lock (sound_manager_impl.h). The sources live as
    // long as their definitions, which the bound handle keeps.
    const sound_feedback_ref master = made_feedback(params, source);
    sound_feedback_ref slave;
    if (beside) {
        slave = made_feedback(params, beside);
        master->slave(slave, pair->slave_volume_factor);
    }
    {
        threading::scoped_lock<threading::spin_lock> hold(m_started_lock);
        if (!grown(m_started.push_back(master), "started sounds"))
            return;
        if (slave)
            (void)grown(m_started.push_back(slave), "started sounds");
    }
    sound.feedback = master;
}

sound_feedback_ref sound_manager::made_feedback(const usound::play_params& params, sound_source* source)
{
    sound_feedback_ref made(new play_feedback(params, source));
    const source_type* preset = source->type_preset() < m_presets.size() ? &m_presets[source->type_preset()] : nullptr;
    if (params.bus == usound::default_bus)
        made->bus(preset ? preset->bus() : bus_effects);
    // A non-positional sound with a sector is as loud as its distance
    // through the portals makes it.
    const u32 sector_sound = usound::play_flag::at_listener | usound::play_flag::echo;
    if (preset && (made->play_flags() & sector_sound) == sector_sound) {
        const float d = virtual_distance_approximate(m_listener_sector, params.sector, m_listener.position,
                                                     params.position, std::numeric_limits<float>::max(), 0.3f, false);
        const float r = preset->base_dist;
        if (d > 0 && r > 0) {
            const float heard = std::min(r / d, std::fabs(d - r) / r + 1);
            made->volume(std::pow(10.0f, std::min(0.0f, preset->rolloff_factor * std::log10(heard))));
        }
    }
    return made;
}

str_shared sound_manager::select(usound::sound& sound, const str_shared& voice, const str_shared& language)
{
    const gtl::intrusive_ptr<usound::handle_def> bound = sound.definition.lock();
    sound_handle_def* definition = bound ? bound->cast_handle_def() : nullptr;
    if (!definition)
        return str_shared();
    threading::scoped_lock<threading::spin_lock> hold(m_play_lock);
    const sound_source* source = definition->select(sound.id, voice, language);
    return source ? source->file_name() : str_shared();
}

void sound_manager::remove_end_callback(const serializable_callback& callback)
{
    // Cleared in place: the list keeps its length, and whoever runs it
    // skips the zeroed entries.
    {
        threading::scoped_lock<threading::spin_lock> hold(m_callback_lock);
        for (serializable_callback& pending : m_end_callbacks)
            if (same_callback(pending, callback))
                pending = serializable_callback();
    }
    {
        threading::scoped_lock<threading::spin_lock> hold(m_active_lock);
        for (const emitter_ref& emitter : m_emitters)
            if (same_callback(emitter->feedback().end_callback(), callback))
                emitter->feedback().end_callback(serializable_callback());
    }
    threading::scoped_lock<threading::spin_lock> hold(m_started_lock);
    for (const sound_feedback_ref& started : m_started)
        if (same_callback(started->end_callback(), callback))
            started->end_callback(serializable_callback());
}

// ---- the frame handshake -----------------------------------------------------

void sound_manager::update_begin(const _vec3<float>& position, const _vec3<float>& direction,
                                 const _vec3<float>& up, bool synchronous)
{
    {
        // The attached sounds follow their owners here, on the game's thread
        // at its synchronisation point (the owners move in the jobs that run
        // beside the update job), or on a loading frame's while the loader's
        // thread changes the world.
        threading::scoped_lock<threading::mutex> follow(m_follow_lock);
        take_followers();
        read_owner_xforms();
        {
            // A job of the last frame may still be reading the listener it
            // was handed, and its emitters their feedbacks' positions.
            threading::scoped_lock<threading::mutex> hold(m_update_lock);
            m_handed = {position, direction, up};
            place_followers();
        }
        // The room stays for the next frame; the references go now.
        m_following.clear();
    }
    if (synchronous)
        run_update();
    else
        engine.pool().add(threading::taskpool::job::bind<&sound_manager::run_update>(this));
}

void sound_manager::take_followers()
{
    m_following.clear();
    const auto take = [this](play_feedback& feedback) {
        (void)grown(m_following.push_back(follower{sound_feedback_ref(&feedback), feedback.owner(), {}, false}),
                    "followed sounds");
    };
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    {
        threading::scoped_lock<threading::spin_lock> active(m_active_lock);
        for (const emitter_ref& emitter : m_emitters)
            take(emitter->feedback());
    }
    threading::scoped_lock<threading::spin_lock> started(m_started_lock);
    for (const sound_feedback_ref& feedback : m_started)
        take(*feedback);
}

void sound_manager::read_owner_xforms()
{
    usound::owner_interface* owners = usound::owners();
    if (!owners)
        return;
    for (follower& each : m_following)
        if (!each.feedback->at_listener_position())
            each.seen = owners->world_xform(each.owner, each.owner_xform);
}

void sound_manager::place_followers()
{
    for (const follower& each : m_following) {
        if (each.feedback->at_listener_position())
            each.feedback->place_at_listener();
        else if (each.seen)
            // A gone owner leaves the position where it was last computed.
            each.feedback->place_at_owner(each.owner_xform);
    }
}

void sound_manager::run_update()
{
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    update(m_handed.position, m_handed.direction, m_handed.up);
}

void sound_manager::update_end_sync(u_vector<usound::event>* events, u_vector<serializable_callback>* end_callbacks)
{
    {
        // The game's frame has drained the pool before it syncs, but a
        // loading frame syncs while its last update job may still run.
        threading::scoped_lock<threading::mutex> hold(m_update_lock);
        for (u32 i = 0; i < m_occlusion_job_count; ++i)
            engine.pool().add(m_occlusion_jobs[i]);
        m_occlusion_job_count = 0;
        if (events) {
            std::swap(*events, m_events);
            m_events_handed.fetch_add(events->size(), std::memory_order_relaxed);
            if (!events->empty() && events->back().data)
                m_last_event_data.store(events->back().data->game_data(), std::memory_order_relaxed);
            m_events.release();
            reserve_after(m_events, events->size());
        }
    }
    if (end_callbacks) {
        threading::scoped_lock<threading::spin_lock> hold(m_callback_lock);
        std::swap(*end_callbacks, m_end_callbacks);
        m_end_callbacks.release();
        reserve_after(m_end_callbacks, end_callbacks->size());
    }
}

void sound_manager::report_end_callback(const serializable_callback& callback)
{
    threading::scoped_lock<threading::spin_lock> hold(m_callback_lock);
    (void)grown(m_end_callbacks.push_back(callback), "sound end callbacks");
}

void sound_manager::statistic(usound::statistic& out)
{
    out = usound::statistic();
    out.accumulator = m_accumulator;
    m_cache_l1.take_counters(out.l1_counters);
    m_cache_l2.take_counters(out.l2_counters);
    for (u32 bus = 0; bus < usound::bus_count; ++bus)
        out.bus_volumes[bus] = m_buses.final_volume[bus];
    m_accumulator = 0;
}

void sound_manager::release_pending()
{
    for (u32 i = 0; i < m_voice_count; ++i)
        m_voices[i]->unload();
    {
        // A video's sound plays on through the unload.
        u32 kept = 0;
        for (u32 i = 0; i < m_emitters.size(); ++i) {
            if (m_emitters[i]->feedback().bus() == bus_video)
                m_emitters[kept++] = m_emitters[i];
            else
                m_emitters[i]->i_stop();
        }
        while (m_emitters.size() > kept)
            m_emitters.pop_back();
    }
    {
        // They end without handing their callbacks over: the level that
        // would run them is going.
        threading::scoped_lock<threading::spin_lock> hold(m_started_lock);
        for (const sound_feedback_ref& feedback : m_started)
            feedback->finish();
        m_started.release();
    }
    m_events.release();
    threading::scoped_lock<threading::spin_lock> hold(m_callback_lock);
    m_end_callbacks.release();
}
