#pragma once
// The script blocks a handcar (game/world/drezina.h) hears and keeps, as the
// handcar sees them. The block library implements them
// (vs_blocks/actions/station/vs_drezina_actions.h); the handcar never names a
// block class:
//
//   drezina_driver   the driver mode: a station mode that seats a driver,
//                    whose data the handcar reads every update and whose
//                    outputs it signals;
//   drezina_block    a block the handcar keeps a reference to (and saves):
//                    the start, add-accel and go-to blocks; the stop and
//                    params blocks are only handed over.
//
// A script block that is one of these answers vs::block::dcast_drezina_block,
// so that a saved block reference finds its interface again after a load.
//
// Game thread (the thread that runs the graph and updates the handcar).

#include "core/archive/serializable_callback.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "game/world/station.h"

class u_archive;
class uobject;
namespace vs {
class block;
}

// The driving parameters of a driver mode ("fwd_accel" ... "pump_npc_accel"),
// in their saved order.
struct drezina_driver_data {
    float fwd_accel = 1;
    float bwd_accel = 1;
    float speed_min = 0;
    float speed_max = 1;
    float brakes_accel = 1;
    float slope_accel = 0;
    float friction_accel = 0.1f;
    float pump_power = 0.1f;
    float pump_fade = 0.1f;
    float pump_npc_speed = 0.5f;
    float pump_npc_accel = 0.1f;

    // The fields in order; the count is the record's.
    static constexpr u32 count = 11;
    static const char* const keys[count];
    float& at(u32 i) { return (&fwd_accel)[i]; }
    float at(u32 i) const { return (&fwd_accel)[i]; }
    // Every field, read or written under its key; a damaged record leaves
    // the fields read so far.
    void load(u_archive& in);
    void save(u_archive& out) const;
};
static_assert(sizeof(drezina_driver_data) == drezina_driver_data::count * sizeof(float),
              "drezina_driver_data is its keys' floats and nothing else");

// The driver mode as the handcar sees it. The block library's driver modes
// are also station modes (one station_control, hence the virtual base).
class drezina_driver : public virtual station_control {
public:
    // The outputs the handcars signal, the hand and motor kinds' last.
    enum output : u8 {
        ntr_brk,
        brk_ntr,
        tuk_start,
        tuk_end,
        brakes_start,
        brakes_end,
        slope_up,
        slope_down,
        slope_end,
        track_end,
        pump_easy,
        pump_medi,
        pump_hard,
        bwd_ntr,
        ntr_fwd,
        fwd_ntr,
        ntr_bwd,
        output_count,
    };
    enum kind_t : u8 { plain_kind, hand_kind, moto_kind };

    drezina_driver* dcast_drezina_driver() override { return this; }
    bool seats_driver() const override { return true; }

    // Fires the output of that name; an output the kind lacks is silent.
    virtual void drezina_signal(output out) = 0;
    // The hand kind's stroke outputs ("pump_easy", "pump_medi",
    // "pump_hard") as saveable callbacks of the block, for the timer queue;
    // empty for another output or kind.
    virtual serializable_callback pump_callback(output out) const
    {
        (void)out;
        return {};
    }
    virtual kind_t kind() const { return plain_kind; }

    drezina_driver_data data;
    // Distance between rail joints, and between the handcar's wheel pairs.
    float tuk_tuk_len = 0;
    float tuk_tuk_my_len = 0;
};

class drezina_start;
class drezina_accel;
class drezina_goto;

// A trolley block the handcar keeps a reference to.
class drezina_block {
public:
    virtual ~drezina_block() = default;
    // The script block itself, for references in saves and log lines.
    virtual vs::block& script_block() = 0;
    virtual drezina_start* dcast_drezina_start() { return nullptr; }
    virtual drezina_accel* dcast_drezina_accel() { return nullptr; }
    virtual drezina_goto* dcast_drezina_goto() { return nullptr; }
};

// The start block: the track motion and how it starts.
class drezina_start : public drezina_block {
public:
    drezina_start* dcast_drezina_start() override { return this; }

    str_shared animation;
    float speed = 0;
    float initial_offset = 0;
    float slope_threshold = 0;
    float slope_min_time = 0;
    float slope_cooldown = 0;
};

// The add-accel block: a scripted acceleration toward a target speed.
class drezina_accel : public drezina_block {
public:
    drezina_accel* dcast_drezina_accel() override { return this; }
    // The acceleration is over (its time ran out or its speed was reached).
    virtual void accel_ended() = 0;

    float accel = 0;
    float duration = 0;
    float target_speed = 0;
    bool speed_prop = false;
};

// The go-to parameters, kept by the block and copied into the handcar's
// go-to (and saved with it): "accel", "decel", "speed_min", "speed_max",
// "dist" (fp32), "smooth_approach" (bool), then the callbacks
// "on_finished", "on_approached", "on_acceling", "on_deceling".
struct drezina_goto_target_params {
    float accel = 1;
    float decel = 1;
    float speed_min = 0;
    float speed_max = 1;
    float dist = 0;
    bool smooth_approach = true;
    serializable_callback on_finished;
    serializable_callback on_approached;
    serializable_callback on_acceling;
    serializable_callback on_deceling;

    // Numbers that are not finite read as the defaults.
    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The go-to block: drives the handcar toward its one target.
class drezina_goto : public drezina_block {
public:
    drezina_goto* dcast_drezina_goto() override { return this; }
    // The one target; empty (with a line) for none or more than one.
    virtual gtl::weak_ptr<uobject> single_target() = 0;

    drezina_goto_target_params params;
};

// The hand handcar's stop block: brings it to rest within "tormoznoy_put".
class drezina_stop {
public:
    virtual ~drezina_stop() = default;
    // Signals the block's finish output once the handcar is at rest.
    virtual serializable_callback finish_callback() const = 0;

    float tormoznoy_put = 1;
};
