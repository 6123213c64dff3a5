#pragma once
// The demo's swing door: the skeletal model "demo_swing_door" (a root and
// the bone "hinge" on it, the partition "door" weighting the hinge alone,
// a panel skin on the hinge: 1 m wide along +x from the hinge, 2 m high,
// 5 cm thick, textured "demo\ragdoll") and its motion "open" in the motion
// folder of that name: the hinge turns about y by demo_door_open_angle
// over demo_door_open_frames frames, not cyclic.
//
// Tools code: plain values in, bytes out; single-threaded.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "core/types.h"

namespace vfx {

inline constexpr const char* demo_door_model = "demo_swing_door";
inline constexpr u32 demo_door_skeleton_crc = 0xD0012A7Eu;
inline constexpr const char* demo_door_motion = "open";
inline constexpr const char* demo_door_partition = "door";
inline constexpr float demo_door_open_angle = 1.5f;
inline constexpr u32 demo_door_open_frames = 90;

// The skeleton, model, mesh and motion files, by content path (with '\\').
std::vector<std::pair<std::string, bytes>> demo_door_files();
// Writes them below the tree; false, with a line on standard error, when a
// file cannot be written.
bool write_demo_door(const std::filesystem::path& tree);

} // namespace vfx
