#pragma once
// The file record of a source definition (its measurements packed in 64
// bits) and what the metadata reader and the records tell each other
// while one file is read.

#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

// What the reader tells the records while it reads one file, and what the
// records tell it back: each kind of damage is logged once per file.
struct metadata_load {
    // Selects the file record of localizable sources.
    str_shared language;
    u32 bad_presets = 0;
    u32 held_volumes = 0;
    u32 held_lengths = 0;
};

// The file record of a source: its measurements, packed in 64 bits.
struct source_file_def {
    // A new record: one channel, no length (bits 61 and 63).
    static constexpr u64 fresh = 0xA000000000000000ull;
    static constexpr u32 max_frames = (1u << 29) - 1;

    u64 bits = fresh;

    u32 rms_begin() const { return u32(bits & 0xFFFF); }
    u32 rms_peak() const { return u32((bits >> 16) & 0xFFFF); }
    u32 frames() const { return u32((bits >> 32) & max_frames); }
    u32 channels() const { return u32((bits >> 61) & 3); }
    // dB of a stored loudness: 0 to 65535 onto -1001 dB to 0 dB.
    static float decibels(u32 stored) { return float(stored) * 1001.0f / 65535.0f - 1001.0f; }

    // "rms_peak", "rms_begin", "num_channels", "bytes_total".
    void load(u_archive& in, metadata_load& context);
    void save(u_archive& out) const;
};
