#pragma once
// The sound manager: the one object through which the rest of the system
// reaches sound, behind g_sound.
//
// usound::manager is the interface the engine calls; the sound library's
// sound_manager (sound/manager/) implements it and usound_libinit installs
// its single instance, sound_manager_impl(). The manager owns the sound
// definitions, the source-type presets, the schemes, the reverb and echo
// environments and the music schemes read from "content\sounds\sounds.bin",
// the buses, the languages and the level's portals.
//
// The operations are declared in the manager's slot order; the last ones,
// after update_hdr, are the engine's calls that the manager answers until
// their own homes exist (the level's sound zones).
//
// Threads: the main thread calls the lifecycle (_initialize, load,
// _destroy) and the loading-screen frames; the secondary thread the game
// frame's handshake (update_end_sync, update_begin), the level's load and
// unload and the game's requests; task-pool workers play sounds from their
// jobs; the video thread drives the update while a video plays. Each
// operation says what it locks (sound/manager/sound_manager_impl.h).

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "sound/sound.h"
#include "sound/sound_event.h"

class u_archive;
class scheme_handle;

namespace uspatial {
class collider;
}

namespace usound {

// The sizes the engine starts the manager with (copied by _initialize).
struct configuration {
    // Voices to create, at most 64.
    u32 voices;
    // The first-level (decoded data) cache, MiB.
    u32 decoded_cache_size;
    // The second-level (file data) cache "sound_cache_L2", MiB.
    u32 file_cache_size;
    // An emitter whose gain falls below it is not started.
    float min_gain;
};

inline constexpr u32 bus_count = 12;

// What statistic() reports; the accumulator and the cache counters are
// zeroed by the call.
struct statistic {
    u32 voices_in_use = 0;
    u32 reserved = 0;
    u32 active_emitters = 0;
    u32 voices_loading = 0;
    u32 l1_counters[2] = {0, 0};
    u32 l2_counters[2] = {0, 0};
    float accumulator = 0;
    float bus_volumes[bus_count] = {};
};

// The level's sector of a point (0xFFFF outside every sector): the
// renderer's lookup, handed over by the level's static load.
using sector_lookup = fastdelegate::FastDelegate<u16(uspatial::collider&, const _vector&)>;

class manager {
public:
    // ---- 0 to 9: definitions, lifecycle, flags ----
    // A definition's last reference went (sound/defs/): the manager that
    // made it destroys it and gives its memory back.
    virtual void i_destroy_handle_def(handle_def* definition) = 0;
    virtual void _initialize(configuration* configuration) = 0;
    virtual void _destroy() = 0;
    // Reads "content\sounds\sounds.bin"; again at every call.
    virtual void load() = 0;
    // A map or a saved game loads (true) or has loaded (false).
    virtual void loader(bool loading) = 0;
    // The music player keeps its requests queued while set.
    virtual void hold_music(bool hold) = 0;
    // Silences (or restores) the output, while the window is inactive.
    virtual void mute(bool muted) = 0;
    virtual void pause(bool paused) = 0;
    // The scheme of that name; empty when none.
    virtual gtl::weak_ptr<scheme_handle> find_scheme(const str_shared& name) = 0;
    virtual const configuration& config() const = 0;

    // ---- 10 to 17: sounds ----
    // Clears the handle's selection state and binds it to the definition
    // named `name` (left unbound when no definition has that name).
    virtual void create(sound& sound, const str_shared& name) = 0;
    // Starts the handle's sound with the parameters; the handle then holds
    // the play feedback (none when nothing started).
    virtual void play(sound& sound, const play_params& params) = 0;
    // The file name of the source the handle's definition selects for the
    // voice `voice`; empty when it has no definition or selects none.
    virtual str_shared select(sound& sound, const str_shared& voice, const str_shared& language) = 0;
    // The speech language, which also names the folder of the
    // facial-animation actors.
    virtual str_shared language() const = 0;
    virtual str_shared language_target() const = 0;
    virtual const u_vector<str_shared>& languages() const = 0;
    // Requests a sound language; it takes effect at apply_language.
    virtual void language(const char* name) = 0;
    // Withdraws an end callback wherever it waits: a pending one is zeroed
    // in place (callers skip zeroed entries), a playing sound's is cleared.
    virtual void remove_end_callback(const serializable_callback& callback) = 0;

    // ---- 18 to 20: the frame handshake ----
    // Starts one update with the listener at `position` looking along
    // `direction` with `up` above: at once when `synchronous`, else as a
    // task-pool job that update_end_sync finds finished.
    virtual void update_begin(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up,
                              bool synchronous) = 0;
    // Swaps the caller's lists (either may be null) with the sound events
    // and the end callbacks gathered since the last call; null lists leave
    // them waiting for a later call.
    virtual void update_end_sync(u_vector<event>* events = nullptr,
                                 u_vector<serializable_callback>* end_callbacks = nullptr) = 0;
    virtual void statistic(usound::statistic& out) = 0;

    // ---- 21 to 30: levels ----
    virtual void level_load() = 0;
    // Every sound but the video's (bus 4) ends; the requested language is
    // applied.
    virtual void level_unload() = 0;
    virtual void apply_language() = 0;
    // The sound system's part of the level's active data (written and read
    // after the level's own).
    virtual void level_load_active(u_archive& in) = 0;
    virtual void level_save_active(u_archive& out) = 0;
    // The occlusion block of "level.portals" (null: the level has none):
    // version 5 and the loaded level's occlusion stamp, the sector-pair
    // table, the sound portals (sound portal i belongs to render portal i,
    // whose throughput is handed to `to_portal`, 1.0 after loading) and
    // the path tables. False, with occlusion off, when the block is
    // missing, of another version or level, or damaged.
    using portal_sink = void (*)(u32 portal, float throughput);
    virtual bool load_occlusion(const gtl::intrusive_ptr<vfs::ireader>& block, portal_sink to_portal) = 0;
    // Reads "content\sounds\sounds.pf", the names the caches prefetch.
    virtual void prefetch_sounds() = 0;
    virtual void listener_sector(u16 sector) = 0;
    virtual u16 listener_sector() const = 0;
    virtual void set_sector_id_cb(const sector_lookup& lookup) = 0;

    // ---- 31 to 35: propagation and portals ----
    // The direction from the listener toward `point` of sector `sector` as
    // the sound travels through the portals; false, `direction` as it
    // was, when no way is known.
    virtual bool virtual_direction(u16 sector, const _vec3<float>& point, _vec3<float>& direction) const = 0;
    // The distance from `from_point` in sector `from` to `to_point` in
    // sector `to` through the portals.
    virtual float virtual_distance_precise(u16 from, u16 to, const _vec3<float>& from_point,
                                           const _vec3<float>& to_point, float max_distance, float min_distance,
                                           bool flag) = 0;
    virtual float virtual_distance_approximate(u16 from, u16 to, const _vec3<float>& from_point,
                                               const _vec3<float>& to_point, float max_distance, float factor,
                                               bool flag) = 0;
    // A script sends the named sound portal towards `throughput` over
    // `seconds`; false when no portal has that name.
    virtual bool portal_throughput(const str_shared& name, float throughput, float seconds, bool geom_culling) = 0;
    virtual void reset_portal_throughput() = 0;

    // ---- 36 to 52: buses, music ----
    // The camera tracks' volume of a bus, held within 0..4.
    virtual void direct_volume(u32 bus, float volume) = 0;
    // A script blends a bus's volume to `volume` (held within 0..4);
    // `seconds` is the time a change of 1.0 takes.
    virtual void blend_volume(u32 bus, float volume, float seconds) = 0;
    // The game's time scale: the pitch of time-scaled sounds follows it.
    virtual void logical_freq(float scale) = 0;
    virtual float user_master_volume() const = 0;
    virtual float user_music_volume() const = 0;
    // A full-screen video plays (true) or no longer does (false).
    virtual void video_playing(bool playing) = 0;
    virtual void music_mute(bool mute, bool immediately) = 0;
    virtual str_shared background_music() const = 0;
    // The level's background music, its fades in seconds (the level
    // passes 0.5, 0.5 and the volume 0.25).
    virtual void background_music(const str_shared& name, float fade_in, float fade_out, float volume) = 0;
    virtual void background_music_reset() = 0;
    // Every sound that does not survive a reload ends.
    virtual void unload_dynamic() = 0;
    virtual void on_level_start() = 0;
    virtual void on_map_end() = 0;
    // The music player's scheme, its theme, and its end over
    // `fade_out_ms` milliseconds.
    virtual void set_music_scheme(const str_shared& name) = 0;
    virtual void play_music_theme(const str_shared& name) = 0;
    virtual void stop_music(u32 fade_out_ms) = 0;
    virtual float logical_freq() const = 0;

    // ---- 53 to 57 ----
    virtual ~manager() = default;
    // The reader of "sounds.bin": the schemes come from `schemes` when it
    // is given.
    virtual void load(u_archive& metadata, u_archive* schemes) = 0;
    // One update with the listener's vectors (the handshake's job).
    virtual void update(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up) = 0;
    virtual void update_hdr(float step) = 0;

    // ---- the level's sound zones, until they answer it themselves ----
    // The point lies in an outdoor sound zone of the level (echoes play
    // there).
    virtual bool pick_outdoor(const _vec3<float>& point) const = 0;
};

} // namespace usound

extern usound::manager* g_sound;

// The sound library's hook, called once while the engine is created:
// g_sound becomes sound_manager_impl().
void usound_libinit();
