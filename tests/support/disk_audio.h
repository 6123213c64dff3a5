#pragma once
// Sound heard without a sound card: SDL's "disk" audio driver writes what
// the device plays, raw 16-bit stereo at 44,100 Hz, into a file, which the
// test reads back.
//
//   support::use_disk_audio(folder / "audio.raw");   // before SDL's audio starts
//   ... play ...
//   const vfx::raw_audio heard = support::read_disk_audio(folder / "audio.raw");
//
// The driver writes as the device would play, in real time; the file
// grows by 176,400 bytes a second while the device is open.

#include <cstdlib>
#include <string>

#include "sound/raw_audio.h"

namespace support {

// Every audio device SDL opens from here on writes into `file`.
inline void use_disk_audio(const std::string& file)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

inline vfx::raw_audio read_disk_audio(const std::string& file)
{
    return vfx::read_raw_audio(file);
}

} // namespace support
