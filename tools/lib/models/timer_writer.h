#pragma once
// The demo's wrist timers: their view models and their records in the
// player's class record.
//
// - "demo_timer": the digital timer, a flat dark case on the wrist facing
//   the eye, its bones "root" and "light_bone", its digit locators
//   "locator0".."locator3" and "locator_text" (the separator) on the face,
//   in the case's x-y plane (x along the line, y up).
// - "demo_timer_Oska": the analog timer, the same case with the parameters
//   "sec", "min", "hour" and "timer" and four sequences of those names.
// - timer_record_fields and write_timer_record: one timer's record ("timer_params"
//   or "timer_Oska_params", inside the player's record): the hud container's
//   part (the view model and seven time motions), "attach_hud_loc", the hud
//   item's record, the face's parameters and the timer light's.
//
// Tools code: plain values in, bytes out; single-threaded.

#include <filesystem>
#include <string>

#include "formats/content_writers.h"
#include "core/types.h"

class u_archive;

namespace vfx {

class chunk_file;

inline constexpr const char* demo_timer_model = "demo_timer";
inline constexpr const char* demo_timer_Oska_model = "demo_timer_Oska";
inline constexpr u32 demo_timer_skeleton_crc = 0x71AE0C55u;
// The demo arms' wrist locator, where the timers hang.
inline constexpr const char* demo_timer_locator = "pt_watch";
// The digits' colour in clock mode, bright green on the dark case.
inline constexpr u32 demo_timer_clock_colour = 0xFF40FF60;

struct timer_record_fields {
    std::string hud_model = {};
    std::string attach_hud_loc = demo_timer_locator;
    // The digital face's part; false writes the analog face's.
    bool digital = true;
    std::string font_name = "console";
    float font_size = 6;
    u32 color = 0xFFFFFFFF, color_active = 0xFFFF4040, color_time = demo_timer_clock_colour, color_vs = 0xFFFFC040;
    std::string light_bone = "light_bone";
    std::string snd_adj = {};
    float light_radius = 0.3f, light_radius_active = 0.6f;
};
void write_timer_record(u_archive& out, const timer_record_fields& fields);
// The demo's two records.
timer_record_fields demo_timer_record();
timer_record_fields demo_timer_Oska_record();

// The analog model's sequences in the configuration file.
void add_demo_timer_data(chunk_file& config);
// The models' files and motions under `tree`.
bool write_demo_timers(const std::filesystem::path& tree);

} // namespace vfx
