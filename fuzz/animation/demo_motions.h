#pragma once
// The demo skeleton (held for the run) given two motions once, for the
// fuzz targets that load motion records: the walk ("walk", cyclic, tagged)
// and one of one frame ("blink").

#include <memory>
#include <utility>

#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "formats/content_writers.h"
#include "core/fs/reader.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"
#include "models/motion_writer.h"

inline const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton_with_motions()
{
    static const gtl::intrusive_ptr<uskeleton::skeleton_value>& skeleton = [] () -> const auto& {
        const gtl::intrusive_ptr<uskeleton::skeleton_value>& made = demo_skeleton();
        made->motions = std::make_unique<uskeleton::motions_value>();
        vfx::motion_file blink = vfx::demo_motion(false);
        blink.flags = 0;
        blink.frames = 1;
        const std::pair<const char*, vfx::motion_file> files[] = {{"walk", vfx::demo_motion(true)}, {"blink", blink}};
        for (const auto& [name, motion] : files) {
            const vfx::bytes data = vfx::motion_file_bytes(motion);
            vfs::reader_base from(data.data(), s32(data.size()));
            uskeleton::motion* m = uskeleton::motion::create(from, name, nullptr, false);
            check(m != nullptr);
            made->motions->names.get(str_shared(name)) = u16(made->motions->motions.size());
            check(made->motions->motions.push_back({m, str_shared(name)}));
        }
        return made;
    }();
    return skeleton;
}
