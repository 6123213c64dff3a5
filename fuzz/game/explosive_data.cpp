// An explosive's parameters and its blast description (with its
// "frag_ammo" cartridge section) over arbitrary bytes, tagged or plain: the
// limits hold (at most 1,024 blasts and fragments, blasts at least 256 ms
// apart, the end after the last blast, every number finite), and what was
// kept saves and loads back to the same limits without a failure. The
// first byte picks the reader.
#include <cmath>
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/throwables/explosive.h"
#include "uRender/models/model.h"
#include "fuzz_target.h"

namespace {

void holds(const explosive_data& data)
{
    check(data.frags_num <= explosive_data::max_frags);
    check(data.flame_interval >= explosive_data::flame_interval_min);
    check(data.flame_time / data.flame_interval < explosive_data::max_blasts);
    check(u64(data.explode_duration_max) >= u64(data.flame_interval) * (data.flame_time / data.flame_interval + 1));
    check(data.wave.blast_hit_max >= data.wave.blast_hit_min);
    const float fields[] = {data.wave.blast_radius_min, data.wave.blast_radius_max, data.wave.blast_hit_min,
                            data.wave.blast_hit_max,    data.frags_radius,          data.frag_speed,
                            data.light_range,           data.light_color.w};
    for (float value : fields)
        check(std::isfinite(value));
}

void blast_description(archive_input& input)
{
    explosive_data first;
    first.load(*input.archive);
    holds(first);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { first.save(out); });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    explosive_data second;
    second.load(*reread.archive);
    check(!reread.archive->failed());
    holds(second);
    check(second.frags_num == first.frags_num && second.flame_time == first.flame_time);
}

void parameters(archive_input& input)
{
    cexplosive::static_params first;
    first.load(*input.archive, 26);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { first.save(out); });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    cexplosive::static_params second;
    second.load(*reread.archive, 26);
    check(!reread.archive->failed());
    check(second.light_type_explosive == first.light_type_explosive);
}

} // namespace

FUZZ_TARGET(explosive_data)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    if (data[0] & 1)
        parameters(input);
    else
        blast_description(input);
    return 0;
}
