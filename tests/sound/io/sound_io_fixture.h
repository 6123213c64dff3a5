#pragma once
// Shared by the sound I/O tests: a content root with one package of sound
// files (made by the test), read through the global registry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/package_fixture.h"
#include "sound/io/sound_reader.h"
#include "sound/sound_file_writer.h"

namespace sound_io_test {

struct sound_file {
    std::string name;  // the sound's name, without folder and extension
    vfx::bytes bytes;
};

class sound_content : public package_test::content_root {
protected:
    void write_sounds(const std::vector<sound_file>& files)
    {
        std::vector<vfx::content_file> stored;
        for (const sound_file& file : files)
            stored.push_back({"content\\sounds\\" + file.name + ".vba", file.bytes, false});
        ASSERT_TRUE(writer.write_base({{"content0", {}, stored}})) << writer.error();
        reload();
    }

    static vfx::bytes filler(u32 size, u8 seed)
    {
        vfx::bytes out(size);
        for (u32 i = 0; i < size; ++i)
            out[i] = u8(seed + i * 7);
        return out;
    }

    static vfx::bytes read_all(sound_reader& reader)
    {
        vfx::bytes out(reader.length());
        reader.seek(0);
        EXPECT_EQ(reader.read(out.data(), u32(out.size())), out.size());
        return out;
    }
};

} // namespace sound_io_test
