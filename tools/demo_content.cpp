// demo_content <folder> [<bundle folder>]
//
// Writes the demo content's source tree into <folder>; vfx_pack then packs
// the tree into the package index the program is started on. The files read
// outside the packages (the videos) go into <bundle folder>, the program's
// folder, when it is given. Exit code 0 on success.

#include <cstdio>

#include "formats/content_writers.h"
#include "formats/video_writer.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: demo_content <folder> [<bundle folder>]\n");
        return 2;
    }
    if (!vfx::write_demo_content(argv[1]) || (argc == 3 && !vfx::write_demo_videos(argv[2])))
        return 1;
    std::printf("demo_content: content tree in '%s'\n", argv[1]);
    return 0;
}
