#pragma once
// The records of a level's navigation map files: the fixed obstacles with
// their names and the off-mesh connections between mesh regions, as the
// ".obstacles.pc" and ".connections.pc" files store them (little-endian).

#include "core/types.h"

namespace nav {
class iAgent;
}

namespace uai {

// One fixed obstacle as its file holds it (layout "3i8i4c2i", 56 bytes): its
// kit position, four corners about it in millimetres, four obstacle ids
// (indices into the names, 255 none) and, at run time, the agent placed for
// it (written as 0).
struct obstacle_record {
    s32 x, y, cell;
    s32 corners[8];
    u8 obstacle_ids[4];
    nav::iAgent* agent;
};
static_assert(sizeof(obstacle_record) == 56);

// What the level tools hand the writer: the record and the obstacle's own
// name, which the file does not keep.
struct named_shape {
    obstacle_record record;
    char name[32];
};
static_assert(sizeof(named_shape) == 88);

struct obstacle {
    char name[32];
};
static_assert(sizeof(obstacle) == 32);

// An off-mesh connection (layout "6i", 24 bytes): the regions it joins for
// the shape slot `inner_shape_type`, the obstacle on it (-1 none) and the
// cover path-link it belongs to.
struct connection {
    s32 from_region;
    u32 inner_shape_type;
    u32 shape_type;
    s32 to_region;
    s32 obstacle_id;
    s32 cover_link;
};
static_assert(sizeof(connection) == 24);

inline constexpr u32 obstacles_version = 5;
inline constexpr u32 connections_version = 4;
// No record list holds more.
inline constexpr u32 max_records = 65535;
inline constexpr u8 no_obstacle = 255;

} // namespace uai
