#pragma once
// Entity lists, as levels and saves hold them, written field by field (not
// through the engine's savers, so tests can hold one against the other).
//
// Every world object's record begins with the fields all objects share;
// kinds write their own after them (later writers add them here):
//
//   spawn data: "name", "oflags", "sflags", the pose, "visual", "dao_val",
//     "render_aux_val", the graph array ("vss_ver_6", no records here),
//     "vs_active", "spatial_sector";
//   state: "_props0" (id, base id), "_props1" (object flags), "vs" (the
//     count of named graphs, none of them with a graph here), and, for a
//     model with a skeleton control, "control_type" and "game_mtl_override".
//
//   u_archive_ptr out = create_u_archive_stream(storage, 0);
//   vfx::write_object_spawn(*out, {.name = "crate", .visual = "crate"});

#include <string>

#include "content_writers.h"
#include "core/archive/u_archive.h"

namespace vfx {

// Bits of "oflags".
namespace oflag {
inline constexpr u8 render_option0 = 1u << 0;
inline constexpr u8 render_option1 = 1u << 1;
inline constexpr u8 ghost = 1u << 2;
inline constexpr u8 casts_shadow = 1u << 3;
inline constexpr u8 fixed_sector = 1u << 4;
inline constexpr u8 never_sleeps = 1u << 5;
inline constexpr u8 force_realtime = 1u << 6;
inline constexpr u8 dao = 1u << 7;
} // namespace oflag

// Bits of "sflags".
namespace sflag {
inline constexpr u8 net_relevant = 1u << 0;
inline constexpr u8 keep_in_save_base = 1u << 1;
} // namespace sflag

struct object_spawn_fields {
    std::string name;
    u8 oflags = oflag::render_option0 | oflag::render_option1 | oflag::casts_shadow | oflag::dao;
    u8 sflags = 0;
    // Rows x, y, z (their lengths are the scale) and the position.
    float pose[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    std::string visual;
    u16 dao_val = 100;
    float aux[3] = {0, 0, 0};
    u16 spatial_sector = 0xFFFF;
};

struct object_state_fields {
    u16 id = 0;
    u16 base_id = 0xFFFF;
    u32 object_flags = 0;
    u32 graph_count = 1;
    // The object's model has a skeleton control: the two fields follow.
    bool has_control = false;
    u8 control_type = 0;
    u8 game_mtl_override = 0;
};

void write_object_spawn(u_archive& out, const object_spawn_fields& fields);
void write_object_state(u_archive& out, const object_state_fields& fields);

// Each alone in an archive of the options.
bytes object_spawn_data(const object_spawn_fields& fields, u8 options = 0);
bytes object_state_data(const object_state_fields& fields, u8 options = 0);

} // namespace vfx
