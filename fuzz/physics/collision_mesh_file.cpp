// Collision-mesh files (".nxcform33x") come from the content packages: the
// input is a whole file, read as a model's and as the level's (their
// optional fields start at different versions), in the byte order its
// first byte marks. Every mesh kept must be a real cooked mesh, and the
// triangle total must be theirs.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "physics/collection/nxu_stream.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/px/px.h"
#include "physics/world/nx_world.h"
#include "fuzz_target.h"

namespace {

void read_as(const u8* bytes, size_t size, bool level)
{
    const ph_file_data block{bytes, u32(size)};
    NxuInputStream* stream = NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block);
    if (!stream)
        return;
    const gtl::intrusive_ptr<cnx_mesh_data> data = cnx_mesh_data::read_file(*stream, str_shared("fuzz"), level);
    NxuStreamFactory::releaseStream(stream);
    if (!data)
        return;
    u32 triangles = 0;
    for (const gtl::intrusive_ptr<nx_trimesh>& mesh : data->meshes) {
        check(mesh->mesh != nullptr && mesh->group() < 32);
        triangles += mesh->mesh->triangle_count();
    }
    check(triangles == data->triangles);
}

} // namespace

FUZZ_TARGET(collision_mesh_file)(const uint8_t* data, size_t size)
{
    static const bool world = (physics_world_create(), physics_world() != nullptr);
    check(world);
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    read_as(bytes.get(), size, false);
    read_as(bytes.get(), size, true);
    return 0;
}
