#pragma once
// The demo's first-person arms: the view model "demo_arms" (a skeleton of a
// root bone, which carries the right forearm and hand in their sleeve as
// one skin, and the left arm's bones "left_forearm" and "left_hand" under
// it, which carry the left forearm in its sleeve and the left hand as a
// skin each, all textured "demo\arms"; the locator "pt_watch" on top of the
// right wrist, where the timers hang, "pt_compass" on the back of the
// right hand before the knuckles, where the level's HUD prop is strapped,
// and "pt_left_hand" in the left hand's grip, where it holds its item),
// its motions "idle" and "arms_time_in" (a "_time_" motion), which keep the
// left arm down out of the view, and the carried rifle's left-hand motions
// (demo_lighter_motion, demo_shield_motion), which raise it into the view's
// lower left and hold it there, in the motion folder "demo_arms", their
// sequences (the HUD plays a sequence the rifle plays on the arms too, so
// the left hand comes up while the rifle's left hand works and goes down
// again with its idle), and the player's arms record
// "content\scripts\player_arms.bin" (the view model, its pose relative to
// the camera, the idle motion).
//
// Tools code: plain values in, bytes out; single-threaded.

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "core/types.h"

class u_archive;

namespace vfx {

class chunk_file;

inline constexpr const char* demo_arms_model = "demo_arms";
inline constexpr u32 demo_arms_skeleton_crc = 0xA4B50143u;
// The skeleton's bones (the root, the left forearm, the left hand): every
// motion of the arms' motion folder is made for this many.
inline constexpr u16 demo_arms_bones = 3;
// The left hand's locator and its place in hud space (the eye at the
// origin looking along +z) while the left arm is raised: low at the left of
// the view, where the lighter it holds shows whole above the floor its
// flame lights, the hand's fingers round the case's foot.
inline constexpr const char* demo_arms_left_hand_locator = "pt_left_hand";
inline constexpr float demo_arms_left_hand_point[3] = {-0.11f, -0.065f, 0.36f};
// Lowered, the left arm stands this far from its raised place (its bind
// pose: a motion that does not key it leaves it there), below the view.
inline constexpr float demo_arms_left_lowered[3] = {-0.05f, -0.3f, 0};
// The skin's texture "demo\arms": bands of the sleeve's, the cuff's and the
// hand's colours.
inline constexpr const char* demo_arms_texture = "demo\\arms";
inline constexpr u32 demo_arms_colour = 0xFFC8946E;
inline constexpr u32 demo_arms_sleeve_colour = 0xFF8C6A46;
inline constexpr u32 demo_arms_cuff_colour = 0xFF5E4630;
// The locator "pt_watch" in the arms' pose: this far up from the forearm
// and along it from the pose's origin, on top of the wrist.
inline constexpr float demo_arms_watch_up = 0.05f;
inline constexpr float demo_arms_watch_along = 0.34f;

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
// The locator "pt_compass" in the arm's own frame: on the back of the
// hand, clear of the wrist timer at "pt_watch" and in the view (the
// forearm toward the elbow leaves the picture at its lower right), where a
// strapped-on hand compass is worn. Its axes are hud space's (a locator of
// no turn), as the arm's own model is made there.
inline constexpr const char* demo_arms_compass_locator = "pt_compass";
inline constexpr std::array<float, 3> demo_arms_compass_point = {0, 0.022f, 0.40f};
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
    std::string camera_timer_track = {};
};
bytes arms_record_bytes(const arms_record_fields& fields, u8 options = 0);
void write_arms_record(u_archive& out, const arms_record_fields& fields);

// The files of the view model, by content path.
std::vector<std::pair<std::string, bytes>> demo_arms_files();
// The record and the sequences in the configuration file.
void add_demo_arms_data(chunk_file& config);
bool write_demo_arms(const std::filesystem::path& tree);

} // namespace vfx
