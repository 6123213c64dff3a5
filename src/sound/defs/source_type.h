#pragma once
// The 43 source-type presets: the acoustic defaults of a kind of sound (its
// loudness and bus, its distance law and filters, its reverb and echo
// sends). Every source definition names one by index ("type_preset"); the
// manager keeps them in this fixed order, so an index is also a position.
//
// Read from the "sound_source_type_preset" section of "sounds.bin" by the
// metadata reader, on the loading thread; read-only afterwards.

#include "core/types.h"

class u_archive;

// The preset names with their indices, ended by a null name.
struct source_type_token {
    const char* name;
    u32 index;
};
inline constexpr u32 source_type_preset_count = 43;
extern const source_type_token source_type_preset_token[source_type_preset_count + 1];

class source_type {
public:
    virtual ~source_type() = default;
    // The preset name of an index below source_type_preset_count; null
    // beyond.
    virtual const char* name(u32 index) const;
    virtual void load(u_archive& in);
    // The same fields in the same order and widths; the flag is unused.
    virtual void save(u_archive& out, bool flag) const;

    u32 bus() const { return (packed >> 9) & 0xF; }
    u32 spl() const { return (packed >> 1) & 0xFF; }
    bool oneshot_ignore() const { return (packed & 1) != 0; }
    void pack(bool oneshot_ignore, u32 spl, u32 bus)
    {
        packed = (oneshot_ignore ? 1u : 0u) | ((spl & 0xFF) << 1) | ((bus & 0xF) << 9);
    }

    float lsf_max_distance = 0;
    float lsf_freq = 0;
    float lsf_gain_limit = 0;
    float lsf_slope = 0;
    float hsf_max_distance = 0;
    float hsf_freq = 0;
    float hsf_gain_limit = 0;
    float hsf_slope = 0;
    float max_makeup_gain = 0;
    float reverb_level = 0;
    float echo_level = 0;
    float base_dist = 0;
    float rolloff_factor = 0;
    // Bit 0 "oneshot_ignore"; bits 1 to 8 "spl"; bits 9 to 12 "bus".
    u32 packed = 0;
};
