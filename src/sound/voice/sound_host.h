#pragma once
// sound_host: what the emitters and the voices ask of the manager that owns
// them (the sound manager implements it; tests may stand in for it).
//
// Threads: every call comes from the thread running the manager's update,
// under its update lock, except end_callback and raise_event, which take
// the manager's own locks.

#include "core/archive/serializable_callback.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "sound/sound_event.h"

class sound_emitter;
class sound_panning;
class sound_target_ex;
class source_type;

class sound_host {
public:
    virtual ~sound_host() = default;

    // ---- time and the engine ----
    // Microseconds since the manager started: game time or real time.
    virtual u64 clock_us(bool game_time) const = 0;
    virtual float game_time_scale() const = 0;
    virtual u32 frame() const = 0;
    virtual u32 engine_ms() const = 0;
    // The manager is loading or the engine is starting: positions wait.
    virtual bool caching_paused() const = 0;

    // ---- the listener ----
    virtual const _vec3<float>& listener_position() const = 0;
    virtual u16 listener_sector() const = 0;
    virtual const _matrix& listener_matrix() const = 0;
    // The listener moved or turned in this update.
    virtual bool listener_moved() const = 0;
    // The sector of a point (0xFFFF: unknown).
    virtual u16 sector_of(const _vec3<float>& point) = 0;
    virtual float distance_to(u16 sector, const _vec3<float>& point, bool ignore_occlusion) = 0;

    // ---- levels ----
    virtual float bus_volume(u32 bus) const = 0;
    virtual float reference_level() const = 0;
    virtual float audibility_threshold() const = 0;
    virtual float min_volume() const = 0;
    virtual const source_type* preset(u32 index) const = 0;

    // ---- voices ----
    // A voice may be had for the emitter now (by its priority).
    virtual bool i_allow_play(const sound_emitter& emitter) = 0;
    // Binds the emitter to a voice, started at `position_us`.
    virtual void i_start(sound_emitter& emitter, u32 position_us) = 0;
    virtual const sound_panning& output_panning() const = 0;
    virtual const sound_panning& reverb_panning() const = 0;
    // Queues the voice's visibility test; false when the list is full.
    virtual bool add_occlusion_job(sound_target_ex& voice) = 0;

    // ---- what ended sounds leave ----
    virtual void end_callback(const serializable_callback& callback) = 0;
    virtual void raise_event(const usound::event& event) = 0;
};
