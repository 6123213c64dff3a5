#pragma once
// The cyclic root motion the animation benchmarks sample: its root keyed
// every frame over two cycles (rotation angle 0.01 k about y, z 0.05 k at
// key k), as cyclic motions store their root past the seam; and a motion
// file read as the engine reads it.

#include <cmath>

#include "animation/motion/motion.h"
#include "animation/motion/motion_data.h"
#include "models/motion_writer.h"

// The root of a 30-frame cyclic motion keyed every frame for 61 frames:
// turning about y and moving along z.
inline vfx::motion_file cyclic_root_motion()
{
    vfx::motion_file file;
    file.frames = 30;
    file.flags = uskeleton::motion::flag_looped;
    file.root = true;
    vfx::motion_curve rotation;
    rotation.encoding = uskeleton::curve_floats;
    rotation.components = 4;
    rotation.rotation = true;
    vfx::motion_curve position;
    position.encoding = uskeleton::curve_floats;
    for (u32 k = 0; k <= 60; ++k) {
        const float half = 0.01f * float(k);
        rotation.times.push_back(float(k) / 30);
        rotation.values.insert(rotation.values.end(), {0, std::sin(half), 0, std::cos(half)});
        position.times.push_back(float(k) / 30);
        position.values.insert(position.values.end(), {0, 0, 0.05f * float(k)});
    }
    file.curves = {rotation, position, vfx::motion_curve{}};
    return file;
}

// The motion of `file`, read from its bytes as a loaded file is; null when
// it is refused. The caller destroys it (motion::destroy).
inline uskeleton::motion* load_bench_motion(const vfx::motion_file& file)
{
    const vfx::bytes data = vfx::motion_file_bytes(file);
    vfs::reader_base in(data.data(), s32(data.size()));
    return uskeleton::motion::create(in, "bench", nullptr, false);
}
