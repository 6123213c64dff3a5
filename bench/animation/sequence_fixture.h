#pragma once
// The sequence benchmarks' model: the demo body with two parameters and 12
// resident motions, and three looped sequences over them, each a 2 x 2 grid
// over "speed" and "direction", with the transition graph the caller gives.

#include <string>
#include <vector>

#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "animation/player/skeleton_sequence_value.h"
#include "animation/skeleton/model_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "bench_skeleton.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"

namespace bench {

constexpr u32 motion_count = 12;

inline std::string motion_name(u32 i)
{
    std::string name = "m";
    return name += std::to_string(i);
}

// The demo body with two parameters and 12 resident motions.
inline gtl::intrusive_ptr<uskeleton::model_value> bench_model()
{
    vfx::skeleton_file file = vfx::demo_body_skeleton();
    file.motions.clear();
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = bench::skeleton_of(file, vfx::demo_body_bones);
    if (!skeleton)
        return nullptr;
    const vfx::bytes motion = vfx::motion_file_bytes(vfx::demo_motion(true));
    for (u32 m = 0; m < motion_count; ++m) {
        vfs::reader_base bytes(motion.data(), s32(motion.size()));
        const str_shared name(motion_name(m).c_str());
        if (!skeleton->motions->motions.push_back({uskeleton::motion::create(bytes, "bench", nullptr, false), name}))
            return nullptr;
        skeleton->motions->names.get(name) = uskeleton::motion_id(m);
    }
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "bench";
    model->skeleton = skeleton;
    return model;
}

// Three sequences, each a 2 x 2 grid over "speed" and "direction".
inline gtl::intrusive_ptr<skeleton_sequence_value> bench_sequences(const gtl::intrusive_ptr<uskeleton::model_value>& model,
                                                                   const std::vector<vfx::sequence_edge>& graph = {})
{
    vfx::sequence_set set;
    for (u32 s = 0; s < 3; ++s) {
        vfx::sequence_record seq = vfx::sequence("grid" + std::to_string(s), {});
        seq.params = {{"speed", {0, 5}}, {"direction", {-90, 90}}};
        for (u32 k = 0; k < 4; ++k)
            seq.motions.push_back(motion_name(s * 4 + k));
        seq.accrue = 5;
        seq.falloff = 5;
        seq.looped = true;
        set.sequences.push_back(seq);
    }
    set.graph = graph;
    const vfx::bytes file = vfx::sequence_archive(set);
    gtl::intrusive_ptr<skeleton_sequence_value> value(new skeleton_sequence_value);
    value->name = "bench";
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size()))));
    return value->load(in.get(), model) ? value : nullptr;
}

} // namespace bench
