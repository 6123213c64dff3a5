#pragma once
// Reading a "sounds.bin" made by the writer into a sound manager of the
// test's own.

#include <gtest/gtest.h>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "sound/manager/sound_manager_impl.h"

namespace sound_test {

inline void read_into(sound_manager& sounds, const vfx::bytes& file)
{
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size()))));
    ASSERT_TRUE(in);
    sounds.load(*in, nullptr);
}

} // namespace sound_test
