#include "level/demo/demo_ladder.h"

#include "level/station_writer.h"

namespace vfx {

entity_fields demo_ladder_entity()
{
    restrictor_fields fields;
    restrictor_shape box;
    box.type = 1;
    box.pose[3][1] = demo_ladder_height / 2;
    box.half_size[0] = demo_ladder_half_width;
    box.half_size[1] = demo_ladder_height / 2;
    box.half_size[2] = demo_ladder_half_depth;
    fields.shapes = {box};
    entity_fields ladder = restrictor_entity("LADDER", demo_ladder_id, demo_ladder_name, demo_ladder_position, fields);
    // Facing -x: its z axis points west, its x axis north.
    const float rows[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    for (int row = 0; row < 3; ++row)
        for (int axis = 0; axis < 3; ++axis)
            ladder.object.pose[row][axis] = rows[row][axis];
    auto restrictor = ladder.kind_data;
    ladder.kind_data = [restrictor](u_archive& out) {
        restrictor(out);
        // Within 1.3 m of the top counts as at the top: the ramp's top
        // (2.1 m to 2.5 m high by the ladder) lies above the exit height.
        write_ladder_level_part(out, {.threshold_offset = 0.9f});
    };
    return ladder;
}

} // namespace vfx
