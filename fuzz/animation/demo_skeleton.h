#pragma once
// The demo skeleton definition, loaded once from the skeleton writer's
// bytes, for the fuzz targets whose readers resolve names against a
// skeleton.

#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_stream.h"
#include "core/fs/reader.h"
#include "fuzz_check.h"
#include "models/skeleton_writer.h"

inline const gtl::intrusive_ptr<uskeleton::skeleton_value>& demo_skeleton()
{
    static const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = [] {
        static const vfx::bytes file = vfx::skeleton_bytes(vfx::demo_body_skeleton());
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
        archive_ptr in = create_archive_stream(reader);
        gtl::intrusive_ptr<uskeleton::skeleton_value> s(new uskeleton::skeleton_value);
        s->name = "demo_body";
        check(in && s->load(*in));
        return s;
    }();
    return skeleton;
}
