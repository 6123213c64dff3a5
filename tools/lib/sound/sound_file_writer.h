#pragma once
// The writer of sound files: ".vba" files, Ogg Vorbis streams made by
// libvorbisenc from waves computed here, so that tests know every sample
// they put in.
//
//   vfx::sound_wave shot{vfx::sound_wave::noise_burst};
//   shot.frames = 15000;
//   vfx::bytes file = vfx::sound_file_bytes(shot);
//   vfx::sound_file_record record = vfx::sound_file_record_of(shot);
//
// The damaged variants a reader must survive: a file cut short, a stream
// of another rate than the record says, a stream with one audio page left
// out (a hole the decoder reports), and files padded to an exact size for
// the caches' size rules.

#include <filesystem>
#include <string>

#include "formats/content_writers.h"
#include "sound/sound_metadata_writer.h"

namespace vfx {

struct sound_wave {
    enum kind_type : u32 {
        // A sine of `frequency` (the right channel at 1.5 times it).
        tone,
        // White noise under the envelope.
        noise_burst,
        // A single-sample impulse every `frequency` frames.
        clicks,
        // A low sine (`frequency`) whose pitch falls, under the envelope.
        thump,
    };
    kind_type kind = tone;
    u32 channels = 1;
    u32 rate = 44100;
    u32 frames = 44100;
    float frequency = 440;
    float amplitude = 0.5f;
    // The envelope exp(-decay × seconds); 0 keeps the level.
    float decay = 0;
    u32 seed = 1;
};

struct sound_file_options {
    // Leaves out one audio page in the middle of the stream.
    bool hole = false;
    // Keeps only the first `cut_to` bytes (0: the whole file).
    u32 cut_to = 0;
    // Appends zero bytes after the stream up to this size (0: none).
    u32 pad_to = 0;
};

// The wave's samples, interleaved, as the encoder receives them.
std::vector<float> sound_wave_samples(const sound_wave& wave);

// The encoded file; empty when the encoder refuses the wave.
bytes sound_file_bytes(const sound_wave& wave, const sound_file_options& options = {});

// The record "sounds.bin" keeps for the wave's file (the 16-bit size of
// its samples, its channels).
sound_file_record sound_file_record_of(const sound_wave& wave);

// The demo's sound of a source name: the rifle's shots loud short bursts,
// the steps soft thumps, every other sound (the impacts the materials
// name, the HUD's) a short burst of clicks and noise.
sound_wave demo_sound_wave(const std::string& name);

// The file path of a sound below a content root:
// "content/sounds/<name>.vba" with the name's backslashes as folders.
std::filesystem::path sound_file_path(const std::filesystem::path& root, const std::string& name);

// Every source of demo_sounds() as its file, and "sounds.pf" listing the
// rifle's shots.
bool write_demo_sound_files(const std::filesystem::path& root);

} // namespace vfx
