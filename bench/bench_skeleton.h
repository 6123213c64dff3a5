#pragma once
// A skeleton read from a writer-made skeleton file, named "bench", with an
// empty motion set of the file's crc and bone count for the benchmark to
// fill: the start of every animation benchmark's model.

#include "animation/motion/motions_value.h"
#include "animation/skeleton/model_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"

namespace bench {

inline gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton_of(const vfx::skeleton_file& file, u32 bone_count)
{
    const vfx::bytes data = vfx::skeleton_bytes(file);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
    archive_ptr in = create_archive_stream(reader);
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    skeleton->name = "bench";
    if (!in || !skeleton->load(*in))
        return nullptr;
    skeleton->motions.reset(new uskeleton::motions_value);
    skeleton->motions->crc = file.crc;
    skeleton->motions->bone_count = bone_count;
    return skeleton;
}

// Makes the motion of `file` resident in the skeleton's set under `name`,
// with the next id; false when it does not load.
inline bool add_motion(uskeleton::skeleton_value& skeleton, const vfx::motion_file& file, const char* name)
{
    const vfx::bytes bytes = vfx::motion_file_bytes(file);
    vfs::reader_base in(bytes.data(), s32(bytes.size()));
    uskeleton::motion* motion = uskeleton::motion::create(in, name, nullptr, false);
    const u16 id = u16(skeleton.motions->motions.size());
    if (!motion || !skeleton.motions->motions.push_back({motion, str_shared(name)}))
        return false;
    skeleton.motions->names.get(str_shared(name)) = id;
    return true;
}

// The demo skeleton with "idle" (0) and "walk" (1) resident; null when
// either does not load.
inline gtl::intrusive_ptr<uskeleton::skeleton_value> demo_body_idle_walk()
{
    const vfx::skeleton_file file = vfx::demo_body_skeleton();
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = skeleton_of(file, u32(file.bones.size()));
    if (!skeleton)
        return nullptr;
    const char* names[2] = {"idle", "walk"};
    for (u16 id = 0; id < 2; ++id)
        if (!add_motion(*skeleton, vfx::demo_motion(id == 1), names[id]))
            return nullptr;
    return skeleton;
}

} // namespace bench
