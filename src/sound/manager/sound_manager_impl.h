#pragma once
// sound_manager: the sound library's implementation of usound::manager,
// and sound_manager_impl(), its single instance (built on first use and
// kept to the end of the process).
//
// It owns what "sounds.bin" holds (the definitions, sorted by the identity
// of their interned names, the 43 source-type presets, the schemes, the
// reverb and echo environments, the music schemes), the prefetch list of
// "sounds.pf", the level's sound portals, the 12 buses and the languages,
// and runs the frame handshake with the game threads. A play walks the
// definition to one source and hands the handle a play feedback (with a
// pair's slave beside it). It owns the two sound caches (sound/io/: the
// file data of "sound_cache_L2", the decoded blocks of sound_cache_L1) and
// the I/O threads that decode into them. Every played sound becomes an
// emitter at the next update; the update (sound_manager_update.cpp) ranks
// the emitters by priority, the loudest win the manager's voices (made at
// _initialize) while they are audible and the others run virtually, and
// the HDR window levels the voices. The running manager is
// sound_manager_ex (sound/output/), whose mixing thread "Audio Render"
// mixes the voices under the update lock and whose device clears the
// device-absent flag; without a device no voice plays.
//
// Threads and locks (taken in this order when nested: the follow lock,
// the update lock, the active-list lock, the play lock, the started-list
// lock; the callback lock alone):
//   - m_update_lock, a recursive mutex "sound_manager::update_lock": held by
//     every update, by level_unload, unload_dynamic and apply_language.
//   - m_play_lock (spin): play and select, around the definitions'
//     selection state and the source a source definition makes at its
//     first selection (the update's sweep reads that under it too).
//   - m_follow_lock, a mutex "sound_manager::follow_lock": update_begin's
//     list of the sounds that follow their owners (m_following).
//   - m_active_lock (spin): the active emitters; m_started_lock (spin): the
//     sounds started since the last update.
//   - m_callback_lock (spin): the pending end callbacks, which the update
//     appends to and update_end_sync swaps out.
// No lock of the manager but the follow lock (which only update_begin
// takes) is held while an owner object's transform is read (the owner
// interface takes the object's update lock): an object's
// update holds its own lock while it plays sounds, which takes the play
// and started-list locks. So play makes its feedbacks after the play lock,
// and update_begin reads the owners between taking its list and placing
// the sounds.
// The definition tables are written by load (main thread, start-up and
// sound_load) while no sound plays and read by everyone afterwards; the
// flags are plain bytes, one writer each, read a frame late at worst, but
// for those the mixing thread reads (muted, device absent), which are
// atomic. The buses' final volumes, the HDR window, the voices' mixing
// parameters and the portals are written by the update under the update
// lock, which the mixing thread holds while it reads them; scripts change
// the portals under it too. The buses' user, direct and blend settings are
// plain floats the console, the camera and scripts write and the update
// reads (a change takes effect at the next update).

#include <atomic>
#include <memory>

#include "core/containers/u_vector.h"
#include "core/memory/segregated_storage.h"
#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "sound/defs/music_schemes.h"
#include "sound/defs/sound_defs.h"
#include "sound/defs/sound_effects.h"
#include "sound/defs/sound_schemes.h"
#include "sound/defs/source_type.h"
#include "sound/io/aio_thread.h"
#include "sound/io/sound_cache_l1.h"
#include "sound/io/sound_cache_l2.h"
#include "sound/manager/play_feedback.h"
#include "sound/manager/sound_settings_local.h"
#include "sound/sound_manager.h"
#include "spatial/trimodel.h"
#include "sound/voice/sound_emitter.h"
#include "sound/voice/sound_host.h"
#include "sound/voice/sound_panning.h"
#include "sound/voice/sound_target.h"

class sound_manager : public usound::manager, public sound_host {
public:
    static constexpr u32 max_voices = 64;
    static constexpr u32 max_definitions = 65535;
    // As many source records as a 64 KiB chunk holds.
    static constexpr u32 source_chunk_records = 64 * 1024 / sizeof(source_def);
    static constexpr u32 bus_effects = 2;
    static constexpr u32 bus_video = 4;
    static constexpr float max_bus_volume = 4.0f;
    static constexpr const char* metadata_path = "content\\sounds\\sounds.bin";
    static constexpr const char* prefetch_path = "content\\sounds\\sounds.pf";
    // The first-level cache's block: 120 ms of mono, 60 ms of stereo.
    static constexpr u32 decoded_block_size = 21168;

    sound_manager();
    ~sound_manager() override;
    sound_manager(const sound_manager&) = delete;
    sound_manager& operator=(const sound_manager&) = delete;

    // ---- usound::manager, in slot order ----
    void i_destroy_handle_def(usound::handle_def* definition) override;
    void _initialize(usound::configuration* configuration) override;
    void _destroy() override;
    void load() override;
    void loader(bool loading) override { m_loading = loading; }
    void hold_music(bool hold) override { m_hold_music = hold; }
    void mute(bool muted) override { m_muted.store(muted, std::memory_order_relaxed); }
    void pause(bool paused) override { m_paused = paused; }
    gtl::weak_ptr<scheme_handle> find_scheme(const str_shared& name) override;
    const usound::configuration& config() const override { return m_config; }
    void create(usound::sound& sound, const str_shared& name) override;
    void play(usound::sound& sound, const usound::play_params& params) override;
    str_shared select(usound::sound& sound, const str_shared& voice, const str_shared& language) override;
    str_shared language() const override { return m_language; }
    str_shared language_target() const override { return m_language_target; }
    const u_vector<str_shared>& languages() const override { return m_languages; }
    void language(const char* name) override;
    void remove_end_callback(const serializable_callback& callback) override;
    void update_begin(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up,
                      bool synchronous) override;
    void update_end_sync(u_vector<usound::event>* events, u_vector<serializable_callback>* end_callbacks) override;
    void statistic(usound::statistic& out) override;
    void level_load() override;
    void level_unload() override;
    void apply_language() override;
    // The saved sound state comes with the occlusion's saved data.
    void level_load_active(u_archive&) override {}
    void level_save_active(u_archive&) override {}
    bool load_occlusion(const gtl::intrusive_ptr<vfs::ireader>& block, portal_sink to_portal) override;
    void prefetch_sounds() override;
    void listener_sector(u16 sector) override { m_listener_sector = sector; }
    u16 listener_sector() const override { return m_listener_sector; }
    void set_sector_id_cb(const usound::sector_lookup& lookup) override { m_sector_lookup = lookup; }
    bool virtual_direction(u16 sector, const _vec3<float>& point, _vec3<float>& direction) const override;
    float virtual_distance_precise(u16 from, u16 to, const _vec3<float>& from_point, const _vec3<float>& to_point,
                                   float max_distance, float min_distance, bool flag) override;
    float virtual_distance_approximate(u16 from, u16 to, const _vec3<float>& from_point,
                                       const _vec3<float>& to_point, float max_distance, float factor,
                                       bool flag) override;
    bool portal_throughput(const str_shared& name, float throughput, float seconds, bool geom_culling) override;
    void reset_portal_throughput() override;
    void direct_volume(u32 bus, float volume) override;
    void blend_volume(u32 bus, float volume, float seconds) override;
    void logical_freq(float scale) override { m_logical_freq.store(scale, std::memory_order_relaxed); }
    float user_master_volume() const override { return m_buses.user[0]; }
    float user_music_volume() const override { return m_buses.user[1]; }
    void video_playing(bool playing) override;
    void music_mute(bool mute, bool immediately) override;
    // The background music's request is the update's: these take its lock.
    str_shared background_music() const override;
    void background_music(const str_shared& name, float fade_in, float fade_out, float volume) override;
    void background_music_reset() override;
    void unload_dynamic() override;
    void on_level_start() override {}
    void on_map_end() override;
    // The music player comes with the sound device: none hears them yet.
    void set_music_scheme(const str_shared&) override {}
    void play_music_theme(const str_shared&) override {}
    void stop_music(u32) override {}
    float logical_freq() const override { return m_logical_freq.load(std::memory_order_relaxed); }
    void load(u_archive& metadata, u_archive* schemes) override;
    // One update (sound_manager_update.cpp), under the update lock.
    void update(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up) override;
    // Levels the started voices against the loudest: the window of
    // "s_hdr_lsize" dB below its top follows the total loudness.
    void update_hdr(float step) override;
    // No sound zone says it is outdoors yet.
    bool pick_outdoor(const _vec3<float>&) const override { return false; }

    // ---- the definition factory and the tables ----
    // A new definition of the kind under the name, appended to the table,
    // which holds it (unsorted until the reader sorts it); null for a kind
    // outside 0 to 5 or when the table or the pool is full.
    sound_handle_def* i_create_handle_def(u32 type, const str_shared& name);
    // Lower-bound binary search on the name's identity over the sorted
    // table's names (the reader sorts it after the definitions are read);
    // null when none.
    sound_handle_def* find_def(const str_shared& name) const;
    // kind 0: reverb, 1: echo; null for another kind or an unknown name.
    const void* find_effect(u32 kind, const str_shared& name) const;
    const u_vector<def_ref>& definitions() const { return m_defs; }
    const u_vector<source_type>& presets() const { return m_presets; }
    const u_vector<gtl::intrusive_ptr<scheme_handle>>& schemes() const { return m_schemes; }
    const u_vector<reverb_def>& reverbs() const { return m_reverbs; }
    const u_vector<echo_def>& echos() const { return m_echos; }
    const u_vector<gtl::intrusive_ptr<music_scheme>>& music_schemes() const { return m_music_schemes; }
    // The names "sounds.pf" lists for the caches.
    const u_vector<str_shared>& prefetch_list() const { return m_prefetch; }
    // An ended sound's callback, handed over at the next update_end_sync
    // (the emitters' hand-over; any thread, under the callback lock).
    void report_end_callback(const serializable_callback& callback);
    // Writes every record the way the reader reads it.
    void save(u_archive& out) const;
    // Drops every definition, scheme, effect and music scheme (unlinked
    // first).
    void unload_metadata();

    // ---- the caches and the I/O threads ----
    sound_cache_L1& cache_l1() { return m_cache_l1; }
    sound_cache_L2& cache_l2() { return m_cache_l2; }
    // Null outside _initialize .. _destroy.
    aio_thread* io_threads() { return m_aio.get(); }
    // What a voice of this manager streams through.
    sound_io io() { return {&m_cache_l2, m_aio.get(), this}; }

    // ---- the voices and the emitters (sound_manager_voices.cpp) ----
    // Frames of a mixing block the voices' buffers hold until the audio
    // device gives its own.
    static constexpr u32 default_mix_frames = 1024;
    u32 voice_count() const { return m_voice_count; }
    // No audio device mixes the voices: no emitter is given a voice, the
    // voices stop and the sounds run virtually. Set from the start until
    // the device opens (sound_manager_ex), and again when it closes; a
    // test that mixes the voices itself, under the update lock, clears it.
    bool device_absent() const { return m_device_absent.load(std::memory_order_relaxed); }
    void device_absent(bool absent) { m_device_absent.store(absent, std::memory_order_relaxed); }
    // The update runs (sound_manager_ex sets it last in _initialize; a test
    // driving a manager of its own sets it).
    void running(bool on) { m_running = on; }
    threading::mutex& update_lock() { return m_update_lock; }
    // Emitters made and voices started since the manager was built.
    u32 sounds_played_total() const { return m_sounds_played_total.load(std::memory_order_relaxed); }
    u32 voices_started_total() const { return m_voices_started_total.load(std::memory_order_relaxed); }
    // Events handed over by update_end_sync so far, and the game data of
    // the last of them.
    u32 events_handed() const { return m_events_handed.load(std::memory_order_relaxed); }
    const void* last_event_data() const { return m_last_event_data.load(std::memory_order_relaxed); }
    sound_target_ex& voice(u32 index) { return *m_voices[index]; }
    const u_vector<emitter_ref>& emitters() const { return m_emitters; }

    // ---- sound_host ----
    u64 clock_us(bool game_time) const override;
    float game_time_scale() const override { return logical_freq(); }
    u32 frame() const override;
    u32 engine_ms() const override;
    bool caching_paused() const override;
    const _matrix& listener_matrix() const override { return m_listener_matrix; }
    bool listener_moved() const override { return m_listener_moved; }
    u16 sector_of(const _vec3<float>& point) override;
    float distance_to(u16 sector, const _vec3<float>& point, bool ignore_occlusion) override;
    float bus_volume(u32 bus) const override { return bus < usound::bus_count ? m_buses.final_volume[bus] : 1.0f; }
    float reference_level() const override { return m_hdr.top; }
    float audibility_threshold() const override { return m_hdr.bottom; }
    float min_volume() const override { return m_config.min_gain; }
    const source_type* preset(u32 index) const override { return index < m_presets.size() ? &m_presets[index] : nullptr; }
    bool i_allow_play(const sound_emitter& emitter) override;
    void i_start(sound_emitter& emitter, u32 position_us) override;
    const sound_panning& output_panning() const override { return m_output_panning; }
    const sound_panning& reverb_panning() const override { return m_reverb_panning; }
    bool add_occlusion_job(sound_target_ex& voice) override;
    void end_callback(const serializable_callback& callback) override { report_end_callback(callback); }
    void raise_event(const usound::event& event) override;

    // ---- state the tests and the update read ----
    struct bus_state {
        float final_volume[usound::bus_count];
        float user[usound::bus_count];
        float direct[usound::bus_count];
        float blend[usound::bus_count];
        float blend_target[usound::bus_count];
        float blend_time[usound::bus_count];
        float mute[usound::bus_count];
        float mute_target[usound::bus_count];
    };
    const bus_state& buses() const { return m_buses; }
    struct music_request {
        str_shared name;
        float fade_in = 5;
        float fade_out = 5;
        float volume = 0;
        usound::sound handle;
    };
    const music_request& music() const { return m_music; }
    bool loading() const { return m_loading; }
    bool paused() const { return m_paused; }
    bool muted() const { return m_muted.load(std::memory_order_relaxed); }
    bool running() const { return m_running; }
    // The HDR window, dB: the total loudness of the started positional
    // voices, and the window's top and bottom (written by the update).
    struct hdr_state {
        float total = -30;
        float top = 55;
        float bottom = 20;
    };
    const hdr_state& hdr() const { return m_hdr; }
    // The update's bus step over `real_step` seconds: the blends and the
    // mutes move, and the final volumes follow (the update's lock).
    void ramp_buses(float real_step);
    // Seconds of the last update's step as the listener and the effects
    // took it (held within 10^-7 .. 0.1).
    float listener_step() const { return m_listener_step; }
    // The emitters the last update dropped; released by the next.
    const u_vector<emitter_ref>& finished_emitters() const { return m_finished; }
    // The reverb and echo around a point (none until the level's sound
    // zones name them): names empty, levels 0.
    void pick_effect(const _vec3<float>& position, str_shared& reverb, float& reverb_level, str_shared& echo,
                     float& echo_level) const;
    u32 update_count() const { return m_update_count.load(std::memory_order_relaxed); }
    // The listener vectors of the last update.
    const _vec3<float>& listener_position() const override { return m_listener.position; }

    // ---- the level's sound occlusion (sound_occlusion.cpp) ----
    struct sound_portal {
        str_shared name;
        float current = 1.0f;
        float target = 1.0f;
        float rate = 0.0f;
        bool geom_culling = true;
    };
    bool occlusion_enabled() const { return m_occlusion; }
    const u_vector<sound_portal>& sound_portals() const { return m_portals; }
    // The block after its version and stamp, walked record by record, each
    // sound portal's throughput handed to its render portal (and the
    // portal listed in `portals` when given): false when a count passes
    // the bytes left.
    static bool read_occlusion_records(vfs::reader_base& in, portal_sink to_portal = nullptr,
                                       u_vector<sound_portal>* portals = nullptr);

protected:
    // The update's steps (sound_manager_update.cpp), in their order.
    void update_background_music();
    void update_portals(float step);
    void update_background_volume();
    void take_started();
    void update_listener(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up,
                         float step);
    void update_voiced_emitters();
    void sort_emitters();
    void update_other_emitters();
    void update_voices(float step);
    void sweep_idle_source();

    // The state below is the manager's; sound_manager_ex (the device)
    // reads and writes it under the locks each member names.
    friend class sound_commands;
    struct listener_vectors {
        _vec3<float> position = {0, 0, 0};
        _vec3<float> direction = {0, 0, 1};
        _vec3<float> up = {0, 1, 0};
    };

    // ---- reading "sounds.bin" (sound_metadata.cpp) ----
    // The 43 presets of the file's first node.
    static void read_presets(u_archive& in, u_vector<source_type>& presets);
    // The definitions in the table, and each element's in `file_order`
    // (null for a skipped one), by which the masks name them.
    void read_definitions(u_archive& in, metadata_load& context, u_vector32<sound_handle_def*>& file_order);
    void read_masks(u_archive& in, const u_vector32<sound_handle_def*>& file_order);
    // Sorts the table and links every definition (`file_order` holds them
    // as they were made).
    void link_definitions(const u_vector32<sound_handle_def*>& file_order);
    void read_schemes(u_archive& in);
    void read_effects(u_archive& in);
    void read_music(u_archive& in);
    // The position of the name in the sorted table; none_found when none.
    static constexpr u32 none_found = 0xFFFFFFFF;
    u32 find_index(const str_shared& name) const;
    void save_masks(u_archive& out) const;
    // The sound languages of the engine's list, and the current one.
    void gather_languages();
    void setup_language();
    // A localizable source's files of the language that was current.
    void drop_localized(source_def& source);
    void run_update();
    // The started, positional voices' share of the HDR total.
    float hdr_sum();
    // A feedback for the selected source: the bus of its preset for bus
    // 255, the distance volume of a non-positional sound with a sector.
    sound_feedback_ref made_feedback(const usound::play_params& params, sound_source* source);
    // update_begin's steps: the sounds and their owners under the update
    // and list locks; the owners' transforms under none of the manager's
    // locks; the sounds placed under the update lock.
    void take_followers();
    void read_owner_xforms();
    void place_followers();
    void create_voices();
    void destroy_voices();
    // Logs the sounds played and the voices started since the last report.
    void report_played();
    void reset_buses();
    void release_pending();

    usound::configuration m_config{max_voices, 64, 64, 0.001f};
    listener_vectors m_listener;
    _matrix m_listener_matrix = ::listener_matrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // What update_begin handed over for the job; written and read under
    // the update lock (the job runs on a pool worker).
    listener_vectors m_handed;
    // A sound update_begin places, with the owner it followed as it was
    // taken and that owner's transform (seen: the owner lived).
    struct follower {
        sound_feedback_ref feedback;
        gtl::weak_ptr<uobject> owner;
        _matrix owner_xform;
        bool seen = false;
    };
    // update_begin's list, kept between frames for its room; under
    // m_follow_lock.
    threading::mutex m_follow_lock{"sound_manager::follow_lock"};
    u_vector<follower> m_following;
    u16 m_listener_sector = 0xFFFF;
    usound::sector_lookup m_sector_lookup;
    // The sector lookup's scratch, kept for its storage.
    uspatial::collider m_sector_collider;
    // The listener's last step as the effects take it: within 0.1 s.
    float m_listener_step = 0;
    // Microseconds: at initialisation and at the last update.
    u64 m_real_time_start = 0;
    u64 m_engine_time_start = 0;
    u64 m_real_time_last = 0;
    u64 m_engine_time_last = 0;

    str_shared m_language;
    str_shared m_language_target;
    u_vector<str_shared> m_languages;

    // Sounds played since the last update (under m_started_lock).
    u_vector<sound_feedback_ref> m_started;
    // Raised by the update and handed over by update_end_sync, both under
    // the update lock.
    u_vector<usound::event> m_events;
    u_vector<serializable_callback> m_end_callbacks;

    bool m_occlusion = false;
    u_vector<sound_portal> m_portals;
    // Where the update hands the geometry-culling portals' throughputs.
    portal_sink m_portal_sink = nullptr;
    u32 m_sectors = 0;

    bool m_running = false;
    // Set by the engine's loader and pause on the game's threads while the
    // update job may run: atomic.
    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_hold_music{false};
    // Written by the game (focus), read by the mixing thread.
    std::atomic<bool> m_muted{false};
    bool m_effect_chosen = false;
    bool m_listener_moved = true;
    bool m_listener_turned = true;
    std::atomic<bool> m_paused{false};
    bool m_effects_changed = false;

    segregated_storage<source_def, source_chunk_records> m_source_pool;
    u_vector<def_ref> m_defs;
    // The identities of the sorted table's names and the handles' weak
    // references to its definitions, apart from the records, so that
    // binding a handle by name reads two dense arrays and no definition.
    u_vector<const void*> m_def_keys;
    u_vector<gtl::weak_ptr<usound::handle_def>> m_def_handles;
    u_vector<gtl::intrusive_ptr<scheme_handle>> m_schemes;
    u_vector<reverb_def> m_reverbs;
    u_vector<echo_def> m_echos;
    u_vector<gtl::intrusive_ptr<music_scheme>> m_music_schemes;
    u_vector<source_type> m_presets;
    u_vector<str_shared> m_prefetch;

    // Mutable: the const readers of the update's state take it too.
    mutable threading::mutex m_update_lock{"sound_manager::update_lock"};
    threading::spin_lock m_play_lock;
    threading::spin_lock m_active_lock;
    threading::spin_lock m_started_lock;
    threading::spin_lock m_callback_lock;

    // The occlusion jobs an update's voices leave for update_end_sync (both
    // under the update lock).
    threading::taskpool::job m_occlusion_jobs[max_voices];
    u16 m_occlusion_job_count = 0;

    sound_cache_L1 m_cache_l1;
    sound_cache_L2 m_cache_l2;
    std::unique_ptr<aio_thread> m_aio;

    std::unique_ptr<sound_target_ex> m_voices[max_voices];
    u32 m_voice_count = 0;
    std::atomic<bool> m_device_absent{true};
    std::atomic<u32> m_events_handed{0};
    // Emitters made, and voices started, since the last report and in all.
    u32 m_sounds_played = 0;
    u32 m_voices_started = 0;
    std::atomic<u32> m_sounds_played_total{0};
    std::atomic<u32> m_voices_started_total{0};
    std::atomic<const void*> m_last_event_data{nullptr};
    u_vector<emitter_ref> m_emitters;
    u_vector<emitter_ref> m_finished;
    // Incremented once an update; an emitter keeps the stamp of its last.
    u32 m_update_stamp = 0;
    // The idle-source sweep's position in the definitions.
    u32 m_sweep = 0;
    hdr_state m_hdr;
    sound_panning m_output_panning;
    sound_panning m_reverb_panning;

    music_request m_music;
    bus_state m_buses;
    // The game's time scale; set by the engine's timing on whichever thread
    // changes the slow motion (the loading screen's on the main thread).
    std::atomic<float> m_logical_freq{1};
    std::atomic<u32> m_update_count{0};
    float m_accumulator = 0;
    // "volume", "s_*_volume" and "lang_sound": the running manager's only
    // (sound_manager_impl makes them), bound to its buses and languages.
    sound_commands_ptr m_commands;
    friend sound_manager& sound_manager_impl();
};

// The single manager, built on first use.
sound_manager& sound_manager_impl();
