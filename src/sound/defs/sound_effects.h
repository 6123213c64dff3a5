#pragma once
// The reverb and echo environments of "sounds.bin": named parameter
// records, found by the interned name within the table of their kind.
// Their use (the reverb and echo processing) comes with the effects.
//
// Read on the loading thread; read-only afterwards.

#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct reverb_def {
    str_shared name;
    float wet_dry_mix = 0;
    u32 reflections_delay = 0;
    u8 reverb_delay = 0;
    u8 rear_delay = 0;
    u8 position_left = 0;
    u8 position_right = 0;
    u8 position_matrix_left = 0;
    u8 position_matrix_right = 0;
    u8 early_diffusion = 0;
    u8 late_diffusion = 0;
    u8 low_eq_gain = 0;
    u8 low_eq_cutoff = 0;
    u8 high_eq_gain = 0;
    u8 high_eq_cutoff = 0;
    float room_filter_freq = 0;
    float room_filter_main = 0;
    float room_filter_hf = 0;
    float reflections_gain = 0;
    float reverb_gain = 0;
    float decay_time = 0;
    float density = 0;
    float room_size = 0;
    float min_distance = 0;
    float critical_distance = 0;
    float max_distance = 0;
    float min_reverb = 0;
    float new_time = 0;
    float new_level = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct echo_def {
    struct listener_part {
        float level = 0, min_distance = 0, max_distance = 0, min_echo = 0, max_echo = 0, base_distance = 0;
        u16 delay[4] = {0, 0, 0, 0};
        float feedback = 0, fbc[3] = {0, 0, 0}, lpf_cutoff = 0, lpf_q = 0, hpf_cutoff = 0, hpf_q = 0;
    };
    struct source_part {
        float level = 0, min_distance = 0, max_distance = 0, min_echo = 0, max_echo = 0;
        u16 delay[3] = {0, 0, 0};
        float feedback = 0, tap_gain[3] = {0, 0, 0}, lpf_cutoff = 0, lpf_q = 0, hpf_cutoff = 0, hpf_q = 0;
    };

    str_shared name;
    listener_part listener;
    source_part source;

    // "name", then the sections "listener" and "source".
    void load(u_archive& in);
    void save(u_archive& out) const;
};
