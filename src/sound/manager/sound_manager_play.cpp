// Binding and playing sounds, end callbacks, and the frame handshake.

#include "sound/manager/sound_manager_impl.h"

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

// What one play asks for: the definition, the parameters and the
// language; the source comes from the definition's selection.
struct play_request {
    def_ref definition;
    const usound::play_params* params;
    str_shared language;
    sound_source* source = nullptr;
};

void sound_manager::play(usound::sound& sound, const usound::play_params& params)
{
    const gtl::intrusive_ptr<usound::handle_def> bound = sound.definition.lock();
    sound_handle_def* definition = bound ? bound->cast_handle_def() : nullptr;
    if (!definition)
        return;
    play_request request{definition, &params, m_language};
    threading::scoped_lock<threading::spin_lock> hold(m_play_lock);
    if (params.speech.size() != 0) {
        sound_handle_def* named = find_def(params.speech);
        source_def* exact = named ? named->cast_source_def() : nullptr;
        u32 unused = 0;
        request.source = exact ? exact->select(unused, params.voice, request.language) : nullptr;
    } else {
        request.source = request.definition->select(sound.id, params.voice, request.language);
    }
    // Nothing selected: nothing starts, and the handle keeps no feedback.
    if (!request.source)
        return;
    // The feedback and the emitter come with the sound sources.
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
    // The started and the active emitters' feedbacks, each list under its
    // own lock, come with the emitters.
}

// ---- the frame handshake -----------------------------------------------------

void sound_manager::update_begin(const _vec3<float>& position, const _vec3<float>& direction,
                                 const _vec3<float>& up, bool synchronous)
{
    m_handed = {position, direction, up};
    if (synchronous)
        run_update();
    else
        engine.pool().add(threading::taskpool::job::bind<&sound_manager::run_update>(this));
}

void sound_manager::run_update()
{
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    update(m_handed.position, m_handed.direction, m_handed.up);
}

void sound_manager::update(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up)
{
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    m_listener = {position, direction, up};
    m_real_time_last = u64(engine.timing().real_ms()) * 1000;
    m_engine_time_last = engine.timing().game_us();
    m_update_count.fetch_add(1, std::memory_order_relaxed);
}

void sound_manager::update_end_sync(u_vector<usound::event>* events, u_vector<serializable_callback>* end_callbacks)
{
    for (u32 i = 0; i < m_occlusion_job_count; ++i)
        engine.pool().add(m_occlusion_jobs[i]);
    m_occlusion_job_count = 0;
    if (events) {
        std::swap(*events, m_events);
        m_events.release();
        reserve_after(m_events, events->size());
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
    for (u32 bus = 0; bus < usound::bus_count; ++bus)
        out.bus_volumes[bus] = m_buses.final_volume[bus];
    m_accumulator = 0;
}

void sound_manager::release_pending()
{
    m_events.release();
    threading::scoped_lock<threading::spin_lock> hold(m_callback_lock);
    m_end_callbacks.release();
}
