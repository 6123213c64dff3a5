// Arbitrary bytes as the camera manager's saved state, over a cache of two
// tracks: unknown names are skipped, cut track states end the load, and
// whatever plays afterwards mixes and saves again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive_input.h"
#include "level/camera_track_writer.h"
#include "fuzz_check.h"
#include "game/cameras/ccamera_track_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "fuzz_target.h"

namespace {

iconstructable* make_game_track(const u32*, const u32*) { return (new ccamera_track_game)->_construct(); }

void destroy_made(iconstructable* object)
{
    object->_destruct();
    delete object;
}

bool load_cache()
{
    static const vfx::bytes file = vfx::anims_file(vfx::demo_camera_tracks(), 0);
    camera_manager::load_tracks(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size()))), "seed tracks");
    std::atexit([] { camera_manager::clear_cache(); });
    engine.factory_create = &make_game_track;
    engine.factory_destroy = &destroy_made;
    return true;
}

} // namespace

FUZZ_TARGET(camera_state)(const uint8_t* data, size_t size)
{
    static const bool loaded = load_cache();
    (void)loaded;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    camera_manager cameras;
    cameras.load_active(*input.archive, 1);
    check(cameras.playing_count() <= camera_manager::max_cached);
    cameras._lock = 0;
    cameras.update();
    check_saves([&](u_archive& out) { cameras.save_active(out); });
    return 0;
}
