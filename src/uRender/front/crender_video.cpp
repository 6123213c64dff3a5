// The video operations of the render front. Until video playback lands
// nothing plays: every request is accepted and ends at once.

#include "uRender/front/crender.h"

namespace urender {

void crender::play_video(const char* name) { (void)name; }
bool crender::is_video_playing() { return false; }
bool crender::is_video_async() { return false; }
void crender::skip_video() {}
void crender::stop_video() {}

} // namespace urender
