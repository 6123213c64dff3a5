#pragma once
// The sound manager behind g_sound, never null: until the sound library
// installs its manager, one of the defaults below stands in.
//
// The engine's operations have empty defaults (a manager that binds no
// sound and plays nothing), so a stand-in overrides only what it is asked
// about.
//
// Threads: the engine calls it from the main thread (start-up, pause, the
// loader) and from the timing's update; the video thread calls the video
// operations, create and play while a video plays.

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound.h"
#include "sound/sound_event.h"

class u_archive;

namespace usound {

// The sizes the engine starts the manager with.
struct configuration {
    u32 voices;
    u32 streams;
    u32 events;
    float min_volume;
};

} // namespace usound

class sound_manager {
public:
    virtual ~sound_manager() = default;

    // Clears the handle's id and binds it to the definition named `name`
    // (left unbound when no definition has that name).
    virtual void create(usound::sound& sound, const str_shared& name)
    {
        (void)name;
        sound = usound::sound();
    }

    // Starts the handle's sound with the parameters; the handle then holds
    // the play feedback (none when the sound did not start). The default
    // plays nothing.
    virtual void play(usound::sound& sound, const usound::play_params& params) { (void)sound, (void)params; }
    // The concrete sound file chosen for the handle's sound spoken by
    // `name` (a voice); a speech's resolved name is "group\animation" of
    // its facial animation. The default answers the handle's own name.
    virtual str_shared select(usound::sound& sound, const str_shared& name, const str_shared& extra)
    {
        (void)name, (void)extra;
        return sound.name();
    }
    // Withdraws an end callback that a finished sound has handed over and
    // that has not been called yet.
    virtual void remove_end_callback(const serializable_callback& callback) { (void)callback; }
    // The point lies in an outdoor sound zone of the level (echoes play
    // there). The default knows no zones: indoors.
    virtual bool pick_outdoor(const _vec3<float>& point) const
    {
        (void)point;
        return false;
    }
    // The direction from the listener toward `point` of spatial sector
    // `sector` as the sound travels through the portals. The default knows
    // no portals: false, and `direction` stays as it is.
    virtual bool virtual_direction(u16 sector, const _vec3<float>& point, _vec3<float>& direction) const
    {
        (void)sector, (void)point, (void)direction;
        return false;
    }

    virtual void _initialize(usound::configuration* configuration) { (void)configuration; }
    // The sound banks and definitions, after _initialize.
    virtual void load() {}
    virtual void _destroy() {}
    virtual void pause(bool paused) { (void)paused; }
    // A map load starts (true) or ends (false).
    virtual void loader(bool loading) { (void)loading; }
    virtual void hold_music(bool hold) { (void)hold; }
    // Starts the named background music (the three values are the level's
    // mix: 0.5, 0.5, 0.25); the getter answers the music playing.
    virtual void background_music(const str_shared& name, float volume, float fade_in, float fade_out)
    {
        (void)name, (void)volume, (void)fade_in, (void)fade_out;
    }
    virtual str_shared background_music() const { return str_shared(); }
    // The music system's scheme, its theme, and its end over `fade_out_ms`
    // milliseconds; names go as they are (an empty one is the music
    // system's to handle). No music system hears them yet.
    virtual void set_music_scheme(const str_shared& name) { (void)name; }
    virtual void play_music_theme(const str_shared& name) { (void)name; }
    virtual void stop_music(u32 fade_out_ms) { (void)fade_out_ms; }
    // The game's time scale: the pitch follows it.
    virtual void logical_freq(float scale) { (void)scale; }
    // Silences (or restores) every sound, while the window is inactive.
    virtual void mute(bool muted) { (void)muted; }
    // The volume the camera tracks set for a bus (0 sounds, 1 music), on
    // top of the user's.
    virtual void direct_volume(u32 bus, float volume) { (void)bus, (void)volume; }
    // A level starts; the map ended.
    virtual void on_level_start() {}
    virtual void on_map_end() {}

    // ---- videos (the video thread) ----
    // Speech and the videos' sounds in the current language.
    virtual void apply_language() {}
    // The speech language, which names the folder of the facial-animation
    // actors. Until a sound library applies one of its own, speech is in
    // the text language (the engine's).
    virtual str_shared language() const;
    // One update of the sounds, the listener at `position` looking along
    // `direction` with `up` above; update_end_sync closes it.
    virtual void update_begin(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up,
                              bool flag)
    {
        (void)position, (void)direction, (void)up, (void)flag;
    }
    // Swaps the caller's lists (either may be null) with the sound events
    // and the end callbacks of finished sounds gathered since the last
    // call; what the caller's lists held goes back to the sound system. The
    // default gathers nothing.
    virtual void update_end_sync(u_vector<usound::event>* events = nullptr,
                                 u_vector<serializable_callback>* end_callbacks = nullptr)
    {
        if (events)
            events->clear();
        if (end_callbacks)
            end_callbacks->clear();
    }
    // The distance from `from_point` in sector `from` to `to_point` in
    // sector `to` through the sector graph, at most `max_distance`. The
    // default, without a sector graph, is the straight distance.
    virtual float virtual_distance_approximate(u16 from, u16 to, const _vec3<float>& from_point,
                                               const _vec3<float>& to_point, float max_distance, float factor,
                                               bool flag);
    // ---- the level's sound occlusion ----
    // The occlusion block of "level.portals" (null: the level has none):
    // version 5 and the loaded level's occlusion stamp, the sector-pair
    // table, the sound portals (sound portal i belongs to render portal i,
    // whose throughput is set to the sound portal's current value, 1.0 after
    // loading, through `to_portal`) and the path tables. False, with
    // occlusion off, when the block is missing, of another version or
    // level, or damaged.
    // The render portals are the renderer's: it loads the block with its
    // portals and passes where a sound portal's throughput goes (null:
    // nowhere).
    using portal_sink = void (*)(u32 portal, float throughput);
    virtual bool load_occlusion(const gtl::intrusive_ptr<vfs::ireader>& block, portal_sink to_portal);
    bool occlusion_enabled() const { return m_occlusion; }
    // A sound portal of the loaded block (sound portal i belongs to render
    // portal i): its name, its throughput (1.0 after loading) and where a
    // script sent it: the target, the change a second towards it, and
    // whether geometry culls through it.
    struct sound_portal {
        str_shared name;
        float current = 1.0f;
        float target = 1.0f;
        float rate = 0.0f;
        bool geom_culling = true;
    };
    // The block after its version and stamp, walked record by record, each
    // sound portal's throughput handed to its render portal (and the
    // portal listed in `portals` when given): false when a count passes
    // the bytes left.
    static bool read_occlusion_records(vfs::reader_base& in, portal_sink to_portal = nullptr,
                                       u_vector<sound_portal>* portals = nullptr);
    // The portals of the last block loaded; none after a failed load.
    const u_vector<sound_portal>& sound_portals() const { return m_portals; }
    // A script sends the named sound portal towards `throughput` (held
    // within 0..1) over `seconds` (held within 0.001..1000); false when
    // no portal has that name. Not a number counts as the low end.
    virtual bool portal_throughput(const str_shared& name, float throughput, float seconds, bool geom_culling);
    // A script blends a bus's volume to `volume` (held within 0..4) over
    // `seconds`; not a number counts as 0.
    virtual void blend_volume(u32 bus, float volume, float seconds);
    // Where blend_volume sent the bus (1.0 over 0 s for one never sent).
    struct bus_blend {
        float target = 1.0f;
        float seconds = 0.0f;
    };
    bus_blend bus_volume(u32 bus) const;
    // The distance from `from_point` in sector `from` to `to_point` in
    // sector `to` through the portals: the straight distance + 0.001 while
    // the occlusion is off (the sound system's paths come with it).
    virtual float virtual_distance_precise(u16 from, u16 to, const _vec3<float>& from_point,
                                           const _vec3<float>& to_point, float max_distance, float min_distance,
                                           bool flag);

    // A full-screen video plays (true) or no longer does (false).
    virtual void video_playing(bool playing) { (void)playing; }

    // ---- saved games ----
    // The sound system's part of the level's active data (the level writes
    // and reads it after its own); the default keeps nothing.
    virtual void level_save_active(u_archive& out) { (void)out; }
    virtual void level_load_active(u_archive& in) { (void)in; }

    static constexpr float max_bus_volume = 4.0f;
    // Buses are bytes.
    static constexpr u32 bus_count = 256;

private:
    bool m_occlusion = false;
    u_vector<sound_portal> m_portals;
    // Grown to the highest bus sent.
    u_vector<bus_blend> m_buses;
};

extern sound_manager* g_sound;

// The sound library's registration of its console commands; the engine
// calls it once while it is created.
void usound_libinit();
