/*
 * Writes the records of patrol points and of the block that sends an NPC along them.
 * write_patrol_state is the shared part: the point's entity record and the block both call it, so
 * a change to its fields changes both layouts. A point is an AI point whose kind_data writer gets
 * wrapped, and walked_patrol_path chains such points by consecutive ids.
 */
#include "level/patrol_writer.h"

#include <string>

#include "core/archive/u_archive.h"
#include "objects/spawning/clsid.h"

namespace vfx {

void write_patrol_state(u_archive& out, const patrol_state_record& state)
{
    out.w_str(0, "body_state", "stringz", str_shared(state.body_state.c_str()));
    out.w_str(0, "anim_state", "stringz", str_shared(state.anim_state.c_str()));
    out.w_str(0, "movement_type", "stringz", str_shared(state.movement_type.c_str()));
    out.w_str(0, "weapon_state", "stringz", str_shared(state.weapon_state.c_str()));
    out.w_str(0, "action", "stringz", str_shared(state.action.c_str()));
    out.w_entity_link(0, "target", "entity_link", state.target);
    out.w_u32(0, "flags", "u32", state.flags);
    out.w_fp32(0, "anim_state_approach_speed", "fp32", state.approach_speed);
    out.w_fp32(0, "approaching_accel", "fp32", state.approaching_accel);
}

entity_fields patrol_point_entity(u16 id, const std::string& name, const float (&position)[3],
                                  const patrol_point_record& point)
{
    entity_fields fields = ai_point_entity(id, name, position, point.links);
    fields.spawn.class_id = class_id_of("PATROL_POINT");
    // The AI point's own writer is copied out before kind_data is replaced, because the new writer
    // has to run it first: the links come ahead of the wait times and the state in the record.
    const auto links = fields.kind_data;
    fields.kind_data = [links, point](u_archive& out) {
        links(out);
        out.w_u32(0, "min_wait_time", "u32", point.min_wait_ms);
        out.w_u32(0, "max_wait_time", "u32", point.max_wait_ms);
        write_patrol_state(out, point.state);
    };
    return fields;
}

std::vector<entity_fields> walked_patrol_path(u16 first_id, const std::string& prefix,
                                              const std::vector<patrol_path_point>& points)
{
    std::vector<entity_fields> path;
    for (size_t i = 0; i < points.size(); ++i) {
        patrol_point_record record;
        // The last point gets no link, so the path ends there. With first_id 100 and three points,
        // 100 links to 101, 101 links to 102, and 102 links to nothing. An empty list gives an
        // empty path.
        if (i + 1 < points.size())
            record.links.push_back({u16(first_id + i + 1), 0.0f});
        record.min_wait_ms = points[i].waits_ms[0];
        record.max_wait_ms = points[i].waits_ms[1];
        record.state.movement_type = "walk";
        path.push_back(patrol_point_entity(u16(first_id + i), prefix + std::to_string(i), points[i].position, record));
    }
    return path;
}

script_block play_patrol_path_block(const play_patrol_path_record& record)
{
    return {"actions/play patrol path", [=](u_archive& out) {
                out.w_entity_link(0, "start_point", "entity_link", record.start_point);
                out.w_bool(0, "start_from_nearest", "bool", record.start_from_nearest);
                write_patrol_state(out, record.state);
                out.w_bool8_bits(0, "flags0", "bool8", record.flags0);
            }};
}

} // namespace vfx
