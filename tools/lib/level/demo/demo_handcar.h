#pragma once
// The demo level's hand handcar "demo_handcar" ("DREZINA_HAND", id
// demo_handcar_id) on a straight track: its model's one motion "track"
// carries the root demo_handcar_travel metres along +x over
// demo_handcar_track_s seconds. Its graph starts the track at level start
// (speed 0: it stands until pumped) and, when the player uses the handcar
// ("use" trigger, action "drive"), hangs the player on it and,
// demo_handcar_attach_ms later, mounts it through the hand driver mode in
// its steps ("show_hands" and "hide_hands" go on to "do_next"; the player
// is let go with "hide_hands"): pumping with the strafe keys (alternating),
// braking with jump. The
// mode's "tuk_start" echoes demo_handcar_tuk_line at each rail joint (a
// metre apart), its "track_end" demo_handcar_end_line. The hands object
// "demo_handcar_hands" ("HANDS_FOR_DREZINA") rides on it.
//
// tools/demo_walk drives it to the end; tools/demo_save saves mid-ride.
//
// Tools code: plain values in, records out; single-threaded.

#include <filesystem>
#include <vector>

#include "formats/content_writers.h"
#include "level/drezina_writer.h"
#include "level/entity_list_writer.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr const char* demo_handcar_model = "demo_handcar";
inline constexpr const char* demo_handcar_name = "demo_handcar";
inline constexpr u16 demo_handcar_id = 750, demo_handcar_hands_id = 751;
inline constexpr u32 demo_handcar_static_id = 1;
inline constexpr float demo_handcar_position[3] = {-20, 0, 16};
inline constexpr float demo_handcar_travel = 6;
inline constexpr float demo_handcar_track_s = 6;
inline constexpr const char* demo_handcar_use_action = "drive";
// From the use to the driver mode's activation: the player is hung on the
// handcar first.
inline constexpr u32 demo_handcar_attach_ms = 500;
inline constexpr const char* demo_handcar_tuk_line = "demo: handcar tuk";
inline constexpr const char* demo_handcar_end_line = "demo: handcar track end";
inline constexpr u16 demo_handcar_marker_id = 752;
inline constexpr const char* demo_handcar_marker_name = "demo_handcar_end";
inline constexpr float demo_handcar_marker_travel = 4.5f;
inline constexpr const char* demo_handcar_approached_line = "demo: handcar approached";
inline constexpr const char* demo_handcar_arrived_line = "demo: handcar arrived";
inline constexpr const char* demo_handcar_medi_line = "demo: pumping medi";

drezina_static_record demo_handcar_record();
void add_demo_handcar_static_data(chunk_file& config);
// The model, skeleton, mesh, physics model and track motion under `tree`.
bool write_demo_handcar(const std::filesystem::path& tree);
script_graph demo_handcar_graph();
std::vector<entity_fields> demo_handcar_entities();

} // namespace vfx
