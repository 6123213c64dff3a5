// Arbitrary bytes as a level's three navigation map files (split by the two
// lengths that open the input): the graph loads what is sound, every
// obstacle id reads as a name or none, connections stand only beside a mesh,
// and the graph's end leaves no pooled shape.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

float slot_radius(u32 slot)
{
    return 0.2f + 0.1f * float(slot % 4);
}

ground::map_file take(const uint8_t*& data, size_t& size, u32 length, const char* name)
{
    const size_t n = length < size ? length : size;
    ground::map_file file{data, n, name};
    data += n;
    size -= n;
    return file;
}

} // namespace

FUZZ_TARGET(nav_map)(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    u32 lengths[2];
    std::memcpy(lengths, data, sizeof lengths);
    data += 8;
    size -= 8;
    nav_map::heap_allocator allocator;
    nav_map::quiet_errors errors;
    uai::shape_pool pool;
    ground::graph_inputs in;
    in.mesh = take(data, size, lengths[0], "nav_map.bin");
    in.obstacles = take(data, size, lengths[1], "nav_map.obstacles.pc");
    in.connections = {data, size, "nav_map.connections.pc"};
    in.kit = nav::getIPathEngine(&errors, &allocator);
    in.pool = &pool;
    in.shape_radius = slot_radius;
    {
        ground::graph g(in);
        check(g.static_obstacles.size() <= 65535 && g.names().size() <= 65535);
        for (const uai::obstacle_record& r : g.static_obstacles)
            for (u8 id : r.obstacle_ids)
                check(id == 255 || g.obstacle_valid(id));
        check(g.mesh || g.connections().empty());
        check(!g.mesh || g.thing_path_os);
        if (g.mesh)
            for (const ground::graph::internal_shape& s : g.shapes())
                check(s.shape && pool.count_of(s.shape) > 0);
    }
    check(pool.size() == 0);
    nav::shutDownPathEngine();
    return 0;
}
