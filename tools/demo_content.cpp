// demo_content <folder>
//
// Writes the demo content's source tree into <folder>; vfx_pack then packs
// the tree into the package index the program is started on. Exit code 0 on
// success.

#include <cstdio>

#include "content_writers.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_content <folder>\n");
        return 2;
    }
    if (!vfx::write_demo_content(argv[1]))
        return 1;
    std::printf("demo_content: content tree in '%s'\n", argv[1]);
    return 0;
}
