// The manager's construction, lifecycle, definition factory and lookups.

#include "sound/manager/sound_manager_impl.h"
#include "sound/manager/sound_math_local.h"

#include <algorithm>
#include <new>

#include "core/archive/u_archive.h"
#include "core/fs/streaming.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "core/memory/u_memory.h"
#include "core/threading/thread.h"
#include "vEdiroz/engine/cengine.h"

// Before the engine runs its hooks, g_sound already answers as the manager
// without metadata: readers of records that name sounds bind nothing.
usound::manager* g_sound = &sound_manager_impl();

sound_manager& sound_manager_impl()
{
    // Never destroyed: the process ends without running it down, and the
    // manager's names must not outlive the string table at exit.
    static sound_manager* const instance = new sound_manager;
    return *instance;
}

void usound_libinit()
{
    // Built here at the latest. A stand-in that a test installed before the
    // engine started stays in place.
    sound_manager& manager = sound_manager_impl();
    if (!g_sound)
        g_sound = &manager;
}

sound_manager::sound_manager()
{
    // bus_state has no initial values of its own. reset_buses fills the direct and blend arrays
    // and the loop fills the other four, so a new array has to be added to one of the two.
    reset_buses();
    for (u32 bus = 0; bus < usound::bus_count; ++bus) {
        m_buses.final_volume[bus] = 1;
        m_buses.user[bus] = 1;
        m_buses.mute[bus] = 1;
        m_buses.mute_target[bus] = 1;
    }
}

sound_manager::~sound_manager()
{
    unload_metadata();
}

// ---- lifecycle -------------------------------------------------------------

void sound_manager::_initialize(usound::configuration* configuration)
{
    // Without a configuration m_config keeps the values it already holds.
    if (configuration)
        m_config = *configuration;
    // m_voices is an array of max_voices, so a request for 100 is cut to 64 before create_voices
    // runs.
    if (m_config.voices > max_voices) {
        rlog("! sound: %u voices asked for, %u made", m_config.voices, max_voices);
        m_config.voices = max_voices;
    }
    // Converted to microseconds in 64 bits; a 32-bit product would wrap after about 71 minutes.
    m_real_time_start = m_real_time_last = u64(engine.timing().real_ms()) * 1000;
    m_engine_time_start = m_engine_time_last = engine.timing().game_us();
    m_effect_chosen = false;
    m_effects_changed = false;
    m_paused = false;
    m_listener_moved = true;
    m_listener_turned = true;
    m_listener = listener_vectors();
    m_cache_l1.initialize(m_config.decoded_cache_size * 1024, decoded_block_size);
    memory().log_usage(false);
    m_cache_l2.initialize(m_config.file_cache_size);
    memory().log_usage(false);
    // Made before the voices, because io() hands a voice the raw pointer of this object together
    // with the second-level cache.
    m_aio = std::make_unique<aio_thread>();
    create_voices();
}

void sound_manager::_destroy()
{
    // Teardown runs against the order of _initialize: the voices stream through the I/O threads,
    // and those decode into the caches, so each user goes before what it uses. The second-level
    // cache waits until the very end.
    destroy_voices();
    m_aio.reset();
    m_running = false;
    m_cache_l1.destroy();
    m_music.handle.destroy();
    m_portals.release();
    release_pending();
    unload_metadata();
    m_prefetch.release();
    // A reader's last release queues it on the streaming server, which
    // deletes it as it commits: they go before the pool they read.
    while (g_streamer && g_streamer->running() && g_streamer->commits_here() && !g_streamer->empty()) {
        // The loop is skipped when there is no running server or when another thread does the
        // committing; otherwise it goes on until the server is empty.
        g_streamer->commit(1);
        threading::yield(1);
    }
    m_cache_l2.destroy();
}

void sound_manager::unload_metadata()
{
    // Every definition is unlinked while all the others are still in the table; only then does the
    // release of the tables begin.
    for (const def_ref& definition : m_defs)
        definition->unlink();
    m_music_schemes.release();
    m_schemes.release();
    m_reverbs.release();
    m_echos.release();
    m_def_handles.release();
    m_def_keys.release();
    m_defs.release();
    m_presets.release();
}

// ---- the definition factory ------------------------------------------------

static_assert(sizeof(source_def) * sound_manager::source_chunk_records <= 64 * 1024,
              "a chunk of the source pool fits 64 KiB");

sound_handle_def* sound_manager::i_create_handle_def(u32 type, const str_shared& name)
{
    if (m_defs.size() >= max_definitions)
        return nullptr;
    sound_handle_def* made = nullptr;
    switch (type) {
    case usound::handle_source:
        // Sources come from the pool and the other kinds from the heap. i_destroy_handle_def makes
        // the same split by type, so a change of allocation here needs the matching change there.
        made = m_source_pool.create(*this, name);
        break;
    case usound::handle_bank:
        made = new bank_def(*this, name, urandom::game.draw());
        break;
    case usound::handle_mask:
        made = new mask_def(*this, name);
        break;
    case usound::handle_voice_set:
        made = new voice_set_def(*this, name);
        break;
    case usound::handle_voice:
        made = new voice_def(*this, name);
        break;
    case usound::handle_mix:
        made = new mix_def(*this, name);
        break;
    default:
        return nullptr;
    }
    if (!made)
        return nullptr;
    // The reference takes ownership before the table is touched. On success the table owns the
    // definition and the caller gets a plain pointer that does not keep it alive.
    def_ref kept(made);
    // A definition the table has no room for goes with `kept`.
    return m_defs.push_back(std::move(kept)) ? made : nullptr;
}

void sound_manager::i_destroy_handle_def(usound::handle_def* definition)
{
    if (definition->type != usound::handle_source) {
        delete definition;
        return;
    }
    source_def* source = static_cast<source_def*>(definition);
    // The record lies inside a pool chunk, so its destructor is called by hand and the storage
    // goes back to the pool; delete would pass the heap an address it never gave out.
    source->~source_def();
    m_source_pool.deallocate(source);
}

// ---- lookups ---------------------------------------------------------------

namespace {

// The name_of overloads let one search serve tables of references and tables of plain records.
// This one dereferences the entry, so a scheme table must hold no null.
const str_shared& name_of(const gtl::intrusive_ptr<scheme_handle>& entry)
{
    return entry->name();
}
const str_shared& name_of(const reverb_def& entry)
{
    return entry.name;
}
const str_shared& name_of(const echo_def& entry)
{
    return entry.name;
}

// The table must be sorted by name under the string's own operator<. The lower bound is only the
// first entry not less than the name: with a and c in the table, a search for b stops at c, and
// the equality test turns that into null.
template <class Table>
auto found(Table& table, const str_shared& name) -> decltype(table.begin())
{
    auto at = std::lower_bound(table.begin(), table.end(), name,
                               [](const auto& entry, const str_shared& key) { return name_of(entry) < key; });
    return at != table.end() && name_of(*at) == name ? at : nullptr;
}

} // namespace

u32 sound_manager::find_index(const str_shared& name) const
{
    const void* key = name.identity();
    // Interned names with equal text share one identity, so comparing addresses is enough.
    // std::less gives a total order even for unrelated pointers, which a bare < does not promise.
    const void* const* at = std::lower_bound(m_def_keys.begin(), m_def_keys.end(), key, std::less<const void*>());
    return at != m_def_keys.end() && *at == key ? u32(at - m_def_keys.begin()) : none_found;
}

sound_handle_def* sound_manager::find_def(const str_shared& name) const
{
    const u32 at = find_index(name);
    // The index found in m_def_keys is used on m_defs, so both must have the same order. A
    // definition just appended by i_create_handle_def has no key yet and is not found.
    return at != none_found ? m_defs[at].get() : nullptr;
}

gtl::weak_ptr<scheme_handle> sound_manager::find_scheme(const str_shared& name)
{
    const gtl::intrusive_ptr<scheme_handle>* at = found(m_schemes, name);
    return at ? gtl::weak_ptr<scheme_handle>(at->get()) : gtl::weak_ptr<scheme_handle>();
}

const void* sound_manager::find_effect(u32 kind, const str_shared& name) const
{
    // The caller must cast by kind: reverb_def for 0, echo_def for 1. The pointer leads into the
    // table's storage and dies when the table is released.
    if (kind == 0)
        return found(m_reverbs, name);
    if (kind == 1)
        return found(m_echos, name);
    return nullptr;
}

// ---- languages -------------------------------------------------------------

void sound_manager::gather_languages()
{
    m_languages.clear();
    // Only entries with second_property set count as sound languages. If the list cannot grow, the
    // names gathered so far are kept.
    for (const language_type_rec& entry : engine.languages())
        if (entry.second_property && !grown(m_languages.push_back(entry.name), "sound languages"))
            break;
}

void sound_manager::setup_language()
{
    bool known = false;
    for (const str_shared& each : m_languages)
        known = known || each == m_language_target;
    // A target outside the list falls back to the first entry: with eng and fra listed, deu
    // becomes eng.
    if (!known && !m_languages.empty()) {
        rlog("Unsupported language: %s", m_language_target.c_str());
        m_language_target = m_languages[0];
    }
    // Content without sound languages speaks the text language.
    if (m_languages.empty() && m_language_target.size() == 0)
        m_language_target = engine.language();
    m_language = m_language_target;
}

void sound_manager::language(const char* name)
{
    const str_shared wanted = name ? str_shared(name) : str_shared();
    // An empty list accepts any name. A null name becomes an empty string and has to pass the same
    // test.
    bool known = m_languages.empty();
    for (const str_shared& each : m_languages)
        known = known || each == wanted;
    if (!known) {
        rlog("Unsupported language: %s", wanted.c_str());
        return;
    }
    // Only the target changes here; m_language follows when apply_language calls setup_language.
    m_language_target = wanted;
}

void sound_manager::apply_language()
{
    // The three locks are taken in the manager's fixed order and stay held while the file is read,
    // so no update or play meets a half-reloaded source.
    threading::scoped_lock<threading::mutex> update(m_update_lock);
    threading::scoped_lock<threading::spin_lock> active(m_active_lock);
    threading::scoped_lock<threading::spin_lock> play(m_play_lock);
    if (m_language_target == m_language)
        return;
    engine.speech_language_changed.store(true);
    setup_language();
    // The localizable sources take the file records of the new language.
    gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(metadata_path);
    u_archive_ptr in = file ? create_u_archive_stream(file) : nullptr;
    if (!in)
        return;
    u_vector<source_type> passed;
    // The presets come first in the file and are read only to get past them; the result is dropped
    // and m_presets stays as it is.
    read_presets(*in, passed);
    auto rows = in->r_array(0, "sound_params", "rec_%04d");
    if (!rows)
        return;
    // Built after setup_language, so the records are loaded for the language it settled on, which
    // may differ from the one requested.
    metadata_load context{m_language};
    for (auto* row = rows->next(); *row; row = rows->next()) {
        const u32 type = (*row)->r_u32(0, "type");
        // Records of other kinds, and names that are not in the table, give null and are passed
        // over.
        sound_handle_def* named = type == usound::handle_source ? find_def((*row)->r_str(0, "name")) : nullptr;
        source_def* source = named ? named->cast_source_def() : nullptr;
        if (source && source->localizable()) {
            // The existing record is refilled in place, so pointers and handles to the definition
            // stay valid.
            source->load(**row, context);
            drop_localized(*source);
        }
    }
}

void sound_manager::drop_localized(source_def& source)
{
    // The files of the old language leave both caches: the small-file pool
    // knows a file by its name alone.
    m_cache_l2.remove(source.name);
    if (sound_source* made = source.source(m_language))
        made->disconnect();
}

// ---- buses -----------------------------------------------------------------

void sound_manager::reset_buses()
{
    for (u32 bus = 0; bus < usound::bus_count; ++bus) {
        m_buses.direct[bus] = 1;
        // Blend, target and time are set together, so no blend under way survives the reset. The
        // user and mute settings are left alone.
        m_buses.blend[bus] = 1;
        m_buses.blend_target[bus] = 1;
        m_buses.blend_time[bus] = 0;
    }
}

void sound_manager::direct_volume(u32 bus, float volume)
{
    if (bus < usound::bus_count)
        m_buses.direct[bus] = sound_math::held(volume, 0.0f, max_bus_volume);
}

void sound_manager::blend_volume(u32 bus, float volume, float seconds)
{
    if (bus >= usound::bus_count)
        return;
    // Only the goal and the time are stored; ramp_buses moves the blend during the update. Zero,
    // negative or NaN seconds all end up as 0.
    m_buses.blend_target[bus] = sound_math::held(volume, 0.0f, max_bus_volume);
    m_buses.blend_time[bus] = seconds > 0.0f ? seconds : 0.0f;
}

void sound_manager::video_playing(bool playing)
{
    // Bus 0 carries the master volume and is left out, since lowering it would affect the video
    // too. The others fade out in 0.02 seconds and return in 1, always to full blend and not to an
    // earlier level.
    for (u32 bus = 1; bus < usound::bus_count; ++bus)
        if (bus != bus_video)
            blend_volume(bus, playing ? 0.0f : 1.0f, playing ? 0.02f : 1.0f);
}

void sound_manager::music_mute(bool mute, bool immediately)
{
    // Index 1 is the music bus, as in user_music_volume. Without `immediately` the mute level is
    // left for ramp_buses to move.
    m_buses.mute_target[1] = mute ? 0.0f : 1.0f;
    if (immediately)
        m_buses.mute[1] = m_buses.mute_target[1];
}

void sound_manager::background_music(const str_shared& name, float fade_in, float fade_out, float volume)
{
    m_music.name = name;
    m_music.fade_in = fade_in;
    m_music.fade_out = fade_out;
    m_music.volume = volume;
}
