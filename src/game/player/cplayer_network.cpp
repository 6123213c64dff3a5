#include "objects/base/cplayer.h"

#include <algorithm>
#include <cmath>

#include "core/fs/reader.h"
#include "core/fs/storage.h"

namespace {

// The body's part of the snapshot on the wire.
constexpr s32 body_bytes = 8;

u8 level_byte(float value, float range)
{
    if (!(value > 0))
        return 0;
    return u8(std::lround(std::min(value, range) / range * 255.0f));
}

float level_of(u8 stored, float range)
{
    return float(stored) / 255.0f * range;
}

} // namespace

int cplayer::network_params::interpolate(const network_params& a, const network_params& b, float f, u32 ta,
                                         u32 tb, u32 t)
{
    light = a.light + f * (b.light - a.light);
    level = a.level + f * (b.level - a.level);
    return body.interpolate(a.body, b.body, f, ta, tb, t);
}

int cplayer::network_params::extrapolate(const network_params& a, const network_params& b, float f, u32 ta,
                                         u32 tb, u32 t)
{
    light = b.light;
    level = b.level;
    return body.extrapolate(a.body, b.body, f, ta, tb, t);
}

void cplayer::save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const
{
    base_npc::save_network(out, base);
    out->w_u8(level_byte(net_light, light_range));
    out->w_u8(level_byte(net_level, 1.0f));
}

bool cplayer::load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                           network_params& out)
{
    network_params read = out;
    if (in->elapsed() < body_bytes + 2 || !base_npc::load_network(in, base, age, read.body))
        return false;
    read.light = level_of(in->r_u8(), light_range);
    read.level = level_of(in->r_u8(), 1.0f);
    out = read;
    return true;
}
