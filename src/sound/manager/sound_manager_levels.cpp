// The manager at the start and the end of a level, and the prefetch list.

#include "sound/manager/sound_manager_impl.h"

#include "core/fs/vfs.h"
#include "core/log/log.h"

void sound_manager::level_load()
{
    // The update may run on a worker while the level loads: the listener's
    // flags are the update's, written under its lock.
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    m_effect_chosen = false;
    m_listener_moved = true;
    m_listener_turned = true;
    m_listener_sector = 0xFFFF;
    reset_buses();
    rlog("* [sound] level load: %u I/O threads run", m_aio ? m_aio->running() : 0u);
}

void sound_manager::unload_dynamic()
{
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    // The emitters lacking play flag 10 stop here, and the music player is
    // reset, once they exist.
    m_listener_sector = 0xFFFF;
}

void sound_manager::level_unload()
{
    threading::scoped_lock<threading::mutex> hold(m_update_lock);
    report_played();
    m_music.name = str_shared();
    m_music.handle.destroy();
    m_portals.release();
    m_sectors = 0;
    m_occlusion = false;
    {
        threading::scoped_lock<threading::spin_lock> active(m_active_lock);
        threading::scoped_lock<threading::spin_lock> play(m_play_lock);
        // The voices unload and every emitter but those of bus 4 (a video's
        // sound) stops here once they exist.
        release_pending();
    }
    apply_language();
}

void sound_manager::prefetch_sounds()
{
    m_prefetch.clear();
    gtl::intrusive_ptr<vfs::ireader> list = vfs::ropen(prefetch_path);
    if (!list)
        return;
    char name[260];
    while (list->elapsed() > 0) {
        list->r_string(name, sizeof name);
        if (!name[0])
            continue;
        sound_handle_def* named = find_def(str_shared(name));
        source_def* source = named ? named->cast_source_def() : nullptr;
        if (source && source->localizable())
            continue;
        if (!grown(m_prefetch.push_back(str_shared(name)), "sound prefetch list"))
            return;
        m_cache_l2.prefetch(m_prefetch.back(), str_shared());
    }
}
