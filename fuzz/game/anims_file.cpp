// Arbitrary bytes as the camera tracks file: the cache keeps at most 65,535
// records, sorted by name code whatever the file's order, every record
// findable by its own name, and a track made over any of them plays.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "game/camera/camera_track.h"
#include "game/camera/camera_track_data.h"
#include "vEdiroz/game/camera_manager.h"
#include "fuzz_target.h"

FUZZ_TARGET(anims_file)(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    camera_manager::load_tracks(reader, "fuzz");
    const u_vector16<camera_manager::cache_entry>& cache = camera_manager::cache();
    check(cache.size() <= camera_manager::max_cached);
    for (u32 i = 0; i < cache.size(); ++i) {
        check(i == 0 || cache[i - 1].code <= cache[i].code);
        const camera_track_data* record = nullptr;
        check(camera_manager::find_in_cache(cache[i].record->name, &record));
        check(record->name.crc() == cache[i].code);
    }
    if (!cache.empty()) {
        ccamera_track track;
        track.data(*cache[0].record);
        track.start(0.1f, 0.5f);
        for (int frame = 0; frame < 4 && track.update(0.25f); ++frame) {
        }
        track.stop(0);
    }
    camera_manager::clear_cache();
    return 0;
}
