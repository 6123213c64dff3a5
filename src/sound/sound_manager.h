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

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound.h"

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
    // Withdraws an end callback that a finished sound has handed over and
    // that has not been called yet.
    virtual void remove_end_callback(const serializable_callback& callback) { (void)callback; }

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
    // The game's time scale: the pitch follows it.
    virtual void logical_freq(float scale) { (void)scale; }
    // Silences (or restores) every sound, while the window is inactive.
    virtual void mute(bool muted) { (void)muted; }
    // A level starts; the map ended.
    virtual void on_level_start() {}
    virtual void on_map_end() {}

    // ---- videos (the video thread) ----
    // Speech and the videos' sounds in the current language.
    virtual void apply_language() {}
    // One update of the sounds, the listener at `position` looking along
    // `direction` with `up` above; update_end_sync closes it.
    virtual void update_begin(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up,
                              bool flag)
    {
        (void)position, (void)direction, (void)up, (void)flag;
    }
    virtual void update_end_sync() {}
    // A full-screen video plays (true) or no longer does (false).
    virtual void video_playing(bool playing) { (void)playing; }
};

extern sound_manager* g_sound;

// The sound library's registration of its console commands; the engine
// calls it once while it is created.
void usound_libinit();
