#pragma once
// Where the emitters show and hide the subtitle of a sound the listener is
// near (the subtitle manager, above the sound system, installs itself at
// start-up). Without one installed nothing is shown.
//
// Threads: called from the sound update; install before sounds play.

#include "core/strings/str_shared.h"

namespace usound {

class subtitle_sink {
public:
    virtual ~subtitle_sink() = default;
    // The subtitle of the sound file `name`.
    virtual void show(const str_shared& name) = 0;
    virtual void hide(const str_shared& name) = 0;
};

void install_subtitles(subtitle_sink* sink);
// The installed sink, or one that shows nothing.
subtitle_sink& subtitles();

} // namespace usound
