// Arbitrary material names and texture strings through the uber-shader
// rules, over a small stand-in set of texture descriptions (bump, detail,
// terrain and auxiliary companions) packed once at start.
//
// Input: byte 0 picks the rules (bit 0: particle) and byte 1 the output
// size (1 to 256 bytes); then the shader text, the texture string and the
// specialisation, separated by NUL bytes (a missing specialisation is
// null). The outputs live in exact-size buffers: the rules must never
// write past them, must leave both terminated, and an accepted material's
// texture string names its base texture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/memory/u_memory.h"
#include "fuzz_check.h"
#include "formats/package_writer.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/backend/textures/handle_def.h"
#include "fuzz_target.h"

namespace {

vfx::content_file description(const std::string& name, const vfx::texture_description& d)
{
    return {"content\\textures\\" + name + ".bin", vfx::description_file(d), false};
}

// The stand-in descriptions, packed into a temporary content root.
void mount_descriptions()
{
    static char folder[] = "/tmp/fuzz_uber_XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    vfx::texture_description bumped, terrain, smoke, spark, plain;
    bumped.bump_name = "plain";
    terrain.type = 4;
    terrain.bump_name = "plain";
    terrain.detail_name = "a,b,c,d";
    smoke.detail_name = "plain";
    spark.aux0_name = "plain";
    spark.aux1_name = "missing";
    vfx::content_package package;
    package.name = "content0";
    package.files = {description("bumped", bumped), description("ground", terrain), description("smoke", smoke),
                     description("spark", spark), description("plain", plain)};
    vfx::package_writer writer(folder);
    if (!writer.write_base({package}))
        std::abort();
    vfs::set_bundle_folder(folder);
    vfs::registry();
    g_texture_manager->load_all();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

} // namespace

FUZZ_INITIALIZE(uber_shader)(int*, char***)
{
    memory();
    mount_descriptions();
    gres_shader();
    return 0;
}

FUZZ_TARGET(uber_shader)(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const bool particle = data[0] & 1;
    const u32 out_size = 1 + data[1];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const char* shader = text.c_str();
    const char* textures = shader + std::strlen(shader);
    textures += textures < text.c_str() + text.size() ? 1 : 0;
    const char* specialisation = textures + std::strlen(textures);
    specialisation = specialisation < text.c_str() + text.size() ? specialisation + 1 : nullptr;

    std::vector<char> effect(out_size, 'x');
    std::vector<char> texture_string(out_size, 'x');
    effect[0] = texture_string[0] = 0;
    const bool accepted =
        particle ? particle_shader_params(str_shared(shader), str_shared(textures), effect.data(),
                                          texture_string.data(), out_size)
                 : uber_shader_params(shader, textures, specialisation, "fuzz", 0, 0, effect.data(),
                                      texture_string.data(), out_size);
    check(std::memchr(effect.data(), 0, out_size) != nullptr);
    check(std::memchr(texture_string.data(), 0, out_size) != nullptr);
    if (accepted)
        check(std::strstr(texture_string.data(), "t_base=") != nullptr);
    return 0;
}
