// The video operations of the render front: the playlist and the "video"
// thread of the backend (video_player.h) play them.

#include "uRender/backend/video/video_player.h"
#include "uRender/front/crender.h"

namespace urender {

void crender::play_video(const char* name)
{
    uvideo::play_video(name);
}

bool crender::is_video_playing()
{
    return uvideo::is_video_playing();
}

bool crender::is_video_async()
{
    return uvideo::is_video_async();
}

void crender::skip_video()
{
    uvideo::skip_video();
}

void crender::stop_video()
{
    uvideo::stop_video();
}

} // namespace urender
