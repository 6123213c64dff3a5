// vfx_pack <folder> <output folder>
//
// Packs every file below <folder> into "content.vfx" and its packages in
// <output folder> (created when missing), with paths relative to <folder>
// and '\' separators, so that a folder holding "content/config.bin" gives
// the content name "content\config.bin". Exit code 0 on success.

#include <cstdio>
#include <filesystem>

#include "formats/package_writer.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vfx_pack <folder> <output folder>\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[2], error);
    if (error) {
        std::fprintf(stderr, "vfx_pack: cannot create '%s': %s\n", argv[2], error.message().c_str());
        return 1;
    }
    vfx::package_writer writer(argv[2]);
    if (!writer.write_folder(argv[1])) {
        std::fprintf(stderr, "vfx_pack: %s\n", writer.error().c_str());
        return 1;
    }
    std::printf("vfx_pack: %zu files from '%s' into '%s'\n", writer.stored().size(), argv[1], argv[2]);
    return 0;
}
