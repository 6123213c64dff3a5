#pragma once
// Writer of fly-path files ("<name>.fly"): 64-byte records and nothing
// else, each one 4x4 float matrix, little-endian, row by row (right axis,
// up axis, forward axis, position), each row x, y, z, w. The damaged forms
// the reader must refuse are a length that is not a multiple of 64 and,
// from fly_path_records, more than 65,535 records.

#include <array>
#include <vector>

#include "formats/content_writers.h"

namespace vfx {

using fly_key = std::array<float, 16>;

bytes fly_path(const std::vector<fly_key>& keys);
// `count` records of the same key (for the over-long form).
bytes fly_path_records(const fly_key& key, u32 count);
// A camera at `position` looking along +z.
fly_key fly_key_at(float x, float y, float z);

} // namespace vfx
