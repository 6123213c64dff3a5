// demo_content <folder> [<bundle folder>]
//
// Writes the demo content's source tree into <folder>; vfx_pack then packs
// the tree into the package index the program is started on. The files read
// outside the packages (the videos) go into <bundle folder>, the program's
// folder, when it is given. Exit code 0 on success.

#include <cstdio>

#include "formats/content_writers.h"
#include "formats/video_writer.h"
#include "graphics/particle_writers.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: demo_content <folder> [<bundle folder>]\n");
        return 2;
    }
    if (!vfx::write_demo_content(argv[1]) || (argc == 3 && !vfx::write_demo_videos(argv[2])))
        return 1;
    std::printf("demo_content: content tree in '%s'\n", argv[1]);
    // The particle library logs the same counts when it loads the file.
    const vfx::particles_file_record particles = vfx::demo_particles();
    std::printf("demo_content: particles- %zu effects, %zu systems, %zu modifiers\n", particles.effects.size(),
                particles.systems.size(), particles.modifs.size());
    return 0;
}
