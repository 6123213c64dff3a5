// Arbitrary bytes as one camera track's archive (the part of its chunk
// after the name): loading must stay inside the bytes and give every
// channel an envelope that any time evaluates without hanging, and a
// playing track over the record must step, loop and end safely.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "game/camera/camera_track.h"
#include "game/camera/camera_track_data.h"
#include "fuzz_target.h"

namespace {

constexpr float hostile_times[] = {0,
                                   -1,
                                   1e-30f,
                                   1e30f,
                                   -1e30f,
                                   std::numeric_limits<float>::max(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN()};

void evaluate_everywhere(const cenvelope& envelope)
{
    for (float t : hostile_times)
        (void)envelope.evaluate(t, 1);
    for (const st_key& key : envelope.keys()) {
        (void)envelope.evaluate(key.time, 1);
        (void)envelope.evaluate(std::nextafter(key.time, -INFINITY), 1);
        (void)envelope.evaluate(key.time + 0.5f, 1);
        u32 prev = 0, next = 0;
        envelope.find_nearest(prev, next, key.time, 1e-3f);
        check(next <= envelope.keys().size());
        check(prev < envelope.keys().size());
    }
}

} // namespace

FUZZ_TARGET(camera_track)(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    camera_track_data record;
    if (!record.load(*in, false, str_shared("fuzz")))
        return 0;
    for (const cenvelope& envelope : record.envelopes)
        evaluate_everywhere(envelope);
    for (const sound_item& item : record.sounds)
        evaluate_everywhere(item.volume);
    check(record.tags.size() <= 0xFFFF && record.sounds.size() <= 0xFFFF && record.particles.size() <= 0xFFFF);

    // Played: a start at the middle, frames past the end, a stop.
    ccamera_track track;
    track.data(record);
    track.start(0.1f, 0.5f);
    for (int frame = 0; frame < 8; ++frame)
        if (!track.update(0.25f))
            break;
    _matrix m;
    track.get_xform(m);
    engine_camera::spp pp = g_ident_spp;
    track.apply_pp(pp);
    pp.normalize();
    track.stop(0);
    return 0;
}
