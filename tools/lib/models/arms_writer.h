#pragma once
// The demo's first-person arms: the view model "demo_arms" (a skeleton of a
// root bone and the locator "pt_watch" on the wrist, a right forearm and
// hand in its sleeve as one skin, textured "demo\arms"), its motions "idle" and "arms_time_in" (a
// "_time_" motion) in the motion folder "demo_arms", their sequences, and
// the player's arms record "content\scripts\player_arms.bin" (the view
// model, its pose relative to the camera, the idle motion).
//
// Tools code: plain values in, bytes out; single-threaded.

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "core/types.h"

namespace vfx {

class chunk_file;

inline constexpr const char* demo_arms_model = "demo_arms";
inline constexpr u32 demo_arms_skeleton_crc = 0xA4B50143u;
// The skin's texture "demo\arms": bands of the sleeve's, the cuff's and the
// hand's colours.
inline constexpr const char* demo_arms_texture = "demo\\arms";
inline constexpr u32 demo_arms_colour = 0xFFC8946E;
inline constexpr u32 demo_arms_sleeve_colour = 0xFF8C6A46;
inline constexpr u32 demo_arms_cuff_colour = 0xFF5E4630;

// The arms' pose in hud space (rows right, up, forward, position; the eye
// at the origin looking along +z): the forearm rises from the lower right
// of the view toward its centre.
struct arms_pose {
    float rows[4][3];
};
arms_pose demo_arms_pose();
// A point (or, with `is_point` false, a direction) of the arm's own frame
// (x across the forearm, y up from its back, z along it toward the hand)
// in hud space, where demo_arms_pose puts the arm.
std::array<float, 3> demo_arm_in_hud(const std::array<float, 3>& v, bool is_point);
// The locator "pt_watch" in the arm's own frame: on the back of the
// sleeve's cuff at the wrist, where a wristwatch is worn. Its axes are hud
// space's (a locator of no turn), as the arm's own model is made there.
inline constexpr std::array<float, 3> demo_arms_watch_point = {0, 0.04f, 0.345f};
// The demo content's arms are modelled at that pose in hud space, shared
// with the view models they hold (the HUD places every shown model by the
// main one's pose): their record's "hud" pose is the identity.
inline constexpr arms_pose demo_arms_hud_pose = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

// The record's fields, in its order.
struct arms_record_fields {
    std::string hud_model = demo_arms_model;
    // The record's "anim_time_in": the arms' time motion.
    std::string time_in = "arms_time_in";
    bool disable_hud_anim = false;
    arms_pose pose = demo_arms_pose();
    float hud_anim_speed = 1;
    std::string idle = "idle";
    // The timer's camera track; none in the demo.
    std::string camera_timer_track;
};
bytes arms_record_bytes(const arms_record_fields& fields, u8 options = 0);

// The files of the view model, by content path.
std::vector<std::pair<std::string, bytes>> demo_arms_files();
// The record and the sequences in the configuration file.
void add_demo_arms_data(chunk_file& config);
bool write_demo_arms(const std::filesystem::path& tree);

} // namespace vfx
